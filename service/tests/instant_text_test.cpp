// Instants as text: the one form the service writes, and the forms it reads.

#include <gtest/gtest.h>

#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly {
namespace {

// Each input is parsed and, if accepted, formatted back. Every accepted form comes out in UTC with
// three fraction digits and Z. For example, 04:00:00.250 at -05:00 adds five hours to give
// 09:00:00.250Z, and 10:30 at +01:30 subtracts 1 h 30 to give 09:00. A date alone, a time with no
// zone, words and trailing text are refused.
TEST(InstantText, reads_the_iso_forms_clients_send_and_writes_one_form) {
    struct Case {
        const char* input;
        const char* written;  // nullptr: refused
    } cases[] = {
        {"2025-03-01T09:00:00.000Z", "2025-03-01T09:00:00.000Z"},
        {"2025-03-01T09:00:00Z", "2025-03-01T09:00:00.000Z"},
        {"2025-03-01T09:00Z", "2025-03-01T09:00:00.000Z"},
        {"2025-03-01T04:00:00.250-05:00", "2025-03-01T09:00:00.250Z"},
        {"2025-03-01T10:30:00+01:30", "2025-03-01T09:00:00.000Z"},
        {"2025-03-01", nullptr},
        {"2025-03-01T09:00:00", nullptr},  // no zone: ambiguous
        {"yesterday", nullptr},
        {"2025-03-01T09:00:00.000Zjunk", nullptr},
    };
    for (const auto& c : cases) {
        auto parsed = parse_instant(c.input);
        if (!c.written) {
            EXPECT_FALSE(parsed) << c.input;
            continue;
        }
        ASSERT_TRUE(parsed) << c.input;
        EXPECT_EQ(format_instant(*parsed), c.written) << c.input;
    }
}

// Index 14 is the first character after the second dash in the 8-4-4-4-12 layout, where a
// version-four UUID carries the digit 4.
TEST(Ids, are_distinct_version_four_uuids) {
    auto a = new_id();
    auto b = new_id();
    EXPECT_NE(a, b);
    EXPECT_TRUE(looks_like_id(a));
    EXPECT_EQ(a[14], '4');
    EXPECT_FALSE(looks_like_id("not-an-id"));
    // Dropping the first character and appending "g" keeps the length but adds a character that is
    // not hexadecimal.
    EXPECT_FALSE(looks_like_id(a.substr(1) + "g"));
}

}  // namespace
}  // namespace rotaly
