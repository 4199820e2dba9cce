#pragma once
// Writes lists of records straight into JSON text. Staff lists and schedule reads return
// hundreds to thousands of rows; building a JSON tree for them first cost more than the SQL.
// Given a sink, the writer hands its text over every few dozen KiB, so a long list is sent
// while it is read and never held whole.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace rotaly::http {

class RecordListWriter {
  public:
    RecordListWriter() : out_("[") {}
    explicit RecordListWriter(BodySink& sink, std::size_t flush_at = 256 * 1024);

    RecordListWriter& begin_record();
    RecordListWriter& end_record();
    RecordListWriter& field(std::string_view key, std::string_view value);
    RecordListWriter& field(std::string_view key, const std::string& value) {
        return field(key, std::string_view(value));
    }
    RecordListWriter& field(std::string_view key, const char* value) {
        return field(key, std::string_view(value));
    }
    RecordListWriter& field(std::string_view key, const std::optional<std::string>& value);
    RecordListWriter& field(std::string_view key, bool value);
    RecordListWriter& field(std::string_view key, std::optional<std::int64_t> value);
    RecordListWriter& field(std::string_view key, const std::vector<std::string>& values);
    // Shortest text that reads back as the same number.
    RecordListWriter& field(std::string_view key, double value);
    // A member holding a list of records: begin_list, then begin_record … end_record for each,
    // then end_list; the record around it goes on after.
    RecordListWriter& begin_list(std::string_view key);
    RecordListWriter& end_list();
    std::string take();
    // Streaming form: writes the rest to the sink; false when the client has gone.
    bool finish();
    // False once the sink refused a piece; producers may stop reading rows.
    bool ok() const { return ok_; }

  private:
    void key(std::string_view k);
    void string(std::string_view s);

    void flush();

    std::string out_;
    BodySink* sink_ = nullptr;
    std::size_t flush_at_ = 0;
    bool ok_ = true;
    bool first_record_ = true;
    bool first_field_ = true;
    std::vector<bool> outer_first_record_;  // of the lists this record sits in
};

}  // namespace rotaly::http
