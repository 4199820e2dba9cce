/*
 * Checks how recurrence rules are parsed, expanded into local dates and capped. The dates helper
 * parses a rule text, expands it from an anchor through a last date with
 * recurrence::occurrence_dates and formats each result. When parsing fails it returns a single
 * error line, so a mismatch shows the parser's message. Accepted rules are compared with expected
 * date lists, refused ones are checked only for returning an error string, and cap_rule is checked
 * both as text and by expanding its output.
 */
#include "domain/recurrence.hpp"

#include <gtest/gtest.h>

#include "domain/timezone_math.hpp"

using namespace rotaly;

namespace {

// The window starts at the anchor itself, so every occurrence up to through is returned.
std::vector<std::string> dates(const char* rule_text, const char* anchor, const char* through) {
    auto parsed = recurrence::parse_rule(rule_text);
    if (auto* err = std::get_if<std::string>(&parsed)) return {"error: " + *err};
    auto a = *zones::parse_date(anchor);
    std::vector<std::string> out;
    for (auto d : recurrence::occurrence_dates(std::get<recurrence::Rule>(parsed), a, a,
                                               *zones::parse_date(through)))
        out.push_back(zones::format_date(d));
    return out;
}

using V = std::vector<std::string>;

}  // namespace

TEST(Recurrence, ExpandsTheRulesTheEditorWrites) {
    struct Case {
        const char* label;
        const char* rule;
        const char* anchor;
        const char* through;
        V expected;
    } cases[] = {
        {"daily with a count",
         "FREQ=DAILY;COUNT=3",
         "2025-03-01",
         "2025-12-31",
         {"2025-03-01", "2025-03-02", "2025-03-03"}},
        {"weekly days in tick order, first occurrence on or after the anchor (a Saturday)",
         "FREQ=WEEKLY;BYDAY=WE,MO;COUNT=4",
         "2025-03-01",
         "2025-12-31",
         {"2025-03-03", "2025-03-05", "2025-03-10", "2025-03-12"}},
        {"UNTIL is the last local date, inclusive",
         "FREQ=DAILY;UNTIL=20250304T235959Z",
         "2025-03-01",
         "2025-12-31",
         {"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04"}},
        {"every two weeks",
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;UNTIL=20250401T235959Z",
         "2025-03-03",
         "2025-12-31",
         {"2025-03-04", "2025-03-18", "2025-04-01"}},
        {"monthly keeps the anchor's day of month",
         "FREQ=MONTHLY;COUNT=3",
         "2025-01-15",
         "2025-12-31",
         {"2025-01-15", "2025-02-15", "2025-03-15"}},
        {"the window ends the expansion of an endless rule",
         "FREQ=DAILY",
         "2025-03-01",
         "2025-03-02",
         {"2025-03-01", "2025-03-02"}},
        {"lower case and an RRULE: prefix are accepted",
         "rrule:freq=daily;count=1",
         "2025-03-01",
         "2025-12-31",
         {"2025-03-01"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dates(c.rule, c.anchor, c.through), c.expected) << c.label;
}

// Each rule must come back as the error alternative; the message text is not checked.
TEST(Recurrence, RefusesRulesTheServiceCannotRun) {
    struct Case {
        const char* label;
        const char* rule;
    } cases[] = {
        {"empty", ""},
        {"hourly", "FREQ=HOURLY"},
        {"no frequency", "BYDAY=MO"},
        {"bad day code", "FREQ=WEEKLY;BYDAY=MO,XX"},
        {"count zero", "FREQ=DAILY;COUNT=0"},
        {"count and until", "FREQ=DAILY;COUNT=2;UNTIL=20250101T235959Z"},
        {"times of day inside the rule", "FREQ=DAILY;BYHOUR=9"},
        {"until that is no date", "FREQ=DAILY;UNTIL=soon"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(std::holds_alternative<std::string>(recurrence::parse_rule(c.rule))) << c.label;
}

// COUNT=5 runs from day 1 to day 5 of the month. A window opening on day 4 returns only days 4 and
// 5, so the count is not restarted at the window.
TEST(Recurrence, WindowsAfterTheAnchorKeepCountingFromTheFirstOccurrence) {
    auto rule = std::get<recurrence::Rule>(recurrence::parse_rule("FREQ=DAILY;COUNT=5"));
    auto anchor = *zones::parse_date("2025-03-01");
    auto tail = recurrence::occurrence_dates(rule, anchor, *zones::parse_date("2025-03-04"),
                                             *zones::parse_date("2025-12-31"));
    ASSERT_EQ(tail.size(), 2u);
    EXPECT_EQ(zones::format_date(tail.back()), "2025-03-05");
}

// COUNT is replaced by an UNTIL at the end of the cap date, and an UNTIL already earlier than the
// cap is kept as it is. An endless rule gains the cap as its UNTIL.
TEST(Recurrence, CappingDropsCountAndNeverRaisesAnEarlierUntil) {
    EXPECT_EQ(
        recurrence::cap_rule("FREQ=WEEKLY;BYDAY=MO;COUNT=10", *zones::parse_date("2025-03-09")),
        "FREQ=WEEKLY;BYDAY=MO;UNTIL=20250309T235959Z");
    EXPECT_EQ(
        recurrence::cap_rule("FREQ=DAILY;UNTIL=20250301T235959Z", *zones::parse_date("2025-03-09")),
        "FREQ=DAILY;UNTIL=20250301T235959Z");
    // Expanding the capped endless rule from day 1 stops at the cap on day 2, although the window
    // runs to year end.
    EXPECT_EQ(dates(recurrence::cap_rule("FREQ=DAILY", *zones::parse_date("2025-03-02")).c_str(),
                    "2025-03-01", "2025-12-31"),
              (V{"2025-03-01", "2025-03-02"}));
}
