// The desktop program's release channel at /releases/: the folder's own files without a
// session, JSON typed and never cached for the manifest, nothing below or outside it.

#include <filesystem>
#include <fstream>

#include "app/config.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

namespace fs = std::filesystem;

// Builds the served tree before the service starts. It holds release files at the top, a
// subfolder, a dot file, a link pointing outside, a UI folder with its own index, and a secret
// file beside the release folder.
class ReleaseFilesTest : public ServiceTest {
  protected:
    void configure(Config& config) override {
        fs::create_directories(dir() + "/releases/old");
        fs::create_directories(dir() + "/ui");
        std::ofstream(dir() + "/ui/index.html") << "<!doctype html><div id=root></div>";
        std::ofstream(dir() + "/releases/latest.json") << R"({"version": "1.2.0"})";
        std::ofstream(dir() + "/releases/rotaly-scheduling-1.2.0-linux-x86_64", std::ios::binary)
            << std::string("\x7f" "ELF\0\1", 6);
        std::ofstream(dir() + "/releases/rotaly-scheduling-1.2.0-linux-x86_64.minisig")
            << "untrusted comment: signature";
        std::ofstream(dir() + "/releases/old/latest.json") << R"({"version": "0.9.0"})";
        std::ofstream(dir() + "/releases/.hidden") << "hidden";
        std::ofstream(dir() + "/secret.key") << "do not serve";
        // The link sits inside the release folder but points at the secret outside it, so
        // following it would expose that file.
        fs::create_symlink(dir() + "/secret.key", dir() + "/releases/leak.json");
        config.releases_dir = dir() + "/releases";
        config.ui_dir = dir() + "/ui";
    }
};

// Each path is requested with no session; only direct, visible files in the folder answer 200.
TEST_F(ReleaseFilesTest, serves_the_folders_own_files_without_a_session) {
    const struct {
        const char* path;
        int status;
        const char* body_part;
        const char* type;
    } cases[] = {
        {"/releases/latest.json", 200, "\"1.2.0\"", "application/json"},
        {"/releases/rotaly-scheduling-1.2.0-linux-x86_64", 200, "ELF", "application/octet-stream"},
        {"/releases/rotaly-scheduling-1.2.0-linux-x86_64.minisig", 200, "untrusted comment",
         "application/octet-stream"},
        {"/releases/", 404, "no such release file", "application/json"},
        {"/releases/missing.json", 404, "no such release file", "application/json"},
        {"/releases/old/latest.json", 404, "no such release file", "application/json"},
        {"/releases/.hidden", 404, "no such release file", "application/json"},
        {"/releases/leak.json", 404, "no such release file", "application/json"},
        {"/releases/../secret.key", 404, "error", "application/json"},
        {"/releases/%2e%2e/secret.key", 404, "error", "application/json"},
        {"/releases/..%2fsecret.key", 404, "error", "application/json"},
        {"/releases/old%2flatest.json", 404, "error", "application/json"},
    };
    for (const auto& c : cases) {
        // A plain request with no session and an empty body.
        auto r = raw("GET", c.path, "");
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r;
        EXPECT_NE(r.body.find(c.body_part), std::string::npos) << c.path << ": " << r;
        // rfind at position 0 checks that the type is a prefix, so a charset parameter after it is
        // allowed.
        EXPECT_EQ(r.header("Content-Type").rfind(c.type, 0), 0u) << c.path << ": " << r;
        // No path may ever return the secret's content or fall back to the UI page.
        EXPECT_EQ(r.body.find("do not serve"), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("id=root"), std::string::npos) << c.path << " is not the UI";
    }
    // The manifest must not be cached, so clients see a new version at once.
    EXPECT_EQ(raw("GET", "/releases/latest.json", "").header("Cache-Control"), "no-cache");
    // Release files answer reads only.
    EXPECT_EQ(raw("POST", "/releases/latest.json", "{}").status, 405);

    // A newly published manifest is served at once.
    std::ofstream(dir() + "/releases/latest.json") << R"({"version": "1.3.0"})";
    // A rewrite on disk shows up in the next response, so contents must not be kept from an
    // earlier read.
    EXPECT_NE(raw("GET", "/releases/latest.json", "").body.find("1.3.0"), std::string::npos);
}

// Keeps the base configuration, which this test expects to set no release folder.
class NoReleaseFolderTest : public ServiceTest {};

TEST_F(NoReleaseFolderTest, answers_404_without_a_release_folder) {
    auto r = raw("GET", "/releases/latest.json", "");
    EXPECT_EQ(r.status, 404) << r;
}

}  // namespace
}  // namespace rotaly::testing
