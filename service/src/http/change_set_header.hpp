#pragma once
// The X-Change-Set header: one client-made id shared by the parallel calls of one bulk
// action, so they are journalled (and undone) as one change set.

#include <optional>
#include <string>

#include "http/api.hpp"

namespace rotaly::http {

// The header's id; absent without the header. Anything but one lower-case hyphenated UUID
// (8-4-4-4-12 hexadecimal digits) is refused with 400.
std::optional<std::string> change_set_header(const RequestContext& ctx);

}  // namespace rotaly::http
