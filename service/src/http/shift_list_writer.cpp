/*
 * Builds a JSON array of flat objects by appending text straight to one string. The constructor
 * opens the array with '[', begin_row and end_row wrap each object, the field overloads add
 * key-value pairs, and take closes the array and hands the text over. first_row_ and first_field_
 * decide where commas go, so calls must follow the order begin_row, fields, end_row for each row,
 * then take once.
 */
#include "http/shift_list_writer.hpp"

#include <cstdio>

namespace rotaly::http {

ShiftListWriter& ShiftListWriter::begin_row() {
    // Every row but the first gets a leading comma; resetting first_field_ lets the new object's
    // first key go in without one.
    if (!first_row_) out_ += ',';
    first_row_ = false;
    first_field_ = true;
    out_ += '{';
    return *this;
}

ShiftListWriter& ShiftListWriter::end_row() {
    out_ += '}';
    return *this;
}

void ShiftListWriter::key(std::string_view k) {
    // A comma goes before every key except the first of the row; the key itself is escaped like
    // any string value.
    if (!first_field_) out_ += ',';
    first_field_ = false;
    string(k);
    out_ += ':';
}

void ShiftListWriter::string(std::string_view s) {
    out_ += '"';
    for (char c : s) {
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
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out_ += buf;
                } else {
                    out_ += c;  // stored text came in as valid UTF-8 JSON
                }
        }
    }
    out_ += '"';
}

ShiftListWriter& ShiftListWriter::field(std::string_view k, std::string_view value) {
    key(k);
    string(value);
    return *this;
}

ShiftListWriter& ShiftListWriter::field(std::string_view k,
                                        const std::optional<std::string>& value) {
    key(k);
    if (value)
        string(*value);
    else
        out_ += "null";
    return *this;
}

ShiftListWriter& ShiftListWriter::field(std::string_view k, bool value) {
    key(k);
    out_ += value ? "true" : "false";
    return *this;
}

ShiftListWriter& ShiftListWriter::field(std::string_view k, std::optional<std::int64_t> value) {
    key(k);
    // Written as plain decimal digits; an empty optional becomes null.
    out_ += value ? std::to_string(*value) : "null";
    return *this;
}

std::string ShiftListWriter::take() {
    // Closes the array and moves the buffer out, leaving out_ moved-from, so take is meant to be
    // called once, as the last call.
    out_ += ']';
    return std::move(out_);
}

}  // namespace rotaly::http
