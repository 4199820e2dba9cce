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

// A read whose answer also moves with the clock (someone turning late): the tag is a hash of
// the body itself, so any change of the answer changes it. A matching If-None-Match gets 304
// with no body; the body is still built.
Reply hashed_read(RequestContext& ctx, const nlohmann::json& body);

}  // namespace rotaly::http
