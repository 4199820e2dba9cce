#include "domain/rates.hpp"

#include <gtest/gtest.h>

#include "domain/timezone_math.hpp"

using namespace rotaly;

namespace {
date::year_month_day d(const char* s) {
    return *zones::parse_date(s);
}
}  // namespace

TEST(PayRates, TheLatestRateInForceForARequiredSkillWinsElseTheHighestOverall) {
    std::vector<rates::PayRate> jo{{"care", 20, d("2025-01-01")},
                                   {"care", 22, d("2025-06-01")},
                                   {"driving", 30, d("2025-01-01")},
                                   {"nursing", 25, d("2025-01-01")}};
    struct Case {
        const char* label;
        std::vector<std::string> required;
        const char* day;
        std::optional<double> rate;
    } cases[] = {
        {"rate in force before a raise", {"care"}, "2025-05-31", 20},
        {"raise applies from its date", {"care"}, "2025-06-01", 22},
        {"highest among required skills", {"care", "nursing"}, "2025-06-02", 25},
        {"no skill required: highest overall", {}, "2025-06-02", 30},
        {"no rate for the required skill: highest overall", {"cooking"}, "2025-06-02", 30},
        {"before any rate", {}, "2024-12-31", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rates::pay_rate_for(jo, c.required, d(c.day)), c.rate) << c.label;
    EXPECT_TRUE(rates::has_rate_for_any(jo, {"care"}, d("2025-02-01")));
    EXPECT_FALSE(rates::has_rate_for_any(jo, {"cooking"}, d("2025-02-01")));
}

TEST(BillingRates, AClientRateOverridesTheDefault) {
    std::vector<rates::BillingRate> all{{"visit", "", 40, d("2025-01-01")},
                                        {"visit", "acme", 55, d("2025-03-01")},
                                        {"visit", "", 45, d("2025-04-01")}};
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "acme", d("2025-02-01")), 40);
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "acme", d("2025-05-01")), 55);
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "other", d("2025-05-01")), 45);
    EXPECT_EQ(rates::billing_rate_for(all, "audit", "acme", d("2025-05-01")), std::nullopt);
}
