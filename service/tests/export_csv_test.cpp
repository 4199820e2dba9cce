/*
 * Checks the CSV helpers rotaly::csv::cell and row. A cell is quoted when it holds a comma, quote
 * or line break, and inner quotes are doubled. Text that starts with =, +, -, @, tab or carriage
 * return gets a leading apostrophe before any quoting. A row joins its cells with commas and ends
 * with CRLF.
 */
#include "domain/export_csv.hpp"

#include <gtest/gtest.h>

using rotaly::csv::cell;

TEST(CsvCell, QuotesAndNeutralisesFormulaText) {
    struct Case {
        const char* label;
        const char* in;
        const char* out;
    } cases[] = {
        {"plain text", "Morning care", "Morning care"},
        {"empty", "", ""},
        {"comma quoted", "Smith, Jo", "\"Smith, Jo\""},
        {"quotes doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
        {"line break quoted", "a\nb", "\"a\nb\""},
        {"formula with =", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"formula with +", "+1+1", "'+1+1"},
        {"formula with -", "-2+3", "'-2+3"},
        {"formula with @", "@SUM(A1)", "'@SUM(A1)"},
        {"leading tab", "\tx", "'\tx"},
        {"leading carriage return", "\rx", "\"'\rx\""},
        {"= later in the text is harmless", "a=b", "a=b"},
    };
    for (const auto& c : cases) EXPECT_EQ(cell(c.in), c.out) << c.label;
}

TEST(CsvRow, JoinsWithCommasAndEndsWithCrLf) {
    EXPECT_EQ(rotaly::csv::row({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}
