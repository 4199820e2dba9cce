// Staff and client changes, per-person pay rates, availability and its clashes, the entity
// peek's summaries, staff mobile logins and invitations, and the mobile sign-in calls.
// Rules live in domain/people.* and domain/mobile_logins.*.

#include "app/app.hpp"
#include "domain/mobile_logins.hpp"
#include "domain/passwords.hpp"
#include "domain/people.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/reference_json.hpp"
#include "store/availability_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

namespace {

// Bundles the signing key, password cost, token lifetime and mail log from the app and its config.
// Every mobile-login and sign-in handler below builds its own copy before calling mobile_logins.
accounts::Env env_of(App& app) {
    return {app.signing_key(), app.config().password_cost, app.config().token_lifetime_hours,
            app.mail_log()};
}

// Renders one shift line with the same six keys every time. A missing client or location name is
// written as null rather than left out. The timezone is taken from the line, not from the shift
// inside it.
json line_json(const people::ShiftLine& l) {
    const auto& s = l.shift;
    json out = {{"shift_id", s.shift_id},
                {"start_at", s.start_at},
                {"end_at", s.end_at},
                {"timezone", l.timezone},
                {"client_name", s.client_name ? json(*s.client_name) : json(nullptr)},
                {"location_name", s.location_name ? json(*s.location_name) : json(nullptr)}};
    return out;
}

// Keeps the lines in the order given. with_reason adds each line's reason, and the two clash lists
// (conflicts and the availability reply) turn it on.
json lines_json(const std::vector<people::ShiftLine>& lines, bool with_reason = false) {
    auto out = json::array();
    for (const auto& l : lines) {
        auto j = line_json(l);
        if (with_reason) j["reason"] = l.reason;
        out.push_back(std::move(j));
    }
    return out;
}

// Maps an absent optional text to JSON null, so summary replies keep every key even when the value
// is unset.
json opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// One shape for an invitation row, shared by the invite reply and the org-invites list.
json invite_json(const store::people::InviteRow& r) {
    return {{"id", r.id},
            {"staff_id", r.staff_id},
            {"email", r.email},
            {"created_at", r.created_at},
            {"expires_at", r.expires_at}};
}

// full_name is read with text and the other members with the optional readers. So active stays
// empty when it is not sent, while client_input defaults it to true.
people::StaffInput staff_input(const Body& body) {
    people::StaffInput in;
    in.full_name = body.text("full_name");
    in.email = body.opt_text("email");
    in.phone = body.opt_text("phone");
    in.employment_type = body.opt_text("employment_type");
    in.skill_ids = body.opt_text_list("skill_ids");
    in.active = body.opt_boolean("active");
    return in;
}

// The password rule of mobile logins, checked before the (slow) hashing.
std::string hashed_password(RequestContext& ctx, const std::string& password) {
    // size() counts bytes, so a password of multi-byte characters passes with fewer than six
    // characters.
    if (password.size() < mobile_logins::min_password)
        throw Failure(invalid("Password must be at least 6 characters."));
    return passwords::hash(password, ctx.app().config().password_cost);
}

// Reads the raw body rather than Body::parse because the payload is a top-level array. Parsing
// with exceptions off returns a discarded value on bad JSON, so bad JSON and non-array bodies get
// the same invalid reply. An empty array passes and yields no windows.
std::vector<people::WindowInput> windows_of(const Request& req) {
    auto v = json::parse(req.body, nullptr, false);
    if (v.is_discarded() || !v.is_array())
        throw Failure(invalid("The request body must be a JSON list of availability windows."));
    std::vector<people::WindowInput> out;
    for (const auto& item : v) {
        if (!item.is_object())
            throw Failure(invalid("Each availability window must be a JSON object."));
        // Wrapping each item in a Body reads its three members with the same readers an object
        // body uses.
        Body w(item);
        out.push_back({w.integer("day_of_week"), w.text("start_time"), w.text("end_time")});
    }
    return out;
}

void register_staff_changes(Api& api) {
    api.post("/api/staff", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto in = staff_input(Body::parse(ctx.req));
        auto row = people::create_staff(ctx.db(), ctx.auth(), in).take();
        return Reply::json(to_json(row), 201);
    });
    api.put("/api/staff/{id}", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto in = staff_input(Body::parse(ctx.req));
        auto row = people::update_staff(ctx.db(), ctx.auth(), ctx.param("id"), in).take();
        return Reply::json(to_json(row));
    });
    api.post("/api/staff/{id}/deactivate", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // Both flags default to false when absent, so a bare POST deactivates for real and keeps
        // future shifts assigned.
        bool dry_run = body.opt_boolean("dry_run").value_or(false);
        bool unassign = body.opt_boolean("unassign_future").value_or(false);
        auto d =
            people::deactivate(ctx.db(), ctx.auth(), ctx.param("id"), dry_run, unassign).take();
        json out = {{"dry_run", d.dry_run}, {"summary", d.summary}};
        // A dry run answers with the future shifts, each with its within_cutoff flag. Otherwise
        // the reply has active, the unassigned and kept lines, and claims_cancelled. summary and
        // dry_run appear in both cases.
        if (d.dry_run) {
            auto list = json::array();
            for (const auto& l : d.future_shifts) {
                auto j = line_json(l);
                j["within_cutoff"] = l.within_cutoff;
                list.push_back(std::move(j));
            }
            out["future_shifts"] = std::move(list);
        } else {
            // Written as a literal false, not read back from the stored row.
            out["active"] = false;
            out["unassigned"] = lines_json(d.unassigned);
            out["kept"] = lines_json(d.kept);
            out["claims_cancelled"] = d.claims_cancelled;
        }
        return Reply::json(out);
    });
    // Open to any member, unlike pay rates, which need staff.manage. The domain call is scoped to
    // the caller's org.
    api.get("/api/staff/{id}/summary", Access::member, [](RequestContext& ctx) {
        auto s = people::staff_summary(ctx.db(), ctx.org_id(), ctx.param("id")).take();
        return Reply::json({{"full_name", s.staff.full_name},
                            {"active", s.staff.active},
                            {"is_clocked_in", s.is_clocked_in},
                            {"employment_type", opt(s.staff.employment_type)},
                            {"phone", opt(s.staff.phone)},
                            {"email", opt(s.staff.email)},
                            {"skills", s.staff.skills},
                            {"next_shift", s.next_shift ? line_json(*s.next_shift) : json(nullptr)},
                            {"upcoming_count", s.upcoming_count}});
    });
    api.get("/api/staff/{id}/conflicts", Access::member, [](RequestContext& ctx) {
        auto list = people::clashes(ctx.db(), ctx.org_id(), ctx.param("id")).take();
        return Reply::json(lines_json(list, true));
    });
    // in_force sits beside the stored row rather than in it. The other members are copied from the
    // row as they are.
    api.get("/api/staff/{id}/pay-rates", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto out = json::array();
        for (const auto& l : people::pay_rates(ctx.db(), ctx.org_id(), ctx.param("id")).take())
            out.push_back({{"id", l.row.id},
                           {"staff_id", l.row.staff_id},
                           {"skill_id", l.row.skill_id},
                           {"skill_name", l.row.skill_name},
                           {"rate", l.row.rate},
                           {"effective_date", l.row.effective_date},
                           {"in_force", l.in_force}});
        return Reply::json(out);
    });
    api.post("/api/staff/{id}/pay-rates", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto skill_id = body.text("skill_id");
        auto rate = body.number("rate");
        auto date = body.text("effective_date");
        // The reply has no body, so the new rate's id is not returned here.
        people::add_pay_rate(ctx.db(), ctx.auth(), ctx.param("id"), skill_id, rate, date).take();
        return Reply::none();
    });
    api.del("/api/pay-rates/{id}", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto flag = ctx.query("dry_run");
        // Read from the query string, not a body. Only the exact values true and 1 count; for
        // example, dry_run=yes or dry_run=TRUE deletes for real.
        bool dry_run = flag && (*flag == "true" || *flag == "1");
        auto removal =
            people::delete_pay_rate(ctx.db(), ctx.auth(), ctx.param("id"), dry_run).take();
        // A real delete answers with no body. Only a dry run describes the rate and gives the
        // summary.
        if (!dry_run) return Reply::none();
        const auto& r = removal.rate;
        return Reply::json({{"dry_run", true},
                            {"summary", removal.summary},
                            {"pay_rate",
                             {{"id", r.id},
                              {"staff_id", r.staff_id},
                              {"staff_name", r.staff_name},
                              {"skill_id", r.skill_id},
                              {"skill_name", r.skill_name},
                              {"rate", r.rate},
                              {"effective_date", r.effective_date}}}});
    });
}

void register_availability(Api& api) {
    api.get("/api/staff/{id}/availability", Access::member, [](RequestContext& ctx) {
        auto id = ctx.param("id");
        // The staff lookup comes first, so an unknown id answers 404 instead of an empty list. The
        // windows are read straight from the store, with no domain call between.
        if (!store::staff::find(ctx.db(), ctx.org_id(), id))
            throw Failure(not_found("Staff member not found."));
        auto out = json::array();
        for (const auto& w : store::availability::of_staff(ctx.db(), ctx.org_id(), id))
            out.push_back({{"day_of_week", w.day_of_week},
                           {"start_time", w.start_time},
                           {"end_time", w.end_time}});
        return Reply::json(out);
    });
    api.put("/api/staff/{id}/availability", Access::needs("staff.manage"), [](RequestContext& ctx) {
        // The body is the whole list of windows. The reply holds the shifts that set_availability
        // reports as clashing, each with its reason.
        auto windows = windows_of(ctx.req);
        auto clashes =
            people::set_availability(ctx.db(), ctx.auth(), ctx.param("id"), windows).take();
        return Reply::json({{"conflicting_shifts", lines_json(clashes, true)}});
    });
}

people::ClientInput client_input(const Body& body) {
    people::ClientInput in;
    in.full_name = body.text("full_name");
    in.email = body.opt_text("email");
    in.phone = body.opt_text("phone");
    in.address = body.opt_text("address");
    in.notes = body.opt_text("notes");
    // Unlike staff_input, active defaults to true when the member is not sent.
    in.active = body.opt_boolean("active").value_or(true);
    return in;
}

void register_client_changes(Api& api) {
    api.post("/api/clients", Access::needs("clients.manage"), [](RequestContext& ctx) {
        auto in = client_input(Body::parse(ctx.req));
        auto row = people::create_client(ctx.db(), ctx.auth(), in).take();
        return Reply::json(to_json(row), 201);
    });
    api.put("/api/clients/{id}", Access::needs("clients.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // The stored client is loaded first, so members left out of the body can fall back to its
        // values.
        auto row = store::clients::find(ctx.db(), ctx.org_id(), ctx.param("id"));
        if (!row) throw Failure(not_found("Client not found."));
        // Members not sent keep their value; null or empty clears; unknown ones are ignored.
        people::ClientInput in;
        in.full_name = body.has("full_name") ? body.text("full_name") : row->full_name;
        // has tells a sent member from an absent one. For example, body {"phone": null} clears the
        // phone, while email, address and notes keep their stored values.
        auto field = [&](const char* key, const std::optional<std::string>& current) {
            return body.has(key) ? body.opt_text(key) : current;
        };
        in.email = field("email", row->email);
        in.phone = field("phone", row->phone);
        in.address = field("address", row->address);
        in.notes = field("notes", row->notes);
        in.active = body.has("active") ? body.boolean("active") : row->active;
        // Passes the stored row's id rather than the raw path parameter.
        auto saved = people::update_client(ctx.db(), ctx.auth(), row->id, in).take();
        return Reply::json(to_json(saved));
    });
    api.get("/api/clients/{id}/summary", Access::member, [](RequestContext& ctx) {
        auto s = people::client_summary(ctx.db(), ctx.org_id(), ctx.param("id")).take();
        return Reply::json({{"full_name", s.client.full_name},
                            {"active", s.client.active},
                            {"phone", opt(s.client.phone)},
                            {"email", opt(s.client.email)},
                            {"address", opt(s.client.address)},
                            {"next_shift", s.next_shift ? line_json(*s.next_shift) : json(nullptr)},
                            {"upcoming_count", s.upcoming_count}});
    });
}

void register_mobile_logins(Api& api) {
    api.post(
        "/api/staff/{id}/provision-login", Access::needs("staff.manage"), [](RequestContext& ctx) {
            auto body = Body::parse(ctx.req);
            auto email = body.text("email");
            auto role = body.text("role");
            // The role is checked before hashing, so a wrong role costs no hash time.
            if (role != "staff") throw Failure(invalid("role must be \"staff\"."));
            auto hash = hashed_password(ctx, body.raw_text("password"));
            auto env = env_of(ctx.app());
            mobile_logins::provision(ctx.db(), env, ctx.auth(), ctx.param("id"), email, role, hash)
                .take();
            // Reads the staff row back after provisioning and returns it as the reply.
            return Reply::json(
                to_json(*store::staff::find(ctx.db(), ctx.org_id(), ctx.param("id"))));
        });
    api.post("/api/staff/{id}/invite", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto role = body.text("role");
        auto env = env_of(ctx.app());
        auto r =
            mobile_logins::invite(ctx.db(), env, ctx.auth(), ctx.param("id"), email, role).take();
        // The invitation member appears only when invite returned a row. invited_user_found is
        // passed on as returned.
        json out = {{"invited_user_found", r.invited_user_found}};
        if (r.invite) out["invitation"] = invite_json(*r.invite);
        return Reply::json(out);
    });
    api.post("/api/staff/{id}/reset-password", Access::needs("staff.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 auto id = ctx.param("id");
                 // An unknown person answers 404 before any hashing.
                 if (!store::staff::find(ctx.db(), ctx.org_id(), id))
                     throw Failure(not_found("Staff member not found."));
                 // The password rule and the hashing run only after the lookup has found the
                 // person.
                 auto hash = hashed_password(ctx, body.raw_text("new_password"));
                 auto env = env_of(ctx.app());
                 mobile_logins::reset_password(ctx.db(), env, ctx.auth(), id, hash).take();
                 return Reply::none();
             });
    api.get("/api/org-invites", Access::needs("staff.manage"), [](RequestContext& ctx) {
        auto out = json::array();
        // Lists the org's invitations straight from the store, with no domain call.
        for (const auto& r : store::people::invites(ctx.db(), ctx.org_id()))
            out.push_back(invite_json(r));
        return Reply::json(out);
    });
    api.del("/api/org-invites/{id}", Access::needs("staff.manage"), [](RequestContext& ctx) {
        mobile_logins::revoke_invite(ctx.db(), ctx.auth(), ctx.param("id")).take();
        return Reply::none();
    });
}

// Shared by the workplaces list of staff-login and the accept-invite reply.
json workplace_json(const mobile_logins::Workplace& w) {
    return {{"org_id", w.org_id}, {"org_name", w.org_name}, {"staff_id", w.staff_id}};
}

void register_mobile_auth(Api& api) {
    api.post("/api/auth/staff-login", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto password = body.raw_text("password");
        auto org_id = body.opt_text("org_id");
        auto env = env_of(ctx.app());
        // Passes the app-wide login limiter and the caller's address, so attempts are counted
        // across requests. org_id is optional and passed through as sent.
        auto s = mobile_logins::sign_in(ctx.db(), env, ctx.app().login_limiter(), email, password,
                                        org_id, ctx.req.remote_addr)
                     .take();
        auto places = json::array();
        for (const auto& w : s.workplaces) places.push_back(workplace_json(w));
        // role is always the literal staff. org_id and staff_id come from the workplace sign_in
        // chose, and workplaces lists every entry it returned.
        auto reply = Reply::json({{"token", s.token},
                                  {"user_id", s.user.id},
                                  {"full_name", s.user.full_name},
                                  {"role", "staff"},
                                  {"org_id", s.workplace.org_id},
                                  {"staff_id", s.workplace.staff_id},
                                  {"workplaces", places}});
        // Keeps the token-bearing reply out of HTTP caches.
        reply.header("Cache-Control", "no-store");
        return reply;
    });
    api.post("/api/auth/accept-invite", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto password = body.raw_text("password");
        auto code = body.text("code");
        auto env = env_of(ctx.app());
        // Uses the same limiter as staff-login. The reply is the workplace alone and carries no
        // token.
        auto w = mobile_logins::accept_invite(ctx.db(), env, ctx.app().login_limiter(), email,
                                              password, code, ctx.req.remote_addr)
                     .take();
        return Reply::json(workplace_json(w));
    });
}

}  // namespace

// Each group adds its routes to the same api in turn.
void register_people_routes(Api& api) {
    register_staff_changes(api);
    register_availability(api);
    register_client_changes(api);
    register_mobile_logins(api);
    register_mobile_auth(api);
}

}  // namespace rotaly::http
