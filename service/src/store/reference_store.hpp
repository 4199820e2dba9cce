/*
 * Declares the plain row structs and the per-entity namespaces of free functions that work on
 * them, each taking a Connection. The list and find functions fill the structs, while insert and
 * update write only their scalar fields. The skill lists on StaffRow and ServiceTypeRow are stored
 * separately through set_skills and set_required_skills.
 */
#pragma once
// Staff, clients, locations, service types, skills and the organisation's settings row.
// Every function takes the organisation id and never touches another organisation's rows.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

// Has no org_id or timestamp; skills::insert takes those as separate arguments.
struct SkillRow {
    std::string id;
    std::string name;
};

struct StaffRow {
    std::string id;
    std::string org_id;
    std::string full_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> employment_type;
    bool active = true;
    std::optional<std::string> user_id;
    std::vector<std::string> skills;  // names, by name
    // Parallel to skills: the id at each index belongs to the name at the same index. Only list
    // and find fill both; insert and update ignore them.
    std::vector<std::string> skill_ids;
    std::string created_at;
    std::string updated_at;
};

struct ClientRow {
    std::string id;
    std::string org_id;
    std::string full_name;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> address;
    std::optional<std::string> notes;
    bool active = true;
    std::string created_at;
    std::string updated_at;
};

struct LocationRow {
    std::string id;
    std::string org_id;
    std::string name;
    std::optional<std::string> address;
    std::optional<std::string> timezone;
    std::optional<double> latitude;
    std::optional<double> longitude;
    bool active = true;
    std::string created_at;
};

struct ServiceTypeRow {
    std::string id;
    std::string org_id;
    std::string name;
    std::optional<std::string> color;
    bool active = true;
    std::vector<std::string> required_skills;  // names, by name
    // Parallel to required_skills in the same way as StaffRow's two skill vectors.
    std::vector<std::string> required_skill_ids;
    std::string created_at;
};

// These initialisers are exactly what settings::get returns when an organisation has no settings
// row.
struct OrgSettingsRow {
    double weekly_hours_limit = 40;
    double overtime_multiplier = 1.5;
    bool breaks_enabled = false;
    bool clients_enabled = true;
    int cancel_cutoff_minutes = 0;
    int edit_cutoff_minutes = 0;
    int reassign_cutoff_minutes = 0;
    bool open_shift_auto_approve = false;
    bool no_show_auto_flag = true;
    int no_show_grace_after_end_minutes = 15;
    int late_threshold_minutes = 10;
    bool mobile_clock_enabled = true;
    bool mobile_availability_enabled = true;
    bool mobile_time_off_enabled = true;
    bool geofence_enabled = false;
    int geofence_radius_meters = 150;
};

namespace skills {
std::vector<SkillRow> list(Connection& db, const std::string& org_id);
// nullopt when no skill with that id belongs to org_id.
std::optional<SkillRow> find(Connection& db, const std::string& org_id, const std::string& id);
// The name comparison ignores letter case.
std::optional<SkillRow> find_by_name(Connection& db, const std::string& org_id,
                                     const std::string& name);
void insert(Connection& db, const std::string& org_id, const SkillRow& skill,
            const std::string& created_at);
// Of `ids`, those that are skills of the organisation.
std::vector<std::string> existing(Connection& db, const std::string& org_id,
                                  const std::vector<std::string>& ids);
}  // namespace skills

namespace staff {
std::vector<StaffRow> list(Connection& db, const std::string& org_id);
std::optional<StaffRow> find(Connection& db, const std::string& org_id, const std::string& id);
// Writes every scalar field, including org_id, from the row; skill lists are not stored.
void insert(Connection& db, const StaffRow& row);
// Keys on org_id and id; created_at and the skills stay unchanged.
void update(Connection& db, const StaffRow& row);
// Replaces the whole skill set with skill_ids; an empty vector clears it.
void set_skills(Connection& db, const std::string& org_id, const std::string& staff_id,
                const std::vector<std::string>& skill_ids);
}  // namespace staff

namespace clients {
std::vector<ClientRow> list(Connection& db, const std::string& org_id);
std::optional<ClientRow> find(Connection& db, const std::string& org_id, const std::string& id);
void insert(Connection& db, const ClientRow& row);
void update(Connection& db, const ClientRow& row);
}  // namespace clients

namespace locations {
std::vector<LocationRow> list(Connection& db, const std::string& org_id);
std::optional<LocationRow> find(Connection& db, const std::string& org_id, const std::string& id);
void insert(Connection& db, const LocationRow& row);
}  // namespace locations

namespace service_types {
std::vector<ServiceTypeRow> list(Connection& db, const std::string& org_id);
std::optional<ServiceTypeRow> find(Connection& db, const std::string& org_id,
                                   const std::string& id);
void insert(Connection& db, const ServiceTypeRow& row);
void set_required_skills(Connection& db, const std::string& org_id,
                         const std::string& service_type_id,
                         const std::vector<std::string>& skill_ids);
}  // namespace service_types

namespace settings {
// A missing settings row is not an error; the defaults come back instead.
OrgSettingsRow get(Connection& db, const std::string& org_id);
// Both setters only change an existing settings row; neither creates one.
void set_work(Connection& db, const std::string& org_id, double weekly_hours_limit,
              double overtime_multiplier, bool breaks_enabled);
void set_clients_enabled(Connection& db, const std::string& org_id, bool enabled);
}  // namespace settings

}  // namespace rotaly::store
