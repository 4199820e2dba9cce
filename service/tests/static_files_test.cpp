// The built UI served to browsers: files, the entry page for client routes, and nothing
// outside the UI folder.

#include <filesystem>
#include <fstream>

#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;

// Each test starts with a UI folder that holds a root app and a nested staff app, plus a file
// outside the folder that no response may contain.
class StaticFilesTest : public ServiceTest {
  protected:
    // Builds the tree on disk before pointing config.ui_dir at it. secret.txt sits beside ui
    // rather than inside it, and leak.txt is a symlink from inside ui to that outside file, so
    // following links would expose it.
    void configure(Config& config) override {
        fs::create_directories(dir() + "/ui/assets");
        fs::create_directories(dir() + "/ui/staff/assets");
        std::ofstream(dir() + "/ui/index.html") << "<!doctype html><div id=root></div>";
        std::ofstream(dir() + "/ui/staff/index.html") << "<!doctype html><div id=clock></div>";
        std::ofstream(dir() + "/ui/staff/assets/clock-5678.js") << "console.log('clock')";
        std::ofstream(dir() + "/ui/assets/app-1234.js") << "console.log('app')";
        std::ofstream(dir() + "/secret.txt") << "do not serve";
        fs::create_symlink(dir() + "/secret.txt", dir() + "/ui/leak.txt");
        config.ui_dir = dir() + "/ui";
    }
};

// A deeper path under /staff/ falls back to the root entry page, and so does /staff without its
// slash; only /staff/ itself gets the nested index. The dotted climb, the percent-encoded climb
// and the symlink must all answer 404 with JSON.
TEST_F(StaticFilesTest, serves_files_and_the_entry_page_for_client_routes) {
    struct Case {
        const char* path;
        int status;
        const char* body_part;
        const char* type_part;
    } cases[] = {
        {"/", 200, "id=root", "text/html"},
        {"/schedule", 200, "id=root", "text/html"},
        {"/staff/1b2c", 200, "id=root", "text/html"},
        {"/staff", 200, "id=root", "text/html"},
        {"/staff/", 200, "id=clock", "text/html"},
        {"/staff/assets/clock-5678.js", 200, "console.log('clock')", "javascript"},
        {"/assets/app-1234.js", 200, "console.log", "javascript"},
        {"/assets/missing.js", 404, "error", "application/json"},
        {"/api/not-a-route", 404, "no such address", "application/json"},
        {"/../secret.txt", 404, "error", "application/json"},
        {"/assets/%2e%2e/%2e%2e/secret.txt", 404, "error", "application/json"},
        {"/leak.txt", 404, "error", "application/json"},
    };
    // The last check runs for every case, the 200s included, so no route may ever return the
    // outside file's text.
    for (const auto& c : cases) {
        auto r = raw("GET", c.path, "");
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r;
        EXPECT_NE(r.body.find(c.body_part), std::string::npos) << c.path << ": " << r;
        EXPECT_NE(r.header("Content-Type").find(c.type_part), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("do not serve"), std::string::npos) << c.path;
    }
    // Hashed asset files are expected to be cached as immutable, while both entry pages must be
    // revalidated with no-cache.
    EXPECT_NE(raw("GET", "/assets/app-1234.js", "").header("Cache-Control").find("immutable"),
              std::string::npos);
    EXPECT_NE(
        raw("GET", "/staff/assets/clock-5678.js", "").header("Cache-Control").find("immutable"),
        std::string::npos);
    EXPECT_EQ(raw("GET", "/", "").header("Cache-Control"), "no-cache");
    EXPECT_EQ(raw("GET", "/staff/", "").header("Cache-Control"), "no-cache");
}

}  // namespace
}  // namespace rotaly::testing
