// rotaly-release as a release manager runs it: publish into a folder, then verify what a
// running copy would do with it. Signs with the test key only (--test-key).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Exit status and combined output of one run of the release tool.
struct ToolRun {
    int status;
    std::string output;
};

// Runs the release binary through the shell with stderr folded into stdout, so refusal messages
// end up in output. The status is the exit code only when the process exited normally. A failed
// popen or a process killed by a signal gives -1, which no case expects.
ToolRun run(const std::string& arguments) {
    const std::string command = std::string(ROTALY_RELEASE_BINARY) + " " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // pclose hands back the raw wait status, which the return line decodes with WIFEXITED and
    // WEXITSTATUS.
    const int status = pipe ? ::pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Each test gets a folder under the temp directory named by process id. The folder is wiped before
// use, so files from an earlier run with the same id cannot leak in. It holds two builds:
// "program", whose bytes read "program 1.2.0", and "old", whose bytes read "program 1.1.0".
class ReleaseTool : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("rotaly-release-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "build");
        std::ofstream(folder / "build" / "program", std::ios::binary) << "program 1.2.0";
        std::ofstream(folder / "build" / "old", std::ios::binary) << "program 1.1.0";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Builds publish arguments from the fixture secret key, an artifact from the build folder, a
    // version, a fixed target and base URL, and an output folder inside the fixture folder. extra
    // defaults to --test-key, and passing "" drops that flag.
    std::string publish(const std::string& version, const std::string& artifact,
                        const std::string& out, const std::string& extra = "--test-key") {
        return "publish --secret-key " UPDATER_FIXTURES "/test-release.key --artifact " +
               (folder / "build" / artifact).string() + " --version " + version +
               " --target linux-x86_64 --base-url http://127.0.0.1:8787/releases --out " +
               (folder / out).string() + " " + extra;
    }
    // Builds verify arguments against out/latest.json. artifact is a full path, running is the
    // version the caller claims to run, and key names a public key file among the fixtures.
    std::string verify(const std::string& out, const std::string& artifact,
                       const std::string& running, const std::string& key = "test-release.pub") {
        return "verify --public-key " UPDATER_FIXTURES "/" + key + " --manifest " +
               (folder / out / "latest.json").string() + " --artifact " + artifact + " --running " +
               running + " --target linux-x86_64";
    }

    fs::path folder;
};

TEST_F(ReleaseTool, publishesASignedReleaseThatVerifiesOnlyWhereTheUpdaterWouldInstallIt) {
    // The published folder is what later verify runs read, so publishing must succeed before
    // anything else in this test.
    const ToolRun published = run(publish("1.2.0", "program", "releases"));
    ASSERT_EQ(published.status, 0) << published.output;
    // The manifest keeps the version and, for each target, a url made of the base URL, the product
    // name, the version and the target.
    const auto manifest = nlohmann::json::parse(read(folder / "releases" / "latest.json"));
    EXPECT_EQ(manifest["version"], "1.2.0");
    EXPECT_EQ(manifest["platforms"]["linux-x86_64"]["url"],
              "http://127.0.0.1:8787/releases/rotaly-scheduling-1.2.0-linux-x86_64");
    const std::string artifact =
        (folder / "releases" / "rotaly-scheduling-1.2.0-linux-x86_64").string();
    // Publishing copies the artifact's bytes unchanged under the new name.
    EXPECT_EQ(read(artifact), "program 1.2.0");

    // An old build signed for 1.1.0, copied behind the newer manifest.
    ASSERT_EQ(run(publish("1.1.0", "old", "old-releases")).status, 0);
    const std::string oldArtifact =
        (folder / "old-releases" / "rotaly-scheduling-1.1.0-linux-x86_64").string();
    // Changes only the first byte, from 'p' to 'P', and keeps the length, so only the signature
    // check can tell the file apart.
    std::string tampered = read(artifact);
    tampered[0] = 'P';
    std::ofstream(folder / "tampered", std::ios::binary) << tampered;
    std::ofstream(folder / "releases" / "downgrade.json")
        << read(folder / "old-releases" / "latest.json");

    // Each row holds verify arguments, the expected exit status and the exact output. The version
    // rule is strict: running 1.2.0 or 1.3.0 refuses 1.2.0. The old build behind the 1.2.0
    // manifest fails on its signature, not its version.
    const struct {
        const char* label;
        std::string arguments;
        int status;
        std::string output;
    } cases[] = {
        {"the release as published", verify("releases", artifact, "1.1.7"), 0, "1.2.0\n"},
        {"running it already", verify("releases", artifact, "1.2.0"), 1,
         "refused: version 1.2.0 is not newer than the running version 1.2.0\n"},
        {"running a newer one", verify("releases", artifact, "1.3.0"), 1,
         "refused: version 1.2.0 is not newer than the running version 1.3.0\n"},
        {"an old build behind the new manifest", verify("releases", oldArtifact, "1.1.7"), 1,
         "refused: the signature does not match the file\n"},
        {"tampered bytes", verify("releases", (folder / "tampered").string(), "1.1.7"), 1,
         "refused: the signature does not match the file\n"},
        {"another key", verify("releases", artifact, "1.1.7", "test-other.pub"), 1,
         "refused: signed with a different key\n"},
        {"the old manifest and build", verify("old-releases", oldArtifact, "1.1.7"), 1,
         "refused: version 1.1.0 is not newer than the running version 1.1.7\n"},
    };
    // Every case runs on its own, and the label names the one that failed.
    for (const auto& c : cases) {
        const ToolRun result = run(c.arguments);
        EXPECT_EQ(result.status, c.status) << c.label << ": " << result.output;
        EXPECT_EQ(result.output, c.output) << c.label;
    }

    // A manifest whose signature was swapped for the old build's: its fields give it away.
    auto swapped = manifest;
    // Puts the 1.1.0 signature into the 1.2.0 manifest, so the old artifact's bytes now match that
    // signature. The expected message shows the tool compares the version carried by the signature
    // with the manifest's version.
    swapped["platforms"]["linux-x86_64"]["signature"] = nlohmann::json::parse(
        read(folder / "old-releases" / "latest.json"))["platforms"]["linux-x86_64"]["signature"];
    // Overwrites the published latest.json, so this step must come after the case table, which
    // reads the original file.
    std::ofstream(folder / "releases" / "latest.json") << swapped.dump();
    const ToolRun replayed = run(verify("releases", oldArtifact, "1.1.7"));
    EXPECT_EQ(replayed.status, 1);
    EXPECT_EQ(replayed.output,
              "refused: the signature is for version 1.1.0, but the manifest offers 1.2.0\n");
}

// Without --test-key, publishing with the fixture secret key exits with 1, names the reason, and
// writes no manifest.
TEST_F(ReleaseTool, refusesTestKeysOutsideTests) {
    const ToolRun refused = run(publish("1.2.0", "program", "releases", ""));
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("belongs to the tests"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(folder / "releases" / "latest.json"));

    // The build setting's form of a test key is refused by the release configuration's check.
    const std::string setting =
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODYyOTJGQ0FFMDUwRTdCRgpSV1MvNTFEZ3lpOH"
        "BocXB6Q2ZvZGJ4bldCeGRCL3R5ZVg2Tm9xaDZrSGFjakFJaC92QTh2SEJSUgo=";
    // The whole setting goes to check-key as one argument, and status 1 is the refusal.
    EXPECT_EQ(run("check-key " + setting).status, 1);
}

}  // namespace
