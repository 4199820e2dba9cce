/*
 * Exercises the self-updater against fixture files: version parsing and ordering, reading the
 * release manifest for one target, minisign verification and signing, the rules that tie a
 * signature's trusted comment to the offered version and target, and the install path. Keys and
 * signatures are read from the UPDATER_FIXTURES directory. The updater tests fetch through an
 * in-memory HTTP fake and install into a per-test temporary folder that holds an executable
 * containing "old program". Most failure cases compare error text verbatim, so any change to a
 * message in the updater must be made here too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "lib/config.hpp"
#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/release_rules.hpp"
#include "updater/release_updater.hpp"
#include "updater/semver.hpp"

namespace rotaly::updater {
namespace {

namespace fs = std::filesystem;

// Returns the whole fixture file as raw bytes. It is opened in binary so signature and artifact
// bytes pass through unchanged.
std::string fixture(const std::string& name) {
    std::ifstream in(fs::path(UPDATER_FIXTURES) / name, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Standard padded base64, used to put whole minisign files into manifest JSON and into build
// settings. Each full three-byte group becomes four characters. A one-byte tail gives two
// characters plus "==", and a two-byte tail gives three plus "=". Example: 5 bytes run the loop
// once (i=0), stop at i=3, take the two-byte branch and yield 8 characters ending in one "=".
// Empty input yields an empty string.
std::string base64(const std::string& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Packs three bytes into 24 bits; each 6-bit slice, taken from the top, then indexes the
        // alphabet.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63],
                kAlphabet[v & 63]};
    }
    if (i + 1 == bytes.size()) {
        // The missing bytes count as zero, so the second character holds the byte's last two bits
        // followed by zero bits.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// The key that verifies the committed release-1.2.0.bin signatures in the Minisign tests.
PublicKey releaseKey() {
    return *parsePublicKey(fixture("release.pub"));
}

// The test pair whose secret half is kept with the fixtures (unencrypted).
PublicKey testKey() {
    return *parsePublicKey(fixture("test-release.pub"));
}
// Used to make fresh signatures in the tests; the interop test checks that its public half equals
// testKey().
SecretKey testSecretKey() {
    return *parseSecretKey(fixture("test-release.key"));
}

// The cases follow semantic-versioning precedence. Numbers compare numerically (1.1.10 is above
// 1.1.7), and a pre-release ranks below its release. Pre-release identifiers compare left to
// right, with numeric ones below alphanumeric ones. When all shared identifiers are equal, the
// longer list wins.
TEST(SemanticVersions, orderByPrecedence) {
    const struct {
        const char* lower;
        const char* higher;
    } cases[] = {
        {"1.1.7", "1.1.8"},
        {"1.1.7", "1.2.0"},
        {"1.9.9", "2.0.0"},
        {"1.1.7", "1.1.10"},
        {"1.2.0-rc.1", "1.2.0"},
        {"1.2.0-alpha", "1.2.0-alpha.1"},
        {"1.2.0-alpha.1", "1.2.0-alpha.beta"},
        {"1.2.0-beta.2", "1.2.0-beta.11"},
        {"1.2.0-rc.1", "1.2.0-rc.2"},
    };
    for (const auto& c : cases) {
        const auto lower = parseVersion(c.lower), higher = parseVersion(c.higher);
        ASSERT_TRUE(lower && higher) << c.lower << " / " << c.higher;
        EXPECT_LT(*lower, *higher) << c.lower << " < " << c.higher;
    }
    // Build metadata is ignored in comparison, so 1.1.7+build.5 equals 1.1.7.
    EXPECT_EQ(*parseVersion("1.1.7+build.5"), *parseVersion("1.1.7"));
    // Refused forms: too few or too many numbers, a leading zero in a number or in a numeric
    // pre-release identifier, an empty pre-release, a v prefix, empty input and an empty field.
    for (const char* bad :
         {"1.1", "1.1.7.1", "01.1.7", "1.1.7-", "1.1.7-01", "v1.1.7", "", "1..7"}) {
        EXPECT_FALSE(parseVersion(bad)) << bad;
    }
}

// Builds a version 1.2.0 manifest around the given platforms object. extra is spliced in after
// notes, so it must start with a comma. Example: manifestWith("{}") gives {"version": "1.2.0",
// "notes": "Faster grid", "platforms": {}}.
std::string manifestWith(const std::string& platforms, const std::string& extra = "") {
    return R"({"version": "1.2.0", "notes": "Faster grid")" + extra + R"(, "platforms": )" +
           platforms + "}";
}

TEST(ReleaseManifest, readsTheEntryOfThisTarget) {
    auto plain = parseManifest(
        manifestWith(R"({"linux-x86_64": {"signature": "c2ln", "url": "https://dl/a"}})",
                     R"(, "pub_date": "2026-01-05T10:00:00Z")"),
        "linux-x86_64");
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain->versionText, "1.2.0");
    EXPECT_EQ(plain->url, "https://dl/a");
    EXPECT_EQ(plain->notes, "Faster grid");
    EXPECT_EQ(plain->pubDate, "2026-01-05T10:00:00Z");

    // An entry whose key adds a suffix after the target (here -appimage) is still chosen for
    // linux-x86_64, and entries for other targets are skipped.
    auto withKind = parseManifest(
        manifestWith(R"({"windows-x86_64": {"signature": "x", "url": "https://dl/win"},
                       "linux-x86_64-appimage": {"signature": "c2ln", "url": "https://dl/app"}})"),
        "linux-x86_64");
    ASSERT_TRUE(withKind.ok()) << withKind.error();
    EXPECT_EQ(withKind->url, "https://dl/app");
}

// Each error must match exactly. The date cases show the parser rejects a day the month does not
// have and a timestamp with no zone offset.
TEST(ReleaseManifest, explainsWhatIsWrong) {
    const struct {
        const char* label;
        std::string manifest;
        std::string expected;
    } cases[] = {
        {"no signature", manifestWith(R"({"linux-x86_64": {"url": "https://dl/a"}})"),
         "the `signature` field was not set on the updater response"},
        {"no url", manifestWith(R"({"linux-x86_64": {"signature": "c2ln"}})"),
         "the `url` field was not set on the updater response"},
        {"bad date",
         manifestWith(R"({"linux-x86_64": {"signature": "s", "url": "u"}})",
                      R"(, "pub_date": "2026-02-30T10:00:00Z")"),
         "invalid value for `pub_date`: input is out of range"},
        {"date without zone",
         manifestWith(R"({"linux-x86_64": {"signature": "s", "url": "u"}})",
                      R"(, "pub_date": "2026-02-03T10:00:00")"),
         "invalid value for `pub_date`: missing time zone offset"},
        {"other targets only",
         manifestWith(R"({"windows-x86_64": {"signature": "s", "url": "u"}})"),
         "the release manifest has no entry for linux-x86_64"},
        {"bad version", R"({"version": "latest", "platforms": {}})",
         "invalid value for `version`: \"latest\" is not a semantic version"},
    };
    for (const auto& c : cases) {
        auto parsed = parseManifest(c.manifest, "linux-x86_64");
        ASSERT_FALSE(parsed.ok()) << c.label;
        EXPECT_EQ(parsed.error(), c.expected) << c.label;
    }
}

// Both minisign signature forms must verify with the release key: the prehashed one and the legacy
// one over the raw file.
TEST(Minisign, acceptsPrehashedAndLegacySignaturesOfTheReleaseKey) {
    const std::string artifact = fixture("release-1.2.0.bin");
    EXPECT_TRUE(verifySignature(releaseKey(), artifact, fixture("release-1.2.0.bin.minisig")).ok());
    EXPECT_TRUE(
        verifySignature(releaseKey(), artifact, fixture("release-1.2.0.bin.legacy.minisig")).ok());
}

TEST(Minisign, refusesTamperedFilesForeignKeysAndEditedComments) {
    const std::string artifact = fixture("release-1.2.0.bin");
    const std::string signature = fixture("release-1.2.0.bin.minisig");

    std::string flipped = artifact;
    // Flipping the low bit of byte 5 changes the content but not the length, so only the signature
    // check can notice. The artifact must be at least six bytes long.
    flipped[5] = static_cast<char>(flipped[5] ^ 1);
    EXPECT_EQ(verifySignature(releaseKey(), flipped, signature).error(),
              "the signature does not match the file");

    EXPECT_EQ(
        verifySignature(releaseKey(), artifact, fixture("release-1.2.0.bin.other-key.minisig"))
            .error(),
        "signed with a different key");

    std::string edited = signature;
    // Replaces the 20-character timestamp field in the trusted comment. The file signature still
    // matches, so the refusal has to come from the separate signature over the comment.
    edited.replace(edited.find("timestamp:1767225600"), 20, "timestamp:1767225601");
    EXPECT_EQ(verifySignature(releaseKey(), artifact, edited).error(),
              "the trusted comment was altered");

    // Input that does not parse as a signature file is refused as well.
    EXPECT_FALSE(verifySignature(releaseKey(), artifact, "not a signature").ok());
}

TEST(Minisign, readsTheBuildSettingsKeyForm) {
    // The build setting carries the whole .pub file, comment line included, as base64. For this
    // fixture that is 152 characters, and parseEncodedPublicKey must recover the same key bytes.
    const std::string setting = base64(fixture("release.pub"));
    EXPECT_EQ(setting.size(), 152u);
    auto key = parseEncodedPublicKey(setting);
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->key, releaseKey().key);

    // The fourth config field is the encoded updater key. A value that is not a valid key must
    // fail the whole config, with a message that names the key.
    auto config = buildConfig(
        {"1.1.7", "https://api.example.com", "https://dl.example.com/latest.json", "bm9wZQ=="});
    ASSERT_FALSE(config.ok());
    EXPECT_NE(config.error().find("updater public key"), std::string::npos) << config.error();
}

// Serves canned bodies by exact URL and records every URL asked for, whether found or not. Any URL
// missing from answers fails with "HTTP 404". The size limit argument is ignored.
class FakeHttp final : public HttpClient {
  public:
    std::map<std::string, std::string> answers;
    std::vector<std::string> requested;
    Result<std::string> get(const std::string& url, std::size_t) override {
        requested.push_back(url);
        const auto found = answers.find(url);
        if (found == answers.end()) return fail("HTTP 404");
        return found->second;
    }
};

class ReleaseUpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The name combines the process id and the test name, so concurrent or repeated runs do
        // not share files.
        folder = fs::temp_directory_path() /
                 ("rotaly-updater-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        executable = folder / "rotaly-scheduling";
        // Known contents let a test prove that a refused update left the executable untouched.
        std::ofstream(executable) << "old program";
    }
    void TearDown() override { fs::remove_all(folder); }

    // Serves a manifest that offers version for linux-x86_64, with the base64 of the given
    // minisign file text as its signature. The artifact served is always release-1.2.0.bin,
    // whatever the version.
    void publish(const std::string& version, const std::string& signatureFile) {
        http.answers["https://dl/latest.json"] =
            R"({"version": ")" + version +
            R"(", "platforms": {"linux-x86_64": {"url": "https://dl/app", "signature": ")" +
            base64(signatureFile) + R"("}}})";
        http.answers["https://dl/app"] = fixture("release-1.2.0.bin");
    }

    // Builds an updater that is running 1.1.7, trusts the test key and installs over the temporary
    // executable for target linux-x86_64.
    ReleaseUpdater updater() {
        return ReleaseUpdater(
            {"1.1.7", "https://dl/latest.json", testKey(), executable, "linux-x86_64"}, http);
    }

    std::string installed() const {
        std::ifstream in(executable, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    // Counts the folder's entries. A count of 1 means only the executable remains, so no temporary
    // file was left behind.
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    }

    fs::path folder;
    fs::path executable;
    FakeHttp http;
};

// When the manifest version equals the running one, check() returns a null value rather than an
// error.
TEST_F(ReleaseUpdaterTest, reportsNoUpdateWhenTheManifestHasTheRunningVersion) {
    publish("1.1.7", fixture("release-1.2.0.bin.minisig"));
    auto checked = updater().check();
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_TRUE(checked->is_null());
}

TEST_F(ReleaseUpdaterTest, installsAVerifiedNewerReleaseInPlaceOfTheExecutable) {
    // This fixture is signed with the test key and carries version and target fields in its
    // trusted comment, so it passes the release rules.
    publish("1.2.0", fixture("release-1.2.0.bin.versioned.minisig"));
    auto self = updater();
    auto checked = self.check();
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_EQ((*checked)["version"], "1.2.0");

    auto installedNow = self.downloadAndInstall();
    ASSERT_TRUE(installedNow.ok()) << installedNow.error();
    EXPECT_EQ(installed(), fixture("release-1.2.0.bin"));
    struct stat info {};
    ASSERT_EQ(::stat(executable.c_str(), &info), 0);
    // Only the permission bits are compared: the installed file must end up with mode 0755.
    EXPECT_EQ(info.st_mode & 0777, 0755u);
    EXPECT_EQ(filesInFolder(), 1u) << "no temporary file is left behind";
}

TEST_F(ReleaseUpdaterTest, neverInstallsAnArtifactWhoseSignatureFails) {
    // The manifest parses and check succeeds, so the refusal comes from verification inside
    // downloadAndInstall, prefixed with the refusal text.
    publish("1.2.0", fixture("release-1.2.0.bin.other-key.minisig"));
    auto self = updater();
    ASSERT_TRUE(self.check().ok());
    auto result = self.downloadAndInstall();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "The downloaded update was refused: signed with a different key");
    EXPECT_EQ(installed(), "old program");
    // Only the executable remains; the downloaded bytes were not left on disk.
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(ReleaseUpdaterTest, failsAnInstallWhenNoNewerReleaseExists) {
    publish("1.1.7", fixture("release-1.2.0.bin.minisig"));
    // A fresh updater is asked to install without calling check first. It must give this refusal
    // and leave the executable unchanged.
    auto result = updater().downloadAndInstall();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "No newer version of Rotaly Scheduling is available.");
    EXPECT_EQ(installed(), "old program");
}

TEST_F(ReleaseUpdaterTest, failsTheCheckWhenTheManifestIsUnreachableOrIncomplete) {
    // No answers are set yet, so the fetch fails and its error is wrapped with the manifest
    // prefix.
    auto unreachable = updater().check();
    ASSERT_FALSE(unreachable.ok());
    EXPECT_EQ(unreachable.error(), "Could not fetch the release manifest: HTTP 404");

    http.answers["https://dl/latest.json"] =
        R"({"version": "1.2.0", "platforms": {"linux-x86_64": {"url": "https://dl/app"}}})";
    // Manifest parse errors reach the caller unwrapped, unlike fetch errors.
    auto incomplete = updater().check();
    ASSERT_FALSE(incomplete.ok());
    EXPECT_EQ(incomplete.error(), "the `signature` field was not set on the updater response");
}

// A manifest entry for `key` whose signature is made now with the test key over `artifact`.
Release signedRelease(const std::string& manifestVersion, const std::string& key,
                      const std::string& artifact, const std::string& trustedComment) {
    // Signs the artifact at call time with the test secret key, so each case can choose its
    // trusted comment freely.
    auto signature = signData(testSecretKey(), artifact, trustedComment);
    EXPECT_TRUE(signature.ok()) << signature.error();
    Release release;
    release.versionText = manifestVersion;
    // manifestVersion must parse, because the result is dereferenced here.
    release.version = *parseVersion(manifestVersion);
    release.key = key;
    release.url = "https://dl/app";
    // Stored in base64, the same form as the manifest's signature field.
    release.signature = encodeBase64(*signature);
    return release;
}

TEST(ReleaseRules, acceptOnlyTheSignedVersionAndTargetTheManifestOffers) {
    const std::string artifact = fixture("release-1.2.0.bin");
    // Builds a trusted comment that starts like a release comment (timestamp, file name, hashed)
    // and appends tab-separated key:value fields.
    const auto comment = [](const std::string& fields) {
        return "timestamp:1767225600\tfile:rotaly-scheduling\thashed" + fields;
    };
    // The cases set out these rules. Version and target must each appear exactly once, as whole
    // fields, in any order. The signed version must equal the manifest version, build metadata
    // included. The signed target must equal the manifest key exactly. The version must rank above
    // the running one by semver precedence.
    const struct {
        const char* label;
        const char* manifestVersion;
        const char* manifestKey;
        std::string trustedComment;
        const char* running;
        const char* refusal;  // empty: accepted
    } cases[] = {
        {"version and target as offered", "1.2.0", "linux-x86_64",
         comment("\tversion:1.2.0\ttarget:linux-x86_64"), "1.1.7", ""},
        {"fields in any order, a kind in the key", "1.2.0", "linux-x86_64-appimage",
         "target:linux-x86_64-appimage\tversion:1.2.0", "1.1.7", ""},
        {"a pre-release above the running release", "1.2.0-rc.1", "linux-x86_64",
         comment("\tversion:1.2.0-rc.1\ttarget:linux-x86_64"), "1.1.7", ""},
        {"an old signature without fields", "1.2.0", "linux-x86_64", comment(""), "1.1.7",
         "the signature names no version"},
        {"no target", "1.2.0", "linux-x86_64", comment("\tversion:1.2.0"), "1.1.7",
         "the signature names no target"},
        {"a version only inside another field", "1.2.0", "linux-x86_64",
         "file:version:1.2.0\ttarget:linux-x86_64", "1.1.7", "the signature names no version"},
        {"an old build behind a newer manifest version", "1.3.0", "linux-x86_64",
         comment("\tversion:1.2.0\ttarget:linux-x86_64"), "1.1.7",
         "the signature is for version 1.2.0, but the manifest offers 1.3.0"},
        {"build metadata is part of what was signed", "1.2.0", "linux-x86_64",
         comment("\tversion:1.2.0+other\ttarget:linux-x86_64"), "1.1.7",
         "the signature is for version 1.2.0+other, but the manifest offers 1.2.0"},
        {"the running version again", "1.2.0", "linux-x86_64",
         comment("\tversion:1.2.0\ttarget:linux-x86_64"), "1.2.0",
         "version 1.2.0 is not newer than the running version 1.2.0"},
        {"a downgrade", "1.2.0", "linux-x86_64", comment("\tversion:1.2.0\ttarget:linux-x86_64"),
         "1.10.0", "version 1.2.0 is not newer than the running version 1.10.0"},
        {"a pre-release of the running version", "1.2.0-rc.1", "linux-x86_64",
         comment("\tversion:1.2.0-rc.1\ttarget:linux-x86_64"), "1.2.0",
         "version 1.2.0-rc.1 is not newer than the running version 1.2.0"},
        {"another platform's build", "1.2.0", "linux-x86_64",
         comment("\tversion:1.2.0\ttarget:linux-aarch64"), "1.1.7",
         "the signature is for linux-aarch64, not linux-x86_64"},
        {"the plain target under a kind's key", "1.2.0", "linux-x86_64-appimage",
         comment("\tversion:1.2.0\ttarget:linux-x86_64"), "1.1.7",
         "the signature is for linux-x86_64, not linux-x86_64-appimage"},
        {"a second version field", "1.2.0", "linux-x86_64",
         comment("\tversion:1.2.0\ttarget:linux-x86_64\tversion:9.9.9"), "1.1.7",
         "the signature names its version twice"},
        {"a second target field", "1.2.0", "linux-x86_64",
         comment("\ttarget:linux-x86_64\tversion:1.2.0\ttarget:windows-x86_64"), "1.1.7",
         "the signature names its target twice"},
        {"an unreadable signed version", "1.2.0", "linux-x86_64",
         comment("\tversion:latest\ttarget:linux-x86_64"), "1.1.7",
         "the signed version \"latest\" is not a semantic version"},
    };
    for (const auto& c : cases) {
        const Release release =
            signedRelease(c.manifestVersion, c.manifestKey, artifact, c.trustedComment);
        auto verified =
            verifyRelease(testKey(), artifact, release, *parseVersion(c.running), c.running);
        // An empty refusal marks a case that must verify and return the manifest's version text.
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(verified.ok()) << c.label << ": " << verified.error();
            if (verified.ok()) {
                EXPECT_EQ(verified->versionText, c.manifestVersion) << c.label;
            }
        } else {
            ASSERT_FALSE(verified.ok()) << c.label;
            EXPECT_EQ(verified.error(), c.refusal) << c.label;
        }
    }
    // The fields are covered by the signature: editing them afterwards is caught.
    Release edited = signedRelease("1.2.0", "linux-x86_64", artifact,
                                   comment("\tversion:1.2.0\ttarget:linux-x86_64"));
    std::string file = *decodeBase64(edited.signature);
    // Rewrites the 13-character version:1.2.0 field in the decoded signature file and sets the
    // manifest to match. Every rule except the comment signature would then pass.
    file.replace(file.find("version:1.2.0"), 13, "version:1.3.0");
    edited.signature = encodeBase64(file);
    edited.versionText = "1.3.0";
    edited.version = *parseVersion("1.3.0");
    EXPECT_EQ(verifyRelease(testKey(), artifact, edited, *parseVersion("1.1.7"), "1.1.7").error(),
              "the trusted comment was altered");
}

TEST_F(ReleaseUpdaterTest, leavesTheProgramAloneWhenAnOldBuildIsOfferedAsNewer) {
    const std::string oldBuild = fixture("release-1.2.0.bin");
    // A validly signed 1.2.0 build is published under a 1.4.0 manifest. check only reads the
    // manifest and reports 1.4.0, so the mismatch is caught at install.
    auto signature =
        signData(testSecretKey(), oldBuild,
                 releaseTrustedComment("rotaly-scheduling", "1.2.0", "linux-x86_64", 1));
    ASSERT_TRUE(signature.ok());
    publish("1.4.0", *signature);
    auto self = updater();
    auto checked = self.check();
    ASSERT_TRUE(checked.ok()) << checked.error();
    EXPECT_EQ((*checked)["version"], "1.4.0");
    auto result = self.downloadAndInstall();
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(),
              "The downloaded update was refused: the signature is for version 1.2.0, but the "
              "manifest offers 1.4.0");
    EXPECT_EQ(installed(), "old program");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST(Minisign, signaturesWeMakeAreMinisignsOwnAndTheOtherWayRound) {
    // minisign's own signature of the fixture, with our fields in its trusted comment.
    auto comment = verifySignature(testKey(), fixture("release-1.2.0.bin"),
                                   fixture("release-1.2.0.bin.versioned.minisig"));
    ASSERT_TRUE(comment.ok()) << comment.error();
    // On success, verifySignature yields the trusted comment, and readTrustedComment parses its
    // fields.
    EXPECT_EQ(readTrustedComment(*comment)->target, "linux-x86_64");

    const fs::path folder =
        fs::temp_directory_path() / ("rotaly-sign-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "artifact", std::ios::binary) << "some program bytes";
    // Signs the same bytes that were written to disk, with a comment built by
    // releaseTrustedComment.
    auto signature = signData(testSecretKey(), "some program bytes",
                              releaseTrustedComment("artifact", "2.0.0", "linux-x86_64", 7));
    ASSERT_TRUE(signature.ok());
    // Named artifact.minisig because minisign -V -m looks for the signature beside the file under
    // that name by default.
    std::ofstream(folder / "artifact.minisig") << *signature;
    // UPDATER_FIXTURES is a string literal joined at compile time with the neighbouring literals.
    // The paths are single-quoted for the shell.
    const std::string command = "minisign -V -q -p '" UPDATER_FIXTURES "/test-release.pub' -m '" +
                                (folder / "artifact").string() + "' >/dev/null 2>&1";
    // The cross-check runs only where the minisign tool is installed; elsewhere it is skipped
    // without failing.
    if (std::system("command -v minisign >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(command.c_str()), 0) << "minisign refused our signature";
    }
    fs::remove_all(folder);

    // The public half derived from the secret key must equal the fixture public key, and its key
    // id must print as this exact hex text.
    EXPECT_EQ(testSecretKey().publicKey().key, testKey().key);
    EXPECT_EQ(keyIdText(testKey().keyId), "86292FCAE050E7BF");
}

TEST(AtomicReplace, leavesTheTargetAloneWhenItsFolderCannotBeWritten) {
    // The folder does not exist under /proc and cannot be created, so writing fails. Only the
    // message prefix is checked, since the system's detail text may vary.
    auto result = replaceFileAtomically("/proc/rotaly-no-such-folder/rotaly-scheduling", "bytes");
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("Cannot write the update"), std::string::npos) << result.error();
}

}  // namespace
}  // namespace rotaly::updater
