/*
 * Turns a recurring series template into stored shifts. create validates the rule, times, segments
 * and references, then stores the series with a running generation job in one transaction. run_job
 * claims that job under a lease and calls generate, which opens a transaction, rereads the series
 * and has generate_rows insert one shift per rule date up to the window end. generated_through
 * records the last date covered, so each later run starts the day after it. top_up_all reruns jobs
 * left behind and extends series that need more shifts, while expand computes occurrence instants
 * without storing anything.
 */
#include "domain/series.hpp"

#include <date/tz.h>

#include <iostream>
#include <nlohmann/json.hpp>

#include "domain/audit.hpp"
#include "domain/notifications.hpp"
#include "domain/recurrence.hpp"
#include "domain/shifts.hpp"
#include "domain/timezone_math.hpp"
#include "store/actor.hpp"
#include "store/shift_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::series {

namespace {

using std::chrono::seconds;

std::vector<segments::TimesOfDay> segments_of(const store::SeriesRow& s) {
    std::vector<segments::TimesOfDay> out;
    // Parsed without exceptions; text that is not a JSON array yields no segments.
    auto rows = nlohmann::json::parse(s.segments, nullptr, false);
    if (!rows.is_array()) return out;
    for (const auto& r : rows) {
        auto a = zones::parse_time_of_day(r.value("start_time", ""));
        auto b = zones::parse_time_of_day(r.value("end_time", ""));
        // Rows with an unreadable start or end time are dropped.
        if (a && b) out.push_back({r.value("service_type_id", ""), *a, *b});
    }
    return out;
}

// The instants of one occurrence whose rule date is `day`.
std::pair<zones::Instant, zones::Instant> window_of(const date::time_zone* zone,
                                                    date::local_days day, seconds start_time,
                                                    seconds end_time) {
    auto start = zones::local_to_instant(zone, zones::LocalTime{day} + start_time);
    // An end at or before the start runs into the next day, so 22:00 to 06:00 ends at 06:00 the
    // day after.
    auto end_day = end_time <= start_time ? day + date::days{1} : day;
    auto end = zones::local_to_instant(zone, zones::LocalTime{end_day} + end_time);
    // Only a start inside a spring-forward gap can push the start past the end of a short
    // shift; keep the planned length then.
    if (end <= start) {
        auto planned =
            end_time <= start_time ? end_time + seconds{86400} - start_time : end_time - start_time;
        end = start + planned;
    }
    return {start, end};
}

date::year_month_day today_in(const date::time_zone* zone) {
    return zones::local_date_of(zone, zones::now());
}

}  // namespace

// The organisation's date today plus kWindowDays; generation runs through this date.
date::year_month_day window_end(store::Connection& db, const std::string& org_id) {
    auto zone = zones::zone_or_utc("", store::shift_people::org_zone(db, org_id));
    return date::year_month_day{date::sys_days{today_in(zone)} + date::days{kWindowDays}};
}

Result<Created> create(store::Connection& db, const Member& who, const NewSeries& input) {
    auto parsed = recurrence::parse_rule(input.rrule);
    if (auto* problem = std::get_if<std::string>(&parsed)) return invalid(*problem);
    // Equal times are refused here, because window_of would otherwise read them as a 24-hour
    // shift.
    if (input.start_time == input.end_time)
        return invalid("End time must be after the start time.");
    if (input.min_staff < 1) return invalid("min_staff must be 1 or more");
    if (input.break_minutes && *input.break_minutes < 0)
        return invalid("break_minutes must be 0 or more");
    if (auto problem = segments::validate_times(input.segments, input.start_time, input.end_time))
        return invalid(*problem);
    // The same reference checks as a one-off shift, on a stand-in window.
    shifts::ShiftFields probe;
    // Only the references are being checked, so any one-hour window serves.
    probe.start = zones::Instant{};
    probe.end = probe.start + std::chrono::hours{1};
    probe.client_id = input.client_id;
    probe.service_type_id = input.service_type_id;
    probe.location_id = input.location_id;
    if (auto st = shifts::check_fields(db, who.org_id, probe); !st) return st.error();
    // Each segment's service type must also exist in this organisation, on top of the checks on
    // the series' own fields.
    for (const auto& seg : input.segments)
        if (!store::shift_people::service_type_exists(db, who.org_id, seg.service_type_id))
            return not_found("A segment names no service type of this organisation");

    auto org_zone = zones::zone_or_utc("", store::shift_people::org_zone(db, who.org_id));
    // Without a start date, the rule is anchored at today in the organisation's zone.
    auto anchor = input.start_date.value_or(today_in(org_zone));

    nlohmann::json rows = nlohmann::json::array();
    for (const auto& t : input.segments)
        rows.push_back({{"service_type_id", t.service_type_id},
                        {"start_time", zones::format_time_of_day(t.start_time)},
                        {"end_time", zones::format_time_of_day(t.end_time)}});

    store::SeriesRow s;
    s.id = new_id();
    s.org_id = who.org_id;
    s.rrule = input.rrule;
    s.anchor_date = zones::format_date(anchor);
    s.start_time = zones::format_time_of_day(input.start_time);
    s.end_time = zones::format_time_of_day(input.end_time);
    s.min_staff = input.min_staff;
    s.client_id = input.client_id;
    s.service_type_id = input.service_type_id;
    s.location_id = input.location_id;
    s.notes = input.notes;
    s.break_minutes = input.break_minutes;
    s.publish = input.publish;
    // Segments are stored as a JSON array of service type and formatted times, the form
    // segments_of reads back.
    s.segments = rows.dump();
    s.created_by = who.id;
    s.created_at = s.updated_at = now_iso();

    store::JobRow job;
    job.id = new_id();
    job.org_id = who.org_id;
    job.kind = "series_generation";
    // Stored as running before any shift exists; run_job claims it and does the generation.
    job.status = "running";
    job.subject_id = s.id;
    job.created_by = who.id;
    job.created_at = now_iso();

    // The series and its job are inserted in one transaction, so neither is stored without the
    // other.
    store::Transaction tx(db, who.org_id);
    store::series::insert(db, s);
    store::jobs::insert(db, job);
    tx.commit();
    return Created{s.id, job.id};
}

int generate(store::Connection& db, store::SeriesRow& s, date::year_month_day through) {
    // One audit entry per series and run, the service's own, instead of one per occurrence.
    store::QuietWrites quiet;
    store::Transaction tx(db, s.org_id);
    // Read again under the write lock: a job and the minute tick may race for one series,
    // and the second must start from the first one's generation mark.
    if (auto fresh = store::series::find(db, s.org_id, s.id)) s = std::move(*fresh);
    shift_events::Batch events(db, s.org_id);
    // Events collect one entry per created shift and are queued together after all rows are
    // inserted.
    int created = generate_rows(db, s, through, &events);
    events.queue();
    // A run that created nothing leaves no audit entry.
    if (created > 0)
        audit::record(db, s.org_id, nullptr, "occurrences_generated", "shift_series", s.id, nullptr,
                      {{"created", created}, {"through", zones::format_date(through)}});
    tx.commit();
    return created;
}

int generate_rows(store::Connection& db, store::SeriesRow& s, date::year_month_day through,
                  shift_events::Batch* events) {
    auto parsed = recurrence::parse_rule(s.rrule);
    // Thrown as Failure; run_job catches it and marks the job failed.
    if (auto* problem = std::get_if<std::string>(&parsed)) throw Failure(invalid(*problem));
    const auto& rule = std::get<recurrence::Rule>(parsed);
    auto anchor = zones::parse_date(s.anchor_date);
    auto start_time = zones::parse_time_of_day(s.start_time);
    auto end_time = zones::parse_time_of_day(s.end_time);
    if (!anchor || !start_time || !end_time)
        throw Failure(invalid("The series template is unreadable"));

    // The first run starts at the anchor; later runs start the day after the generated_through
    // mark, so a rule date already covered is not generated again.
    auto from = *anchor;
    if (s.generated_through) {
        if (auto mark = zones::parse_date(*s.generated_through))
            from = date::year_month_day{date::sys_days{*mark} + date::days{1}};
    }
    // Shift instants use the zone that shifts::zone_for gives for the series' location.
    auto zone = shifts::zone_for(db, s.org_id, s.location_id);
    auto rows = segments_of(s);

    int created = 0;
    // When the mark already reaches through, nothing is created and the mark stays as it is.
    if (!(through < from)) {
        for (auto day : recurrence::occurrence_dates(rule, *anchor, from, through)) {
            // day_offset moves where the shift is placed, while occurrence_date keeps the rule's
            // date.
            auto placed = date::local_days{day} + date::days{s.day_offset};
            auto [start, end] = window_of(zone, placed, *start_time, *end_time);
            store::ShiftRow shift;
            shift.id = new_id();
            shift.org_id = s.org_id;
            shift.series_id = s.id;
            shift.occurrence_date = zones::format_date(day);
            shift.start_at = zones::format_instant(start);
            shift.end_at = zones::format_instant(end);
            shift.status = s.publish ? "published" : "draft";
            shift.client_id = s.client_id;
            shift.service_type_id = s.service_type_id;
            shift.location_id = s.location_id;
            shift.notes = s.notes;
            shift.break_minutes = s.break_minutes;
            shift.created_at = shift.updated_at = now_iso();
            store::shifts::insert(db, shift);
            if (!rows.empty()) {
                auto spans = segments::for_occurrence(rows, zone, date::year_month_day{placed});
                // Segments are written only when their instants chain exactly over this
                // occurrence's window; otherwise the shift is stored without segments.
                if (!segments::validate(spans, start, end)) {
                    std::vector<store::SegmentRow> seg_rows;
                    for (const auto& sp : spans)
                        seg_rows.push_back({"", "", sp.service_type_id,
                                            zones::format_instant(sp.start),
                                            zones::format_instant(sp.end)});
                    store::segments::replace(db, s.org_id, shift.id, seg_rows);
                }
            }
            if (events) events->record("published", shift);
            ++created;
        }
        // The mark moves to through even when no rule date fell in the range.
        s.generated_through = zones::format_date(through);
        store::series::update(db, s);
    }
    return created;
}

void run_job(store::Connection& db, const std::string& job_id, const std::string& owner) {
    // Generation is one transaction, far shorter than the lease; an instance that dies during
    // it leaves nothing behind, and another takes the job over once the lease has run out.
    auto lease_end = zones::format_instant(zones::now() + kJobLease);
    // claim fails while another owner holds an unexpired lease, and this instance then leaves the
    // job alone.
    if (!store::jobs::claim(db, job_id, owner, lease_end, zones::format_instant(zones::now())))
        return;
    auto job = store::jobs::find_running(db, job_id);
    // A job that is no longer running, or that names no series, is skipped.
    if (!job || !job->subject_id) return;
    try {
        auto s = store::series::find(db, job->org_id, *job->subject_id);
        if (!s) throw Failure(not_found("The series was removed before its shifts were generated"));
        // Generation runs through window_end, so the first run fills the whole window.
        int created = generate(db, *s, window_end(db, job->org_id));
        store::jobs::finish(db, job->id, "completed", std::nullopt);
        if (job->created_by)
            notifications::notify_user(
                db, job->org_id, *job->created_by, "Recurring shifts created",
                std::to_string(created) + " shift" + (created == 1 ? "" : "s") +
                    " generated for the next " + std::to_string(kWindowDays) +
                    " days. The series keeps adding shifts as time goes on.");
    } catch (const std::exception& e) {
        // Recording the failure can itself fail; that second error goes only to standard error so
        // it does not propagate from here.
        try {
            store::jobs::finish(db, job->id, "failed", std::string(e.what()));
            if (job->created_by)
                notifications::notify_user(
                    db, job->org_id, *job->created_by, "Couldn't create recurring shifts",
                    std::string("Generating the series failed: ") + e.what());
        } catch (const std::exception& again) {
            std::cerr << "series job " << job->id
                      << " could not record its failure: " << again.what() << "\n";
        }
    }
}

void top_up_all(store::Connection& db, const std::string& owner) {
    // Jobs whose instance stopped (a restart, a crash): their lease ran out, or nobody
    // claimed them a while after they were created.
    auto now = zones::now();
    // Orphaned jobs run first, each claimed under this instance's owner name.
    for (const auto& id : store::jobs::orphaned(db, zones::format_instant(now),
                                                zones::format_instant(now - kJobLease)))
        run_job(db, id, owner);
    // A coarse bound first (no zone is more than a day ahead of UTC), then each series' own.
    auto bound =
        date::year_month_day{date::floor<date::days>(zones::now()) + date::days{kWindowDays + 1}};
    // A failure in one series is logged, and the loop goes on to the next.
    for (auto& s : store::series::needing_top_up(db, zones::format_date(bound))) {
        try {
            // window_end uses the series' organisation zone, which narrows the coarse bound to
            // that series.
            generate(db, s, window_end(db, s.org_id));
        } catch (const std::exception& e) {
            std::cerr << "series top-up failed for " << s.id << ": " << e.what() << "\n";
        }
    }
}

// Previews a rule: one start and end per rule date, from the anchor through `through`, read in the
// named zone. It applies no day_offset, builds no segments and stores nothing.
std::vector<std::pair<std::string, std::string>> expand(
    const std::string& rrule, const std::string& zone_name, const std::string& anchor,
    const std::string& start_time, const std::string& end_time, const std::string& through) {
    auto parsed = recurrence::parse_rule(rrule);
    if (auto* problem = std::get_if<std::string>(&parsed)) throw Failure(invalid(*problem));
    auto zone = zones::find_zone(zone_name);
    auto a = zones::parse_date(anchor);
    auto t = zones::parse_date(through);
    auto st = zones::parse_time_of_day(start_time);
    auto et = zones::parse_time_of_day(end_time);
    // Any unreadable argument, including an unknown zone name, throws.
    if (!zone || !a || !t || !st || !et) throw Failure(invalid("bad expansion arguments"));
    std::vector<std::pair<std::string, std::string>> out;
    for (auto day : recurrence::occurrence_dates(std::get<recurrence::Rule>(parsed), *a, *a, *t)) {
        auto [s, e] = window_of(zone, date::local_days{day}, *st, *et);
        out.emplace_back(zones::format_instant(s), zones::format_instant(e));
    }
    return out;
}

}  // namespace rotaly::series
