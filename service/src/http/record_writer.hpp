#pragma once
// Writes lists of records straight into JSON text. Staff lists and schedule reads return
// hundreds to thousands of rows; building a JSON tree for them first cost more than the SQL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rotaly::http {

class RecordListWriter {
  public:
    RecordListWriter() : out_("[") {}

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
    std::string take();

  private:
    void key(std::string_view k);
    void string(std::string_view s);

    std::string out_;
    bool first_record_ = true;
    bool first_field_ = true;
};

}  // namespace rotaly::http
