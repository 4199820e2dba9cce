#pragma once
// Conditional reads: a list that depends only on the organisation's schedule data answers
// with an ETag, and a caller whose copy is current (If-None-Match) gets 304 with no body,
// without the list being read or written.

#include <functional>
#include <string_view>

#include "http/api.hpp"

namespace rotaly::http {

// `variant` names what else shapes the answer besides the data (the resolved range, say).
// The tag also covers the caller, whose role and scope may shape it.
Reply versioned_read(RequestContext& ctx, std::string_view variant,
                     const std::function<Reply()>& build);

}  // namespace rotaly::http
