#pragma once
// SQL of repeating series (the templates occurrences are generated from) and of the
// background jobs that generate them.

#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"

namespace rotaly::store {

struct SeriesRow {
    std::string id;
    std::string org_id;
    std::string rrule;
    std::string anchor_date;
    std::string start_time;
    std::string end_time;
    std::int64_t day_offset = 0;
    std::int64_t min_staff = 1;
    std::optional<std::string> client_id;
    std::optional<std::string> service_type_id;
    std::optional<std::string> location_id;
    std::optional<std::string> notes;
    std::optional<std::int64_t> break_minutes;
    bool publish = false;
    std::string segments = "[]";  // JSON list of {service_type_id,start_time,end_time}
    std::optional<std::string> generated_through;
    std::optional<std::string> created_by;
    std::string created_at;
    std::string updated_at;
};

struct JobRow {
    std::string id;
    std::string org_id;
    std::string kind;
    std::string status;
    std::optional<std::string> subject_id;
    std::optional<std::string> error;
    std::optional<std::string> created_by;
    std::string created_at;
    std::optional<std::string> finished_at;
};

namespace series {
void insert(Connection& db, const SeriesRow& s);
std::optional<SeriesRow> find(Connection& db, const std::string& org_id, const std::string& id);
// Writes every template field and the generation mark.
void update(Connection& db, const SeriesRow& s);
// Series whose generation window may need topping up, across organisations (minute tick).
std::vector<SeriesRow> needing_top_up(Connection& db, const std::string& through_date);
}  // namespace series

namespace jobs {
void insert(Connection& db, const JobRow& j);
std::optional<JobRow> find(Connection& db, const std::string& org_id, const std::string& id);
void finish(Connection& db, const std::string& id, const std::string& status,
            const std::optional<std::string>& error);
std::optional<JobRow> find_running(Connection& db, const std::string& id);
// Takes the job's lease for `owner` until `expires_at` when nobody holds it, the owner does,
// or the holder's lease ran out by `now`. True when the owner holds it afterwards.
bool claim(Connection& db, const std::string& id, const std::string& owner,
           const std::string& expires_at, const std::string& now);
// Running jobs whose instance is gone: the lease ran out, or nobody claimed the job since
// before `unclaimed_before`.
std::vector<std::string> orphaned(Connection& db, const std::string& now,
                                  const std::string& unclaimed_before);
}  // namespace jobs

}  // namespace rotaly::store
