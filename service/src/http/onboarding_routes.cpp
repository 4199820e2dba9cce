// GET /api/onboarding/status: what the setup checklist has done.

#include "domain/onboarding.hpp"
#include "http/api.hpp"

namespace rotaly::http {

void register_onboarding_routes(Api& api) {
    api.get("/api/onboarding/status", Access::member, [](RequestContext& ctx) {
        return Reply::json(onboarding::status(ctx.db(), ctx.org_id()));
    });
}

}  // namespace rotaly::http
