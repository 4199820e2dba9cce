// The service's reader of the place file checked against the package's own reader under node
// (places_crosscheck.js beside this file) on a spread sample of the installed file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "geo/place_lookup.hpp"
#include "geo/places_file.hpp"

namespace {

namespace fs = std::filesystem;

// Runs command through the shell and returns everything it writes to standard output, read in
// 512-byte pieces. status receives pclose's wait status, which is 0 only when the command exits
// with 0. When popen itself fails, status is -1 and the output is empty.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    status = ::pclose(pipe);
    return out;
}

TEST(PlacesCrosscheck, EverySampledPlaceReadsAsThePackageReadsIt) {
    const fs::path file = rotaly::geo::built_in_places_file();
    ASSERT_TRUE(fs::exists(file)) << file << " is missing: scripts/bootstrap.sh installs it";
    std::ifstream in(file, std::ios::binary);
    // The whole installed file is read into memory as raw bytes, because read_places parses from a
    // byte string.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // Every 499th place, the first and the last: all regions of the file, and the running
    // coordinate sums carried across more than a hundred thousand records.
    nlohmann::json places = nlohmann::json::array();
    // index counts records from 0. last keeps the latest record that was not sampled, so after the
    // walk it holds the file's final record unless that record fell on a multiple of 499.
    std::size_t index = 0;
    std::optional<rotaly::geo::PlaceRecord> last;
    std::size_t last_index = 0;
    auto record = [&](const rotaly::geo::PlaceRecord& p, std::size_t at) {
        return nlohmann::json{{"index", at},
                              {"id", p.id},
                              {"name", p.name},
                              {"country", p.country},
                              {"alt_country", p.alt_country},
                              {"municipality", p.municipality},
                              {"municipality_subdivision", p.municipality_subdivision},
                              {"feature_code", p.feature_code},
                              {"admin_code", p.admin_code},
                              {"population", p.population},
                              {"longitude", p.longitude()},
                              {"latitude", p.latitude()}};
    };
    auto count = rotaly::geo::read_places(bytes, [&](const rotaly::geo::PlaceRecord& p) {
        // Indexes 0, 499, 998 and so on are sampled, which takes in the first record.
        if (index % 499 == 0) {
            places.push_back(record(p, index));
        } else {
            last = p;
            last_index = index;
        }
        ++index;
    });
    ASSERT_TRUE(count.ok()) << count.error().message;
    if (last) places.push_back(record(*last, last_index));
    // More than 200 samples at one per 499 records means the file held at least 99,801 records.
    ASSERT_GT(places.size(), 200u);

    // The process id keeps concurrent runs from writing to the same sample file.
    auto sample = fs::temp_directory_path() /
                  ("rotaly-places-sample-" + std::to_string(::getpid()) + ".json");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before node reads it.
    std::ofstream(sample) << nlohmann::json{{"count", count.value()}, {"places", places}}.dump();
    auto script = fs::path(ROTALY_SERVICE_TESTS_DIR) / "places_crosscheck.js";
    int status = 0;
    // node receives the directory holding the place file and the sample path. stderr is merged
    // into the output, so a failure's message lands in output.
    auto output = run("node '" + script.string() + "' '" + file.parent_path().string() + "' '" +
                          sample.string() + "' 2>&1",
                      status);
    // The sample is removed before the expectations, so a failing check does not leave it behind.
    fs::remove(sample);
    EXPECT_EQ(status, 0) << output;
    // A zero exit is not enough on its own: the script's report must also contain " 0
    // mismatching".
    EXPECT_NE(output.find(" 0 mismatching"), std::string::npos) << output;
}

}  // namespace
