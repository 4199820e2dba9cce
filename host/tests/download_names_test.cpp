/*
 * Tests the two helpers that pick where a download lands: safeFileName reduces a suggested name to
 * one plain file name, and uniqueDestination finds a path in a folder that no existing file holds.
 * The existence check is passed in as a function, so the tests use a set of paths instead of the
 * disk.
 */
#include "downloads/download_names.hpp"

#include <gtest/gtest.h>

#include <set>

namespace rotaly::downloads {
namespace {

TEST(DownloadNames, reduceTheSuggestionToOnePlainFileName) {
    const struct {
        const char* label;
        std::string_view suggested;
        const char* expected;
    } cases[] = {
        {"plain", "hours-2025-03.csv", "hours-2025-03.csv"},
        {"folders dropped", "../../.config/autostart/x.desktop", "x.desktop"},
        {"windows folders dropped", "C:\\Users\\a\\report.csv", "report.csv"},
        {"hidden file made visible", ".bashrc", "bashrc"},
        {"only dots", "..", "download"},
        {"empty", "", "download"},
        {"control characters replaced", "a\nb\tc.csv", "a_b_c.csv"},
        {"spaces around trimmed", "  audit log.csv ", "audit log.csv"},
    };
    // Folders in either slash style are dropped, a leading dot is removed, empty or dots-only
    // input becomes "download", control characters become underscores and outer spaces are
    // trimmed.
    for (const auto& c : cases) EXPECT_EQ(safeFileName(c.suggested), c.expected) << c.label;
}

TEST(DownloadNames, keepLongNamesWithinTheFileSystemLimitAndTheirExtension) {
    // A 404-character name comes back at most 200 characters long and still ends in its extension.
    const std::string name = safeFileName(std::string(400, 'a') + ".csv");
    EXPECT_LE(name.size(), 200u);
    EXPECT_TRUE(name.ends_with(".csv"));
}

TEST(DownloadNames, neverReuseAnExistingFile) {
    const std::filesystem::path dir = "/home/u/Downloads";
    std::set<std::filesystem::path> existing;
    const auto exists = [&existing](const std::filesystem::path& p) {
        return existing.contains(p);
    };

    // The first free " (n)" from 1 upward goes before the last extension only: with 1 and 2 taken
    // it gives 3, a name without an extension gets the suffix at its end, and a double extension
    // keeps only its last part after the number.
    EXPECT_EQ(uniqueDestination(dir, "report.csv", exists), dir / "report.csv");
    existing = {dir / "report.csv"};
    EXPECT_EQ(uniqueDestination(dir, "report.csv", exists), dir / "report (1).csv");
    existing = {dir / "report.csv", dir / "report (1).csv", dir / "report (2).csv"};
    EXPECT_EQ(uniqueDestination(dir, "report.csv", exists), dir / "report (3).csv");
    existing = {dir / "notes"};
    EXPECT_EQ(uniqueDestination(dir, "notes", exists), dir / "notes (1)");
    existing = {dir / "archive.tar.gz"};
    EXPECT_EQ(uniqueDestination(dir, "archive.tar.gz", exists), dir / "archive.tar (1).gz");
}

}  // namespace
}  // namespace rotaly::downloads
