#include "app/app.hpp"
#include "domain/versions.hpp"
#include "http/api.hpp"

namespace rotaly::http {

// Asked by the desktop host before any sign-in, without headers: it must stay open.
void register_app_version_routes(Api& api) {
    api.get("/api/app-version", Access::open, [](RequestContext& ctx) {
        const std::string& min = ctx.app().config().min_app_version;
        auto version = ctx.query("version").value_or("");
        bool required = !min.empty() && versions::is_older(version, min);
        return Reply::json({{"update_required", required},
                            {"min_version", min.empty() ? json(nullptr) : json(min)}});
    });
}

}  // namespace rotaly::http
