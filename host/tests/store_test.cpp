/*
 * Checks the embedded file store. A Store wraps a StoreTable of compressed entries, and serve maps
 * a request path to an entry. serve tries the exact key, the name with .html, and a folder's
 * index.html, and otherwise falls back to /index.html. It then decompresses the entry and picks
 * the content type from the extension. find and decompress are also used directly, to compare the
 * store against the UI build on disk.
 */
#include "store/store.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

// Tables linked in from elsewhere in the build. The fixture tables mirror the files under
// FIXTURE_DIR.
extern const rotaly::store::StoreTable kFixtureStore;
extern const rotaly::store::StoreTable kFixtureStoreWithoutIndex;
extern const rotaly::store::StoreTable kUiStore;

namespace rotaly::store {
namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// One row holds the requested path, the key that should answer it, and its content type.
struct ServingCase {
    const char* label;
    const char* path;
    const char* servedKey;
    const char* contentType;
};

// Lets gtest print a case by its label rather than by its raw bytes.
void PrintTo(const ServingCase& c, std::ostream* out) {
    *out << c.label;
}

class ServingRules : public ::testing::TestWithParam<ServingCase> {};

// The body must equal the fixture file named by the served key without its leading slash, which
// also checks that decompression gives the exact bytes.
TEST_P(ServingRules, answersWithTheEntryTheLookupOrderFinds) {
    const ServingCase& c = GetParam();
    const Store store(kFixtureStore);
    auto served = store.serve(c.path);
    ASSERT_TRUE(served.ok()) << served.error();
    EXPECT_EQ(served->key, c.servedKey);
    EXPECT_EQ(served->contentType, c.contentType);
    EXPECT_EQ(served->body,
              readFile(std::filesystem::path(FIXTURE_DIR) / std::string(c.servedKey).substr(1)));
}

INSTANTIATE_TEST_SUITE_P(
    Store, ServingRules,
    ::testing::Values(
        ServingCase{"root", "/", "/index.html", "text/html; charset=utf-8"},
        ServingCase{"empty path", "", "/index.html", "text/html; charset=utf-8"},
        ServingCase{"script module", "/assets/schedule-3f9a1c.js", "/assets/schedule-3f9a1c.js",
                    "text/javascript; charset=utf-8"},
        ServingCase{"style sheet", "/assets/index-77aa00.css", "/assets/index-77aa00.css",
                    "text/css; charset=utf-8"},
        ServingCase{"svg image", "/icons.svg", "/icons.svg", "image/svg+xml"},
        ServingCase{"route of the interface", "/schedule", "/index.html",
                    "text/html; charset=utf-8"},
        ServingCase{"nested route", "/staff/42/profile", "/index.html", "text/html; charset=utf-8"},
        ServingCase{"name with .html appended", "/about", "/about.html",
                    "text/html; charset=utf-8"},
        ServingCase{"trailing slash removed", "/about/", "/about.html", "text/html; charset=utf-8"},
        ServingCase{"folder with its index", "/docs", "/docs/index.html",
                    "text/html; charset=utf-8"},
        ServingCase{"folder with slash", "/docs/", "/docs/index.html", "text/html; charset=utf-8"},
        ServingCase{"path without leading slash", "icons.svg", "/icons.svg", "image/svg+xml"},
        ServingCase{"missing asset", "/assets/gone-000000.js", "/index.html",
                    "text/html; charset=utf-8"},
        ServingCase{"empty file", "/empty.txt", "/empty.txt", "text/plain; charset=utf-8"},
        ServingCase{"binary file", "/logo.png", "/logo.png", "image/png"}),
    [](const auto& testInfo) {
        // gtest case names allow only letters, digits and underscores, so "name with .html
        // appended" becomes "name_with__html_appended".
        std::string name = testInfo.param.label;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// Without /index.html, every path that only the fallback would answer fails, while an asset that
// exists is still served.
TEST(Store, answersNotFoundOnlyWhenEvenTheIndexIsMissing) {
    const Store store(kFixtureStoreWithoutIndex);
    EXPECT_TRUE(store.serve("/assets/app-1.js").ok());
    for (const char* path : {"/", "", "/schedule", "/assets/other.js"}) {
        auto served = store.serve(path);
        EXPECT_FALSE(served.ok()) << path;
    }
}

TEST(Store, refusesAnEntryWhoseBytesDoNotDecompress) {
    // Bytes that are not valid compressed data must give an error naming the entry's key rather
    // than a body.
    static const unsigned char kGarbage[] = {0x1b, 0xff, 0x00, 0x42};
    const StoreEntry entries[] = {{"/index.html", kGarbage, sizeof kGarbage, 100}};
    const Store store(StoreTable{entries, 1});
    auto served = store.serve("/");
    ASSERT_FALSE(served.ok());
    EXPECT_NE(served.error().find("/index.html"), std::string::npos);
}

// Only the last path segment's extension counts: the dot in "a.b" is in a folder name, so
// "/a.b/file" gets the generic type.
TEST(Store, contentTypeLooksOnlyAtTheFileNamesExtension) {
    EXPECT_EQ(contentTypeFor("/a.b/file"), "application/octet-stream");
    EXPECT_EQ(contentTypeFor("/favicon.svg"), "image/svg+xml");
    EXPECT_EQ(contentTypeFor("/assets/x.woff2"), "font/woff2");
}

// Walks the UI build output. Each regular file must be in the store under "/" plus its relative
// path with forward slashes, decompress to the same bytes, and be compressed to at most 16 bytes
// more than its raw size.
TEST(UiStore, holdsEveryFileOfTheUiBuildByteForByte) {
    const std::filesystem::path dist = ROTALY_UI_DIST;
    const Store store(kUiStore);
    std::set<std::string> onDisk;
    for (const auto& item : std::filesystem::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        const std::string key = "/" + std::filesystem::relative(item.path(), dist).generic_string();
        onDisk.insert(key);
        const StoreEntry* entry = store.find(key);
        ASSERT_NE(entry, nullptr) << key << " is not in the store";
        auto bytes = decompress(*entry);
        ASSERT_TRUE(bytes.ok()) << bytes.error();
        EXPECT_EQ(*bytes, readFile(item.path())) << key;
        EXPECT_LE(entry->size, entry->rawSize + 16) << key;
    }
    // With every file on disk found, equal counts mean the store holds nothing beyond the build.
    EXPECT_EQ(onDisk.size(), store.size());
    EXPECT_TRUE(onDisk.contains("/index.html"));
}

}  // namespace
}  // namespace rotaly::store
