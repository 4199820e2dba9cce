// Which addresses the shell may hand to the system's default handler.
#pragma once

#include <string_view>

namespace rotaly::bridge {

// "mailto:", "tel:", "http://" or "https://" (exactly, lower case), then a letter, digit or
// underscore, then at least one more character; "tel:+" followed by a digit (an international
// number) too. No control characters anywhere.
bool mayOpenExternally(std::string_view address);

}  // namespace rotaly::bridge
