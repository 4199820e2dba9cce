/*
 * Runs the real App and Server in-process for each test, on a loopback port the system picks, with
 * a fresh migrated database and a mail log in a new temporary directory. SetUp builds a Config,
 * lets a subclass adjust it through configure, then starts the server; TearDown takes things down
 * in reverse order and removes the directory. Every verb helper goes through call to raw, and each
 * answer comes back as a Response whose body is also parsed as JSON. The account and make_ helpers
 * either drive the sign-up and sign-in endpoints or write rows straight to the store through the
 * App's connection pool.
 */
#include "support/service_fixture.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "demo/seed.hpp"
#include "domain/accounts.hpp"
#include "domain/jobs.hpp"
#include "store/outbox_store.hpp"
#include "store/reference_store.hpp"
#include "support/places_file_writer.hpp"
#include "support/test_database.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {

namespace fs = std::filesystem;

// Answers "" when the header is absent, so a test can compare the result without checking for the
// header first.
std::string Response::header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

// Only a JSON object whose "error" member is a string yields text; a non-JSON body (null data), an
// array or a non-string error all give "".
std::string Response::error() const {
    if (data.is_object() && data.contains("error") && data["error"].is_string())
        return data["error"];
    return {};
}

std::ostream& operator<<(std::ostream& os, const Response& r) {
    return os << "status " << r.status << " body " << r.body;
}

void ServiceTest::SetUp() {
    // mkdtemp replaces the trailing XXXXXX in place, so the buffer must be writable and the chosen
    // name ends up in tmpl.
    std::string tmpl = (fs::temp_directory_path() / "rotaly-test-XXXXXX").string();
    // A fatal assertion here ends SetUp early; gtest then skips the test body but still calls
    // TearDown, which is why TearDown checks each member before using it.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    mail_log_ = dir_ + "/mail.log";
    Config config;
    config.db_path = fresh_database(dir_);
    config.signing_key_path = dir_ + "/signing.key";
    // Port 0 lets the system choose a free port; port() reads the one actually bound.
    config.port = 0;
    config.mail_log = mail_log_;
    config.quiet = true;
    // add_user creates its users with this same minimal cost.
    config.password_cost = PasswordCost::minimal;
    config.start_ticker = false;
    config.http_threads = 4;
    // A few places stand in for the installed place index, which takes seconds to load
    // under the sanitizers; a test of the real one clears places_file.
    config.places_file = dir_ + "/cities.pbf";
    // The temporary ofstream is flushed and closed at the end of this statement, before the App
    // reads the file.
    std::ofstream(config.places_file, std::ios::binary) << places_file_bytes(sample_places());
    // configure runs after every default is set, so a subclass's choices win, and before the App
    // exists, so they apply from the start.
    configure(config);
    // Recorded after configure so TearDown drops whatever database the subclass left in the
    // config.
    config_db_ = config.db_path;
    app_ = std::make_unique<App>(config);
    server_ = std::make_unique<Server>(*app_);
    // If binding fails, SetUp stops here and the server is never started.
    ASSERT_TRUE(server_->bind());
    server_->start();
}

void ServiceTest::TearDown() {
    // Stopping the server first means no request handler is still using the App when it is
    // destroyed below.
    if (server_) server_->stop();
    server_.reset();
    // Series jobs run on their own connections: let them end before their database goes.
    jobs::wait_for_all();
    app_.reset();
    // For SQLite drop_database does nothing; the file goes with the directory below.
    if (!config_db_.empty()) drop_database(config_db_);
    // Undoes any clock shift a test made, so a shifted clock does not reach the next test.
    set_clock_offset_for_tests(std::chrono::milliseconds(0));
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

namespace {
Response to_response(const httplib::Result& res) {
    Response r;
    // No HTTP answer at all, such as a refused connection or a timeout, is reported as status -1
    // with the httplib error text in body, so a failing assertion prints why.
    if (!res) {
        r.status = -1;
        r.body = "no answer: " + httplib::to_string(res.error());
        return r;
    }
    r.status = res->status;
    r.body = res->body;
    r.headers = res->headers;
    // Parsing with exceptions off yields a discarded value for a non-JSON or empty body; it is
    // turned into null, which is what Response::data promises.
    r.data = json::parse(res->body, nullptr, false);
    if (r.data.is_discarded()) r.data = nullptr;
    return r;
}
}  // namespace

Response ServiceTest::raw(const std::string& method, const std::string& path,
                          const std::string& body, const httplib::Headers& headers) {
    // A new client per request; the 30-second read timeout bounds how long a hung handler can
    // stall a test.
    httplib::Client client("127.0.0.1", port());
    client.set_read_timeout(30, 0);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    req.body = body;
    // Only a non-empty body gets a default JSON content type, and never over one the caller
    // supplied; otherwise headers go out exactly as given.
    if (!body.empty() && !req.has_header("Content-Type"))
        req.set_header("Content-Type", "application/json");
    return to_response(client.send(req));
}

Response ServiceTest::call(const std::string& method, const std::string& path,
                           const std::optional<json>& body, const std::string& token) {
    // Content-Type is set on every call, even a GET with no body; raw then finds it present and
    // adds nothing.
    httplib::Headers headers = {{"Content-Type", "application/json"}};
    // An empty token sends no Authorization header, which is how the unauthenticated overloads
    // call.
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    return raw(method, path, body ? body->dump() : std::string(), headers);
}

// Returns the code of the first message that for_recipient lists with one, so which mail wins
// depends on that function's order; "" when none carries a code.
std::string ServiceTest::last_code(const std::string& email) {
    auto conn = app_->pool().acquire();
    for (const auto& m : store::outbox::for_recipient(*conn, email))
        if (m.code) return *m.code;
    return {};
}

Member ServiceTest::register_org(const std::string& org_name, const std::string& email,
                                 const std::string& password, const std::string& full_name) {
    auto r = post("/api/auth/register-org", {{"org_name", org_name},
                                             {"full_name", full_name},
                                             {"email", email},
                                             {"password", password}});
    EXPECT_EQ(r.status, 200) << r;
    // The verification code is read from the outbox store rather than from the mail log.
    auto v = post("/api/auth/verify-email", {{"email", email}, {"code", last_code(email)}});
    EXPECT_EQ(v.status, 200) << v;
    Member m;
    // On a failed step the EXPECTs record the failure and an empty Member comes back, so later
    // calls in the test go out without a token.
    if (v.status != 200) return m;
    // value with a default tolerates a missing field, unlike the direct reads in sign_in.
    m.token = v.data.value("token", "");
    m.user_id = v.data.value("user_id", "");
    m.role = v.data.value("role", "");
    m.org_id = v.data.value("org_id", "");
    m.email = email;
    m.password = password;
    return m;
}

Member ServiceTest::add_user(const Member& of_org, const std::string& role,
                             const std::string& email, const std::string& full_name,
                             const std::string& password) {
    {
        // The block scope returns this connection to the pool before sign_in makes a request that
        // the service serves from the same pool.
        auto conn = app_->pool().acquire();
        auto made = accounts::create_user(*conn, PasswordCost::minimal, of_org.org_id, email,
                                          full_name, role, password, true);
        // made.error() is read only when creation failed.
        EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message);
    }
    return sign_in(email, password);
}

Member ServiceTest::sign_in(const std::string& email, const std::string& password) {
    auto r = post("/api/auth/desktop-login", {{"email", email}, {"password", password}});
    EXPECT_EQ(r.status, 200) << r;
    Member m;
    if (r.status != 200) return m;
    // Reads the fields directly, so the response must carry each of them as a string.
    m.token = r.data["token"];
    m.user_id = r.data["user_id"];
    m.org_id = r.data["org_id"];
    m.role = r.data["role"];
    m.email = email;
    m.password = password;
    return m;
}

ServiceTest::Demo ServiceTest::seed_demo() {
    EXPECT_TRUE(demo::seed_if_empty(*app_));
    // The four fixed demo addresses are all signed in with the configured demo_password.
    const std::string& pw = app_->config().demo_password;
    return {sign_in("owner@demo.rotaly.test", pw), sign_in("manager@demo.rotaly.test", pw),
            sign_in("scheduler@demo.rotaly.test", pw), sign_in("office@demo.rotaly.test", pw)};
}

std::string ServiceTest::make_skill(const Member& of_org, const std::string& name) {
    auto conn = app_->pool().acquire();
    // The id is generated here and returned so tests can refer to the skill; the organisation
    // comes from the member passed in.
    store::SkillRow s{new_id(), name};
    store::skills::insert(*conn, of_org.org_id, s, now_iso());
    return s.id;
}

std::string ServiceTest::make_staff(const Member& of_org, const std::string& name,
                                    const std::vector<std::string>& skill_ids) {
    auto conn = app_->pool().acquire();
    store::StaffRow s;
    s.id = new_id();
    s.org_id = of_org.org_id;
    s.full_name = name;
    // A new row gets the same created and updated time.
    s.created_at = s.updated_at = now_iso();
    store::staff::insert(*conn, s);
    // Skills are linked after the staff row exists; an empty list links none.
    store::staff::set_skills(*conn, of_org.org_id, s.id, skill_ids);
    return s.id;
}

std::string ServiceTest::make_client(const Member& of_org, const std::string& name) {
    auto conn = app_->pool().acquire();
    store::ClientRow c;
    c.id = new_id();
    c.org_id = of_org.org_id;
    c.full_name = name;
    c.created_at = c.updated_at = now_iso();
    store::clients::insert(*conn, c);
    return c.id;
}

std::string ServiceTest::make_location(const Member& of_org, const std::string& name,
                                       const std::optional<std::string>& timezone) {
    auto conn = app_->pool().acquire();
    store::LocationRow l;
    l.id = new_id();
    l.org_id = of_org.org_id;
    l.name = name;
    // nullopt leaves the location without a timezone of its own.
    l.timezone = timezone;
    l.created_at = now_iso();
    store::locations::insert(*conn, l);
    return l.id;
}

std::string ServiceTest::make_service_type(const Member& of_org, const std::string& name,
                                           const std::optional<std::string>& color,
                                           const std::vector<std::string>& skill_ids) {
    auto conn = app_->pool().acquire();
    store::ServiceTypeRow t;
    t.id = new_id();
    t.org_id = of_org.org_id;
    t.name = name;
    t.color = color;
    t.created_at = now_iso();
    store::service_types::insert(*conn, t);
    // Required skills are set after the insert, as in make_staff.
    store::service_types::set_required_skills(*conn, of_org.org_id, t.id, skill_ids);
    return t.id;
}

}  // namespace rotaly::testing
