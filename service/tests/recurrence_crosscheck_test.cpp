// Series expansion checked against an independent implementation (python-dateutil with
// zoneinfo, rrule_crosscheck.py beside this file) over a year of rules, zones and times.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "domain/series.hpp"

namespace {

namespace fs = std::filesystem;

// Runs a shell command and returns its standard output. The exit status from pclose goes into
// status, or -1 if the pipe could not be opened.
std::string run(const std::string& command, int& status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    // Reads in chunks until end of file, so a line longer than the buffer arrives over several
    // calls.
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
    status = ::pclose(pipe);
    return out;
}

// Every rule, zone, time pair and anchor are combined, 12 × 6 × 4 × 3 = 864 cases, each with its
// expanded occurrences. The whole set goes to the script in one file.
TEST(RecurrenceCrosscheck, EveryOccurrenceAgreesWithDateutilOverAYear) {
    const char* rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=2",
        "FREQ=DAILY;COUNT=30",
        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "FREQ=WEEKLY;BYDAY=WE,MO",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SA",
        "FREQ=WEEKLY;BYDAY=SU;UNTIL=20251026T235959Z",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20251231T235959Z",
        "FREQ=WEEKLY;BYDAY=SA,SU;COUNT=20",
        "FREQ=MONTHLY",
        "FREQ=MONTHLY;COUNT=8",
        "FREQ=MONTHLY;INTERVAL=2",
    };
    const char* zones[] = {"America/New_York",    "Europe/London", "Australia/Sydney",
                           "America/Los_Angeles", "Asia/Kolkata",  "Pacific/Chatham"};
    // The pairs include an overnight shift and early-morning times that fall inside clock changes
    // in zones that have them.
    struct Times {
        const char* start;
        const char* end;
    } times[] = {{"09:00:00", "17:00:00"},
                 {"01:30:00", "09:00:00"},
                 {"22:00:00", "06:00:00"},
                 {"02:30:00", "03:00:00"}};
    // A 31st anchor exercises monthly rules through shorter months.
    const char* anchors[] = {"2025-01-31", "2025-03-05", "2025-10-01"};

    nlohmann::json cases = nlohmann::json::array();
    for (auto rule : rules)
        for (auto zone : zones)
            for (const auto& t : times)
                for (auto anchor : anchors) {
                    // The window runs to the same month and day in the anchor's year plus one.
                    std::string through =
                        std::to_string(std::stoi(std::string(anchor).substr(0, 4)) + 1) +
                        std::string(anchor).substr(4);
                    nlohmann::json occ = nlohmann::json::array();
                    for (const auto& [s, e] :
                         rotaly::series::expand(rule, zone, anchor, t.start, t.end, through))
                        occ.push_back({s, e});
                    cases.push_back({{"rrule", rule},
                                     {"zone", zone},
                                     {"anchor", anchor},
                                     {"start_time", t.start},
                                     {"end_time", t.end},
                                     {"through", through},
                                     {"occurrences", occ}});
                }

    // The process id in the name keeps concurrent runs from sharing a file.
    auto file =
        fs::temp_directory_path() / ("rotaly-rrule-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << cases.dump();
    auto script = fs::path(ROTALY_SERVICE_TESTS_DIR) / "rrule_crosscheck.py";
    int status = 0;
    // Paths are single-quoted for the shell, and stderr joins stdout so a script failure shows up
    // in the assertion message.
    auto output = run("python3 '" + script.string() + "' '" + file.string() + "' 2>&1", status);
    // Removed before the checks so a failing run leaves no file behind.
    fs::remove(file);
    EXPECT_EQ(status, 0) << output;
    // The script's summary must report no mismatching rules; a zero exit status alone is not taken
    // as agreement.
    EXPECT_NE(output.find(" 0 mismatching rules"), std::string::npos) << output;
}

}  // namespace
