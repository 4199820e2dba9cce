/*
 * Checks the rate lookups and the bulk adjustment planner on small in-memory lists of dated rates.
 * A rate takes effect on its date, and each lookup chooses among rates already in force: pay by
 * required skill, billing by service and client. plan_bulk returns either a plan of per-person
 * changes or a single refusal. The tests trace which holders it skips, what base it starts from
 * and which amounts it refuses.
 */
#include "domain/rates.hpp"

#include <gtest/gtest.h>

#include "domain/timezone_math.hpp"

using namespace rotaly;

namespace {
// Parses an ISO date and dereferences the result, so every literal passed here must parse.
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
    // On 2025-05-31 only the care rate of 20 is in force, and from 2025-06-01 the rate of 22
    // replaces it. With care and nursing both required, the higher rate, 25, wins. When nothing is
    // required, or no rate matches the required skill, the highest rate in force (driving's 30) is
    // used. Before any rate starts there is no rate at all.
    for (const auto& c : cases)
        EXPECT_EQ(rates::pay_rate_for(jo, c.required, d(c.day)), c.rate) << c.label;
    // has_rate_for_any asks only whether some required skill has a rate in force on the given day.
    EXPECT_TRUE(rates::has_rate_for_any(jo, {"care"}, d("2025-02-01")));
    EXPECT_FALSE(rates::has_rate_for_any(jo, {"cooking"}, d("2025-02-01")));
}

TEST(BillingRates, AClientRateOverridesTheDefault) {
    std::vector<rates::BillingRate> all{{"visit", "", 40, d("2025-01-01")},
                                        {"visit", "acme", 55, d("2025-03-01")},
                                        {"visit", "", 45, d("2025-04-01")}};
    // Before acme's own rate starts on 2025-03-01, acme pays the default 40. Afterwards acme pays
    // 55, even though a newer default of 45 began later, so a client rate beats the default. Other
    // clients get the latest default, and an unknown service has no rate.
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "acme", d("2025-02-01")), 40);
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "acme", d("2025-05-01")), 55);
    EXPECT_EQ(rates::billing_rate_for(all, "visit", "other", d("2025-05-01")), 45);
    EXPECT_EQ(rates::billing_rate_for(all, "audit", "acme", d("2025-05-01")), std::nullopt);
}

TEST(BulkAdjustment, StartsFromTheRateInForceOnItsDateAndSkipsInactiveAndRateless) {
    std::vector<rates::Holder> people = {
        {"ana", "Ana", true, {{"care", 20, d("2025-01-01")}, {"care", 25, d("2025-07-01")}}},
        {"ben", "Ben", false, {{"care", 20, d("2025-01-01")}}},
        {"cy", "Cy", true, {{"care", 18, d("2025-08-01")}}},
        {"di", "Di", true, {{"driving", 30, d("2025-01-01")}}},
    };
    struct Case {
        const char* label;
        const char* day;
        std::vector<std::pair<std::string, double>> changes;
        bool ana_has_later;
    } cases[] = {
        {"before the scheduled raise: the raise stays later", "2025-06-01", {{"ana", 22}}, true},
        {"after the raise: builds on it", "2025-07-15", {{"ana", 27}}, false},
        {"once Cy's first rate is in force", "2025-08-01", {{"ana", 27}, {"cy", 20}}, false},
    };
    // Each case adds 2 to care. Ben is inactive and Di holds no care rate, so neither appears. Cy
    // appears only once a care rate is in force on the day. Ana's base is whichever rate is in
    // force then: 20 becomes 22 on 2025-06-01, with her 25 still scheduled later, and 25 becomes
    // 27 once it applies.
    for (const auto& c : cases) {
        auto planned = rates::plan_bulk(people, "care", 2, d(c.day));
        ASSERT_TRUE(std::holds_alternative<rates::BulkPlan>(planned)) << c.label;
        const auto& plan = std::get<rates::BulkPlan>(planned);
        std::vector<std::pair<std::string, double>> got;
        for (const auto& ch : plan.changes) got.emplace_back(ch.staff_id, ch.rate);
        EXPECT_EQ(got, c.changes) << c.label;
        // Ana comes first in every expected list, so at(0) is always her change.
        EXPECT_EQ(plan.changes.at(0).has_later_rate, c.ana_has_later) << c.label;
    }
}

TEST(BulkAdjustment, RefusesZeroAbsurdAndBelowZeroAsAWhole) {
    std::vector<rates::Holder> people = {
        {"ana", "Ana", true, {{"care", 20, d("2025-01-01")}}},
        {"cy", "Cy Low", true, {{"care", 0.5, d("2025-01-01")}}},
    };
    // Returns the refusal message, or an empty string when a plan was produced.
    auto refusal = [&](double delta) {
        auto planned = rates::plan_bulk(people, "care", delta, d("2025-06-01"));
        auto* r = std::get_if<rates::BulkRefusal>(&planned);
        return r ? r->message : std::string();
    };
    EXPECT_EQ(refusal(0), "delta must be a non-zero amount");
    EXPECT_NE(refusal(20000), "");
    // Ana could take the cut, but Cy's 0.50 would fall to -0.50. The whole adjustment is therefore
    // refused with a message naming Cy and the rate formatted to two decimals.
    EXPECT_EQ(refusal(-1),
              "The adjustment would take Cy Low's rate of $0.50 below zero. Nothing was changed.");
    EXPECT_EQ(refusal(-0.5), "") << "down to exactly zero is allowed";
}
