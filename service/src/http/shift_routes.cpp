// /api/shifts and below: shift records, scoped changes, staffing, approvals, export,
// copy week, recommendations and the per-shift clock and no-show calls.

#include "domain/bulk_changes.hpp"
#include "domain/copy_week.hpp"
#include "domain/eligibility.hpp"
#include "domain/export_shifts.hpp"
#include "domain/recommend_staff.hpp"
#include "domain/shifts.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/change_set_header.hpp"
#include "http/conditional.hpp"
#include "http/record_writer.hpp"
#include "http/shift_json.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/result.hpp"
#include "util/time.hpp"

namespace rotaly::http {

namespace {

using namespace shift_json;

// Writes the same thirteen keys as shift_json::shift, through the writer instead of a JSON tree,
// so list replies and single-shift replies carry the same members.
void write_shift(RecordListWriter& w, const store::ShiftRow& s) {
    w.begin_record()
        .field("id", s.id)
        .field("org_id", s.org_id)
        .field("start_at", s.start_at)
        .field("end_at", s.end_at)
        .field("status", s.status)
        .field("series_id", s.series_id)
        .field("client_id", s.client_id)
        .field("service_type_id", s.service_type_id)
        .field("location_id", s.location_id)
        .field("notes", s.notes)
        .field("break_minutes", s.break_minutes)
        .field("open_for_pickup", s.open_for_pickup)
        .field("cancellation_reason", s.cancellation_reason)
        .end_record();
}

// Builds the whole list in memory before replying; used by the per-staff and per-client lists,
// unlike the streamed /api/shifts read.
Reply shift_list(const std::vector<store::ShiftRow>& rows) {
    RecordListWriter w;
    for (const auto& s : rows) write_shift(w, s);
    return Reply::text(w.take(), "application/json");
}

// Merges the shift row with the extra members of the detail row. The key is "shift_id" rather than
// "id", and org_id, client_id and break_minutes are left out while display names, actual times and
// both approval flags are added.
void write_detail(RecordListWriter& w, const store::DetailRow& d) {
    const auto& s = d.shift;
    w.begin_record()
        .field("shift_id", s.id)
        .field("start_at", s.start_at)
        .field("end_at", s.end_at)
        .field("actual_start_at", d.actual_start_at)
        .field("actual_end_at", d.actual_end_at)
        .field("status", s.status)
        .field("series_id", s.series_id)
        .field("location_id", s.location_id)
        .field("location_name", d.location_name)
        .field("client_name", d.client_name)
        .field("service_type_name", d.service_type_name)
        .field("staff_names", d.staff_names)
        .field("open_for_pickup", s.open_for_pickup)
        .field("notes", s.notes)
        .field("payroll_approved", s.payroll_approved)
        .field("billing_approved", s.billing_approved)
        .end_record();
}

json opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// start_at and end_at are required through instant(); every other member is optional. segments
// stays nullopt when not sent, so the domain layer can tell an absent list from an empty one.
shifts::ShiftFields fields_of(const Body& body) {
    shifts::ShiftFields f;
    f.start = instant(body, "start_at");
    f.end = instant(body, "end_at");
    f.client_id = body.opt_text("client_id");
    f.service_type_id = body.opt_text("service_type_id");
    f.location_id = body.opt_text("location_id");
    f.notes = body.opt_text("notes");
    f.break_minutes = body.opt_integer("break_minutes");
    f.segments = instant_segments(body);
    return f;
}

// Each reason becomes a {code, text} object; no reasons gives an empty array, not null.
json reasons_json(const std::vector<eligibility::Reason>& reasons) {
    json out = json::array();
    for (const auto& r : reasons) out.push_back({{"code", r.code}, {"text", r.text}});
    return out;
}

// eligible comes from Entry::eligible(), not a stored member. The reasons list is nested inside
// the record, so end_list has to come before end_record.
void write_eligibility(RecordListWriter& w, const eligibility::Entry& e) {
    w.begin_record()
        .field("staff_id", e.staff_id)
        .field("full_name", e.full_name)
        .field("eligible", e.eligible())
        .begin_list("reasons");
    for (const auto& r : e.reasons)
        w.begin_record().field("code", r.code).field("text", r.text).end_record();
    w.end_list().end_record();
}

void register_reads(Api& api) {
    // The two large lists are streamed: rows go out as they are read, so a 90-day list of a
    // large organisation never sits whole in memory. A caller whose copy is current gets 304.
    api.get("/api/shifts", Access::member, [](RequestContext& ctx) {
        // The range is read before versioned_read, so a missing or bad range is refused before any
        // version check. Joining both bounds with "|" gives each range its own key.
        auto [from, to] = range(ctx);
        return versioned_read(ctx, from + "|" + to, [&ctx, from, to] {
            // The body is produced in a callback handed to the streamed reply; from and to are
            // captured by value, and each row's callback returns w.ok() so the store is told after
            // each row whether writing still succeeds.
            return Reply::streamed("application/json", [&ctx, from, to](BodySink& sink) {
                RecordListWriter w(sink);
                store::shifts::each_overlapping(ctx.db(), ctx.org_id(), from, to,
                                                [&](const store::ShiftRow& s) {
                                                    write_shift(w, s);
                                                    return w.ok();
                                                });
                // finish closes the list, and its result is what the streamed body returns.
                return w.finish();
            });
        });
    });

    // Same pattern as /api/shifts, but over detail rows that carry names and approval flags.
    api.get("/api/shifts/details", Access::member, [](RequestContext& ctx) {
        auto [from, to] = range(ctx);
        return versioned_read(ctx, from + "|" + to, [&ctx, from, to] {
            return Reply::streamed("application/json", [&ctx, from, to](BodySink& sink) {
                RecordListWriter w(sink);
                store::shifts::each_detail(ctx.db(), ctx.org_id(), from, to,
                                           [&](const store::DetailRow& d) {
                                               write_detail(w, d);
                                               return w.ok();
                                           });
                return w.finish();
            });
        });
    });

    api.get("/api/shifts/assignments", Access::member, [](RequestContext& ctx) {
        auto [from, to] = range(ctx);
        // Assignment rows are small, two ids each, so this list is built whole in memory and not
        // streamed.
        RecordListWriter w;
        for (const auto& a : store::assignments::in_range(ctx.db(), ctx.org_id(), from, to))
            w.begin_record()
                .field("shift_id", a.shift_id)
                .field("staff_id", a.staff_id)
                .end_record();
        return Reply::text(w.take(), "application/json");
    });

    api.get("/api/shifts/segments", Access::member, [](RequestContext& ctx) {
        auto [from, to] = range(ctx);
        json out = json::array();
        // Segments go through shift_json::segment into a JSON tree, so they are built whole before
        // the reply.
        for (const auto& g : store::segments::in_range(ctx.db(), ctx.org_id(), from, to))
            out.push_back(segment(g));
        return Reply::json(out);
    });

    api.get("/api/shifts/for-staff/{staffId}", Access::member, [](RequestContext& ctx) {
        // The id is checked for shape before the range is read, so a malformed id gives not found
        // even when the range is also bad.
        const auto& staff_id = id_param(ctx, "staffId", "Staff member");
        auto [from, to] = range(ctx);
        // Without the existence check an unknown staff member would get an empty list instead of a
        // 404.
        if (!store::shift_people::staff(ctx.db(), ctx.org_id(), staff_id))
            throw Failure(not_found("Staff member not found"));
        return (shift_list(
            store::shifts::overlapping_for_staff(ctx.db(), ctx.org_id(), staff_id, from, to)));
    });

    api.get("/api/shifts/for-client/{clientId}", Access::member, [](RequestContext& ctx) {
        const auto& client_id = id_param(ctx, "clientId", "Client");
        auto [from, to] = range(ctx);
        if (!store::shift_people::client_exists(ctx.db(), ctx.org_id(), client_id))
            throw Failure(not_found("Client not found"));
        return (shift_list(
            store::shifts::overlapping_for_client(ctx.db(), ctx.org_id(), client_id, from, to)));
    });

    api.get("/api/shifts/{id}", Access::member, [](RequestContext& ctx) {
        // The lookup is limited to the caller's organisation, so another organisation's shift id
        // is answered as not found.
        auto s = store::shifts::find(ctx.db(), ctx.org_id(), id_param(ctx, "id", "Shift"));
        if (!s) throw Failure(not_found("Shift not found"));
        return Reply::json(shift_json::shift(*s));
    });

    api.get("/api/shifts/{id}/assignments", Access::member, [](RequestContext& ctx) {
        const auto& id = id_param(ctx, "id", "Shift");
        // The shift is looked up first so an unknown shift gives 404, not an empty array; the same
        // check guards the segment and clock-event reads below.
        if (!store::shifts::find(ctx.db(), ctx.org_id(), id))
            throw Failure(not_found("Shift not found"));
        json out = json::array();
        for (const auto& a : store::assignments::of_shift(ctx.db(), ctx.org_id(), id))
            out.push_back(
                {{"id", a.id}, {"staff_id", a.staff_id}, {"staff_name", opt(a.staff_name)}});
        return Reply::json(out);
    });

    api.get("/api/shifts/{id}/segments", Access::member, [](RequestContext& ctx) {
        const auto& id = id_param(ctx, "id", "Shift");
        if (!store::shifts::find(ctx.db(), ctx.org_id(), id))
            throw Failure(not_found("Shift not found"));
        json out = json::array();
        for (const auto& g : store::segments::of_shift(ctx.db(), ctx.org_id(), id))
            out.push_back(segment(g));
        return Reply::json(out);
    });

    api.get("/api/shifts/{id}/clock-events", Access::member, [](RequestContext& ctx) {
        const auto& id = id_param(ctx, "id", "Shift");
        if (!store::shifts::find(ctx.db(), ctx.org_id(), id))
            throw Failure(not_found("Shift not found"));
        json out = json::array();
        for (const auto& c : store::shift_clock::of_shift(ctx.db(), ctx.org_id(), id))
            out.push_back({{"id", c.id},
                           {"staff_id", c.staff_id},
                           {"staff_name", c.staff_name},
                           {"event_type", c.event_type},
                           {"occurred_at", c.occurred_at},
                           {"is_adjusted", c.is_adjusted},
                           {"original_occurred_at", opt(c.original_occurred_at)},
                           {"adjusted_by_name", opt(c.adjusted_by_name)}});
        return Reply::json(out);
    });

    api.get("/api/shifts/{id}/recommendations", Access::member, [](RequestContext& ctx) {
        // recommend::for_shift gets the caller's auth, not only the org id, and take() unwraps its
        // result before anything is written.
        auto found =
            recommend::for_shift(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift")).take();
        RecordListWriter w;
        for (const auto& c : found)
            w.begin_record()
                .field("staff_id", c.staff_id)
                .field("full_name", c.full_name)
                .field("score", std::optional<std::int64_t>(c.score))
                .field("has_conflict", c.has_conflict)
                .field("has_pay_rate", c.has_pay_rate)
                .field("required_skill_count", std::optional<std::int64_t>(c.required_skill_count))
                .field("matching_skill_count", std::optional<std::int64_t>(c.matching_skill_count))
                .field("missing_skills", c.missing_skills)
                .field("availability_status", c.availability_status)
                .field("would_exceed_weekly_limit", c.would_exceed_weekly_limit)
                .field("approaching_overtime", c.approaching_overtime)
                .field("hours_this_week", c.hours_this_week)
                .end_record();
        return Reply::text(w.take(), "application/json");
    });
    api.get("/api/shifts/{id}/eligibility", Access::member, [](RequestContext& ctx) {
        auto from = ctx.query("start_at");
        auto to = ctx.query("end_at");
        std::optional<eligibility::Window> moved;
        // The two query bounds are optional but must come as a pair; with both, eligibility is
        // judged against that moved window instead of the shift's own times. No order check
        // between them is made here.
        if (from || to) {
            if (!from || !to) throw Failure(invalid("start_at and end_at go together"));
            auto a = zones::parse_instant(*from);
            auto b = zones::parse_instant(*to);
            if (!a) throw Failure(invalid("start_at must be an ISO 8601 instant"));
            if (!b) throw Failure(invalid("end_at must be an ISO 8601 instant"));
            moved = eligibility::Window{*a, *b};
        }
        auto judged =
            eligibility::for_shift(ctx.db(), ctx.org_id(), id_param(ctx, "id", "Shift"), moved)
                .take();
        RecordListWriter w;
        for (const auto& e : judged) write_eligibility(w, e);
        return Reply::text(w.take(), "application/json");
    });
}

void register_changes(Api& api) {
    // check_org refuses a body org_id naming another organisation; publish and open_for_pickup
    // both default to false, and the created shift is returned with status 201.
    api.post("/api/shifts", Access::needs("shifts.create"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        check_org(body, ctx);
        shifts::NewShift input;
        input.fields = fields_of(body);
        input.publish = body.opt_boolean("publish").value_or(false);
        input.open_for_pickup = body.opt_boolean("open_for_pickup").value_or(false);
        auto created = shifts::create(ctx.db(), ctx.auth(), input).take();
        return Reply::json(shift_json::shift(created), 201);
    });

    api.put("/api/shifts/{id}", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto change = fields_of(body);
        // The scope decides how far the change reaches within a series; absent means this shift
        // only. The reply has no body.
        auto sc = scope(body.opt_text("scope"));
        shifts::update(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"), change, sc).take();
        return Reply::none();
    });

    api.del("/api/shifts/{id}", Access::needs("shifts.cancel"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // mode defaults to "cancel"; any other word but "delete" is refused before the scope is
        // read.
        auto mode = body.opt_text("mode").value_or("cancel");
        if (mode != "cancel" && mode != "delete")
            throw Failure(invalid("mode must be \"cancel\" or \"delete\""));
        auto sc = scope(body.opt_text("scope"));
        // A reason is passed only for a cancel; with "delete" any sent reason is dropped.
        auto reason = mode == "delete" ? std::nullopt : body.opt_text("reason");
        // The change set header from the request is passed through, so these scoped changes can be
        // tied to one change set.
        auto set = change_set_header(ctx);
        bulk_changes::remove(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"), sc, reason,
                             mode == "delete", set)
            .take();
        return Reply::none();
    });

    api.post("/api/shifts/{id}/publish", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto set = change_set_header(ctx);
        bulk_changes::publish(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"),
                              scope(body.opt_text("scope")), set)
            .take();
        return Reply::none();
    });

    api.post("/api/shifts/approve", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        // shift_ids is required; approval_type must be present, and approved defaults to true, so
        // leaving it out approves the listed shifts. The reply carries the id of the change set
        // used.
        auto ids = body.opt_text_list("shift_ids");
        if (!ids) throw Failure(invalid("shift_ids is required"));
        auto set = change_set_header(ctx);
        auto set_id = bulk_changes::approve(ctx.db(), ctx.auth(), *ids, body.text("approval_type"),
                                            body.opt_boolean("approved").value_or(true), set)
                          .take();
        return Reply::json({{"change_set_id", set_id}});
    });

    // Export needs only membership; which of the listed shifts may be read is left to
    // export_shifts::csv, which gets the caller's auth.
    api.post("/api/shifts/export", Access::member, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto ids = body.opt_text_list("shift_ids");
        if (!ids) throw Failure(invalid("shift_ids is required"));
        auto text = export_shifts::csv(ctx.db(), ctx.auth(), *ids).take();
        // The file name uses today's date taken in UTC, so it does not follow the organisation's
        // time zone.
        auto day = zones::format_date(zones::local_date_of(zones::find_zone("UTC"), zones::now()));
        return Reply::text(std::move(text), "text/csv; charset=utf-8")
            .header("Content-Disposition",
                    "attachment; filename=\"shifts-export-" + day + ".csv\"");
    });

    api.post("/api/shifts/copy-week", Access::needs("shifts.create"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto source = zones::parse_date(body.text("source_week_start"));
        auto target = zones::parse_date(body.text("target_week_start"));
        // Each date is checked on its own so the message names the bad one; copy_assignments
        // defaults to false.
        if (!source) throw Failure(invalid("source_week_start must be a date YYYY-MM-DD"));
        if (!target) throw Failure(invalid("target_week_start must be a date YYYY-MM-DD"));
        copy_week::Request r{*source, *target,
                             body.opt_boolean("copy_assignments").value_or(false)};
        auto set = change_set_header(ctx);
        auto copied = bulk_changes::copy_week(ctx.db(), ctx.auth(), r, set).take();
        const auto& out = copied.outcome;
        // The reply reports created and skipped counts from the copy outcome together with the
        // change set id.
        return Reply::json({{"shifts_created", out.shifts_created},
                            {"duplicates_skipped", out.duplicates_skipped},
                            {"assignments_copied", out.assignments_copied},
                            {"assignments_skipped", out.assignments_skipped},
                            {"change_set_id", copied.change_set_id}});
    });

    api.post(
        "/api/shifts/{id}/open-for-pickup", Access::needs("shifts.edit"), [](RequestContext& ctx) {
            auto body = Body::parse(ctx.req);
            auto s = shifts::set_open_for_pickup(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"),
                                                 body.boolean("open"))
                         .take();
            return Reply::json(shift_json::shift(s));
        });

    api.post("/api/shifts/{id}/assignments", Access::needs("shifts.reassign"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 auto staff_id = body.text("staff_id");
                 // A staff_id that fails looks_like_id is answered as not found before any
                 // assignment is tried.
                 if (!looks_like_id(staff_id)) throw Failure(not_found("Staff member not found"));
                 auto missing = shifts::assign(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"),
                                               staff_id, scope(body.opt_text("scope")))
                                    .take();
                 // After assigning, the person's eligibility for the shift is judged, so the reply
                 // pairs the missing skills from assign with any reasons that apply.
                 auto judged = eligibility::of_person(ctx.db(), ctx.org_id(),
                                                      id_param(ctx, "id", "Shift"), staff_id)
                                   .take();
                 return Reply::json(
                     {{"missing_skills", missing}, {"reasons", reasons_json(judged.reasons)}});
             });

    api.del("/api/shifts/{id}/assignments/{staffId}", Access::needs("shifts.reassign"),
            [](RequestContext& ctx) {
                shifts::unassign(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"),
                                 id_param(ctx, "staffId", "Staff member"),
                                 scope(ctx.query("scope")))
                    .take();
                return Reply::none();
            });

    api.post("/api/shifts/{id}/no-show", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto staff_id = body.text("staff_id");
        // note is optional; staff_id is read as plain text and passed straight to mark_no_show.
        shifts::mark_no_show(ctx.db(), ctx.auth(), id_param(ctx, "id", "Shift"), staff_id,
                             body.opt_text("note"))
            .take();
        return Reply::none();
    });
}

}  // namespace

// Reads are registered before changes; both helpers add routes to the same Api.
void register_shift_routes(Api& api) {
    register_reads(api);
    register_changes(api);
}

}  // namespace rotaly::http
