#pragma once
#include <string>
#include <string_view>

namespace rotaly {
// A random (version 4) UUID in lower-case hyphenated form, 36 characters.
std::string new_id();
// True for the 36-character hyphenated form; used to refuse malformed ids early.
bool looks_like_id(std::string_view s);
}  // namespace rotaly
