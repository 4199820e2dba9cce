// rotaly-release: makes and checks releases of the desktop program.
//
//   rotaly-release publish --secret-key FILE --artifact FILE --version V --target KEY
//                          --base-url URL --out DIR [--notes TEXT] [--pub-date RFC3339]
//                          [--test-key]
//     copies the artifact into DIR as rotaly-scheduling-V-KEY, signs it (the trusted comment
//     carries version:V and target:KEY) and writes DIR/latest.json (other targets of the
//     same version already there are kept). Keys the tests use are refused unless
//     --test-key is given.
//
//   rotaly-release check-key KEY
//     exit 1 when KEY (the build setting's base64 form of a public key) is one of the test
//     keys: a release build refuses to be made with one.
//
//   rotaly-release verify --public-key FILE --manifest FILE --artifact FILE --running V
//                         [--target KEY]
//     runs the updater's own checks: exit 0 printing the version it would install, exit 1
//     printing why it would refuse.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/release_rules.hpp"
#include "updater/release_updater.hpp"
#include "updater/semver.hpp"

namespace {

namespace fs = std::filesystem;
using namespace rotaly;
using namespace rotaly::updater;
using Json = nlohmann::ordered_json;

// Printed after every problem message, so each misuse shows all three commands.
constexpr const char* kUsage =
    "usage: rotaly-release publish --secret-key FILE --artifact FILE --version V --target KEY\n"
    "                              --base-url URL --out DIR [--notes TEXT] [--pub-date T]\n"
    "                              [--test-key]\n"
    "       rotaly-release verify --public-key FILE --manifest FILE --artifact FILE\n"
    "                             --running V [--target KEY]\n"
    "       rotaly-release check-key KEY\n";

// Key ids of the key pairs kept with the tests: never good for a real release.
bool isTestKey(const std::string& keyId) {
    // ROTALY_TEST_KEY_IDS is a comma-separated list fixed at build time. Each entry is compared
    // whole against the key id text, so an id that only starts with a listed one does not match.
    std::stringstream ids(ROTALY_TEST_KEY_IDS);
    std::string id;
    while (std::getline(ids, id, ',')) {
        if (id == keyId) return true;
    }
    return false;
}

// Reads in binary mode, so the artifact's bytes are signed and checked exactly as stored. When the
// file cannot be opened, the error text "cannot read PATH" goes to callers, which pass it to
// usage().
Result<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("cannot read " + path);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Status 2 is for argument and input problems. Refusals, such as a test key or a release that
// fails verification, return 1 directly instead.
int usage(const std::string& problem) {
    std::cerr << "rotaly-release: " << problem << "\n" << kUsage;
    return 2;
}

// `values` is keyed by the option name without its leading dashes ("--out" becomes "out"). Because
// get() answers "" for a missing option, the required checks treat an empty value the same as an
// absent one. A non-empty `problem` means parsing stopped there.
struct Options {
    std::map<std::string, std::string> values;
    bool testKey = false;
    std::string problem;
    std::string get(const std::string& name) const {
        const auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    }
};

// "--test-key" is the only option without a value, and it is accepted by every command because it
// is checked before the known list. The next argument is always taken as the value, even one
// starting with "--". If a name is repeated, the last value wins.
Options readOptions(const std::vector<std::string>& args, const std::vector<std::string>& known) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--test-key") {
            options.testKey = true;
            continue;
        }
        if (std::find(known.begin(), known.end(), args[i]) == known.end()) {
            options.problem = "unknown option " + args[i];
            return options;
        }
        if (i + 1 >= args.size()) {
            options.problem = args[i] + " needs a value";
            return options;
        }
        // substr(2) drops the "--".
        options.values[args[i].substr(2)] = args[i + 1];
        ++i;
    }
    return options;
}

// UTC to whole seconds in the form YYYY-MM-DDTHH:MM:SSZ; those 20 characters plus the terminator
// fit in the 32-byte buffer.
std::string nowRfc3339() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Truncates any existing file. The answer is the stream's state after the write, so a file that
// could not be opened or a short write gives false.
bool writeFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int publish(const std::vector<std::string>& args) {
    const Options options =
        readOptions(args, {"--secret-key", "--artifact", "--version", "--target", "--base-url",
                           "--out", "--notes", "--pub-date"});
    if (!options.problem.empty()) return usage(options.problem);
    for (const char* required : {"secret-key", "artifact", "version", "target", "base-url", "out"})
        if (options.get(required).empty())
            return usage(std::string("--") + required + " is required");
    const std::string version = options.get("version");
    const std::string target = options.get("target");
    // The version is only validated here; its text as given goes into the file name, the signature
    // comment and the manifest.
    if (!parseVersion(version)) return usage("--version needs a semantic version such as 1.2.0");
    // The target becomes part of a file name and a manifest key, so a slash or whitespace is
    // refused; "linux/x86_64" fails here.
    if (target.find_first_of("\t\n\r/ ") != std::string::npos)
        return usage("--target needs a manifest key such as linux-x86_64");
    const std::string pubDate =
        options.get("pub-date").empty() ? nowRfc3339() : options.get("pub-date");
    if (auto valid = checkRfc3339(pubDate); !valid) return usage("--pub-date: " + valid.error());

    auto keyText = readFile(options.get("secret-key"));
    if (!keyText) return usage(keyText.error());
    auto key = parseSecretKey(*keyText);
    if (!key) return usage("the secret key: " + key.error());
    // The key's id is checked before the artifact is even read. This is a refusal rather than a
    // usage error, so it exits 1.
    if (isTestKey(keyIdText(key->keyId)) && !options.testKey) {
        std::cerr << "rotaly-release: key " << keyIdText(key->keyId)
                  << " belongs to the tests and never signs a release (--test-key for tests)\n";
        return 1;
    }
    auto artifact = readFile(options.get("artifact"));
    if (!artifact) return usage(artifact.error());

    const fs::path out = options.get("out");
    std::error_code error;
    // A directory that cannot be made is not reported here; it shows up when the files are written
    // below.
    fs::create_directories(out, error);
    // Version 1.2.0 with target linux-x86_64 gives rotaly-scheduling-1.2.0-linux-x86_64, which is
    // both the file name and the last part of the URL.
    const std::string name = "rotaly-scheduling-" + version + "-" + target;
    // Unix seconds at signing time, carried into the trusted comment.
    const auto timestamp = std::chrono::duration_cast<std::chrono::seconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
    auto signature =
        signData(*key, *artifact, releaseTrustedComment(name, version, target, timestamp));
    if (!signature) return usage(signature.error());

    Json manifest = Json::object();
    // The old manifest is kept only when it parses as an object with the same version, so the
    // other targets of that release survive. A missing file, unreadable JSON or another version
    // starts afresh, and the old platforms are dropped.
    if (auto existing = readFile((out / "latest.json").string()); existing) {
        try {
            Json previous = Json::parse(*existing);
            if (previous.is_object() && previous.value("version", "") == version)
                manifest = previous;
        } catch (const Json::exception&) {
        }
    }
    std::string base = options.get("base-url");
    // Makes the URL join work: a base ending in "releases" becomes "releases/" before the file
    // name is appended.
    if (!base.ends_with('/')) base += '/';
    manifest["version"] = version;
    // Without --notes, the notes of a kept manifest stay as they were. pub_date, by contrast, is
    // always replaced.
    if (!options.get("notes").empty()) manifest["notes"] = options.get("notes");
    manifest["pub_date"] = pubDate;
    if (!manifest.contains("platforms") || !manifest["platforms"].is_object())
        manifest["platforms"] = Json::object();
    // Only this target's entry is replaced; the signature is the base64 of the same bytes written
    // to the .minisig file.
    manifest["platforms"][target] = {{"signature", encodeBase64(*signature)}, {"url", base + name}};

    // Check what was made with the updater's own rules before anything is written.
    auto release = parseManifest(manifest.dump(), target);
    if (!release) return usage("the manifest: " + release.error());
    // Passing an empty running version with "0.0.0" makes any release count as newer. This way the
    // check exercises the signature against the public half of the signing key and the artifact's
    // bytes, not the version order.
    if (auto verified = verifyRelease(key->publicKey(), *artifact, *release, Version{}, "0.0.0");
        !verified) {
        std::cerr << "rotaly-release: the new release does not verify: " << verified.error()
                  << "\n";
        return 1;
    }
    // The artifact and its signature are written before the manifest, so the manifest never names
    // files that do not exist yet.
    if (!writeFile(out / name, *artifact) || !writeFile(out / (name + ".minisig"), *signature)) {
        std::cerr << "rotaly-release: cannot write into " << out << "\n";
        return 1;
    }
    // Makes the artifact 0755 and the manifest (below) 0644. Failures are collected in `error` and
    // not acted on.
    fs::permissions(out / name,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    // The manifest last, replaced in one step, so a reader never sees it before its files.
    if (auto written = replaceFileAtomically(out / "latest.json", manifest.dump(2) + "\n");
        !written) {
        std::cerr << "rotaly-release: " << written.error() << "\n";
        return 1;
    }
    fs::permissions(out / "latest.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    error);
    // On success the only output is the manifest's path.
    std::cout << (out / "latest.json").string() << "\n";
    return 0;
}

int verify(const std::vector<std::string>& args) {
    const Options options =
        readOptions(args, {"--public-key", "--manifest", "--artifact", "--running", "--target"});
    if (!options.problem.empty()) return usage(options.problem);
    for (const char* required : {"public-key", "manifest", "artifact", "running"})
        if (options.get(required).empty())
            return usage(std::string("--") + required + " is required");
    // Both the parsed version and its text as typed go to verifyRelease.
    const auto running = parseVersion(options.get("running"));
    if (!running) return usage("--running needs a semantic version such as 1.1.7");
    auto keyText = readFile(options.get("public-key"));
    if (!keyText) return usage(keyText.error());
    auto key = parsePublicKey(*keyText);
    // The key file is read first as a public key file; only when that fails is the same text tried
    // as the base64 form.
    if (!key) key = parseEncodedPublicKey(*keyText);  // the build setting's form
    if (!key) return usage("the public key: " + key.error());
    auto manifestText = readFile(options.get("manifest"));
    if (!manifestText) return usage(manifestText.error());
    auto artifact = readFile(options.get("artifact"));
    if (!artifact) return usage(artifact.error());

    // Without --target, the release for the platform this tool was built for is checked.
    const std::string target =
        options.get("target").empty() ? std::string(currentTarget()) : options.get("target");
    // Refusals go to standard output as "refused: REASON" with status 1, unlike option problems,
    // which go to standard error with status 2.
    auto release = parseManifest(*manifestText, target);
    if (!release) {
        std::cout << "refused: " << release.error() << "\n";
        return 1;
    }
    auto verified = verifyRelease(*key, *artifact, *release, *running, options.get("running"));
    if (!verified) {
        std::cout << "refused: " << verified.error() << "\n";
        return 1;
    }
    // Prints the version text that would be installed.
    std::cout << verified->versionText << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The program name is dropped, and then the command word, so each command sees only its own
    // options.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage("name a command: publish or verify");
    const std::string command = args.front();
    args.erase(args.begin());
    if (command == "publish") return publish(args);
    if (command == "verify") return verify(args);
    // Exactly one argument is required. A key that does not decode exits 2, a test key exits 1,
    // and any other key exits 0 without output.
    if (command == "check-key") {
        if (args.size() != 1) return usage("check-key needs the key's base64 form");
        auto key = parseEncodedPublicKey(args.front());
        if (!key) return usage("the public key: " + key.error());
        if (isTestKey(keyIdText(key->keyId))) {
            std::cerr << "rotaly-release: the updater key " << keyIdText(key->keyId)
                      << " belongs to the tests; a release build needs the real release key\n";
            return 1;
        }
        return 0;
    }
    return usage("unknown command " + command);
}
