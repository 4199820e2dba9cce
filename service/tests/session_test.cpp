// Tokens, the browser cookie, sign-out and the rule that everything but /api/auth/* and
// /api/app-version needs a valid session.

#include <chrono>

#include "domain/tokens.hpp"
#include "support/service_fixture.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using namespace std::chrono_literals;

// Adds nothing to ServiceTest, so every test below runs against a freshly started service with the
// shared helpers.
class SessionTest : public ServiceTest {};

// Returns the text between the first '=' and the first ';' of the Set-Cookie header, so
// "rotaly_session=abc; HttpOnly" gives "abc". When there is no ';', find returns npos and the
// length wraps to a huge number, so substr takes the rest of the header.
std::string cookie_value(const Response& r) {
    auto set = r.header("Set-Cookie");
    auto eq = set.find('=');
    auto semi = set.find(';');
    return set.substr(eq + 1, semi - eq - 1);
}

// The bearer token returned by registration is enough for the session call to answer the member's
// id, name, role and organisation.
TEST_F(SessionTest, session_answers_the_member_from_a_bearer_token) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password", "Ada Owner");
    auto r = get("/api/auth/session", owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["user_id"], owner.user_id);
    EXPECT_EQ(r.data["full_name"], "Ada Owner");
    EXPECT_EQ(r.data["role"], "owner");
    EXPECT_EQ(r.data["org_id"], owner.org_id);
}

// The desktop-login call answers with a cookie. Its attributes are checked by substring, so their
// order in the header does not matter.
TEST_F(SessionTest, browser_path_sign_in_sets_an_http_only_lax_cookie_that_authenticates) {
    register_org("Acme", "ada@acme.test", "owner-password");
    auto login = post("/api/auth/desktop-login",
                      {{"email", "ada@acme.test"}, {"password", "owner-password"}});
    ASSERT_EQ(login.status, 200);
    std::string set = login.header("Set-Cookie");
    EXPECT_NE(set.find("rotaly_session="), std::string::npos) << set;
    EXPECT_NE(set.find("HttpOnly"), std::string::npos) << set;
    EXPECT_NE(set.find("SameSite=Lax"), std::string::npos) << set;
    EXPECT_NE(set.find("Path=/"), std::string::npos) << set;

    // Another cookie is placed before the session one, so the server must pick rotaly_session out
    // of a list of several.
    httplib::Headers cookie = {{"Cookie", "theme=dark; rotaly_session=" + cookie_value(login)}};
    auto session = raw("GET", "/api/auth/session", "", cookie);
    EXPECT_EQ(session.status, 200) << session;
    // The cookie authenticates an ordinary member route as well as the session call.
    EXPECT_EQ(raw("GET", "/api/staff", "", cookie).status, 200);

    // As the UI sends it: JSON content type on every call.
    auto with_json = cookie;
    // Logout is a state change made through a cookie, so it needs the JSON content type to pass
    // the forgery check tested below.
    with_json.emplace("Content-Type", "application/json");
    auto out = raw("POST", "/api/auth/logout", "", with_json);
    EXPECT_EQ(out.status, 204);
    // Max-Age=0 tells the browser to drop the cookie at once.
    EXPECT_NE(out.header("Set-Cookie").find("Max-Age=0"), std::string::npos);
    // The old cookie value is sent again after logout. A 401 shows that logout ended the session
    // on the server, not only in the browser.
    EXPECT_EQ(raw("GET", "/api/auth/session", "", cookie).status, 401)
        << "the cookie's session has ended";
}

// The same cookie PUT is refused with text/plain or with a foreign Origin, and accepted when it is
// JSON from the service's own origin. A bearer token is exempt from the check even with
// text/plain, because no other page can attach it.
TEST_F(SessionTest, cookie_sessions_refuse_changes_another_page_could_forge) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    auto login = post("/api/auth/desktop-login",
                      {{"email", "ada@acme.test"}, {"password", "owner-password"}});
    std::string cookie = "rotaly_session=" + cookie_value(login);
    std::string body = R"({"clients_enabled":false})";
    // The Origin for the accepted case is built from the live port, so it matches the service's
    // address exactly.
    std::string host = "127.0.0.1:" + std::to_string(port());
    struct Case {
        const char* label;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"form-like content type", {{"Cookie", cookie}, {"Content-Type", "text/plain"}}, 403},
        {"foreign origin",
         {{"Cookie", cookie},
          {"Content-Type", "application/json"},
          {"Origin", "http://127.0.0.1:1"}},
         403},
        {"same origin JSON",
         {{"Cookie", cookie}, {"Content-Type", "application/json"}, {"Origin", "http://" + host}},
         200},
        {"bearer token is not a cookie",
         {{"Authorization", "Bearer " + owner.token}, {"Content-Type", "text/plain"}},
         200},
    };
    // The route and body stay the same for every case, so only the headers decide the status.
    for (const auto& c : cases) {
        auto r = raw("PUT", "/api/settings/features", body, c.headers);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
    }
}

// The second sign-in makes a separate token for the same person. Logging out with the first token
// must leave the second one working.
TEST_F(SessionTest, logout_ends_the_token_but_not_other_sessions) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    auto second = sign_in("ada@acme.test", "owner-password");
    EXPECT_EQ(post("/api/auth/logout", json::object(), owner).status, 204);
    EXPECT_EQ(get("/api/staff", owner).status, 401);
    EXPECT_EQ(get("/api/staff", second).status, 200);
    // A logout with no credentials still answers 204, not 401.
    EXPECT_EQ(post("/api/auth/logout", json::object()).status, 204)
        << "signing out without a session is harmless";
}

TEST_F(SessionTest, expired_forged_and_malformed_tokens_are_refused_with_401) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    // Verifying with the app's own key gives the real claims, which the forged cases are then
    // built from.
    auto claims = tokens::verify(owner.token, app().signing_key());
    ASSERT_TRUE(claims);
    auto forged_claims = *claims;
    forged_claims.role = "owner";
    forged_claims.org_id = "00000000-0000-4000-8000-000000000000";

    std::string tampered = owner.token;
    // Flips the lowest bit of the character three past the first '.', which lies inside the
    // payload segment, so the signature no longer matches.
    tampered[tampered.find('.') + 3] ^= 1;
    // Keeps everything up to and including the last '.', leaving a token with an empty signature.
    std::string unsigned_token = owner.token.substr(0, owner.token.rfind('.') + 1);
    std::string other_key(32, 'k');

    struct Case {
        const char* label;
        std::string token;
    } cases[] = {
        {"signed with another key", tokens::sign(*claims, other_key)},
        {"payload changed", tampered},
        {"no signature", unsigned_token},
        {"alg none header", tokens::base64url(R"({"alg":"none","typ":"JWT"})") +
                                owner.token.substr(owner.token.find('.'))},
        {"other org claim, other key", tokens::sign(forged_claims, other_key)},
        {"garbage", "not.a.token"},
    };
    // Each bad token must be refused both on a member route and on the session call.
    for (const auto& c : cases) {
        EXPECT_EQ(get("/api/staff", c.token).status, 401) << c.label;
        EXPECT_EQ(get("/api/auth/session", c.token).status, 401) << c.label;
    }

    // With the test clock moved 7 days and 1 minute ahead, the token from registration is no
    // longer accepted. The refusal still carries an error message.
    set_clock_offset_for_tests(24h * 7 + 1min);
    auto expired = get("/api/staff", owner);
    EXPECT_EQ(expired.status, 401) << expired;
    EXPECT_FALSE(expired.error().empty());
}

// Every route is called with no credentials at all. Non-GET calls get a "{}" JSON body. The zero
// UUIDs need not exist, because the session check answers 401 before any lookup.
TEST_F(SessionTest, every_member_route_needs_a_session) {
    // Everything outside /api/auth/* and /api/app-version.
    const std::vector<std::pair<std::string, std::string>> routes = {
        {"GET", "/api/staff"},
        {"GET", "/api/staff/00000000-0000-4000-8000-000000000000"},
        {"GET", "/api/clients"},
        {"GET", "/api/clients/00000000-0000-4000-8000-000000000000"},
        {"GET", "/api/locations"},
        {"GET", "/api/service-types"},
        {"GET", "/api/skills"},
        {"GET", "/api/settings/timezone"},
        {"GET", "/api/settings/work-settings"},
        {"GET", "/api/settings/features"},
        {"PUT", "/api/settings/features"},
        {"GET", "/api/permissions/me"},
        {"GET", "/api/permissions/roles"},
        {"PUT", "/api/permissions/roles"},
        {"GET", "/api/notifications"},
        {"GET", "/api/notifications/unread-count"},
        {"POST", "/api/notifications/read-all"},
        {"POST", "/api/notifications/00000000-0000-4000-8000-000000000000/read"},
        {"POST", "/api/support"},
        {"GET", "/api/profile"},
        {"PUT", "/api/profile"},
    };
    for (const auto& [method, path] : routes) {
        auto r =
            raw(method, path, method == "GET" ? "" : "{}", {{"Content-Type", "application/json"}});
        EXPECT_EQ(r.status, 401) << method << " " << path << ": " << r;
        EXPECT_FALSE(r.error().empty()) << method << " " << path;
    }
}

// A bare httplib client sends no session and no custom headers. With no minimum configured,
// nothing requires an update and min_version is null.
TEST_F(SessionTest, app_version_works_without_any_header) {
    httplib::Client client("127.0.0.1", port());
    auto r = client.Get("/api/app-version?platform=desktop&version=1.0.0");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    auto data = json::parse(r->body);
    EXPECT_EQ(data["update_required"], false);
    EXPECT_TRUE(data["min_version"].is_null());
}

class MinimumVersionTest : public ServiceTest {
  protected:
    // Sets the minimum version in the service config that the fixture uses.
    void configure(Config& config) override { config.min_app_version = "1.2.0"; }
};

// "1.10.0" passes, so the parts are compared as numbers rather than as text. The prerelease
// "1.2.0-beta.1" counts as below "1.2.0". An empty version must update. "2.0" with only two parts
// still passes.
TEST_F(MinimumVersionTest, versions_below_the_minimum_must_update) {
    struct Case {
        const char* version;
        bool required;
    } cases[] = {{"1.1.9", true},        {"1.2.0", false}, {"1.10.0", false},
                 {"1.2.0-beta.1", true}, {"", true},       {"2.0", false}};
    for (const auto& c : cases) {
        auto r = get(std::string("/api/app-version?platform=desktop&version=") + c.version);
        ASSERT_EQ(r.status, 200) << r;
        EXPECT_EQ(r.data["update_required"], c.required) << c.version;
        EXPECT_EQ(r.data["min_version"], "1.2.0");
    }
}

// The user is switched off directly in the database, bypassing the API. The next request is still
// refused, so the service checks the user row on every request instead of trusting the token
// alone.
TEST_F(SessionTest, a_deactivated_user_loses_the_session_at_once) {
    auto owner = register_org("Acme", "ada@acme.test");
    auto scheduler = add_user(owner, "scheduler", "sam@acme.test");
    {
        // The inner block limits the acquired connection's lifetime to the update.
        auto conn = app().pool().acquire();
        (*conn)
            .prepare("UPDATE users SET active = 0 WHERE id = ?1")
            .bind_all(scheduler.user_id)
            .run();
    }
    EXPECT_EQ(get("/api/staff", scheduler).status, 401);
    EXPECT_EQ(
        post("/api/auth/desktop-login", {{"email", "sam@acme.test"}, {"password", "user-password"}})
            .status,
        401);
}

TEST_F(SessionTest, cors_allows_only_the_desktop_origin) {
    auto owner = register_org("Acme", "ada@acme.test");
    httplib::Headers pre = {{"Origin", "app://main"},
                            {"Access-Control-Request-Method", "PUT"},
                            {"Access-Control-Request-Headers", "authorization, content-type"}};
    auto preflight = raw("OPTIONS", "/api/profile", "", pre);
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "app://main");
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("Authorization"),
              std::string::npos);
    EXPECT_NE(preflight.header("Access-Control-Allow-Methods").find("PUT"), std::string::npos);

    auto ok = raw("GET", "/api/staff", "",
                  {{"Origin", "app://main"}, {"Authorization", "Bearer " + owner.token}});
    EXPECT_EQ(ok.header("Access-Control-Allow-Origin"), "app://main");
    // The desktop's conditional reloads: it may send the tag back and read it.
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("If-None-Match"),
              std::string::npos);
    EXPECT_EQ(ok.header("Access-Control-Expose-Headers"), "ETag");
    // The parallel calls of one bulk action share their change set.
    EXPECT_NE(preflight.header("Access-Control-Allow-Headers").find("X-Change-Set"),
              std::string::npos);

    for (const char* origin : {"https://evil.example", "null", "app://main.evil"}) {
        auto other = raw("OPTIONS", "/api/profile", "",
                         {{"Origin", origin}, {"Access-Control-Request-Method", "PUT"}});
        EXPECT_EQ(other.header("Access-Control-Allow-Origin"), "") << origin;
        auto get_other = raw("GET", "/api/staff", "",
                             {{"Origin", origin}, {"Authorization", "Bearer " + owner.token}});
        EXPECT_EQ(get_other.header("Access-Control-Allow-Origin"), "") << origin;
    }
}

}  // namespace
}  // namespace rotaly::testing
