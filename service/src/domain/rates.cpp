/*
 * Picks the hourly rates in force on a day from dated rate lists, and builds an all-or-nothing
 * bulk adjustment. in_force_by_skill is the shared step: pay_rate_for and plan_bulk read each
 * person's latest rate per skill through it. billing_rate_for runs its own newest-by-date search,
 * split between client and default rates. The map holds pointers into the caller's vector, which
 * must outlive it.
 */
#include "domain/rates.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace rotaly::rates {

std::map<std::string, const PayRate*> in_force_by_skill(const std::vector<PayRate>& rates,
                                                        date::year_month_day day) {
    std::map<std::string, const PayRate*> latest;
    for (const auto& r : rates) {
        if (r.effective_date > day) continue;
        auto& slot = latest[r.skill_id];
        // On equal effective dates the earlier entry in the vector stays. Example: rates dated 1
        // March and 1 May with day 15 April; May is skipped and March kept.
        if (slot == nullptr || slot->effective_date < r.effective_date) slot = &r;
    }
    return latest;
}

std::optional<double> pay_rate_for(const std::vector<PayRate>& person_rates,
                                   const std::vector<std::string>& required_skill_ids,
                                   date::year_month_day day) {
    auto latest = in_force_by_skill(person_rates, day);
    std::optional<double> best;
    for (const auto& skill : required_skill_ids) {
        auto it = latest.find(skill);
        // value_or seeds best with the first match, which max then compares with itself. Example:
        // required skills A at 20 and B at 25, both held, gives 25.
        if (it != latest.end()) best = std::max(best.value_or(it->second->rate), it->second->rate);
    }
    if (best) return best;
    // This fallback takes the highest rate in force over all skills. It stays nullopt when no rate
    // is in force on day.
    for (const auto& [skill, rate] : latest) best = std::max(best.value_or(rate->rate), rate->rate);
    return best;
}

bool has_rate_for_any(const std::vector<PayRate>& person_rates,
                      const std::vector<std::string>& skill_ids, date::year_month_day day) {
    // A skill has a rate in force on `day` exactly when one of its rates starts by then.
    return std::any_of(person_rates.begin(), person_rates.end(), [&](const PayRate& r) {
        return r.effective_date <= day &&
               std::find(skill_ids.begin(), skill_ids.end(), r.skill_id) != skill_ids.end();
    });
}

std::optional<double> billing_rate_for(const std::vector<BillingRate>& rates,
                                       const std::string& service_type_id,
                                       const std::string& client_id, date::year_month_day day) {
    const BillingRate* client_rate = nullptr;
    const BillingRate* default_rate = nullptr;
    for (const auto& r : rates) {
        if (r.service_type_id != service_type_id || r.effective_date > day) continue;
        // Rates for other clients pass the slot choice but are skipped next, so they reach neither
        // slot.
        const BillingRate*& slot = r.client_id.empty() ? default_rate : client_rate;
        if (!r.client_id.empty() && r.client_id != client_id) continue;
        if (slot == nullptr || slot->effective_date < r.effective_date) slot = &r;
    }
    // A client's own rate wins even when the default has a later effective date.
    if (client_rate != nullptr) return client_rate->rate;
    if (default_rate != nullptr) return default_rate->rate;
    return std::nullopt;
}

std::variant<BulkPlan, BulkRefusal> plan_bulk(const std::vector<Holder>& holders,
                                              const std::string& skill_id, double delta,
                                              date::year_month_day day) {
    // NaN fails every comparison, so without the isfinite test it would slip past the range check
    // below.
    if (!std::isfinite(delta) || delta == 0) return BulkRefusal{"delta must be a non-zero amount"};
    if (std::fabs(delta) > max_rate)
        return BulkRefusal{"delta must be between -10000 and 10000 dollars per hour"};
    BulkPlan plan;
    for (const auto& h : holders) {
        if (!h.active) continue;
        auto latest = in_force_by_skill(h.rates, day);
        auto it = latest.find(skill_id);
        if (it == latest.end()) continue;
        // Rounded to cents. Example: 18.50 + 1.257 gives 19.757, then 1975.7, rounded to 1976, so
        // 19.76.
        double next = std::round((it->second->rate + delta) * 100.0) / 100.0;
        // The refusal returns at once with no plan, so no holder changes. The message shows the
        // current rate, not the result.
        if (next < 0) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%.2f", it->second->rate);
            return BulkRefusal{"The adjustment would take " + h.full_name + "'s rate of $" + buf +
                               " below zero. Nothing was changed."};
        }
        if (next > max_rate)
            return BulkRefusal{"The adjustment would take " + h.full_name +
                               "'s rate above $10000/hr. Nothing was changed."};
        // Marks a rate for this skill dated after day; that rate keeps applying from its own date.
        bool later = std::any_of(h.rates.begin(), h.rates.end(), [&](const PayRate& r) {
            return r.skill_id == skill_id && r.effective_date > day;
        });
        plan.changes.push_back({h.staff_id, h.full_name, next, later});
    }
    return plan;
}

}  // namespace rotaly::rates
