#pragma once
// Pieces the three kinds of request share (domain/requests_*.cpp): texts, the person acted
// for, the shift as a message names it, and the tell-and-trail of a decision.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "domain/member.hpp"
#include "store/db.hpp"
#include "store/requests_store.hpp"
#include "store/shift_store.hpp"
#include "util/result.hpp"

namespace rotaly::requests::rules {

// Refuses a note, reason or manager's note longer than kMaxText characters.
Status check_text(const std::optional<std::string>& text, const char* name);
// The person a request is made for: an active staff member of the organisation.
Result<store::StaffBrief> active_person(store::Connection& db, const std::string& org_id,
                                        const std::string& staff_id);
// "Mon 2 Jun 2025, 09:00" in the shift's zone.
std::string shift_text(store::Connection& db, const std::string& org_id,
                       const std::string& shift_id);
// "Mon 2 Jun 2025" or "Mon 2 Jun 2025 – Wed 4 Jun 2025" of whole days.
std::string days_text(const std::string& start_date, const std::string& end_date);
// Whether the shift has started by now.
bool started(const store::ShiftRow& shift);
// True when the person holds the shift.
bool holds(store::Connection& db, const std::string& org_id, const std::string& shift_id,
           const std::string& staff_id);
// `who` may be null: the service itself decided.
void trail(store::Connection& db, const std::string& org_id, const Member* who,
           const std::string& action, const std::string& table, const std::string& id,
           const std::string& before_status, const std::string& after_status,
           nlohmann::json extra = nlohmann::json::object());

}  // namespace rotaly::requests::rules
