// Insight: each user's dashboard layout, the money figures (owners and managers), the
// reports (reports.view) and the margin per client and visit.

#include "app/app.hpp"
#include "domain/audit.hpp"
#include "domain/dashboard_layout.hpp"
#include "domain/forecast.hpp"
#include "domain/insight.hpp"
#include "http/api.hpp"
#include "store/audit_store.hpp"
#include "store/insight_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

namespace {

// Absent values become JSON null, so the key is always present.
json opt(const std::optional<std::string>& v) {
    return v ? json(*v) : json(nullptr);
}

// The priced shifts this service instance remembers (domain/insight_facts).
insight::Memory memory_of(RequestContext& ctx) {
    // Built for each request from this service instance's id and passed to every insight and
    // forecast query.
    return insight::Memory(ctx.app().instance_id());
}

insight::Range range_of(const RequestContext& ctx) {
    // take() unwraps the parsed from/to range. Each route parses its query before opening the read
    // snapshot, so a bad query fails before any database work.
    return insight::parse_range(ctx.query("from"), ctx.query("to")).take();
}

// The name key varies, so staff hours and client visits share one line shape: a name, a shift
// count and total hours.
json hours_lines(const std::vector<insight::HoursLine>& lines, const char* name_key) {
    json out = json::array();
    for (const auto& l : lines)
        out.push_back(
            {{name_key, l.name}, {"shift_count", l.shift_count}, {"total_hours", l.total_hours}});
    return out;
}

// An absent parameter gives no bound. A present one that does not parse throws Failure with an
// invalid error; otherwise it is returned re-rendered by format_instant, so the store receives one
// form whatever the client sent.
std::optional<std::string> instant_query(const RequestContext& ctx, const char* name) {
    auto text = ctx.query(name);
    if (!text) return std::nullopt;
    auto t = zones::parse_instant(*text);
    if (!t)
        throw Failure(
            invalid(std::string(name) + " must be an instant such as 2025-03-01T00:00:00.000Z"));
    return zones::format_instant(*t);
}

json backtest_json(const forecast::Backtest& b) {
    json weeks = json::array();
    for (const auto& w : b.weeks)
        weeks.push_back(
            {{"week_start", w.week_start}, {"forecast", w.forecast}, {"actual", w.actual}});
    return {
        {"weeks", weeks},
        {"mean_abs_error", b.mean_abs_error},
        {"mean_abs_pct_error", b.mean_abs_pct_error ? json(*b.mean_abs_pct_error) : json(nullptr)}};
}

// The most entries one answer holds; a wider request is refused, never cut.
constexpr std::int64_t kAuditCap = 10000;

}  // namespace

void register_insight_routes(Api& api) {
    // A user with no saved layout gets an empty array.
    api.get("/api/dashboard", Access::member, [](RequestContext& ctx) {
        auto layout = dashboard_layout::load(ctx.db(), ctx.org_id(), ctx.auth().id);
        return Reply::json({{"layout", layout.value_or(json::array())}});
    });

    api.put("/api/dashboard", Access::member, [](RequestContext& ctx) {
        // Parsing with exceptions off yields a discarded value on bad JSON, which becomes an
        // invalid error. Any valid JSON value is passed on to save unchecked.
        auto layout = json::parse(ctx.req.body, nullptr, false);
        if (layout.is_discarded()) throw Failure(invalid("The body must be JSON"));
        auto& db = ctx.db();
        store::Transaction tx(db, ctx.org_id());
        // take() unwraps save's result before commit, so commit runs only after save has
        // succeeded.
        dashboard_layout::save(db, ctx.org_id(), ctx.auth().id, layout).take();
        tx.commit();
        return Reply::none();
    });

    api.get("/api/financial/summary", Access::at_least("manager"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        // The snapshot object lives until the reply is built, so it spans every query this handler
        // makes.
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        auto s = insight::summary(ctx.db(), ctx.org_id(), memory, range);
        json by_service = json::array(), by_client = json::array(), by_staff = json::array();
        for (const auto& l : s.by_service)
            by_service.push_back({{"name", l.name}, {"revenue", l.revenue}, {"cost", l.cost}});
        for (const auto& l : s.by_client)
            by_client.push_back({{"name", l.name}, {"revenue", l.revenue}});
        for (const auto& l : s.by_staff) by_staff.push_back({{"name", l.name}, {"cost", l.cost}});
        return Reply::json(
            {{"by_service", by_service}, {"by_client", by_client}, {"by_staff", by_staff}});
    });

    api.get("/api/financial/timeseries", Access::at_least("manager"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        // The bucket size is parsed before the snapshot opens, like the range.
        auto period = insight::parse_period(ctx.query("bucket")).take();
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        json out = json::array();
        for (const auto& b : insight::timeseries(ctx.db(), ctx.org_id(), memory, range, period))
            out.push_back({{"bucket", b.bucket}, {"revenue", b.revenue}, {"cost", b.cost}});
        return Reply::json(out);
    });

    api.get("/api/financial/margin", Access::at_least("manager"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        auto client_id = ctx.query("client_id");
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        json out = json::array();
        // With client_id, the answer lists that client's visits; take() unwraps the lookup's
        // result. Without it, the answer has one total line per client, whose client_id may be
        // null.
        if (client_id) {
            for (const auto& v :
                 insight::margin_of_client(ctx.db(), ctx.org_id(), memory, range, *client_id)
                     .take())
                out.push_back({{"shift_id", v.shift_id},
                               {"start_at", v.start_at},
                               {"end_at", v.end_at},
                               {"service_type_name", opt(v.service_type_name)},
                               {"staff_names", opt(v.staff_names)},
                               {"hours", v.hours},
                               {"revenue", v.revenue},
                               {"cost", v.cost},
                               {"margin", v.margin}});
            return Reply::json(out);
        }
        for (const auto& m : insight::margin_by_client(ctx.db(), ctx.org_id(), memory, range))
            out.push_back({{"client_id", opt(m.client_id)},
                           {"client_name", m.client_name},
                           {"visit_count", m.visit_count},
                           {"hours", m.hours},
                           {"revenue", m.revenue},
                           {"cost", m.cost},
                           {"margin", m.margin}});
        return Reply::json(out);
    });

    api.get("/api/reports/staff-hours", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        return Reply::json(
            hours_lines(insight::staff_hours(ctx.db(), ctx.org_id(), memory, range), "full_name"));
    });

    api.get("/api/reports/client-visits", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        return Reply::json(hours_lines(
            insight::client_visits(ctx.db(), ctx.org_id(), memory, range), "client_name"));
    });

    api.get("/api/reports/unfilled-shifts", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        json out = json::array();
        for (const auto& u : insight::unfilled(ctx.db(), ctx.org_id(), memory, range))
            out.push_back({{"start_at", u.start_at},
                           {"end_at", u.end_at},
                           {"min_staff", u.min_staff},
                           {"assigned_count", u.assigned_count}});
        return Reply::json(out);
    });

    api.get("/api/reports/shift-roster", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        json out = json::array();
        for (const auto& r : insight::roster(ctx.db(), ctx.org_id(), memory, range))
            out.push_back({{"start_at", r.start_at},
                           {"end_at", r.end_at},
                           {"status", r.status},
                           {"client_name", opt(r.client_name)},
                           {"service_type_name", opt(r.service_type_name)},
                           {"location_name", opt(r.location_name)},
                           {"staff_names", opt(r.staff_names)}});
        return Reply::json(out);
    });

    api.get("/api/reports/shift-variance", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        json out = json::array();
        // The current time is passed in, so the variance query compares against the same instant
        // throughout.
        for (const auto& v : insight::variance(ctx.db(), ctx.org_id(), memory, range, zones::now()))
            out.push_back({{"start_at", v.start_at},
                           {"end_at", v.end_at},
                           {"actual_start_at", opt(v.actual_start_at)},
                           {"actual_end_at", opt(v.actual_end_at)},
                           {"client_name", opt(v.client_name)},
                           {"staff_names", opt(v.staff_names)},
                           {"scheduled_hours", v.scheduled_hours}});
        return Reply::json(out);
    });

    api.get("/api/forecast/staffing", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        // The lookback in weeks is parsed from the query before any read.
        auto weeks = forecast::parse_weeks(ctx.query("weeks")).take();
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        auto f = forecast::staffing(ctx.db(), ctx.org_id(), memory, range, weeks, zones::now());
        json rows = json::array();
        for (const auto& r : f.rows)
            rows.push_back({{"day", r.day},
                            {"location_name", opt(r.location_name)},
                            {"forecast_staff", r.forecast_staff},
                            {"rostered_staff", r.rostered_staff},
                            {"forecast_hours", r.forecast_hours},
                            {"rostered_hours", r.rostered_hours},
                            {"sample_weeks", r.sample_weeks}});
        return Reply::json({{"lookback_weeks", f.lookback_weeks},
                            {"min_confident_weeks", forecast::kMinConfidentWeeks},
                            {"rows", rows},
                            {"backtest", backtest_json(f.backtest)}});
    });

    api.get("/api/forecast/client-volume", Access::needs("reports.view"), [](RequestContext& ctx) {
        auto range = range_of(ctx);
        auto weeks = forecast::parse_weeks(ctx.query("weeks")).take();
        store::ReadSnapshot snapshot(ctx.db());
        auto memory = memory_of(ctx);
        auto f =
            forecast::client_volume(ctx.db(), ctx.org_id(), memory, range, weeks, zones::now());
        json rows = json::array();
        for (const auto& r : f.rows)
            rows.push_back({{"client_name", r.client_name},
                            {"avg_visits_per_week", r.avg_visits_per_week},
                            {"avg_hours_per_week", r.avg_hours_per_week},
                            {"forecast_visits", r.forecast_visits},
                            {"scheduled_visits", r.scheduled_visits},
                            {"forecast_hours", r.forecast_hours},
                            {"scheduled_hours", r.scheduled_hours},
                            {"trend", r.trend},
                            {"sample_weeks", r.sample_weeks}});
        return Reply::json({{"lookback_weeks", f.lookback_weeks},
                            {"min_confident_weeks", forecast::kMinConfidentWeeks},
                            {"horizon_weeks", f.horizon_weeks},
                            {"rows", rows},
                            {"backtest", backtest_json(f.backtest)}});
    });

    // The audit trail, newest first, unpaged: above the cap the caller narrows the range.
    api.get("/api/audit-log", Access::at_least("manager"), [](RequestContext& ctx) {
        auto from = instant_query(ctx, "from");
        auto to = instant_query(ctx, "to");
        // Both bounds are in the same format_instant form, and the request is refused when the end
        // comes before the start.
        if (from && to && *to < *from) throw Failure(invalid("to must not be before from"));
        auto rows =
            store::audit::newest_first(ctx.db(), ctx.org_id(), from, to, ctx.query("action"),
                                       ctx.query("table_name"), kAuditCap + 1);
        if (std::ssize(rows) > kAuditCap)
            throw Failure(
                invalid("More than 10,000 audit entries match: choose a shorter date "
                        "range or an action or table"));
        json out = json::array();
        for (const auto& r : rows)
            out.push_back({{"id", r.id},
                           {"created_at", r.created_at},
                           {"actor_name", opt(r.actor_name)},
                           {"action", r.action},
                           {"table_name", r.table_name},
                           {"record_id", r.record_id},
                           {"old_data", audit::values_of(r.before_data)},
                           {"new_data", audit::values_of(r.after_data)},
                           {"change_set_id", opt(r.change_set_id)},
                           {"change_set_undone", r.change_set_undone}});
        return Reply::json(out);
    });
}

}  // namespace rotaly::http
