// Client mistakes get a 4xx with an error text a person can act on, and the service keeps serving.

#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

class MalformedInputTest : public ServiceTest {};

TEST_F(MalformedInputTest, every_mistake_is_a_4xx_with_an_error_text) {
    auto owner = register_org("Acme", "ada@acme.test");
    const std::string bearer = "Bearer " + owner.token;
    // text is searched for as a substring of the error, so each case pins only the fragment a
    // person needs, whatever surrounds it.
    struct Case {
        const char* label;
        const char* method;
        std::string path;
        std::string body;
        int status;
        const char* text;  // part of the error text
    } cases[] = {
        {"not JSON", "POST", "/api/auth/desktop-login", "{email: nope", 400, "not valid JSON"},
        {"JSON array", "POST", "/api/auth/desktop-login", "[1,2]", 400, "JSON object"},
        {"JSON string", "PUT", "/api/settings/features", "\"yes\"", 400, "JSON object"},
        {"missing member", "POST", "/api/auth/desktop-login", R"({"email":"ada@acme.test"})", 400,
         "password is required"},
        {"wrong type", "POST", "/api/auth/desktop-login", R"({"email":42,"password":"x"})", 400,
         "email must be text"},
        {"boolean as text", "PUT", "/api/settings/features", R"({"clients_enabled":"false"})", 400,
         "clients_enabled must be true or false"},
        {"null member", "PUT", "/api/settings/features", R"({"clients_enabled":null})", 400,
         "clients_enabled is required"},
        {"unknown role", "PUT", "/api/permissions/roles",
         R"({"role":"admin","permission":"shifts.edit","granted":true})", 400, "role"},
        {"unknown permission", "PUT", "/api/permissions/roles",
         R"({"role":"scheduler","permission":"shifts.fly","granted":true})", 400,
         "Unknown permission"},
        {"owner column", "PUT", "/api/permissions/roles",
         R"({"role":"owner","permission":"shifts.edit","granted":false})", 403, "fixed"},
        {"context not an object", "POST", "/api/support",
         R"({"subject":"a","message":"b","context":"x"})", 400, "context must be an object"},
        {"blank support", "POST", "/api/support", R"({"subject":"  ","message":"b"})", 400,
         "subject and a description"},
        {"profile name a number", "PUT", "/api/profile", R"({"full_name":5})", 400,
         "full_name must be text"},
        {"unknown route", "GET", "/api/no-such-thing", "", 404, "no such address"},
        {"wrong method", "DELETE", "/api/staff", "", 405, "does not accept"},
        {"deep nesting", "POST", "/api/support", std::string(5000, '['), 400, "not valid JSON"},
    };
    for (const auto& c : cases) {
        // Every case carries the owner's bearer token and a JSON content type, so the only fault
        // in each request is its method, path or body.
        auto r = raw(c.method, c.path, c.body,
                     {{"Content-Type", "application/json"}, {"Authorization", bearer}});
        // On failure the label and the whole response are printed, naming the case that broke.
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_NE(r.error().find(c.text), std::string::npos) << c.label << ": " << r;
        // Even the 404 and 405 answers must come back as JSON, not as a bare text page.
        EXPECT_EQ(r.header("Content-Type"), "application/json") << c.label;
    }
    // Checked once after all cases: a request that left the service broken shows up here as a
    // failed read.
    EXPECT_EQ(get("/api/staff", owner).status, 200) << "still serving";
}

TEST_F(MalformedInputTest, bodies_over_the_limit_are_refused_with_413) {
    auto owner = register_org("Acme", "ada@acme.test");
    // The two MiB message sits inside valid JSON, so the only ground for refusal is the body's
    // size.
    std::string big = R"({"subject":"a","message":")" + std::string(2 * 1024 * 1024, 'x') + "\"}";
    auto r =
        raw("POST", "/api/support", big,
            {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + owner.token}});
    EXPECT_EQ(r.status, 413) << r.status;
    // On failure only the first 200 characters of the large body are printed.
    EXPECT_NE(r.error().find("too large"), std::string::npos) << r.body.substr(0, 200);
    EXPECT_EQ(get("/api/staff", owner).status, 200);
}

TEST_F(MalformedInputTest, odd_ids_in_paths_are_not_found_not_errors) {
    auto owner = register_org("Acme", "ada@acme.test");
    // None of these ids names a record; each must come back as 404 rather than a server error,
    // whatever characters it holds.
    for (const char* id :
         {"x", "%27%20OR%201%3D1--", "00000000-0000-0000-0000-000000000000", "..%2F..%2Fetc"}) {
        auto r = get(std::string("/api/staff/") + id, owner);
        EXPECT_EQ(r.status, 404) << id << ": " << r;
    }
    // This test makes no staff, so the table must still be empty after the lookups; step()
    // returning false means the query found no row.
    auto conn = app().pool().acquire();
    EXPECT_TRUE((*conn).prepare("SELECT 1 FROM staff").step() == false);
}

}  // namespace
}  // namespace rotaly::testing
