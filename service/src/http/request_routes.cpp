// Requests: shift swaps, open-shift claims and time off. Office users list them with
// requests.view and decide each kind with its own key; they may also make or withdraw a
// request for a person (`staff_id`, e.g. after a phone call) with that key. Staff sessions
// make, answer and withdraw their own under /api/staff-app/, which also holds the reads of
// the staff page: my requests, offers to me, open shifts I may claim, my shifts to offer.

#include "domain/org_settings.hpp"
#include "domain/requests.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/record_writer.hpp"
#include "http/shift_json.hpp"
#include "store/reference_store.hpp"
#include "store/requests_store.hpp"
#include "util/result.hpp"
#include "util/time.hpp"

namespace rotaly::http {

namespace {

using nlohmann::json;
using shift_json::id_param;
namespace rq = store::requests;

// The zone a shift is read in needs the organisation's zone as the fallback.
struct Zones {
    // The organisation's zone, read once per request by zones_of.
    std::string org_zone;
    // Hands the shift's facts and the fallback zone to requests::shift_zone, which picks the zone
    // the shift is shown in.
    std::string of(const rq::ShiftFacts& s) const { return requests::shift_zone(s, org_zone); }
};

// One store read; handlers call this once before their loops so each record reuses the same zone
// instead of reading it again.
Zones zones_of(RequestContext& ctx) {
    return {store::shift_people::org_zone(ctx.db(), ctx.org_id())};
}

// Writes one swap as a list record. The office list, the staff lists and the reply after creation
// all use it, so a swap has the same shape everywhere. The shift's start and end go out as
// shift_start_at and shift_end_at, unlike claims.
void write_swap(RecordListWriter& w, const rq::SwapRow& r, const Zones& z) {
    w.begin_record()
        .field("id", r.id)
        .field("status", r.status)
        .field("shift_id", r.shift.shift_id)
        .field("requester_staff_id", r.requester_staff_id)
        .field("requester_name", r.requester_name)
        .field("target_staff_id", r.target_staff_id)
        .field("target_name", r.target_name)
        .field("shift_start_at", r.shift.start_at)
        .field("shift_end_at", r.shift.end_at)
        .field("timezone", z.of(r.shift))
        .field("location_name", r.shift.location_name)
        .field("service_type_name", r.shift.service_type_name)
        .field("service_type_color", r.shift.service_type_color)
        .field("note", r.note)
        .field("created_at", r.created_at)
        .end_record();
}

// Listed wraps the claim row together with two flags that the claims list works out. The flags are
// written alongside the row's own fields.
void write_claim(RecordListWriter& w, const requests::claims::Listed& l, const Zones& z) {
    const auto& r = l.row;
    w.begin_record()
        .field("id", r.id)
        .field("shift_id", r.shift.shift_id)
        .field("staff_id", r.staff_id)
        .field("staff_name", r.staff_name)
        .field("note", r.note)
        .field("status", r.status)
        .field("start_at", r.shift.start_at)
        .field("end_at", r.shift.end_at)
        .field("timezone", z.of(r.shift))
        .field("location_name", r.shift.location_name)
        .field("service_type_name", r.shift.service_type_name)
        .field("service_type_color", r.shift.service_type_color)
        .field("outside_availability", l.outside_availability)
        .field("would_exceed_weekly_limit", l.would_exceed_weekly_limit)
        .field("created_at", r.created_at)
        .end_record();
}

// Writes one time-off request with the conflict count held in Listed. The int count is widened to
// an optional 64-bit value before it is written.
void write_time_off(RecordListWriter& w, const requests::time_off::Listed& l) {
    const auto& r = l.row;
    w.begin_record()
        .field("id", r.id)
        .field("staff_id", r.staff_id)
        .field("staff_name", r.staff_name)
        .field("start_date", r.start_date)
        .field("end_date", r.end_date)
        .field("kind", r.kind)
        .field("reason", r.reason)
        .field("conflicting_shift_count", std::optional<std::int64_t>(l.conflicting_shift_count))
        .field("status", r.status)
        .field("manager_note", r.manager_note)
        .field("created_at", r.created_at)
        .end_record();
}

// One record, as the lists write it.
template <typename Write>
json one(Write write) {
    // A fresh writer holds just this one record. Its text is parsed back and element [0] is taken,
    // so a single reply has exactly the shape of one list entry. For example, text of the form
    // [{...}] parses to a one-element array, and [0] is that object.
    RecordListWriter w;
    write(w);
    return json::parse(w.take())[0];
}

// Only location_zone is set on the ShiftFacts, so shift_zone decides between the location's zone
// and org_zone while every other fact keeps its default.
json held_json(const rq::HeldShift& s, const std::string& org_zone) {
    rq::ShiftFacts f;
    f.location_zone = s.location_zone;
    return {
        {"id", s.id},
        {"start_at", s.start_at},
        {"end_at", s.end_at},
        {"status", s.status},
        {"timezone", requests::shift_zone(f, org_zone)},
        {"location_name", s.location_name ? json(*s.location_name) : json(nullptr)},
        {"service_type_name", s.service_type_name ? json(*s.service_type_name) : json(nullptr)}};
}

// Required staff_id. An id longer than 64 characters is answered as not found before any store
// call, so a 65-character id gets the same reply as an unknown one.
std::string staff_param(const Body& body) {
    auto id = body.text("staff_id");
    if (id.size() > 64) throw Failure(not_found("Staff member not found"));
    return id;
}

// The same length rule applies, but an absent staff_id comes back as nullopt and is passed on that
// way.
std::optional<std::string> opt_staff_param(const Body& body) {
    auto id = body.opt_text("staff_id");
    if (id && id->size() > 64) throw Failure(not_found("Staff member not found"));
    return id;
}

// Required shift_id, with the same 64-character rule as staff ids.
std::string shift_param(const Body& body) {
    auto id = body.text("shift_id");
    if (id.size() > 64) throw Failure(not_found("Shift not found"));
    return id;
}

// The status query is checked against the statuses of one request kind, so each list accepts only
// its own values. Staff and other filter fields are left unset.
rq::ListFilter filter_of(RequestContext& ctx, const std::vector<std::string>& known) {
    rq::ListFilter f;
    f.status = requests::status_filter(ctx.query("status"), known).take();
    return f;
}

// Built by position, so the order start_date, end_date, kind, reason must follow the field order
// of NewTimeOff. Only reason may be absent.
requests::time_off::NewTimeOff time_off_of(const Body& body) {
    return {body.text("start_date"), body.text("end_date"), body.text("kind"),
            body.opt_text("reason")};
}

// shift_id is required; target_staff_id and note may be absent. A target id over 64 characters is
// refused as not found, like other staff ids.
requests::swaps::NewSwap swap_of(const Body& body) {
    requests::swaps::NewSwap in;
    in.shift_id = shift_param(body);
    in.target_staff_id = body.opt_text("target_staff_id");
    if (in.target_staff_id && in.target_staff_id->size() > 64)
        throw Failure(not_found("Staff member not found"));
    in.note = body.opt_text("note");
    return in;
}

// Sends the new swap back with status 201, in its list-record form.
Reply swap_created(RequestContext& ctx, const rq::SwapRow& row) {
    auto z = zones_of(ctx);
    return Reply::json(one([&](RecordListWriter& w) { write_swap(w, row, z); }), 201);
}

// To send back the flags the list would show, every claim of that staff member is listed and the
// new one is picked out by id. If it is not among them, the bare row goes out and both flags take
// their defaults from Listed.
Reply claim_created(RequestContext& ctx, const rq::ClaimRow& row) {
    auto z = zones_of(ctx);
    // The record as listed, with its flags computed now.
    rq::ListFilter f;
    f.staff_id = row.staff_id;
    for (auto& l : requests::claims::list(ctx.db(), ctx.org_id(), f))
        if (l.row.id == row.id)
            return Reply::json(one([&](RecordListWriter& w) { write_claim(w, l, z); }), 201);
    return Reply::json(one([&](RecordListWriter& w) { write_claim(w, {row}, z); }), 201);
}

// The conflict count is worked out now, from the shifts conflicting_shifts returns for the new
// row, and is narrowed to int for Listed.
Reply time_off_created(const rq::TimeOffRow& row, RequestContext& ctx) {
    requests::time_off::Listed l{
        row, static_cast<int>(
                 requests::time_off::conflicting_shifts(ctx.db(), ctx.org_id(), row).size())};
    return Reply::json(one([&](RecordListWriter& w) { write_time_off(w, l); }), 201);
}

// Office routes: all three lists need requests.view, while changes need the key of their own kind
// (swaps.manage, claims.manage or time_off.manage).
void register_office(Api& api) {
    // Lists, newest first.
    api.get("/api/swap-requests", Access::needs("requests.view"), [](RequestContext& ctx) {
        // An unknown status in the query fails here, before zones or rows are read.
        auto f = filter_of(ctx, requests::swaps::kStatuses);
        auto z = zones_of(ctx);
        RecordListWriter w;
        // Records are written straight into the text, and the text is returned as JSON with no
        // json tree built in between.
        for (const auto& r : requests::swaps::list(ctx.db(), ctx.org_id(), f)) write_swap(w, r, z);
        return Reply::text(w.take(), "application/json");
    });
    api.get("/api/claims", Access::needs("requests.view"), [](RequestContext& ctx) {
        auto f = filter_of(ctx, requests::claims::kStatuses);
        auto z = zones_of(ctx);
        RecordListWriter w;
        for (const auto& l : requests::claims::list(ctx.db(), ctx.org_id(), f))
            write_claim(w, l, z);
        return Reply::text(w.take(), "application/json");
    });
    api.get("/api/time-off", Access::needs("requests.view"), [](RequestContext& ctx) {
        auto f = filter_of(ctx, requests::time_off::kStatuses);
        RecordListWriter w;
        for (const auto& l : requests::time_off::list(ctx.db(), ctx.org_id(), f))
            write_time_off(w, l);
        return Reply::text(w.take(), "application/json");
    });

    // Swaps: made, answered and withdrawn for a person; decided by a manager.
    api.post("/api/swap-requests", Access::needs("swaps.manage"), [](RequestContext& ctx) {
        // The person acting is named by staff_id in the body, while ctx.auth() still identifies
        // the office user making the call.
        auto body = Body::parse(ctx.req);
        auto row =
            requests::swaps::submit(ctx.db(), ctx.auth(), staff_param(body), swap_of(body)).take();
        return swap_created(ctx, row);
    });
    api.post("/api/swap-requests/{id}/accept", Access::needs("swaps.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 // The staff_id here is optional; when it is absent, nullopt is passed to accept.
                 requests::swaps::accept(ctx.db(), ctx.auth(), opt_staff_param(body),
                                         id_param(ctx, "id", "Swap request"))
                     .take();
                 return Reply::none();
             });
    api.post("/api/swap-requests/{id}/decline", Access::needs("swaps.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 requests::swaps::decline(ctx.db(), ctx.auth(), opt_staff_param(body),
                                          id_param(ctx, "id", "Swap request"))
                     .take();
                 return Reply::none();
             });
    api.post("/api/swap-requests/{id}/cancel", Access::needs("swaps.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 requests::swaps::cancel(ctx.db(), ctx.auth(), opt_staff_param(body),
                                         id_param(ctx, "id", "Swap request"))
                     .take();
                 return Reply::none();
             });
    // A manager's decision reads no body, only the id in the path.
    api.post("/api/swap-requests/{id}/approve", Access::needs("swaps.manage"),
             [](RequestContext& ctx) {
                 requests::swaps::approve(ctx.db(), ctx.auth(), id_param(ctx, "id", "Swap request"))
                     .take();
                 return Reply::none();
             });
    api.post("/api/swap-requests/{id}/reject", Access::needs("swaps.manage"),
             [](RequestContext& ctx) {
                 requests::swaps::reject(ctx.db(), ctx.auth(), id_param(ctx, "id", "Swap request"))
                     .take();
                 return Reply::none();
             });

    // Claims.
    api.post("/api/claims", Access::needs("claims.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // The claim is made for the staff_id in the body; the reply then adds the flags through
        // claim_created.
        auto row = requests::claims::submit(ctx.db(), ctx.auth(), staff_param(body),
                                            shift_param(body), body.opt_text("note"))
                       .take();
        return claim_created(ctx, row);
    });
    api.post("/api/claims/{id}/cancel", Access::needs("claims.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        requests::claims::cancel(ctx.db(), ctx.auth(), opt_staff_param(body),
                                 id_param(ctx, "id", "Claim"))
            .take();
        return Reply::none();
    });
    api.post("/api/claims/{id}/approve", Access::needs("claims.manage"), [](RequestContext& ctx) {
        requests::claims::approve(ctx.db(), ctx.auth(), id_param(ctx, "id", "Claim")).take();
        return Reply::none();
    });
    api.post("/api/claims/{id}/decline", Access::needs("claims.manage"), [](RequestContext& ctx) {
        requests::claims::decline(ctx.db(), ctx.auth(), id_param(ctx, "id", "Claim")).take();
        return Reply::none();
    });

    // Time off.
    api.post("/api/time-off", Access::needs("time_off.manage"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto row =
            requests::time_off::submit(ctx.db(), ctx.auth(), staff_param(body), time_off_of(body))
                .take();
        return time_off_created(row, ctx);
    });
    api.post("/api/time-off/{id}/cancel", Access::needs("time_off.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 requests::time_off::cancel(ctx.db(), ctx.auth(), opt_staff_param(body),
                                            id_param(ctx, "id", "Time-off request"))
                     .take();
                 return Reply::none();
             });
    api.post("/api/time-off/{id}/approve", Access::needs("time_off.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 // Approval returns the shifts the person still holds in the approved period. They
                 // go back to the caller as conflicting_shifts instead of an empty reply.
                 auto held = requests::time_off::approve(ctx.db(), ctx.auth(),
                                                         id_param(ctx, "id", "Time-off request"),
                                                         body.opt_text("manager_note"))
                                 .take();
                 // The zone is read after the approval succeeds, so a failed approval never
                 // reaches this read.
                 auto org_zone = store::shift_people::org_zone(ctx.db(), ctx.org_id());
                 json list = json::array();
                 for (const auto& s : held) list.push_back(held_json(s, org_zone));
                 return Reply::json({{"conflicting_shifts", list}});
             });
    api.post("/api/time-off/{id}/decline", Access::needs("time_off.manage"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 requests::time_off::decline(ctx.db(), ctx.auth(),
                                             id_param(ctx, "id", "Time-off request"),
                                             body.opt_text("manager_note"))
                     .take();
                 return Reply::none();
             });
}

// Staff-session routes: every one takes the person from ctx.auth().staff_id and none reads a
// staff_id from the body, so a session acts only as its own person.
void register_staff(Api& api) {
    // The person's own requests of every kind, newest first.
    api.get("/api/staff-app/requests", Access::staff, [](RequestContext& ctx) {
        // One filter, set to the caller, serves all three lists.
        rq::ListFilter mine;
        mine.staff_id = ctx.auth().staff_id;
        auto z = zones_of(ctx);
        // Three writers, one per kind; each text is parsed back so the three lists sit as arrays
        // inside one reply object.
        RecordListWriter swaps, claims, time_off;
        for (const auto& r : requests::swaps::list(ctx.db(), ctx.org_id(), mine))
            write_swap(swaps, r, z);
        for (const auto& l : requests::claims::list(ctx.db(), ctx.org_id(), mine))
            write_claim(claims, l, z);
        for (const auto& l : requests::time_off::list(ctx.db(), ctx.org_id(), mine))
            write_time_off(time_off, l);
        // The page is told whether time off may be asked for from mobile, taken from the
        // organisation's settings row.
        auto settings = store::settings::get(ctx.db(), ctx.org_id());
        return Reply::json({{"swaps", json::parse(swaps.take())},
                            {"claims", json::parse(claims.take())},
                            {"time_off", json::parse(time_off.take())},
                            {"time_off_enabled", settings.mobile_time_off_enabled}});
    });
    // Offers the person may answer, soonest shift first.
    api.get("/api/staff-app/swap-offers", Access::staff, [](RequestContext& ctx) {
        auto z = zones_of(ctx);
        RecordListWriter w;
        for (const auto& r :
             requests::swaps::offers_to(ctx.db(), ctx.org_id(), ctx.auth().staff_id))
            write_swap(w, r, z);
        return Reply::text(w.take(), "application/json");
    });
    // Open shifts the person may claim, soonest first.
    api.get("/api/staff-app/open-shifts", Access::staff, [](RequestContext& ctx) {
        auto z = zones_of(ctx);
        // Built as a json tree rather than with RecordListWriter. An unset optional becomes
        // json(), which is null.
        json out = json::array();
        for (const auto& c :
             requests::claims::claimable_by(ctx.db(), ctx.org_id(), ctx.auth().staff_id))
            out.push_back(
                {{"shift_id", c.shift.shift_id},
                 {"start_at", c.shift.start_at},
                 {"end_at", c.shift.end_at},
                 {"timezone", z.of(c.shift)},
                 {"location_name", c.shift.location_name ? json(*c.shift.location_name) : json()},
                 {"service_type_name",
                  c.shift.service_type_name ? json(*c.shift.service_type_name) : json()},
                 {"service_type_color",
                  c.shift.service_type_color ? json(*c.shift.service_type_color) : json()},
                 {"outside_availability", c.outside_availability},
                 {"would_exceed_weekly_limit", c.would_exceed_weekly_limit},
                 {"pending_claim_id", c.pending_claim_id ? json(*c.pending_claim_id) : json()}});
        return Reply::json(out);
    });
    // The person's coming shifts (four weeks) that could be offered, with the open offer's id.
    api.get("/api/staff-app/my-shifts", Access::staff, [](RequestContext& ctx) {
        // Reads the organisation's zone once, as the fallback for held_json.
        auto org_zone = store::shift_people::org_zone(ctx.db(), ctx.org_id());
        json out = json::array();
        for (const auto& s :
             requests::swaps::offerable(ctx.db(), ctx.org_id(), ctx.auth().staff_id)) {
            // The same shape as the shifts returned on time-off approval, plus open_offer_id,
            // which is null when no offer is open.
            auto j = held_json(s.shift, org_zone);
            j["open_offer_id"] = s.open_offer_id ? json(*s.open_offer_id) : json();
            out.push_back(j);
        }
        return Reply::json(out);
    });

    api.post("/api/staff-app/time-off", Access::staff, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // The person is always the signed-in staff member, with the other fields read from the
        // body as on the office route.
        auto row =
            requests::time_off::submit(ctx.db(), ctx.auth(), ctx.auth().staff_id, time_off_of(body))
                .take();
        return time_off_created(row, ctx);
    });
    api.post("/api/staff-app/time-off/{id}/cancel", Access::staff, [](RequestContext& ctx) {
        requests::time_off::cancel(ctx.db(), ctx.auth(), ctx.auth().staff_id,
                                   id_param(ctx, "id", "Time-off request"))
            .take();
        return Reply::none();
    });
    api.post("/api/staff-app/claims", Access::staff, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto row = requests::claims::submit(ctx.db(), ctx.auth(), ctx.auth().staff_id,
                                            shift_param(body), body.opt_text("note"))
                       .take();
        return claim_created(ctx, row);
    });
    api.post("/api/staff-app/claims/{id}/cancel", Access::staff, [](RequestContext& ctx) {
        requests::claims::cancel(ctx.db(), ctx.auth(), ctx.auth().staff_id,
                                 id_param(ctx, "id", "Claim"))
            .take();
        return Reply::none();
    });
    api.post("/api/staff-app/swap-requests", Access::staff, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto row = requests::swaps::submit(ctx.db(), ctx.auth(), ctx.auth().staff_id, swap_of(body))
                       .take();
        return swap_created(ctx, row);
    });
    // Registers one route for each of the three actions. what is a std::string copied into the
    // lambda, so the == checks below compare text; with a const char* capture they would compare
    // pointers.
    for (const char* action : {"accept", "decline", "cancel"}) {
        std::string what = action;
        api.post("/api/staff-app/swap-requests/{id}/" + what, Access::staff,
                 [what](RequestContext& ctx) {
                     const auto& id = id_param(ctx, "id", "Swap request");
                     const auto& me = ctx.auth().staff_id;
                     auto& db = ctx.db();
                     // Only three actions are registered, so anything other than accept or decline
                     // here is cancel.
                     if (what == "accept")
                         requests::swaps::accept(db, ctx.auth(), me, id).take();
                     else if (what == "decline")
                         requests::swaps::decline(db, ctx.auth(), me, id).take();
                     else
                         requests::swaps::cancel(db, ctx.auth(), me, id).take();
                     return Reply::none();
                 });
    }
}

}  // namespace

// Office routes first, then staff routes; the two sets share no paths.
void register_request_routes(Api& api) {
    register_office(api);
    register_staff(api);
}

}  // namespace rotaly::http
