/*
 * Turns shift and segment store rows into JSON objects, and reads the request parts that the shift
 * and series routes share: the from/to range, instant members, scope, org check, segment lists and
 * id path parameters. Each reader either returns a usable value or throws a Failure carrying an
 * invalid, forbidden or not-found error, so handlers use the results without further checks.
 * Optional row members become JSON null, so every key is always present. Range bounds are
 * rewritten by format_instant, so both bounds have the same text form.
 */
#include "http/shift_json.hpp"

#include "util/ids.hpp"
#include "util/result.hpp"

namespace rotaly::http::shift_json {

namespace {

// An absent value becomes null rather than dropping the key, so clients see the same keys on every
// object.
json opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// A bare date takes the first branch, and end_of_day moves it to the following midnight so the
// whole day is covered: "2025-03-01" as `to` becomes the instant of 2025-03-02 00:00 UTC. Any
// other text must parse as an instant and is formatted again. `name` only feeds the error message.
std::string canonical(const std::string& text, const char* name, bool end_of_day) {
    if (auto day = zones::parse_date(text)) {
        auto midnight = zones::Instant{date::sys_days{*day}};
        return zones::format_instant(end_of_day ? midnight + std::chrono::hours{24} : midnight);
    }
    auto t = zones::parse_instant(text);
    if (!t)
        throw Failure(
            invalid(std::string(name) + " must be an instant such as 2025-03-01T09:00:00.000Z"));
    return zones::format_instant(*t);
}

}  // namespace

json shift(const store::ShiftRow& s) {
    return {{"id", s.id},
            {"org_id", s.org_id},
            {"start_at", s.start_at},
            {"end_at", s.end_at},
            {"status", s.status},
            {"series_id", opt(s.series_id)},
            {"client_id", opt(s.client_id)},
            {"service_type_id", opt(s.service_type_id)},
            {"location_id", opt(s.location_id)},
            {"notes", opt(s.notes)},
            {"break_minutes", s.break_minutes ? json(*s.break_minutes) : json(nullptr)},
            {"open_for_pickup", s.open_for_pickup},
            {"cancellation_reason", opt(s.cancellation_reason)}};
}

// Segment ids and times are required in the row, so no member here is ever null.
json segment(const store::SegmentRow& s) {
    return {{"id", s.id},
            {"shift_id", s.shift_id},
            {"service_type_id", s.service_type_id},
            {"start_at", s.start_at},
            {"end_at", s.end_at}};
}

// Either bound missing is refused before either is parsed. Because `to` uses end_of_day,
// from=to=the same date gives one full day, not an empty range.
std::pair<std::string, std::string> range(const RequestContext& ctx) {
    auto from = ctx.query("from");
    auto to = ctx.query("to");
    if (!from || !to) throw Failure(invalid("from and to are required"));
    auto a = canonical(*from, "from", false);
    auto b = canonical(*to, "to", true);
    // The check compares the two formatted strings, not parsed instants. Equal bounds pass.
    if (b < a) throw Failure(invalid("to must not be before from"));
    return {a, b};
}

zones::Instant instant(const Body& body, const std::string& key) {
    // A missing member is handled by Body::text; an unreadable value is refused with the key named
    // in the message.
    auto t = zones::parse_instant(body.text(key));
    if (!t) throw Failure(invalid(key + " must be an instant such as 2025-03-01T09:00:00.000Z"));
    return *t;
}

shifts::Scope scope(const std::optional<std::string>& text) {
    // Only an absent scope defaults to this_only; a present but unknown word is refused, never
    // defaulted.
    if (!text) return shifts::Scope::this_only;
    auto s = shifts::parse_scope(*text);
    if (!s)
        throw Failure(
            invalid("scope must be \"this_only\", \"this_and_future\" or \"all_in_series\""));
    return *s;
}

void check_org(const Body& body, const RequestContext& ctx) {
    // An absent org_id passes; only a present one that differs from the caller's organisation is
    // refused, as forbidden rather than invalid.
    if (auto org = body.opt_text("org_id"); org && *org != ctx.org_id())
        throw Failure(forbidden("org_id does not match your organisation"));
}

std::optional<std::vector<segments::Span>> instant_segments(const Body& body) {
    // Absence gives nullopt so callers can tell "segments not sent" from a sent empty list, which
    // gives an empty vector.
    if (!body.has_value("segments")) return std::nullopt;
    const auto& list = body.json().at("segments");
    if (!list.is_array()) throw Failure(invalid("segments must be a list"));
    std::vector<segments::Span> out;
    for (const auto& item : list) {
        if (!item.is_object()) throw Failure(invalid("each segment must be an object"));
        Body seg(item);
        // A segment without service_type_id gets the empty string; start_at and end_at are
        // required through instant().
        out.push_back({seg.opt_text("service_type_id").value_or(""), instant(seg, "start_at"),
                       instant(seg, "end_at")});
    }
    return out;
}

std::vector<segments::TimesOfDay> time_segments(const Body& body) {
    std::vector<segments::TimesOfDay> out;
    // Unlike instant_segments, an absent member and an empty list both give an empty vector here.
    if (!body.has_value("segments")) return out;
    const auto& list = body.json().at("segments");
    if (!list.is_array()) throw Failure(invalid("segments must be a list"));
    for (const auto& item : list) {
        if (!item.is_object()) throw Failure(invalid("each segment must be an object"));
        Body seg(item);
        auto a = zones::parse_time_of_day(seg.text("start_time"));
        auto b = zones::parse_time_of_day(seg.text("end_time"));
        // One message covers a bad start or end time; both must parse before the segment is kept.
        if (!a || !b) throw Failure(invalid("segment times must be HH:MM:SS"));
        out.push_back({seg.opt_text("service_type_id").value_or(""), *a, *b});
    }
    return out;
}

const std::string& id_param(const RequestContext& ctx, const std::string& name, const char* what) {
    const auto& id = ctx.param(name);
    // An id that fails looks_like_id gets the same not-found answer as a missing record. The
    // returned reference points into ctx's parameters, so it is valid only while ctx lives.
    if (!looks_like_id(id)) throw Failure(not_found(std::string(what) + " not found"));
    return id;
}

}  // namespace rotaly::http::shift_json
