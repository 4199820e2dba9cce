/*
 * Turns strings into CSV records: row escapes every cell through cell and joins them, so each
 * field of a record gets the same formula guard and quoting.
 */
#include "domain/export_csv.hpp"

namespace rotaly::csv {

std::string cell(std::string_view text) {
    std::string value;
    if (!text.empty()) {
        char c = text.front();
        if (c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r') value += '\'';
    }
    value.append(text);
    // The apostrophe is added before the quoting check, so it ends up inside the quotes; for
    // example -1,5 becomes "'-1,5".
    if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string row(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += ',';
        out += cell(cells[i]);
    }
    out += "\r\n";
    return out;
}

}  // namespace rotaly::csv
