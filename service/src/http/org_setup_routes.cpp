// Changes from the settings screens: locations, service types, skills, the organisation's
// zone, office-user accounts, work settings, shift policy, mobile settings, the
// organisation-wide pay-rate list and its bulk adjustment, and billing rates.
//
// Writes that can touch existing work take `?dry_run=true`: the same checks and writes in a
// transaction that is rolled back, answered 200 {"dry_run": true, "summary", ...figures}.

#include "app/app.hpp"
#include "domain/org_settings.hpp"
#include "domain/team.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/reference_json.hpp"
#include "store/rates_store.hpp"
#include "store/reference_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

namespace {

// Absent or "false" means a real write, and "true" means a preview. Any other value, such as "1"
// or "TRUE", is refused rather than guessed.
bool dry_run_of(const RequestContext& ctx) {
    auto v = ctx.query("dry_run");
    if (!v || *v == "false") return false;
    if (*v == "true") return true;
    throw Failure(invalid("dry_run must be true or false"));
}

// Starts from the preview's figures and then sets dry_run and summary, so a figure stored under
// either name is overwritten.
Reply preview_reply(const org_settings::Preview& p) {
    json out = p.figures;
    out["dry_run"] = true;
    out["summary"] = p.summary;
    return Reply::json(out);
}

json nullable(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// A member that must be sent, even when null ("never defaulted").
void require_member(const Body& body, const std::string& key) {
    if (!body.has(key)) throw Failure(invalid(key + " is required (it may be null)"));
}

// Accepts an absent member, null or a string. Anything else, such as a number, is refused before
// opt_text reads the value.
std::optional<std::string> nullable_text(const Body& body, const std::string& key) {
    if (body.has(key) && !body.json().at(key).is_null() && !body.json().at(key).is_string())
        throw Failure(invalid(key + " must be text or null"));
    return body.opt_text(key);
}

// whole_record is the PUT form. Both forms must send timezone, latitude and longitude, even as
// null. PUT must also send address and active; POST may leave address out, and active defaults to
// true when omitted.
org_settings::LocationInput location_input(const Body& body, bool whole_record) {
    org_settings::LocationInput in;
    in.name = body.text("name");
    for (const char* key : {"timezone", "latitude", "longitude"}) require_member(body, key);
    if (whole_record) {
        require_member(body, "address");
        in.active = body.boolean("active");
    } else {
        in.active = body.opt_boolean("active").value_or(true);
    }
    in.address = nullable_text(body, "address");
    in.timezone = nullable_text(body, "timezone");
    in.latitude = body.opt_number("latitude");
    in.longitude = body.opt_number("longitude");
    return in;
}

// old is null when creating. On update, active must be sent, and a missing color keeps the stored
// one. An explicit color, null included, is read through nullable_text. On create, a missing color
// keeps the input's default and active defaults to true.
org_settings::ServiceTypeInput type_input(const Body& body, const store::ServiceTypeRow* old) {
    org_settings::ServiceTypeInput in;
    in.name = body.text("name");
    // The toggle of the settings screen leaves `color` out when it is null; a record sent
    // without it keeps its colour.
    if (body.has("color"))
        in.color = nullable_text(body, "color");
    else if (old)
        in.color = old->color;
    in.active = old ? body.boolean("active") : body.opt_boolean("active").value_or(true);
    auto skills = body.opt_text_list("required_skill_ids");
    // required_skill_ids must be present on both create and update.
    if (!skills) throw Failure(invalid("required_skill_ids is required"));
    in.required_skill_ids = *skills;
    return in;
}

// location_id goes out as null when the member has none.
json member_json(const store::team::MemberRow& m) {
    return {{"id", m.id},
            {"full_name", m.full_name},
            {"email", m.email},
            {"role", m.role},
            {"location_id", nullable(m.location_id)},
            {"active", m.active}};
}

json billing_json(const store::rates::BillingRateRow& r) {
    return {{"id", r.id},
            {"service_type_id", r.service_type_id},
            {"client_id", nullable(r.client_id)},
            {"rate", r.rate},
            {"effective_date", r.effective_date}};
}

// Used by both GET and PUT /api/settings/mobile, so the two answer in the same shape.
json mobile_json(const store::OrgSettingsRow& s) {
    return {{"mobile_clock_enabled", s.mobile_clock_enabled},
            {"mobile_availability_enabled", s.mobile_availability_enabled},
            {"mobile_time_off_enabled", s.mobile_time_off_enabled},
            {"geofence_enabled", s.geofence_enabled},
            {"geofence_radius_meters", s.geofence_radius_meters}};
}

// Used only by the GET. The shift-policy PUT answers with no body unless it is a dry run.
json policy_json(const store::OrgSettingsRow& s) {
    return {{"cancel_cutoff_minutes", s.cancel_cutoff_minutes},
            {"edit_cutoff_minutes", s.edit_cutoff_minutes},
            {"reassign_cutoff_minutes", s.reassign_cutoff_minutes},
            {"open_shift_auto_approve", s.open_shift_auto_approve},
            {"no_show_auto_flag", s.no_show_auto_flag},
            {"no_show_grace_after_end_minutes", s.no_show_grace_after_end_minutes},
            {"late_threshold_minutes", s.late_threshold_minutes}};
}

void register_place_routes(Api& api) {
    api.post("/api/locations", Access::needs("locations.manage"), [](RequestContext& ctx) {
        auto in = location_input(Body::parse(ctx.req), false);
        return Reply::json(to_json(org_settings::create_location(ctx.db(), ctx.auth(), in).take()),
                           201);
    });
    api.put("/api/locations/{id}", Access::needs("locations.manage"), [](RequestContext& ctx) {
        // dry_run is checked before the body is parsed, so a bad flag is refused first. On a dry
        // run, update_location returns a preview in place of the stored record.
        bool dry = dry_run_of(ctx);
        auto in = location_input(Body::parse(ctx.req), true);
        auto out =
            org_settings::update_location(ctx.db(), ctx.auth(), ctx.param("id"), in, dry).take();
        if (out.preview) return preview_reply(*out.preview);
        return Reply::json(to_json(out.stored));
    });

    api.post("/api/service-types", Access::needs("service_types.manage"), [](RequestContext& ctx) {
        auto in = type_input(Body::parse(ctx.req), nullptr);
        return Reply::json(
            to_json(org_settings::create_service_type(ctx.db(), ctx.auth(), in).take()), 201);
    });
    api.put("/api/service-types/{id}", Access::needs("service_types.manage"),
            [](RequestContext& ctx) {
                // The current record is loaded first. This gives a not-found answer before the
                // body is read and lets type_input keep the stored colour.
                auto old = store::service_types::find(ctx.db(), ctx.org_id(), ctx.param("id"));
                if (!old) throw Failure(not_found("Service type not found."));
                auto in = type_input(Body::parse(ctx.req), &*old);
                return Reply::json(to_json(
                    org_settings::update_service_type(ctx.db(), ctx.auth(), old->id, in).take()));
            });

    // Creating a skill needs either service_types.manage or staff.manage, while deleting one needs
    // settings.manage.
    api.post("/api/skills", Access::needs_either("service_types.manage", "staff.manage"),
             [](RequestContext& ctx) {
                 auto name = Body::parse(ctx.req).text("name");
                 return Reply::json(
                     to_json(org_settings::create_skill(ctx.db(), ctx.auth(), name).take()), 201);
             });
    api.del("/api/skills/{id}", Access::needs("settings.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        // delete_skill yields a preview only on a dry run; otherwise the reply is empty.
        auto preview =
            org_settings::delete_skill(ctx.db(), ctx.auth(), ctx.param("id"), dry).take();
        if (preview) return preview_reply(*preview);
        return Reply::none();
    });

    api.put("/api/settings/timezone", Access::needs("settings.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        auto tz = Body::parse(ctx.req).text("timezone");
        auto preview = org_settings::set_timezone(ctx.db(), ctx.auth(), tz, dry).take();
        if (preview) return preview_reply(*preview);
        return Reply::none();
    });
}

void register_team_routes(Api& api) {
    api.get("/api/users", Access::at_least("manager"), [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& m : team::list(ctx.db(), ctx.auth())) out.push_back(member_json(m));
        return Reply::json(out);
    });
    // Only owners may create or deactivate accounts, while managers may list them.
    api.post("/api/users", Access::at_least("owner"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        team::NewMember in;
        in.full_name = body.text("full_name");
        in.email = body.text("email");
        in.password = body.raw_text("password");
        in.role = body.text("role");
        // location_id must be sent, as text or null. The configured password_cost is passed to
        // team::create along with the password.
        require_member(body, "location_id");
        in.location_id = nullable_text(body, "location_id");
        auto created =
            team::create(ctx.db(), ctx.app().config().password_cost, ctx.auth(), in).take();
        return Reply::json(member_json(created), 201);
    });
    api.post("/api/users/{id}/deactivate", Access::at_least("owner"), [](RequestContext& ctx) {
        team::deactivate(ctx.db(), ctx.auth(), ctx.param("id")).take();
        return Reply::none();
    });
}

void register_policy_routes(Api& api) {
    api.put("/api/settings/work-settings", Access::needs("settings.manage"),
            [](RequestContext& ctx) {
                bool dry = dry_run_of(ctx);
                auto body = Body::parse(ctx.req);
                // All three work settings must be sent in each request; there is no partial update
                // here.
                org_settings::WorkSettings in{body.number("weekly_hours_limit"),
                                              body.number("overtime_multiplier"),
                                              body.boolean("breaks_enabled")};
                auto out = org_settings::set_work_settings(ctx.db(), ctx.auth(), in, dry).take();
                if (out.preview) return preview_reply(*out.preview);
                return Reply::json(work_settings_json(out.stored));
            });

    // Any member may read the shift policy and the mobile settings; only settings.manage may
    // change them.
    api.get("/api/settings/shift-policy", Access::member, [](RequestContext& ctx) {
        return Reply::json(policy_json(store::settings::get(ctx.db(), ctx.org_id())));
    });
    api.put(
        "/api/settings/shift-policy", Access::needs("settings.manage"), [](RequestContext& ctx) {
            bool dry = dry_run_of(ctx);
            auto body = Body::parse(ctx.req);
            // All seven policy values must be sent, and none falls back to its stored value.
            store::settings::PolicyValues in;
            in.cancel_cutoff_minutes = body.integer("cancel_cutoff_minutes");
            in.edit_cutoff_minutes = body.integer("edit_cutoff_minutes");
            in.reassign_cutoff_minutes = body.integer("reassign_cutoff_minutes");
            in.open_shift_auto_approve = body.boolean("open_shift_auto_approve");
            in.no_show_auto_flag = body.boolean("no_show_auto_flag");
            in.no_show_grace_after_end_minutes = body.integer("no_show_grace_after_end_minutes");
            in.late_threshold_minutes = body.integer("late_threshold_minutes");
            auto preview = org_settings::set_shift_policy(ctx.db(), ctx.auth(), in, dry).take();
            if (preview) return preview_reply(*preview);
            return Reply::none();
        });

    api.get("/api/settings/mobile", Access::member, [](RequestContext& ctx) {
        return Reply::json(mobile_json(store::settings::get(ctx.db(), ctx.org_id())));
    });
    api.put("/api/settings/mobile", Access::needs("settings.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        auto body = Body::parse(ctx.req);
        store::settings::MobileValues in;
        in.mobile_clock_enabled = body.boolean("mobile_clock_enabled");
        in.mobile_availability_enabled = body.boolean("mobile_availability_enabled");
        in.mobile_time_off_enabled = body.boolean("mobile_time_off_enabled");
        in.geofence_enabled = body.boolean("geofence_enabled");
        in.geofence_radius_meters = body.integer("geofence_radius_meters");
        auto out = org_settings::set_mobile(ctx.db(), ctx.auth(), in, dry).take();
        if (out.preview) return preview_reply(*out.preview);
        return Reply::json(mobile_json(out.stored));
    });
}

void register_rate_routes(Api& api) {
    api.get("/api/pay-rates", Access::needs("staff.manage"), [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& r : store::rates::list_pay_rates(ctx.db(), ctx.org_id()))
            out.push_back({{"id", r.id},
                           {"staff_id", r.staff_id},
                           {"staff_name", r.staff_name},
                           {"skill_id", r.skill_id},
                           {"skill_name", r.skill_name},
                           {"rate", r.rate},
                           {"effective_date", r.effective_date}});
        return Reply::json(out);
    });
    api.post("/api/pay-rates/bulk", Access::needs("staff.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        auto body = Body::parse(ctx.req);
        // The bulk change is given by skill_id, a numeric delta and effective_date. The reply
        // reports how many rates were updated, or the preview figures on a dry run.
        org_settings::BulkInput in{body.text("skill_id"), body.number("delta"),
                                   body.text("effective_date")};
        auto out = org_settings::bulk_adjust(ctx.db(), ctx.auth(), in, dry).take();
        if (out.preview) return preview_reply(*out.preview);
        return Reply::json({{"updated", out.updated}});
    });

    api.get("/api/billing-rates", Access::needs("clients.manage"), [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& r : store::rates::list_billing_rates(ctx.db(), ctx.org_id())) {
            // Each row adds the service type and client names to the stored fields, and
            // client_name is null when the rate has none.
            json row = billing_json(r.rate);
            row["service_type_name"] = r.service_type_name;
            row["client_name"] = nullable(r.client_name);
            out.push_back(std::move(row));
        }
        return Reply::json(out);
    });
    api.post("/api/billing-rates", Access::needs("clients.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        auto body = Body::parse(ctx.req);
        // client_id must be sent even when it is null, and nullable_text then refuses anything
        // other than text or null.
        require_member(body, "client_id");
        org_settings::BillingInput in{body.text("service_type_id"),
                                      nullable_text(body, "client_id"), body.number("rate"),
                                      body.text("effective_date")};
        auto out = org_settings::put_billing_rate(ctx.db(), ctx.auth(), in, dry).take();
        if (out.preview) return preview_reply(*out.preview);
        return Reply::json(billing_json(out.stored), 201);
    });
    // Billing rates are listed, written and deleted under clients.manage, and pay rates under
    // staff.manage.
    api.del("/api/billing-rates/{id}", Access::needs("clients.manage"), [](RequestContext& ctx) {
        bool dry = dry_run_of(ctx);
        auto preview =
            org_settings::delete_billing_rate(ctx.db(), ctx.auth(), ctx.param("id"), dry).take();
        if (preview) return preview_reply(*preview);
        return Reply::none();
    });
}

}  // namespace

// Registers the four groups in turn. None of them repeats a method and path that another group
// registers.
void register_org_setup_routes(Api& api) {
    register_place_routes(api);
    register_team_routes(api);
    register_policy_routes(api);
    register_rate_routes(api);
}

}  // namespace rotaly::http
