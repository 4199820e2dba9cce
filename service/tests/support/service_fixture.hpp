#pragma once
// A real service on a free loopback port with a fresh database in a temporary directory,
// started before each test and stopped after it. Helpers sign people in and call the API.
//
//   class StaffTest : public rotaly::testing::ServiceTest {};
//   TEST_F(StaffTest, ...) { auto owner = register_org("Acme", "a@x.test"); auto r =
//   get("/api/staff", owner); }

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/app.hpp"
#include "app/server.hpp"

namespace rotaly::testing {

using nlohmann::json;

struct Response {
    int status = 0;
    std::string body;
    json data;  // the parsed body, null when it is not JSON
    httplib::Headers headers;

    std::string header(const std::string& name) const;
    // The `error` text of a refusal, or "".
    std::string error() const;
};

// Prints status and body when an assertion fails: EXPECT_EQ(r.status, 200) << r;
std::ostream& operator<<(std::ostream& os, const Response& r);

struct Member {
    std::string token;
    std::string user_id;
    std::string org_id;
    std::string role;
    std::string email;
    std::string password;
};

class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Override to change settings before the service starts.
    virtual void configure(Config& config) { (void)config; }

    App& app() { return *app_; }
    int port() const { return server_->port(); }
    const std::string& dir() const { return dir_; }
    // The database address the service runs on (a SQLite path or a PostgreSQL address).
    const std::string& database() const { return config_db_; }
    const std::string& mail_log_path() const { return mail_log_; }

    // Calls with a member's bearer token (or none for an empty token).
    Response get(const std::string& path, const Member& who) {
        return call("GET", path, std::nullopt, who.token);
    }
    Response get(const std::string& path, const std::string& token = "") {
        return call("GET", path, std::nullopt, token);
    }
    Response post(const std::string& path, const json& body, const Member& who) {
        return call("POST", path, body, who.token);
    }
    Response post(const std::string& path, const json& body, const std::string& token = "") {
        return call("POST", path, body, token);
    }
    Response put(const std::string& path, const json& body, const Member& who) {
        return call("PUT", path, body, who.token);
    }
    Response del(const std::string& path, const Member& who,
                 const std::optional<json>& body = std::nullopt) {
        return call("DELETE", path, body, who.token);
    }
    Response call(const std::string& method, const std::string& path,
                  const std::optional<json>& body, const std::string& token);
    // Sends exactly the given body text and headers.
    Response raw(const std::string& method, const std::string& path, const std::string& body,
                 const httplib::Headers& headers = {});

    // Registers an organisation and its owner, verifies the e-mail with the mailed code and
    // answers the signed-in owner.
    Member register_org(const std::string& org_name, const std::string& email,
                        const std::string& password = "owner-password",
                        const std::string& full_name = "Olive Owner");
    // Adds a verified office user of the member's organisation and signs them in.
    Member add_user(const Member& of_org, const std::string& role, const std::string& email,
                    const std::string& full_name = "Office Person",
                    const std::string& password = "user-password");
    Member sign_in(const std::string& email, const std::string& password);
    // The code of the newest mail to the address, or "".
    std::string last_code(const std::string& email);
    // Seeds the demo organisation and signs in its four users.
    struct Demo {
        Member owner, manager, scheduler, office;
    };
    Demo seed_demo();

    // Creates reference records directly (not through the API) for tests that need them.
    std::string make_skill(const Member& of_org, const std::string& name);
    std::string make_staff(const Member& of_org, const std::string& name,
                           const std::vector<std::string>& skill_ids = {});
    std::string make_client(const Member& of_org, const std::string& name);
    std::string make_location(const Member& of_org, const std::string& name,
                              const std::optional<std::string>& timezone = std::nullopt);
    std::string make_service_type(const Member& of_org, const std::string& name,
                                  const std::optional<std::string>& color = std::nullopt,
                                  const std::vector<std::string>& skill_ids = {});

  private:
    std::string dir_;
    std::string mail_log_;
    std::string config_db_;
    std::unique_ptr<App> app_;
    std::unique_ptr<Server> server_;
};

}  // namespace rotaly::testing
