// Every route the service registers, swept from the router's own table: signed out it
// answers 401 unless it is open; another organisation's ids are not found and change
// nothing; the roles the default matrix refuses get 403 and store nothing. A new route is
// swept as soon as it is registered.

#include "support/route_sweep.hpp"

#include <algorithm>
#include <set>

#include "domain/permissions.hpp"
#include "util/ids.hpp"

namespace rotaly::testing {
namespace {

using Kind = http::Access::Kind;

// Shared helpers for the sweeps below. The static helpers decide whether a route takes record ids
// and which roles a route's declaration shuts out. member_of maps those roles back to the seeded
// members.
class RouteSweep : public RouteSweepTest {
  protected:
    // The "$kind" placeholders of a sample body (record ids, not the caller's own values).
    static bool names_records(const json& body) {
        // Recurses into every object value and array element, so a placeholder nested at any depth
        // counts. For example, {"staff_ids":["$staff"]} is true and {"email":"$email"} is false. A
        // lone "$" is false because the string must be longer than one character.
        if (body.is_object() || body.is_array())
            return std::any_of(body.begin(), body.end(),
                               [](const json& v) { return names_records(v); });
        if (!body.is_string()) return false;
        const auto& s = body.get_ref<const std::string&>();
        return s.size() > 1 && s[0] == '$' && s != "$email" && s != "$password" &&
               s != "$new_email";
    }
    // Any "{" means the path carries at least one id, as in "/api/notifications/{id}/read". Such
    // routes are always treated as naming records.
    static bool has_params(const RouteInfo& r) { return r.pattern.find('{') != std::string::npos; }

    // The roles below the lowest one the default matrix lets through.
    static std::vector<std::string> refused_roles(const http::Access& access) {
        // lowest stays empty for open, member, staff and console declarations, and for a
        // permission key the catalogue does not list. In those cases no role is refused. If the
        // catalogue repeats a key, the last entry wins.
        std::string lowest;
        if (access.kind() == Kind::role) lowest = access.key();
        if (access.kind() == Kind::permission)
            for (const auto& p : permissions::catalogue())
                if (p.key == access.key()) lowest = p.lowest_role;
        std::vector<std::string> out;
        // Only the three roles below owner are tried, so the owner is never refused. A role is
        // refused only when it ranks strictly below the lowest allowed role, so that role itself
        // always passes.
        for (const char* role : {"office_user", "scheduler", "manager"})
            if (!lowest.empty() && permissions::role_rank(role) < permissions::role_rank(lowest))
                out.push_back(role);
        return out;
    }

    // Any name other than the three listed, "owner" included, falls through to the owner.
    const Member& member_of(const SeededOrg& org, const std::string& role) {
        if (role == "manager") return org.people.manager;
        if (role == "scheduler") return org.people.scheduler;
        if (role == "office_user") return org.people.office;
        return org.people.owner;
    }
};

// Routes that change something yet are open to every member, each with its reason. A new
// write route declared Access::member fails here until it is added with a reason or
// declares a permission.
const std::map<std::string, const char*> member_writes = {
    {"POST /api/notifications/read-all", "the caller's own notifications"},
    {"POST /api/notifications/{id}/read", "the caller's own notifications"},
    {"POST /api/support", "anyone may ask for help"},
    {"PUT /api/profile", "the caller's own account"},
    {"POST /api/shifts/export", "a read: reads need a session only"},
    {"PUT /api/dashboard", "the caller's own dashboard layout"},
    {"POST /api/change-sets/{id}/undo",
     "the keys the set's changes needed, which the domain checks for the undoing member"},
};

// Static checks on each declaration, made before any request is sent. Which access kinds fit which
// URL prefixes, which writes may be open to every member, whether a sample request exists and
// whether the sweep can fill every path placeholder.
TEST_F(RouteSweep, every_route_declares_a_need_that_the_matrix_knows) {
    auto routes = route_table();
    // A floor on the table size, so an empty or partly built table cannot make every loop below
    // pass without checking anything.
    ASSERT_GT(routes.size(), 30u);
    for (const auto& r : routes) {
        const auto name = label(r);
        switch (r.access.kind()) {
            case Kind::open:
                // rfind(prefix, 0) == 0 is a starts-with test. Only the auth prefix and two exact
                // paths may skip the session.
                EXPECT_TRUE(r.pattern.rfind("/api/auth/", 0) == 0 ||
                            r.pattern == "/api/app-version" || r.pattern == "/api/admin/login")
                    << name << " is open: only sign-in calls and the version check may be";
                break;
            case Kind::member:
                // Member-level reads are allowed freely. Any other method must appear in
                // member_writes under the route's label, or the test fails.
                if (r.method != "GET") {
                    EXPECT_TRUE(member_writes.count(name))
                        << name << " changes data but declares no permission "
                        << "(Access::needs(\"key\") or Access::at_least(\"role\"))";
                }
                break;
            case Kind::permission:
                EXPECT_TRUE(permissions::is_known_key(r.access.key())) << name;
                break;
            case Kind::role:
                EXPECT_TRUE(permissions::is_role(r.access.key())) << name;
                break;
            case Kind::staff:
                EXPECT_EQ(r.pattern.rfind("/api/staff-app/", 0), 0u)
                    << name << " is for staff sessions: it belongs under /api/staff-app/";
                break;
            case Kind::operator_console:
                EXPECT_EQ(r.pattern.rfind("/api/admin/", 0), 0u)
                    << name << " is for console operators: it belongs under /api/admin/";
                break;
        }
        // The later sweeps send a body only when a sample has one, so a write without a sample
        // would be swept with no body at all.
        if (r.method != "GET") {
            EXPECT_NE(sample_of(r), nullptr)
                << name << " has no sample request in tests/support/route_sweep.cpp";
        }
        std::string missing;
        // Every placeholder kind the routes use is mapped to a dummy "x". fill_path reports
        // through `missing` what it could not fill, so a route with a new kind of id shows up here
        // first.
        fill_path(r.pattern, {{"shift", "x"},        {"staff", "x"},
                              {"client", "x"},       {"job", "x"},
                              {"notification", "x"}, {"location", "x"},
                              {"service_type", "x"}, {"skill", "x"},
                              {"user", "x"},         {"billing_rate", "x"},
                              {"pay_rate", "x"},     {"org_invite", "x"},
                              {"clock_event", "x"},  {"no_show", "x"},
                              {"swap_request", "x"}, {"claim", "x"},
                              {"time_off", "x"},     {"webhook", "x"},
                              {"delivery", "x"},     {"support_ticket", "x"},
                              {"org", "x"},          {"agent", "x"},
                              {"run", "x"},          {"action", "x"},
                              {"agent_type", "x"},   {"change_set", "x"}},
                  &missing);
        // An unfillable kind would also break the request sweeps, which fill paths from the seeded
        // organisation's ids.
        EXPECT_EQ(missing, "") << "the sweep cannot fill " << name << ": seed that kind";
    }
    // A declaration naming a key or role the matrix does not have stops the start.
    http::Api api(app());
    // The handler is never called. Only the registration of each route is under test.
    auto none = [](http::RequestContext&) { return http::Reply::none(); };
    // "shifts.fly" as a permission key and "admin" as a role are expected to be unknown to the
    // matrix. Registration itself must throw, before any request exists.
    EXPECT_THROW(api.post("/api/x", http::Access::needs("shifts.fly"), none), std::logic_error);
    EXPECT_THROW(api.post("/api/x", http::Access::at_least("admin"), none), std::logic_error);
}

// Every route that needs a session is sent its sample request with real ids from a seeded
// organisation. It is sent three times, with no token, a garbage token and a dotted three-part
// token the service never issued.
TEST_F(RouteSweep, signed_out_every_route_but_the_open_ones_answers_401) {
    auto org = seed_first_org();
    // One snapshot of the organisation's tables taken before the loop. It is compared once after
    // the loop, so any refused request that still stored something fails the test.
    const auto before = digest(org.people.owner.org_id);
    for (const auto& r : route_table()) {
        // Routes that need no session are skipped. The first test limits them to sign-in and
        // version calls.
        if (!r.access.needs_session()) continue;
        const auto* sample = sample_of(r);
        // Real ids are used, so a route that skipped authentication would act on existing records
        // and show up in the digest.
        auto path = fill_path(r.pattern, org.ids);
        auto body = sample && sample->body
                        ? std::optional<json>(fill_body(*sample->body, org.ids, org.people.owner))
                        : std::nullopt;
        auto query = sample ? sample->query : "";
        for (const std::string token : {"", "not-a-token", "eyJhbGciOiJIUzI1NiJ9.e30.forged"}) {
            auto res = send(r, path, query, body, token);
            EXPECT_EQ(res.status, 401) << label(r) << " with token '" << token << "': " << res;
            // A bare 401 with no error text fails too.
            EXPECT_FALSE(res.error().empty()) << label(r) << ": " << res;
        }
    }
    EXPECT_EQ(changed_tables(before, digest(org.people.owner.org_id)), "");
}

// The second organisation's owner replays every route with the first organisation's ids. Routes
// that take ids must answer as if the records did not exist. Every route must stay under 500, leak
// none of the first organisation's ids or name, and leave its tables unchanged.
TEST_F(RouteSweep, another_organisations_ids_are_not_found_and_change_nothing) {
    auto a = seed_first_org();
    register_org("Bravo Sweep", "owner@bravo.test", "bravo-password");
    const auto a_ids = ids_of(a.people.owner.org_id);
    // More than 100 ids gives the leak scan below plenty of strings to look for.
    ASSERT_GT(a_ids.size(), 100u);
    auto before = digest(a.people.owner.org_id);

    for (const auto& r : route_table()) {
        const auto* sample = sample_of(r);
        // A fresh session for each route: sign-out and profile calls may end the last one.
        auto b = sign_in("owner@bravo.test", "bravo-password");
        auto path = fill_path(r.pattern, a.ids);
        auto query = sample ? sample->query : "";
        std::optional<json> body;
        if (sample && sample->body) body = fill_body(*sample->body, a.ids, b);
        // A route is foreign when ids reach it through the path or through "$" placeholders in its
        // body. Only foreign routes get the not-found check. The rest only have to keep to the
        // no-leak and no-change rules.
        bool foreign = has_params(r) || (sample && sample->body && names_records(*sample->body));

        std::vector<std::optional<json>> bodies = {body};
        // The first organisation's id as the body's org_id too.
        if (body && body->is_object()) {
            // A copy with org_id forced to the first organisation checks that naming the other
            // tenant in the body is not honoured.
            json with_org = *body;
            with_org["org_id"] = a.people.owner.org_id;
            bodies.push_back(with_org);
        }
        // The same request with ids that exist nowhere: a foreign id must get no other answer.
        std::map<std::string, std::string> nowhere;
        // Each kind gets a freshly made id that exists in no organisation. This gives a control
        // answer for the same request on records that truly do not exist.
        for (const auto& [kind, id] : a.ids) nowhere[kind] = new_id();
        std::optional<json> control_body;
        // sample->body is safe to use here because body is only set when sample and sample->body
        // are both present.
        if (body) control_body = fill_body(*sample->body, nowhere, b);
        // Non-foreign routes get an empty Response as their control. It is never compared, because
        // the foreign branch is the only reader.
        auto control = foreign
                           ? send(r, fill_path(r.pattern, nowhere), query, control_body, b.token)
                           : Response{};

        for (const auto& sent : bodies) {
            auto res = send(r, path, query, sent, b.token);
            const std::string what = label(r) + " as the second organisation" +
                                     (sent && sent->contains("org_id") ? " naming org_id" : "");
            EXPECT_LT(res.status, 500) << what << ": " << res;
            if (foreign) {
                // The response is indistinguishable from the control when it has the same 4xx
                // status and the same body text. For example, a 422 saying a staff member was not
                // found, given for both the foreign id and the made-up one, reveals nothing.
                bool as_if_absent = res.status / 100 == 4 && res.status == control.status &&
                                    res.body == control.body;
                // 403 is accepted only for the variant that names org_id, where refusing the
                // foreign organisation outright is a valid answer.
                EXPECT_TRUE(res.status == 404 ||
                            (res.status / 100 == 2 && res.data == json::array()) || as_if_absent ||
                            (res.status == 403 && sent && sent->contains("org_id")))
                    << what << " must answer 404, an empty list or what an id that exists "
                    << "nowhere gets (" << control << "): " << res;
            } else if (r.method == "GET" && r.access.kind() != Kind::staff &&
                       r.access.kind() != Kind::operator_console) {
                // (Staff-clock reads refuse office sessions: 403, checked above to change
                // nothing; their tenancy is tested with staff sessions in attendance_test.
                // Console reads refuse members: see the console sweep below.)
                EXPECT_EQ(res.status / 100, 2) << what << ": " << res;
            }
            // Ids the request itself carries may be echoed back. Only the first organisation's
            // other ids count as a leak.
            const std::string sent_text = path + (sent ? sent->dump() : "");
            for (const auto& id : a_ids) {
                if (sent_text.find(id) == std::string::npos) {
                    EXPECT_EQ(res.body.find(id), std::string::npos)
                        << what << " shows the first organisation's " << id << ": " << res;
                }
            }
            // The first organisation's name must never appear, even in a response that otherwise
            // passes.
            EXPECT_EQ(res.body.find(a.name), std::string::npos) << what << ": " << res;
            auto after = digest(a.people.owner.org_id);
            EXPECT_EQ(changed_tables(before, after), "")
                << what << " changed the first organisation";
            // The baseline moves forward, so each change is blamed on the request that made it and
            // not on every later one.
            before = after;
        }
    }
}

// Console routes and member routes never take each other's sessions: a member's token or
// cookie gets 401 on every console route and an operator's token 401 on every other route,
// and neither changes anything. With the operator's token every console route answers.
TEST_F(RouteSweep, console_and_member_sessions_are_refused_on_each_others_routes) {
    // Each session-requiring route is checked in both directions. The operator token must get 401
    // off the console. On console routes, a member's bearer token, a member's cookie and the
    // operator token as a cookie must each get 401, and the operator bearer must succeed.
    auto org = seed_first_org();
    const auto& owner = org.people.owner;
    const std::string op = operator_token();
    ASSERT_FALSE(op.empty());
    auto before = digest(owner.org_id);
    int console_routes = 0;
    for (const auto& r : route_table()) {
        if (!r.access.needs_session()) continue;
        const auto* sample = sample_of(r);
        // The sample query is appended to the path here, which is why send and raw get an empty
        // query below.
        auto path = fill_path(r.pattern, org.ids) + (sample ? sample->query : "");
        std::optional<json> body;
        if (sample && sample->body) body = fill_body(*sample->body, org.ids, owner);
        const std::string text = body ? body->dump() : "";
        // Non-console routes get only the operator-token check. continue skips all the console
        // checks.
        if (r.access.kind() != Kind::operator_console) {
            auto res = send(r, path, "", body, op);
            EXPECT_EQ(res.status, 401) << label(r) << " with an operator token: " << res;
            continue;
        }
        ++console_routes;
        // raw sends these headers exactly as given, so the same token can be tried as a bearer
        // header and as the session cookie.
        struct Try {
            const char* label;
            httplib::Headers headers;
        };
        // The third try shows that the console accepts its token only as a bearer header, never as
        // the member session cookie.
        const std::vector<Try> member_tries = {
            {"a member's bearer token",
             {{"Authorization", "Bearer " + owner.token}, {"Content-Type", "application/json"}}},
            {"a member's session cookie",
             {{"Cookie", "rotaly_session=" + owner.token}, {"Content-Type", "application/json"}}},
            {"an operator token as a cookie",
             {{"Cookie", "rotaly_session=" + op}, {"Content-Type", "application/json"}}},
        };
        for (const auto& t : member_tries) {
            auto res = raw(r.method, path, text, t.headers);
            EXPECT_EQ(res.status, 401) << label(r) << " with " << t.label << ": " << res;
            EXPECT_FALSE(res.error().empty()) << label(r) << ": " << res;
        }
        auto after = digest(owner.org_id);
        // Refusals are checked against the baseline taken after the previous console route's
        // successful operator call.
        EXPECT_EQ(changed_tables(before, after), "") << label(r) << " refused yet stored";

        auto res = send(r, path, "", body, op);
        // Success means under 300 with either 204 or a non-empty body, so an empty 200 fails.
        EXPECT_LT(res.status, 300) << label(r) << " as the operator: " << res;
        EXPECT_TRUE(res.status == 204 || !res.body.empty())
            << label(r) << " answers an empty " << res.status;
        // Suspension would end the members' sessions the sweep goes on using.
        if (r.pattern == "/api/admin/orgs/{id}/suspend") {
            // Reactivation must return 204, or every later route would be swept against a
            // suspended organisation.
            auto back = post("/api/admin/orgs/" + owner.org_id + "/reactivate", json::object(), op);
            EXPECT_EQ(back.status, 204) << back;
        }
        // Re-snapshot after the operator's own allowed change, so the next route's refusals are
        // measured from here.
        before = digest(owner.org_id);
    }
    // At least four console routes must have been exercised for the sweep to prove anything.
    EXPECT_GE(console_routes, 4);
}

// First pass: each role below a route's lowest allowed role sends the sample request and must get
// 403 with the fixed message, storing nothing. Second pass: the lowest allowed role must get past
// the declaration on every permission or role route.
TEST_F(RouteSweep, roles_the_default_matrix_refuses_get_403_and_store_nothing) {
    auto org = seed_first_org();
    const auto& org_id = org.people.owner.org_id;
    auto before = digest(org_id);
    int refusals = 0;
    std::vector<RouteInfo> declared;
    for (const auto& r : route_table()) {
        // Open, member, staff and console routes yield no refused roles, so their inner loop does
        // not run.
        auto roles = refused_roles(r.access);
        if (r.access.kind() == Kind::permission || r.access.kind() == Kind::role)
            declared.push_back(r);
        const auto* sample = sample_of(r);
        for (const auto& role : roles) {
            const Member& who = member_of(org, role);
            auto path = fill_path(r.pattern, org.ids);
            std::optional<json> body;
            // The body is filled for the refused member, so caller-bound fields name that member
            // and not the owner.
            if (sample && sample->body) body = fill_body(*sample->body, org.ids, who);
            auto res = send(r, path, sample ? sample->query : "", body, who.token);
            EXPECT_EQ(res.status, 403) << label(r) << " as " << role << ": " << res;
            // The exact wording is pinned, not just the status.
            EXPECT_EQ(res.error(), "You do not have permission to do this.") << label(r);
            auto after = digest(org_id);
            EXPECT_EQ(changed_tables(before, after), "") << label(r) << " as " << role << " stored";
            before = after;
            ++refusals;
        }
    }
    // A floor, so a matrix that refuses almost nothing cannot pass the sweep trivially.
    EXPECT_GE(refusals, 10) << "the sweep refused too little to mean anything";

    // And the lowest role the matrix lets through passes the declaration.
    for (const auto& r : declared) {
        // Stays "owner" when all three lower roles are refused.
        std::string lowest = "owner";
        // Takes the first role in list order that is not refused. For example, if office_user and
        // scheduler are refused, the lowest allowed role is manager.
        for (const char* role : {"office_user", "scheduler", "manager"}) {
            auto refused = refused_roles(r.access);
            if (std::find(refused.begin(), refused.end(), role) == refused.end()) {
                lowest = role;
                break;
            }
        }
        const Member& who = member_of(org, lowest);
        const auto* sample = sample_of(r);
        std::optional<json> body;
        if (sample && sample->body) body = fill_body(*sample->body, org.ids, who);
        auto res =
            send(r, fill_path(r.pattern, org.ids), sample ? sample->query : "", body, who.token);
        // Any non-403 answer below 500 passes. A 4xx from validating the sample still shows that
        // the declaration let the member through.
        EXPECT_NE(res.status, 403) << label(r) << " as " << lowest << ": " << res;
        EXPECT_LT(res.status, 500) << label(r) << " as " << lowest << ": " << res;
    }
}

}  // namespace
}  // namespace rotaly::testing
