/*
 * Builds a JSON array of records as text in out_. The first_record_ and first_field_ flags decide
 * where commas go, and a stack keeps each enclosing list's first_record_ while a nested list is
 * open. Callers open each record with begin_record, add members through the field overloads, which
 * all write their key via key, and close it with end_record. Without a sink, take closes the array
 * and returns all the text. With one, a top-level end_record sends out_ once it reaches flush_at
 * bytes, and finish sends the closing rest.
 */
#include "http/record_writer.hpp"

#include <charconv>
#include <cmath>

namespace rotaly::http {

RecordListWriter& RecordListWriter::begin_record() {
    // Every record but the first of its list is preceded by a comma. Resetting first_field_ keeps
    // the record's first key free of one.
    if (!first_record_) out_ += ',';
    first_record_ = false;
    first_field_ = true;
    out_ += '{';
    return *this;
}

RecordListWriter::RecordListWriter(BodySink& sink, std::size_t flush_at)
    : out_("["), sink_(&sink), flush_at_(flush_at) {
    // Reserves a quarter more than the flush size, so a record that crosses the mark usually fits.
    // For example, the default 262144 reserves 327680.
    out_.reserve(flush_at + flush_at / 4);
}

RecordListWriter& RecordListWriter::end_record() {
    out_ += '}';
    first_field_ = false;
    // Only top-level record ends flush, when no nested list is open. Without a sink_ this never
    // flushes, so take holds the whole text.
    if (sink_ && outer_first_record_.empty() && out_.size() >= flush_at_) flush();
    return *this;
}

RecordListWriter& RecordListWriter::begin_list(std::string_view k) {
    key(k);
    out_ += '[';
    // Saves the enclosing list's state, so the inner list starts its own comma count.
    outer_first_record_.push_back(first_record_);
    first_record_ = true;
    return *this;
}

RecordListWriter& RecordListWriter::end_list() {
    out_ += ']';
    // Restores the outer list's state. first_field_ false gives the surrounding record's next
    // member a comma.
    first_record_ = outer_first_record_.back();
    outer_first_record_.pop_back();
    first_field_ = false;
    return *this;
}

void RecordListWriter::flush() {
    // After one refused write, ok_ stays false and later text is dropped, not sent. out_ is
    // cleared either way, so memory stays near flush_at.
    if (ok_ && !out_.empty()) ok_ = sink_->write(out_);
    out_.clear();
}

bool RecordListWriter::finish() {
    out_ += ']';
    flush();
    return ok_;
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
    // Runs of ordinary characters are copied at once; only the rare escapes go one by one.
    std::size_t run = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        auto u = static_cast<unsigned char>(c);
        // Printable ASCII and bytes above 0x7f stay in the run. Control bytes, the quote and the
        // backslash end it.
        if (u >= 0x20 && c != '"' && c != '\\') continue;
        out_.append(s.data() + run, i - run);
        run = i + 1;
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
                out_ += "\\u00";
                out_ += hex[u >> 4];
                out_ += hex[u & 0x0f];
        }
    }
    // Text reaches the database only through the JSON parser, so it is valid UTF-8.
    out_.append(s.data() + run, s.size() - run);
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
    // An empty optional is written as null, otherwise the decimal digits.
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

RecordListWriter& RecordListWriter::field(std::string_view k, double value) {
    key(k);
    // NaN and infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) {
        out_ += "null";
        return *this;
    }
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, ec == std::errc{} ? end : buf);
    return *this;
}

std::string RecordListWriter::take() {
    // Closes the array and moves the text out. With a sink, pieces sent earlier are gone, and only
    // the unsent tail is returned.
    out_ += ']';
    return std::move(out_);
}

}  // namespace rotaly::http
