#pragma once
// Writes long lists of shift rows straight into JSON text. The schedule reads return
// thousands of rows; building a JSON tree for them first cost more than the SQL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rotaly::http {

class ShiftListWriter {
  public:
    ShiftListWriter() { out_ = "["; }

    ShiftListWriter& begin_row();
    ShiftListWriter& end_row();
    ShiftListWriter& field(std::string_view key, std::string_view value);
    ShiftListWriter& field(std::string_view key, const std::string& value) {
        return field(key, std::string_view(value));
    }
    // Without this a literal would pick the bool overload.
    ShiftListWriter& field(std::string_view key, const char* value) {
        return field(key, std::string_view(value));
    }
    ShiftListWriter& field(std::string_view key, const std::optional<std::string>& value);
    ShiftListWriter& field(std::string_view key, bool value);
    ShiftListWriter& field(std::string_view key, std::optional<std::int64_t> value);
    // The finished array.
    std::string take();

  private:
    void key(std::string_view k);
    void string(std::string_view s);

    std::string out_;
    bool first_row_ = true;
    bool first_field_ = true;
};

}  // namespace rotaly::http
