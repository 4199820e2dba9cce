#include "http/record_writer.hpp"

namespace rotaly::http {

RecordListWriter& RecordListWriter::begin_record() {
    if (!first_record_) out_ += ',';
    first_record_ = false;
    first_field_ = true;
    out_ += '{';
    return *this;
}

RecordListWriter& RecordListWriter::end_record() {
    out_ += '}';
    return *this;
}

void RecordListWriter::key(std::string_view k) {
    if (!first_field_) out_ += ',';
    first_field_ = false;
    string(k);
    out_ += ':';
}

void RecordListWriter::string(std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out_ += '"';
    for (char c : s) {
        auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            default:
                if (u < 0x20) {
                    out_ += "\\u00";
                    out_ += hex[u >> 4];
                    out_ += hex[u & 0x0f];
                } else {
                    // Text reaches the database only through the JSON parser, so it is valid UTF-8.
                    out_ += c;
                }
        }
    }
    out_ += '"';
}

RecordListWriter& RecordListWriter::field(std::string_view k, std::string_view value) {
    key(k);
    string(value);
    return *this;
}

RecordListWriter& RecordListWriter::field(std::string_view k,
                                          const std::optional<std::string>& value) {
    key(k);
    if (value)
        string(*value);
    else
        out_ += "null";
    return *this;
}

RecordListWriter& RecordListWriter::field(std::string_view k, bool value) {
    key(k);
    out_ += value ? "true" : "false";
    return *this;
}

RecordListWriter& RecordListWriter::field(std::string_view k, std::optional<std::int64_t> value) {
    key(k);
    out_ += value ? std::to_string(*value) : "null";
    return *this;
}

RecordListWriter& RecordListWriter::field(std::string_view k,
                                          const std::vector<std::string>& values) {
    key(k);
    out_ += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out_ += ',';
        string(values[i]);
    }
    out_ += ']';
    return *this;
}

std::string RecordListWriter::take() {
    out_ += ']';
    return std::move(out_);
}

}  // namespace rotaly::http
