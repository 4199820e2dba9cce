#pragma once
// JSON forms of the shared reference records (staff, client, location, service type, skill)
// and the organisation's settings records.

#include <nlohmann/json.hpp>

#include "store/reference_store.hpp"

namespace rotaly::http {

nlohmann::json to_json(const store::SkillRow& s);
nlohmann::json to_json(const store::StaffRow& s);
nlohmann::json to_json(const store::ClientRow& c);
nlohmann::json to_json(const store::LocationRow& l);
nlohmann::json to_json(const store::ServiceTypeRow& t);
// The same records as to_json, written straight to text for long lists.
std::string staff_list_text(const std::vector<store::StaffRow>& rows);
std::string client_list_text(const std::vector<store::ClientRow>& rows);
nlohmann::json work_settings_json(const store::OrgSettingsRow& s);
nlohmann::json feature_settings_json(const store::OrgSettingsRow& s);

template <typename T>
nlohmann::json to_json_list(const std::vector<T>& rows) {
    auto out = nlohmann::json::array();
    for (const auto& r : rows) out.push_back(to_json(r));
    return out;
}

}  // namespace rotaly::http
