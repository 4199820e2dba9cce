/*
 * Turns store rows for the shared reference records (skills, staff, clients, locations, service
 * types) and the organisation's settings row into nlohmann JSON objects. Optional columns go
 * through the local opt helper, so an unset value still appears under its key, as null. Staff and
 * client lists can also be written straight to text with RecordListWriter, record by record, using
 * the same keys as the single-record to_json forms. The settings row is split into two separate
 * objects, one for work rules and one for feature switches.
 */
#include "http/reference_json.hpp"

#include "http/record_writer.hpp"

namespace rotaly::http {

namespace {
// Gives JSON null for an empty optional and the held value otherwise, so each optional column
// keeps its key in the output rather than being left out.
template <typename T>
nlohmann::json opt(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
}  // namespace

nlohmann::json to_json(const store::SkillRow& s) {
    return {{"id", s.id}, {"name", s.name}};
}

// Keys here must stay in step with staff_list_text; a key added to one and not the other gives
// lists and single records different shapes.
nlohmann::json to_json(const store::StaffRow& s) {
    return {{"id", s.id},
            {"org_id", s.org_id},
            {"full_name", s.full_name},
            {"email", opt(s.email)},
            {"phone", opt(s.phone)},
            {"employment_type", opt(s.employment_type)},
            {"active", s.active},
            {"skills", s.skills},
            {"skill_ids", s.skill_ids},
            {"user_id", opt(s.user_id)},
            {"created_at", s.created_at},
            {"updated_at", s.updated_at}};
}

// Keys here must stay in step with client_list_text, which writes the same ten keys.
nlohmann::json to_json(const store::ClientRow& c) {
    return {{"id", c.id},
            {"org_id", c.org_id},
            {"full_name", c.full_name},
            {"email", opt(c.email)},
            {"phone", opt(c.phone)},
            {"address", opt(c.address)},
            {"notes", opt(c.notes)},
            {"active", c.active},
            {"created_at", c.created_at},
            {"updated_at", c.updated_at}};
}

nlohmann::json to_json(const store::LocationRow& l) {
    return {{"id", l.id},
            {"org_id", l.org_id},
            {"name", l.name},
            {"address", opt(l.address)},
            {"timezone", opt(l.timezone)},
            {"latitude", opt(l.latitude)},
            {"longitude", opt(l.longitude)},
            {"active", l.active}};
}

nlohmann::json to_json(const store::ServiceTypeRow& t) {
    return {{"id", t.id},
            {"org_id", t.org_id},
            {"name", t.name},
            {"color", opt(t.color)},
            {"active", t.active},
            {"required_skills", t.required_skills},
            {"required_skill_ids", t.required_skill_ids}};
}

// Fields are named in alphabetical order, which is the order nlohmann::json's default object keeps
// its keys in. A field added to to_json(StaffRow) belongs here too, in its sorted place.
std::string staff_list_text(const std::vector<store::StaffRow>& rows) {
    RecordListWriter w;
    for (const auto& s : rows) {
        w.begin_record()
            .field("active", s.active)
            .field("created_at", s.created_at)
            .field("email", s.email)
            .field("employment_type", s.employment_type)
            .field("full_name", s.full_name)
            .field("id", s.id)
            .field("org_id", s.org_id)
            .field("phone", s.phone)
            .field("skill_ids", s.skill_ids)
            .field("skills", s.skills)
            .field("updated_at", s.updated_at)
            .field("user_id", s.user_id)
            .end_record();
    }
    return w.take();
}

// Same rule as staff_list_text: the ten client keys, in alphabetical order, matching
// to_json(ClientRow).
std::string client_list_text(const std::vector<store::ClientRow>& rows) {
    RecordListWriter w;
    for (const auto& c : rows) {
        w.begin_record()
            .field("active", c.active)
            .field("address", c.address)
            .field("created_at", c.created_at)
            .field("email", c.email)
            .field("full_name", c.full_name)
            .field("id", c.id)
            .field("notes", c.notes)
            .field("org_id", c.org_id)
            .field("phone", c.phone)
            .field("updated_at", c.updated_at)
            .end_record();
    }
    return w.take();
}

// Both settings functions read the same row; this one takes only the working-time rules.
nlohmann::json work_settings_json(const store::OrgSettingsRow& s) {
    return {{"weekly_hours_limit", s.weekly_hours_limit},
            {"overtime_multiplier", s.overtime_multiplier},
            {"breaks_enabled", s.breaks_enabled}};
}

// Only the clients switch goes out in this object.
nlohmann::json feature_settings_json(const store::OrgSettingsRow& s) {
    return {{"clients_enabled", s.clients_enabled}};
}

}  // namespace rotaly::http
