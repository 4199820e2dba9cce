// Attendance: the who's-in board, punches and their corrections, manager clock calls, late
// people, missed-shift flags, and the staff clock (/api/staff-app/*, staff sessions only).

#include "domain/attendance.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/conditional.hpp"
#include "http/shift_json.hpp"
#include "store/messages_store.hpp"
#include "util/result.hpp"
#include "util/time.hpp"

namespace rotaly::http {

namespace {

using nlohmann::json;
using shift_json::check_org;
using shift_json::id_param;

// Only a key that body.has_value reports is parsed. An absent key gives nullopt, and the domain
// then decides the time.
std::optional<zones::Instant> opt_instant(const Body& body, const std::string& key) {
    if (!body.has_value(key)) return std::nullopt;
    return shift_json::instant(body, key);
}

std::optional<std::string> opt_id(const Body& body, const std::string& key, const char* what) {
    auto v = body.opt_text(key);
    // An id longer than 64 characters, or containing a space, '/', '?' or '#', is answered as not
    // found, the same as an unknown id, without reaching the domain. For example, shift_id "a/b"
    // gives "Shift not found".
    if (v && (v->size() > 64 || v->find_first_of(" /?#") != std::string::npos))
        throw Failure(not_found(std::string(what) + " not found"));
    return v;
}

void register_board(Api& api) {
    api.get("/api/whos-in", Access::member, [](RequestContext& ctx) {
        return hashed_read(ctx, attendance::whos_in(ctx.db(), ctx.org_id()));
    });

    api.get("/api/attendance/late", Access::needs("reports.view"), [](RequestContext& ctx) {
        return hashed_read(ctx, attendance::late(ctx.db(), ctx.org_id()));
    });

    // A person's punches of the last days (7 unless `from` says otherwise), corrections and
    // deletions included.
    api.get("/api/staff/{id}/clock-events", Access::member, [](RequestContext& ctx) {
        const auto& staff_id = id_param(ctx, "id", "Staff member");
        // The default window starts 7 days before now. A from that does not parse as an instant
        // answers 400 instead of falling back to the default.
        auto from = zones::now() - std::chrono::hours{24 * 7};
        if (auto text = ctx.query("from")) {
            auto t = zones::parse_instant(*text);
            if (!t) throw Failure(invalid("from must be an instant"));
            from = *t;
        }
        return Reply::json(attendance::history(ctx.db(), ctx.auth(), staff_id, from).take());
    });
}

void register_corrections(Api& api) {
    api.post("/api/clock-events/{id}/adjust", Access::needs("shifts.edit"),
             [](RequestContext& ctx) {
                 auto body = Body::parse(ctx.req);
                 const auto& id = id_param(ctx, "id", "Clock event");
                 // new_time is required: shift_json::instant is called directly, not through
                 // opt_instant.
                 attendance::adjust(ctx.db(), ctx.auth(), id, shift_json::instant(body, "new_time"))
                     .take();
                 return Reply::none();
             });

    api.del("/api/clock-events/{id}", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        attendance::remove_punch(ctx.db(), ctx.auth(), id_param(ctx, "id", "Clock event")).take();
        return Reply::none();
    });

    // staff.manage, or shifts.edit when the body names the shift.
    for (bool in : {true, false}) {
        api.post(in ? "/api/clock-admin/in" : "/api/clock-admin/out",
                 Access::needs_either("shifts.edit", "staff.manage"), [in](RequestContext& ctx) {
                     auto body = Body::parse(ctx.req);
                     check_org(body, ctx);
                     auto shift_id = opt_id(body, "shift_id", "Shift");
                     // Access::needs_either lets a shifts.edit-only member through dispatch, so
                     // the shift_id condition has to be enforced here, after the body is parsed.
                     if (!shift_id && !ctx.auth().can("staff.manage"))
                         throw Failure(forbidden("You do not have permission to do this."));
                     auto staff_id = body.text("staff_id");
                     // staff_id gets only the 64-character limit of opt_id, not its check for
                     // forbidden characters.
                     if (staff_id.size() > 64) throw Failure(not_found("Staff member not found"));
                     attendance::admin_punch(ctx.db(), ctx.auth(), in, staff_id, shift_id,
                                             opt_instant(body, "occurred_at"))
                         .take();
                     return Reply::none();
                 });
    }
}

void register_no_shows(Api& api) {
    api.get("/api/no-shows", Access::needs("reports.view"), [](RequestContext& ctx) {
        // resolution is optional, and an empty value is passed as nullopt because query() treats
        // empty as absent.
        return Reply::json(
            attendance::flags(ctx.db(), ctx.org_id(), ctx.query("resolution")).take());
    });

    api.get("/api/no-shows/summary", Access::needs("reports.view"), [](RequestContext& ctx) {
        return Reply::json(attendance::summary(ctx.db(), ctx.org_id()));
    });

    api.post("/api/no-shows/{id}/resolve", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        const auto& id = id_param(ctx, "id", "Missed-shift flag");
        // note may be absent, and resolution is required.
        attendance::resolve(ctx.db(), ctx.auth(), id, body.text("resolution"),
                            body.opt_text("note"))
            .take();
        return Reply::none();
    });

    api.del("/api/no-shows/{id}", Access::needs("shifts.edit"), [](RequestContext& ctx) {
        attendance::remove_flag(ctx.db(), ctx.auth(), id_param(ctx, "id", "Missed-shift flag"))
            .take();
        return Reply::none();
    });
}

void register_staff_clock(Api& api) {
    api.get("/api/staff-app/today", Access::staff, [](RequestContext& ctx) {
        return Reply::json(attendance::staff_today(ctx.db(), ctx.auth()));
    });

    api.post("/api/staff-app/punches", Access::staff, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        attendance::StaffPunch in;
        in.event_type = body.text("event_type");
        in.shift_id = opt_id(body, "shift_id", "Shift");
        in.latitude = body.opt_number("latitude");
        in.longitude = body.opt_number("longitude");
        in.occurred_at = opt_instant(body, "occurred_at");
        in.device_id = body.opt_text("device_id");
        in.device_event_id = body.opt_text("device_event_id");
        // Over-long device fields answer 400 invalid, unlike over-long ids, which answer 404.
        if (in.device_id && in.device_id->size() > 200)
            throw Failure(invalid("device_id is too long"));
        if (in.device_event_id && in.device_event_id->size() > 200)
            throw Failure(invalid("device_event_id is too long"));
        auto result = attendance::staff_punch(ctx.db(), ctx.auth(), in).take();
        // A geofence refusal is returned as a 403 reply rather than thrown as a Failure, so
        // distance_m and radius_m reach the client. The distance is rounded to whole metres; for
        // example, 152.6 becomes 153.
        if (result.fence)
            return Reply::json({{"error", result.fence->message},
                                {"distance_m", std::lround(result.fence->distance_m)},
                                {"radius_m", result.fence->radius_m}},
                               403);
        return Reply::json(attendance::punch_json(*result.punch));
    });

    api.get("/api/staff-app/no-shows", Access::staff, [](RequestContext& ctx) {
        json out = json::array();
        for (const auto& f :
             store::attendance::flags(ctx.db(), ctx.org_id(), std::nullopt, ctx.auth().staff_id))
            out.push_back(attendance::flag_json(f));
        return Reply::json(out);
    });

    api.post("/api/staff-app/no-shows/{id}/explain", Access::staff, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        attendance::explain(ctx.db(), ctx.auth(), id_param(ctx, "id", "Missed-shift flag"),
                            body.text("reason_code"), body.opt_text("reason"))
            .take();
        return Reply::none();
    });

    // The person's own notification list, newest first (the latest 100).
    api.get("/api/staff-app/notifications", Access::staff, [](RequestContext& ctx) {
        json out = json::array();
        // The limit of 100 is passed to the store, which selects the newest entries.
        for (const auto& n : store::staff_notifications::for_staff(ctx.db(), ctx.org_id(),
                                                                   ctx.auth().staff_id, 100))
            out.push_back({{"id", n.id},
                           {"kind", n.kind},
                           {"title", n.title},
                           {"body", n.body},
                           {"shift_id", n.shift_id ? json(*n.shift_id) : json(nullptr)},
                           {"created_at", n.created_at},
                           {"read_at", n.read_at ? json(*n.read_at) : json(nullptr)}});
        return Reply::json(out);
    });

    api.post("/api/staff-app/notifications/{id}/read", Access::staff, [](RequestContext& ctx) {
        // The update is scoped by organisation and the caller's staff_id. An id that is unknown or
        // belongs to someone else makes mark_read return false, which answers 404.
        if (!store::staff_notifications::mark_read(ctx.db(), ctx.org_id(), ctx.auth().staff_id,
                                                   ctx.param("id"), now_iso()))
            throw Failure(not_found("Notification not found."));
        return Reply::none();
    });
}

}  // namespace

void register_attendance_routes(Api& api) {
    // Each group registers its routes here, and any unknown permission key among them throws
    // std::logic_error while the service starts.
    register_board(api);
    register_corrections(api);
    register_no_shows(api);
    register_staff_clock(api);
}

}  // namespace rotaly::http
