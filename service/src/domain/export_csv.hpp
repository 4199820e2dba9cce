// CSV text (RFC 4180) safe to open in a spreadsheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rotaly::csv {

// One cell. Text a spreadsheet would run as a formula (starting with =, +, -,
// @, tab or carriage return) gets a leading apostrophe so it stays text; a
// cell holding a comma, quote or line break is quoted with quotes doubled.
std::string cell(std::string_view text);

// A record of cells joined with commas and ended with CRLF.
std::string row(const std::vector<std::string>& cells);

}  // namespace rotaly::csv
