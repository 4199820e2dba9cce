// Office agents: the catalogue, hiring, settings, runs and undo. Everything needs
// agents.manage; another organisation's agent, run or action answers 404.

#include "app/app.hpp"
#include "domain/agents.hpp"
#include "http/api.hpp"
#include "http/body.hpp"

namespace rotaly::http {

void register_agent_routes(Api& api) {
    // Every route below shares this one Access value, so Api::dispatch checks the agents.manage
    // key before any handler runs. Registration throws std::logic_error at start if the permission
    // matrix does not know the key.
    const auto manage = Access::needs("agents.manage");

    api.get("/api/agents/catalog", manage, [](RequestContext& ctx) {
        json out = json::array();
        // The catalogue is read without the caller's organisation. The same list of types is built
        // for every member who passes the check.
        for (const auto& t : agents::catalogue(ctx.db()))
            out.push_back({{"code", t.code},
                           {"name", t.name},
                           {"tagline", t.tagline},
                           {"description", t.description},
                           {"icon", t.icon},
                           {"active", t.active},
                           {"beta", t.beta}});
        return Reply::json(out);
    });

    api.get("/api/agents", manage, [](RequestContext& ctx) {
        auto& db = ctx.db();
        std::map<std::string, std::string> codes;
        // Builds a type-id-to-code map once, so each listed agent gets its code without a lookup
        // per row. An agent whose type_id is missing from the map gets an empty code, because
        // operator[] inserts an empty string.
        for (const auto& t : store::agents::types(db)) codes[t.id] = t.code;
        json out = json::array();
        for (const auto& a : agents::list(db, ctx.org_id()))
            out.push_back({{"id", a.id},
                           {"agent_type_code", codes[a.type_id]},
                           {"status", a.status},
                           {"enabled", a.enabled},
                           {"dry_run", a.dry_run}});
        return Reply::json(out);
    });

    api.post("/api/agents/hire", manage, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // The agent type is named by its code in the body. After hiring, the new agent's id is
        // read back through detail, so the reply has the same shape as GET /api/agents/{id}.
        auto a = agents::hire(ctx.db(), ctx.auth(), body.text("agent_type_code")).take();
        return Reply::json(agents::detail(ctx.db(), ctx.org_id(), a.id).take());
    });

    api.get("/api/agents/{id}", manage, [](RequestContext& ctx) {
        return Reply::json(agents::detail(ctx.db(), ctx.org_id(), ctx.param("id")).take());
    });

    api.put("/api/agents/{id}", manage, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req).json();
        // Drops org_id from the body before update sees it, so the organisation comes only from
        // ctx.auth(). A body that is not a JSON object (an array or a scalar) is passed on
        // unchanged.
        if (body.is_object()) body.erase("org_id");
        return Reply::json(agents::update(ctx.db(), ctx.auth(), ctx.param("id"), body).take());
    });

    api.post("/api/agents/{id}/pause", manage, [](RequestContext& ctx) {
        // paused is read with body.boolean rather than opt_boolean, as the run route does for
        // dry_run.
        auto body = Body::parse(ctx.req);
        return Reply::json(
            agents::pause(ctx.db(), ctx.auth(), ctx.param("id"), body.boolean("paused")).take());
    });

    api.post("/api/agents/{id}/cancel", manage, [](RequestContext& ctx) {
        agents::cancel(ctx.db(), ctx.auth(), ctx.param("id")).take();
        return Reply::none();
    });

    api.post("/api/agents/{id}/run", manage, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // A missing dry_run starts a real run. For example, an empty body gives dry_run false.
        bool dry_run = body.opt_boolean("dry_run").value_or(false);
        auto id =
            agents::start_manual(ctx.db(), ctx.app().pool(), ctx.auth(), ctx.param("id"), dry_run)
                .take();
        return Reply::json({{"id", id}});
    });

    api.get("/api/agents/{id}/runs", manage, [](RequestContext& ctx) {
        json out = json::array();
        // Each run is turned into JSON by run_json. Runs of an agent that has none yield an empty
        // array.
        for (const auto& r : agents::runs(ctx.db(), ctx.org_id(), ctx.param("id")).take())
            out.push_back(agents::run_json(r));
        return Reply::json(out);
    });

    api.get("/api/agents/{id}/runs/{runId}", manage, [](RequestContext& ctx) {
        return Reply::json(
            agents::run_detail(ctx.db(), ctx.org_id(), ctx.param("id"), ctx.param("runId")).take());
    });

    api.post("/api/agents/{id}/runs/{runId}/revert", manage, [](RequestContext& ctx) {
        // Reverting a whole run and reverting a single action both answer 204 with no body once
        // the domain call succeeds.
        agents::revert_run(ctx.db(), ctx.auth(), ctx.param("id"), ctx.param("runId")).take();
        return Reply::none();
    });

    api.post("/api/agents/{id}/actions/{actionId}/revert", manage, [](RequestContext& ctx) {
        agents::revert_action(ctx.db(), ctx.auth(), ctx.param("id"), ctx.param("actionId")).take();
        return Reply::none();
    });
}

}  // namespace rotaly::http
