#include "domain/rates.hpp"

#include <algorithm>
#include <map>

namespace rotaly::rates {

std::map<std::string, const PayRate*> in_force_by_skill(const std::vector<PayRate>& rates,
                                                        date::year_month_day day) {
    std::map<std::string, const PayRate*> latest;
    for (const auto& r : rates) {
        if (r.effective_date > day) continue;
        auto& slot = latest[r.skill_id];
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
        if (it != latest.end()) best = std::max(best.value_or(it->second->rate), it->second->rate);
    }
    if (best) return best;
    for (const auto& [skill, rate] : latest) best = std::max(best.value_or(rate->rate), rate->rate);
    return best;
}

bool has_rate_for_any(const std::vector<PayRate>& person_rates,
                      const std::vector<std::string>& skill_ids, date::year_month_day day) {
    auto latest = in_force_by_skill(person_rates, day);
    return std::any_of(skill_ids.begin(), skill_ids.end(),
                       [&](const std::string& s) { return latest.count(s) > 0; });
}

std::optional<double> billing_rate_for(const std::vector<BillingRate>& rates,
                                       const std::string& service_type_id,
                                       const std::string& client_id, date::year_month_day day) {
    const BillingRate* client_rate = nullptr;
    const BillingRate* default_rate = nullptr;
    for (const auto& r : rates) {
        if (r.service_type_id != service_type_id || r.effective_date > day) continue;
        const BillingRate*& slot = r.client_id.empty() ? default_rate : client_rate;
        if (!r.client_id.empty() && r.client_id != client_id) continue;
        if (slot == nullptr || slot->effective_date < r.effective_date) slot = &r;
    }
    if (client_rate != nullptr) return client_rate->rate;
    if (default_rate != nullptr) return default_rate->rate;
    return std::nullopt;
}

}  // namespace rotaly::rates
