#pragma once
// Changes made from the settings screens: locations, service types, skills, the
// organisation's zone, work settings, shift policy, mobile settings, the bulk pay-rate
// adjustment and billing rates.
//
// Each change checks its input, then runs in one transaction. A dry run makes the same
// checks and the same writes, measures the effect on existing work inside that transaction
// and rolls it back: the preview and the real call agree because they are the same code.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/member.hpp"
#include "domain/policy.hpp"
#include "store/rates_store.hpp"
#include "store/reference_store.hpp"
#include "store/setup_store.hpp"
#include "util/result.hpp"

namespace rotaly::org_settings {

inline constexpr std::size_t max_name_length = 100;
inline constexpr std::size_t max_address_length = 500;

// The effect of a change on existing work: one sentence and the figures behind it.
struct Preview {
    std::string summary;
    nlohmann::json figures = nlohmann::json::object();
};

template <class T>
struct Outcome {
    T stored;
    std::optional<Preview> preview;  // set for dry runs
};

struct LocationInput {
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> timezone;  // none: the organisation's zone
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool active = true;
};
Result<store::LocationRow> create_location(store::Connection& db, const Member& who,
                                           LocationInput in);
Result<Outcome<store::LocationRow>> update_location(store::Connection& db, const Member& who,
                                                    const std::string& id, LocationInput in,
                                                    bool dry_run);

struct ServiceTypeInput {
    std::string name;
    std::optional<std::string> color;
    bool active = true;
    std::vector<std::string> required_skill_ids;
};
Result<store::ServiceTypeRow> create_service_type(store::Connection& db, const Member& who,
                                                  ServiceTypeInput in);
Result<store::ServiceTypeRow> update_service_type(store::Connection& db, const Member& who,
                                                  const std::string& id, ServiceTypeInput in);

Result<store::SkillRow> create_skill(store::Connection& db, const Member& who,
                                     const std::string& name);
// Removes the skill from staff, service types and pay rates with it.
Result<std::optional<Preview>> delete_skill(store::Connection& db, const Member& who,
                                            const std::string& id, bool dry_run);

Result<std::optional<Preview>> set_timezone(store::Connection& db, const Member& who,
                                            const std::string& timezone, bool dry_run);

struct WorkSettings {
    double weekly_hours_limit = 40;
    double overtime_multiplier = 1.5;
    bool breaks_enabled = false;
};
Result<Outcome<store::OrgSettingsRow>> set_work_settings(store::Connection& db, const Member& who,
                                                         const WorkSettings& in, bool dry_run);

Result<std::optional<Preview>> set_shift_policy(store::Connection& db, const Member& who,
                                                const store::settings::PolicyValues& in,
                                                bool dry_run);

Result<Outcome<store::OrgSettingsRow>> set_mobile(store::Connection& db, const Member& who,
                                                  const store::settings::MobileValues& in,
                                                  bool dry_run);

// The stored policy and mobile settings as the rules read them.
policy::MobileSettings mobile_of(const store::OrgSettingsRow& row);

struct BulkInput {
    std::string skill_id;
    double delta = 0;
    std::string effective_date;
};
struct BulkResult {
    int updated = 0;
    std::optional<Preview> preview;
};
Result<BulkResult> bulk_adjust(store::Connection& db, const Member& who, const BulkInput& in,
                               bool dry_run);

struct BillingInput {
    std::string service_type_id;
    std::optional<std::string> client_id;
    double rate = 0;
    std::string effective_date;
};
Result<Outcome<store::rates::BillingRateRow>> put_billing_rate(store::Connection& db,
                                                               const Member& who,
                                                               const BillingInput& in,
                                                               bool dry_run);
Result<std::optional<Preview>> delete_billing_rate(store::Connection& db, const Member& who,
                                                   const std::string& id, bool dry_run);

// Today in the organisation's zone.
date::year_month_day org_today(store::Connection& db, const std::string& org_id);

}  // namespace rotaly::org_settings
