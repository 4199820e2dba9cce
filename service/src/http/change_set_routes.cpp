// /api/change-sets: undo of a person's bulk change, and the X-Change-Set header the bulk
// calls carry.

#include "domain/change_sets.hpp"
#include "http/api.hpp"
#include "http/change_set_header.hpp"
#include "util/ids.hpp"
#include "util/result.hpp"

namespace rotaly::http {

std::optional<std::string> change_set_header(const RequestContext& ctx) {
    const char* name = "X-Change-Set";
    auto count = ctx.req.get_header_value_count(name);
    if (count == 0) return std::nullopt;
    auto value = ctx.req.get_header_value(name);
    bool canonical = count == 1 && looks_like_id(value);
    for (char c : value)
        if (c >= 'A' && c <= 'F') canonical = false;
    if (!canonical)
        throw Failure(
            invalid("X-Change-Set must be one UUID in lower case, like "
                    "\"3f2b8c1e-9d4a-4e6b-8f0a-1c2d3e4f5a6b\""));
    return value;
}

void register_change_set_routes(Api& api) {
    // Any member may ask; what the set changed decides which keys the undo needs (the keys
    // the original changes needed), checked for this member by the domain.
    api.post("/api/change-sets/{id}/undo", Access::member, [](RequestContext& ctx) {
        change_sets::undo_set(ctx.db(), ctx.auth(), ctx.param("id")).take();
        return Reply::none();
    });
}

}  // namespace rotaly::http
