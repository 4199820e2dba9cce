#pragma once
// The form place names and search text are compared in: lower case, accents and ligatures
// folded to plain Latin letters, apostrophes dropped, every other run of punctuation or
// spaces one space, no space at either end. "Saint-Étienne" and "saint etienne" fold alike.

#include <optional>
#include <string>
#include <string_view>

namespace rotaly::geo {

// The folded text, or nothing when `text` is not valid UTF-8.
std::optional<std::string> fold(std::string_view text);

// The number of characters (code points) of valid UTF-8 text.
std::size_t character_count(std::string_view utf8);

}  // namespace rotaly::geo
