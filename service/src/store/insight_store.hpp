#pragma once
// Reads behind the dashboard, the reports and the forecasts: the shifts that start in a
// range with what pricing and the reports need, and each user's dashboard layout.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "store/shift_store.hpp"

namespace rotaly::store::insight {

// A shift starting in the range, with its series' minimum staffing (1 for a one-off shift).
struct WorkShift {
    ShiftRow shift;
    std::int64_t min_staff = 1;
};

struct Worker {
    std::string staff_id;
    std::string full_name;
};

// The earliest clock-in and the latest clock-out recorded against a shift.
struct WorkedWindow {
    std::optional<std::string> first_in;
    std::optional<std::string> last_out;
};

struct RangeFacts {
    std::vector<WorkShift> shifts;                            // by start
    std::map<std::string, std::vector<Worker>> workers;       // by shift id, by name
    std::map<std::string, std::vector<SegmentRow>> segments;  // by shift id, by start
};

// Every shift (any status) starting in [from, to), with its people and segments. `from`, `to`
// are instants in the stored text form.
RangeFacts starting_in(Connection& db, const std::string& org_id, const std::string& from,
                       const std::string& to);

// A shift as the forecasts count it: when, where, for whom, its status and how many hold it.
struct Headcount {
    std::string start_at;
    std::string end_at;
    std::string status;
    std::optional<std::string> location_id;
    std::optional<std::string> client_id;
    std::int64_t people = 0;
};

// Every shift but the cancelled ones starting in [from, to), by start then id, with its
// headcount counted by the database: no people, segments or prices.
std::vector<Headcount> headcounts_starting_in(Connection& db, const std::string& org_id,
                                              const std::string& from, const std::string& to);

// The organisation's names the figures show, by id.
struct Names {
    std::map<std::string, std::string> clients;
    std::map<std::string, std::string> service_types;
    std::map<std::string, std::string> locations;
};
Names names_of(Connection& db, const std::string& org_id);

// The clock windows of the shifts starting in [from, to), by shift id.
std::map<std::string, WorkedWindow> worked_windows(Connection& db, const std::string& org_id,
                                                   const std::string& from, const std::string& to);

// The first worked (neither draft nor cancelled) shift's start per location ("" for shifts
// without one).
std::map<std::string, std::string> first_worked_start(Connection& db, const std::string& org_id);

// The stored layout (JSON text) of a user, if any.
std::optional<std::string> layout_of(Connection& db, const std::string& org_id,
                                     const std::string& user_id);
void save_layout(Connection& db, const std::string& org_id, const std::string& user_id,
                 const std::string& layout, const std::string& now);

}  // namespace rotaly::store::insight

namespace rotaly::store {

// A read-only snapshot for one answer: every query inside sees the same committed state.
// Rolled back (there is nothing to keep) when it goes out of scope.
class ReadSnapshot {
  public:
    explicit ReadSnapshot(Connection& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

  private:
    Connection& db_;
};

}  // namespace rotaly::store
