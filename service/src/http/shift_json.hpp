#pragma once
// JSON forms of shift records and the request pieces shared by the shift and series routes.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "domain/segments.hpp"
#include "domain/shifts.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "store/shift_store.hpp"

namespace rotaly::http::shift_json {

nlohmann::json shift(const store::ShiftRow& s);
nlohmann::json segment(const store::SegmentRow& s);

// The `from` and `to` query of a range as canonical instants; a bare date counts as its
// UTC midnight (for `to`, the midnight after it). Both are required.
std::pair<std::string, std::string> range(const RequestContext& ctx);

// An instant member, refused with its name when missing or unreadable.
zones::Instant instant(const Body& body, const std::string& key);
// A scope member (default "this_only").
shifts::Scope scope(const std::optional<std::string>& text);
// Refuses an `org_id` member that names another organisation.
void check_org(const Body& body, const RequestContext& ctx);
// Instant-form segments; nullopt when the member is absent.
std::optional<std::vector<segments::Span>> instant_segments(const Body& body);
// Time-of-day segments of a series.
std::vector<segments::TimesOfDay> time_segments(const Body& body);
// An id path parameter; an unreadable id is answered as not found.
const std::string& id_param(const RequestContext& ctx, const std::string& name, const char* what);

}  // namespace rotaly::http::shift_json
