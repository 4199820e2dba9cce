// /api/series (create a repeating series) and /api/jobs/{id} (follow its generation).

#include "app/app.hpp"
#include "domain/jobs.hpp"
#include "domain/series.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/shift_json.hpp"
#include "store/series_store.hpp"
#include "util/result.hpp"

namespace rotaly::http {

void register_series_routes(Api& api) {
    // Creating a series needs shifts.create. check_org runs on the body before any field is read.
    api.post("/api/series", Access::needs("shifts.create"), [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        shift_json::check_org(body, ctx);
        series::NewSeries input;
        input.rrule = body.text("rrule");
        // Both times must parse as HH:MM:SS, and each failure has its own message. min_staff
        // defaults to 1 and publish to false when absent.
        auto start = zones::parse_time_of_day(body.text("start_time"));
        auto end = zones::parse_time_of_day(body.text("end_time"));
        if (!start) throw Failure(invalid("start_time must be a time of day HH:MM:SS"));
        if (!end) throw Failure(invalid("end_time must be a time of day HH:MM:SS"));
        input.start_time = *start;
        input.end_time = *end;
        input.min_staff = body.opt_integer("min_staff").value_or(1);
        input.client_id = body.opt_text("client_id");
        input.service_type_id = body.opt_text("service_type_id");
        input.location_id = body.opt_text("location_id");
        input.notes = body.opt_text("notes");
        input.break_minutes = body.opt_integer("break_minutes");
        input.publish = body.opt_boolean("publish").value_or(false);
        input.segments = shift_json::time_segments(body);
        // start_date may be left out; if it is given it must parse as YYYY-MM-DD.
        if (auto text = body.opt_text("start_date")) {
            input.start_date = zones::parse_date(*text);
            if (!input.start_date) throw Failure(invalid("start_date must be a date YYYY-MM-DD"));
        }
        // The series and its job record are created first. Only after that is the generation job
        // started on the app's pool, under this instance's id.
        auto created = series::create(ctx.db(), ctx.auth(), input).take();
        jobs::start_series_job(ctx.app().pool(), ctx.app().instance_id(), created.job_id);
        // 202, because shifts are generated later; the caller follows job_id at /api/jobs/{id}.
        return Reply::json({{"job_id", created.job_id}, {"series_id", created.series_id}}, 202);
    });

    // Any member may follow a job, but the lookup is given the caller's organisation; error is
    // null when the job has none.
    api.get("/api/jobs/{id}", Access::member, [](RequestContext& ctx) {
        auto job =
            store::jobs::find(ctx.db(), ctx.org_id(), shift_json::id_param(ctx, "id", "Job"));
        if (!job) throw Failure(not_found("Job not found"));
        return Reply::json({{"id", job->id},
                            {"status", job->status},
                            {"error", job->error ? json(*job->error) : json(nullptr)}});
    });
}

}  // namespace rotaly::http
