// Attendance over the real service: punch sequences, late and missed people at their
// boundaries, corrections with their trail, the fence, repeated and parallel uploads, and
// the board's conditional reads.

#include "domain/attendance.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "domain/missed.hpp"
#include "domain/notifications.hpp"
#include "shift_test_support.hpp"
#include "util/ids.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

// Drives attendance::check_sequence from a table. Each case gives a starting clock state and a run
// of punch types, and expects the whole run to be accepted or refused. A clock-out is accepted
// from a break ("out during a break ends it"). A run may also end while still clocked in, as the
// last case shows.
TEST(PunchSequence, reads_in_breaks_out_and_refuses_misfits) {
    using attendance::ClockState;
    struct Case {
        const char* label;
        ClockState start;
        std::vector<std::string> types;
        // True when check_sequence returns an empty optional, meaning nothing was refused.
        bool fits;
    };
    const std::vector<Case> cases = {
        {"in, out", ClockState::out, {"clock_in", "clock_out"}, true},
        {"in, break, back, out, in again",
         ClockState::out,
         {"clock_in", "break_start", "break_end", "clock_out", "clock_in"},
         true},
        {"out during a break ends it",
         ClockState::out,
         {"clock_in", "break_start", "clock_out"},
         true},
        {"second clock-in", ClockState::out, {"clock_in", "clock_in"}, false},
        {"clock-in while on a break", ClockState::on_break, {"clock_in"}, false},
        {"break outside a clock-in", ClockState::out, {"break_start"}, false},
        {"break end without a start", ClockState::in, {"break_end"}, false},
        {"two break starts", ClockState::in, {"break_start", "break_start"}, false},
        {"clock-out with nothing open", ClockState::out, {"clock_out"}, false},
        {"clock-out twice", ClockState::in, {"clock_out", "clock_out"}, false},
        {"still clocked in is fine", ClockState::in, {"break_start", "break_end"}, true},
    };
    // An empty result means the run fits, so the negated has_value() is compared with fits. The
    // label names the failing row.
    for (const auto& c : cases)
        EXPECT_EQ(!attendance::check_sequence(c.start, c.types).has_value(), c.fits) << c.label;
}

// Fixture over the real service. It gives one location with a map position, two staff members, and
// a login token for Ana only. Ben is driven through office endpoints, or given a token inside the
// test that needs one.
class AttendanceTest : public ShiftServiceTest {
  protected:
    void SetUp() override {
        ShiftServiceTest::SetUp();
        home = make_location(owner, "Harbour House");
        // Gives the home location a fence centre. Locations made later without this update have no
        // centre, which the fence test relies on.
        sql("UPDATE locations SET latitude = ?1, longitude = ?2 WHERE id = ?3", 51.5, -0.12, home);
        ana = make_staff(owner, "Ana Silva");
        ben = make_staff(owner, "Ben Cole");
        // Provisioned after both staff exist, so Ben's row is already in place whenever a test
        // logs him in too.
        ana_token = staff_token(ana, "ana@staff.test");
    }

    // Provisions a staff login through the owner, then logs in as that person. EXPECT rather than
    // ASSERT lets a failure surface and still return, giving an empty token when "token" is
    // absent.
    std::string staff_token(const std::string& staff_id, const std::string& email) {
        auto made =
            post("/api/staff/" + staff_id + "/provision-login",
                 {{"email", email}, {"password", "staff-pass-1"}, {"role", "staff"}}, owner);
        EXPECT_EQ(made.status, 200) << made;
        auto s = post("/api/auth/staff-login", {{"email", email}, {"password", "staff-pass-1"}});
        EXPECT_EQ(s.status, 200) << s;
        return s.data.value("token", "");
    }

    // A released shift straight into the store, with its people.
    std::string shift_at(zones::Instant start, zones::Instant end,
                         const std::vector<std::string>& people,
                         const std::string& status = "published",
                         std::optional<std::string> location = std::nullopt) {
        // The shift is written straight into the tables, skipping the API's own checks. That lets
        // tests place start and end anywhere in the past or future and pick any status.
        auto id = new_id();
        // created_at and updated_at share ?7. The location falls back to the home location when
        // none is given.
        sql("INSERT INTO shifts (id, org_id, start_at, end_at, status, location_id, created_at, "
            "updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?7)",
            id, owner.org_id, at(start), at(end), status, location.value_or(home), at(now()));
        // One assignment row per person, so a single shift can be shared by several staff.
        for (const auto& p : people)
            sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) VALUES "
                "(?1,?2,?3,?4,?5)",
                new_id(), owner.org_id, id, p, at(now()));
        return id;
    }

    // Staff-app punch with the given staff token. Callers may omit shift_id, and the service then
    // applies the punch to whatever is open.
    Response punch(const std::string& token, json body) {
        return call("POST", "/api/staff-app/punches", body, token);
    }
    // Adds a position 0.0001 degrees from home in each axis, about 13 m away and well inside the
    // 150 m radius. It also adds the device id that the board echoes back.
    json here(json body) {
        body["latitude"] = 51.5001;
        body["longitude"] = -0.1201;
        body["device_id"] = "test-phone";
        return body;
    }
    // Reads the shift through the owner's session, so the status is the one the API reports.
    std::string status_of(const std::string& shift_id) {
        return get("/api/shifts/" + shift_id, owner).data.value("status", "");
    }
    // Flips break tracking and the fence directly in org_settings. Tests that never call it run on
    // the defaults, which refuse breaks (see the 403 below).
    void settings(bool breaks, bool fence) {
        sql("UPDATE org_settings SET breaks_enabled = ?1, geofence_enabled = ?2 WHERE org_id = ?3",
            breaks ? 1 : 0, fence ? 1 : 0, owner.org_id);
    }
    // Returns a null json when the person has no board row, so field checks fail instead of the
    // loop throwing.
    json row_of(const json& board, const std::string& staff_id) {
        for (const auto& r : board)
            if (r["staff_id"] == staff_id) return r;
        return json();
    }
    // Runs the missed-shift pass on a pooled connection. The tests treat its result as the number
    // of flags raised in that run.
    int run_tick() {
        auto db = app().pool().acquire();
        return missed::mark_all(*db);
    }

    std::string home, ana, ben, ana_token;
};

// Breaks are on and the fence is off. A clock-in moves the published shift to in_progress.
TEST_F(AttendanceTest, a_shift_moves_with_its_punches_and_misfits_store_nothing) {
    settings(true, false);
    auto s = shift_at(now() - minutes{30}, now() + hours{2}, {ana});
    ASSERT_EQ(punch(ana_token, here({{"event_type", "clock_in"}, {"shift_id", s}})).status, 200);
    EXPECT_EQ(status_of(s), "in_progress");

    struct Step {
        const char* type;
        int status;
    };
    // Each refused step (409) stores nothing. Only clock_in, break_start and break_end are kept,
    // hence three events.
    for (const auto& step :
         {Step{"clock_in", 409}, Step{"break_end", 409}, Step{"break_start", 200},
          Step{"break_start", 409}, Step{"break_end", 200}}) {
        auto r = punch(ana_token, here({{"event_type", step.type}, {"shift_id", s}}));
        EXPECT_EQ(r.status, step.status) << step.type << ": " << r;
    }
    auto events = get("/api/shifts/" + s + "/clock-events", owner).data;
    ASSERT_EQ(events.size(), 3u);

    auto board = row_of(get("/api/whos-in", owner).data, ana);
    EXPECT_EQ(board["is_clocked_in"], true);
    EXPECT_EQ(board["on_break"], false);
    EXPECT_EQ(board["device_id"], "test-phone");
    EXPECT_EQ(board["location_name"], "Harbour House");

    // A clock-out with no shift_id closes the open clock-in. A second one finds nothing open. The
    // shift stays in_progress because its end is still two hours away.
    ASSERT_EQ(punch(ana_token, here({{"event_type", "clock_out"}})).status, 200);
    EXPECT_EQ(punch(ana_token, here({{"event_type", "clock_out"}})).status, 409);
    EXPECT_EQ(status_of(s), "in_progress") << "the shift has not ended yet";

    // Drafts and cancelled shifts take no punches.
    for (const char* st : {"draft", "cancelled"}) {
        // The same clock-in is refused when the assigned shift is a draft or cancelled.
        auto other = shift_at(now() - minutes{5}, now() + hours{1}, {ana}, st);
        EXPECT_EQ(punch(ana_token, here({{"event_type", "clock_in"}, {"shift_id", other}})).status,
                  409)
            << st;
    }
}

// Runs on default settings, where a break start is refused with 403. Turning mobile_clock_enabled
// off then blocks even the clock-out that would close Ana's open clock-in.
TEST_F(AttendanceTest, breaks_need_break_tracking_and_the_clock_section_must_be_on) {
    auto s = shift_at(now() - minutes{5}, now() + hours{2}, {ana});
    ASSERT_EQ(punch(ana_token, here({{"event_type", "clock_in"}, {"shift_id", s}})).status, 200);
    EXPECT_EQ(punch(ana_token, here({{"event_type", "break_start"}})).status, 403);
    sql("UPDATE org_settings SET mobile_clock_enabled = 0 WHERE org_id = ?1", owner.org_id);
    auto off = punch(ana_token, here({{"event_type", "clock_out"}}));
    EXPECT_EQ(off.status, 403) << off;
    // Office sessions never reach the staff clock, and staff sessions no office call.
    EXPECT_EQ(get("/api/staff-app/today", owner).status, 403);
    EXPECT_EQ(get("/api/whos-in", ana_token).status, 403);
}

// Office punches return 204 and carry no device id. With no shift_id, Ben's punch lands on the
// shift running now, which moves it to in_progress.
TEST_F(AttendanceTest, a_manager_punch_shows_as_manual_and_attaches_to_the_running_shift) {
    auto manager = add_user(owner, "manager", "m@acme.test");
    auto scheduler = add_user(owner, "scheduler", "s@acme.test");
    auto running = shift_at(now() - minutes{20}, now() + hours{2}, {ben});
    auto r = post("/api/clock-admin/in", {{"org_id", owner.org_id}, {"staff_id", ben}}, manager);
    ASSERT_EQ(r.status, 204) << r;
    auto row = row_of(get("/api/whos-in", scheduler).data, ben);
    EXPECT_EQ(row["is_clocked_in"], true);
    EXPECT_TRUE(row["device_id"].is_null()) << "no device: the board shows Manual";
    EXPECT_EQ(row["shift_id"], running);
    EXPECT_EQ(status_of(running), "in_progress");

    // A scheduler may punch only when naming the shift.
    EXPECT_EQ(post("/api/clock-admin/out", {{"staff_id", ben}}, scheduler).status, 403);
    EXPECT_EQ(
        post("/api/clock-admin/out", {{"staff_id", ben}, {"shift_id", running}}, scheduler).status,
        204);
    // A foreign org_id is refused; another organisation's staff is not found.
    auto other = register_org("Other Co", "o@other.test");
    // Naming an org_id other than the caller's is refused with 403. The other organisation's owner
    // cannot see Ben at all and gets 404.
    EXPECT_EQ(
        post("/api/clock-admin/in", {{"org_id", other.org_id}, {"staff_id", ben}}, manager).status,
        403);
    EXPECT_EQ(post("/api/clock-admin/in", {{"staff_id", ben}}, other).status, 404);
    auto inactive = make_staff(owner, "Ivy Gone");
    sql("UPDATE staff SET active = 0 WHERE id = ?1", inactive);
    // An inactive staff member cannot be punched in, answering 400.
    EXPECT_EQ(post("/api/clock-admin/in", {{"staff_id", inactive}}, manager).status, 400);
}

// Probes the late list around its threshold. A start 9m30s ago is not late and 10m30s ago is.
// Minutes are floored, so 47m50s reads as 47. A shift that already ended drops out even without
// any clock-in.
TEST_F(AttendanceTest, late_starts_at_the_threshold_and_clears_with_a_clock_in_or_the_end) {
    struct Case {
        const char* label;
        zones::Instant start, end;
        bool late;
        int minutes;
    };
    auto t = now();
    const std::vector<Case> cases = {
        {"just under the threshold", t - minutes{10} + seconds{30}, t + hours{1}, false, 0},
        {"past the threshold", t - minutes{10} - seconds{30}, t + hours{1}, true, 10},
        {"rounded down", t - minutes{47} - seconds{50}, t + hours{1}, true, 47},
        {"ended", t - hours{3}, t - seconds{30}, false, 0},
    };
    // Keys each created shift to its case. The pointers stay valid because the cases vector is
    // const and never grows.
    std::map<std::string, const Case*> by_shift;
    for (const auto& c : cases) by_shift[shift_at(c.start, c.end, {ben})] = &c;
    auto late = get("/api/attendance/late", owner);
    ASSERT_EQ(late.status, 200) << late;
    for (const auto& [id, c] : by_shift) {
        json row;
        // Finds this shift's row, if any. A non-late shift leaves row null, and is_object() is
        // then false.
        for (const auto& r : late.data)
            if (r["shift_id"] == id) row = r;
        EXPECT_EQ(row.is_object(), c->late) << c->label;
        if (c->late) {
            EXPECT_EQ(row["minutes_late"], c->minutes) << c->label;
            EXPECT_EQ(row["staff_name"], "Ben Cole");
            EXPECT_TRUE(row["start_at"].is_string());
        }
    }
    // The ETag follows the body: a clock-in changes it; the same answer gets 304.
    auto tag = late.header("ETag");
    ASSERT_FALSE(tag.empty());
    auto same = raw("GET", "/api/attendance/late", "",
                    {{"Authorization", "Bearer " + owner.token}, {"If-None-Match", tag}});
    EXPECT_EQ(same.status, 304);
    EXPECT_TRUE(same.body.empty());
    // Either late shift will do: clocking Ben in on it changes the list, so the same tag now gets
    // a full 200 and a new ETag.
    std::string late_shift;
    for (const auto& [id, c] : by_shift)
        if (c->late) late_shift = id;
    ASSERT_EQ(
        post("/api/clock-admin/in", {{"staff_id", ben}, {"shift_id", late_shift}}, owner).status,
        204);
    auto after = raw("GET", "/api/attendance/late", "",
                     {{"Authorization", "Bearer " + owner.token}, {"If-None-Match", tag}});
    EXPECT_EQ(after.status, 200);
    EXPECT_NE(after.header("ETag"), tag);
}

// A missed flag is per person. Ben is flagged on the shared shift although Ana clocked in, and
// that shift keeps its completed status. The shift nobody worked, ended 30 minutes ago, is flagged
// and set to missed. The one ended 10 minutes ago is still in grace, and drafts are skipped. So
// the pass raises two flags.
TEST_F(AttendanceTest, missed_flags_are_per_person_and_removals_stay_removed) {
    auto office = add_user(owner, "office_user", "o@acme.test");
    // Ana worked, Ben did not: Ben is flagged, the shift is not marked missed.
    auto shared = shift_at(now() - hours{5}, now() - hours{1}, {ana, ben}, "completed");
    // Ana's clock-in is inserted directly, so the shift counts as worked by someone without any
    // API status change.
    sql("INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
        "source, created_at) VALUES (?1,?2,?3,?4,'clock_in',?5,'mobile',?5)",
        new_id(), owner.org_id, shared, ana, at(now() - hours{5}));
    // Nobody came: flagged and missed. Inside the grace period: nothing yet.
    auto empty = shift_at(now() - hours{4}, now() - minutes{30}, {ben});
    auto grace = shift_at(now() - hours{2}, now() - minutes{10}, {ben});
    auto draft = shift_at(now() - hours{2}, now() - hours{1}, {ben}, "draft");
    EXPECT_EQ(run_tick(), 2);
    EXPECT_EQ(status_of(shared), "completed");
    EXPECT_EQ(status_of(empty), "missed");
    EXPECT_EQ(status_of(grace), "published");
    EXPECT_EQ(status_of(draft), "draft");

    auto flags = get("/api/no-shows", office);
    ASSERT_EQ(flags.status, 200) << flags;
    ASSERT_EQ(flags.data.size(), 2u);
    // Both fresh flags are pending. An unknown resolution filter is a 400, while a valid but
    // unused one returns an empty list.
    EXPECT_EQ(get("/api/no-shows/summary", office).data["pending"], 2);
    EXPECT_EQ(get("/api/no-shows?resolution=bogus", office).status, 400);
    EXPECT_EQ(get("/api/no-shows?resolution=excused", office).data.size(), 0u);

    // An office_user may list flags but not remove them; the owner may. Removal sets the missed
    // shift back to published.
    for (const auto& f : flags.data) {
        auto id = f["id"].get<std::string>();
        // Removing the colleague-worked flag leaves that shift completed; removing the
        // missed one puts it back to published, and the tick raises neither again.
        EXPECT_EQ(del("/api/no-shows/" + id, office).status, 403);
        EXPECT_EQ(del("/api/no-shows/" + id, owner).status, 204);
    }
    EXPECT_EQ(status_of(shared), "completed");
    EXPECT_EQ(status_of(empty), "published");
    // The next pass raises nothing for either removed flag, so a removal sticks.
    EXPECT_EQ(run_tick(), 0);
    EXPECT_EQ(status_of(empty), "published");
    // A manager may still flag by hand.
    EXPECT_EQ(post("/api/shifts/" + empty + "/no-show", {{"staff_id", ben}}, owner).status, 204);
    EXPECT_EQ(get("/api/no-shows?resolution=all", owner).data.size(), 1u);
}

// Resolving a flag moves its shift. "worked" completes it and "unexcused" returns it to missed.
// "pending" is not an outcome, and a 2001-character note is refused; each refused call leaves the
// shift missed.
TEST_F(AttendanceTest, outcomes_move_the_shift_and_write_the_trail) {
    auto empty = shift_at(now() - hours{4}, now() - hours{1}, {ben});
    ASSERT_EQ(run_tick(), 1);
    auto id = get("/api/no-shows", owner).data[0]["id"].get<std::string>();
    struct Case {
        json body;
        int status;
        const char* shift_status;
    };
    const std::vector<Case> cases = {
        {{{"resolution", "pending"}}, 400, "missed"},
        {{{"resolution", "worked"}, {"note", std::string(2001, 'x')}}, 400, "missed"},
        {{{"resolution", "worked"}, {"note", "Client confirmed"}}, 204, "completed"},
        {{{"resolution", "unexcused"}}, 204, "missed"},
    };
    // Cases run in order on the same flag, so each expected shift status follows from the accepted
    // outcomes before it.
    for (const auto& c : cases) {
        auto r = post("/api/no-shows/" + id + "/resolve", c.body, owner);
        EXPECT_EQ(r.status, c.status) << c.body << ": " << r;
        EXPECT_EQ(status_of(empty), c.shift_status) << c.body;
    }
    auto flag = get("/api/no-shows?resolution=unexcused", owner).data;
    ASSERT_EQ(flag.size(), 1u);
    // The unexcused filter now finds the flag, stamped with the resolving owner's name.
    EXPECT_EQ(flag[0]["resolved_by_name"], "Olive Owner");
    auto db = app().pool().acquire();
    // Counts audit rows for flags in this org: one when raised plus one per accepted outcome. The
    // two refusals add nothing.
    auto n = db->prepare(
        "SELECT COUNT(*) FROM audit_log WHERE org_id = ?1 AND table_name = 'no_show_flags'");
    n.bind_all(owner.org_id);
    n.step();
    EXPECT_EQ(n.integer(0), 3) << "raised, then two outcomes";
}

// Builds a completed shift from back-dated office punches, then corrects its clock-in.
TEST_F(AttendanceTest, corrections_keep_order_and_the_first_time_and_leave_a_trail) {
    auto s = shift_at(now() - hours{4}, now() - hours{1}, {ben});
    ASSERT_EQ(
        post("/api/clock-admin/in",
             {{"staff_id", ben}, {"shift_id", s}, {"occurred_at", at(now() - hours{4})}}, owner)
            .status,
        204);
    ASSERT_EQ(
        post("/api/clock-admin/out",
             {{"staff_id", ben}, {"shift_id", s}, {"occurred_at", at(now() - hours{1})}}, owner)
            .status,
        204);
    EXPECT_EQ(status_of(s), "completed");
    auto events = get("/api/shifts/" + s + "/clock-events", owner).data;
    ASSERT_EQ(events.size(), 2u);
    auto in_id = events[0]["id"].get<std::string>();
    auto first_time = events[0]["occurred_at"].get<std::string>();
    // Sends a new time for the clock-in only; the clock-out stays at one hour ago.
    auto adjust = [&](zones::Instant t) {
        return post("/api/clock-events/" + in_id + "/adjust", {{"new_time", at(t)}}, owner);
    };
    EXPECT_EQ(adjust(now() + minutes{5}).status, 400) << "in the future";
    // The shift starts four hours ago, so seventeen hours ago lies thirteen hours before the
    // start, beyond the twelve-hour window.
    EXPECT_EQ(adjust(now() - hours{17}).status, 400) << "more than 12 hours before the shift";
    // Thirty minutes ago is after the clock-out an hour ago, which would reverse the pair, so it
    // conflicts (409).
    EXPECT_EQ(adjust(now() - minutes{30}).status, 409) << "past the clock-out";
    // A bare clock time is not a full timestamp and is rejected.
    EXPECT_EQ(post("/api/clock-events/" + in_id + "/adjust", {{"new_time", "09:00"}}, owner).status,
              400);
    // Both moves are accepted, one ten minutes before and one two minutes after the start. The
    // original time stays at the first value across both.
    EXPECT_EQ(adjust(now() - hours{4} - minutes{10}).status, 204);
    EXPECT_EQ(adjust(now() - hours{4} + minutes{2}).status, 204);
    events = get("/api/shifts/" + s + "/clock-events", owner).data;
    EXPECT_EQ(events[0]["is_adjusted"], true);
    EXPECT_EQ(events[0]["original_occurred_at"], first_time) << "the first time never moves";
    EXPECT_EQ(events[0]["adjusted_by_name"], "Olive Owner");

    // Deleting the clock-in would leave the clock-out open-ended; the clock-out goes first.
    EXPECT_EQ(del("/api/clock-events/" + in_id, owner).status, 409);
    EXPECT_EQ(del("/api/clock-events/" + events[1]["id"].get<std::string>(), owner).status, 204);
    EXPECT_EQ(status_of(s), "in_progress") << "ended, but somebody is still clocked in";
    EXPECT_EQ(del("/api/clock-events/" + in_id, owner).status, 204);
    EXPECT_EQ(status_of(s), "published") << "the only clock-in is gone";

    // Deleted events stay in the staff history with their trail. The clock-in's trail holds four
    // entries, and entry 1's before value is the first time.
    auto history = get("/api/staff/" + ben + "/clock-events", owner);
    ASSERT_EQ(history.status, 200) << history;
    ASSERT_EQ(history.data.size(), 2u);
    for (const auto& h : history.data) EXPECT_EQ(h["deleted"], true);
    const auto& in_row =
        history.data[0]["event_type"] == "clock_in" ? history.data[0] : history.data[1];
    ASSERT_EQ(in_row["corrections"].size(), 4u) << in_row;  // entered, two moves, deleted
    EXPECT_EQ(in_row["corrections"][1]["before"], first_time);
    EXPECT_EQ(in_row["deleted_by_name"], "Olive Owner");
    auto other = register_org("Other Co", "o@other.test");
    // Another organisation's owner gets 404 for Ben's history.
    EXPECT_EQ(get("/api/staff/" + ben + "/clock-events", other).status, 404);
}

// Each case sets the fence, makes a fresh shift at a location with or without a centre, then
// clocks in. Only a fenced shift with a centre checks the position: it needs one (400 without) and
// it must fall inside the radius.
TEST_F(AttendanceTest, the_fence_holds_clock_ins_and_outs_at_fenced_shifts_only) {
    settings(true, true);
    auto bare = make_location(owner, "No Centre");
    struct Case {
        const char* label;
        bool fence_on;
        bool centre;
        std::optional<std::pair<double, double>> where;
        int status;
    };
    // 51.5005 is about 56 m north of the centre and inside the radius. 51.51 is 0.01 degrees of
    // latitude, about 1112 m away, and outside.
    const std::vector<Case> cases = {
        {"inside", true, true, std::make_pair(51.5005, -0.1200), 200},
        {"outside", true, true, std::make_pair(51.51, -0.12), 403},
        {"no position", true, true, std::nullopt, 400},
        {"no centre", true, false, std::make_pair(40.0, 10.0), 200},
        {"fence off", false, true, std::make_pair(40.0, 10.0), 200},
    };
    for (const auto& c : cases) {
        settings(true, c.fence_on);
        auto s = shift_at(now() - minutes{2}, now() + hours{1}, {ana}, "published",
                          c.centre ? home : bare);
        json body = {{"event_type", "clock_in"}, {"shift_id", s}};
        if (c.where) {
            body["latitude"] = c.where->first;
            body["longitude"] = c.where->second;
        }
        auto r = punch(ana_token, body);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        // Only the outside refusal is checked for its distance, its radius of 150 m, and a message
        // quoting that radius.
        if (std::string(c.label) == "outside") {
            EXPECT_NEAR(r.data["distance_m"].get<double>(), 1112, 5);
            EXPECT_EQ(r.data["radius_m"], 150);
            EXPECT_NE(r.error().find("150"), std::string::npos) << r.error();
        }
        // After an accepted clock-in, a break with no position still passes. The clock-out sends
        // the same position as the clock-in, so the fence gives the same answer.
        if (r.status == 200) {
            // Breaks are never fenced; the clock-out is.
            EXPECT_EQ(punch(ana_token, {{"event_type", "break_start"}}).status, 200) << c.label;
            json out = {{"event_type", "clock_out"}};
            if (c.where) {
                out["latitude"] = c.where->first;
                out["longitude"] = c.where->second;
            }
            EXPECT_EQ(punch(ana_token, out).status, 200) << c.label;
        }
    }
    // A latitude of 91 is out of range and refused before any fence check.
    EXPECT_EQ(
        punch(ana_token, {{"event_type", "clock_in"}, {"latitude", 91}, {"longitude", 0}}).status,
        400);
}

// Resending the same device_event_id returns the first stored event's id with 200, and stores
// nothing new.
TEST_F(AttendanceTest, a_repeated_upload_answers_the_first_and_parallel_punches_store_one) {
    auto s = shift_at(now() - minutes{2}, now() + hours{1}, {ana});
    json body = here({{"event_type", "clock_in"},
                      {"shift_id", s},
                      {"device_event_id", "phone-1-0001"},
                      {"occurred_at", at(now() - minutes{1})}});
    auto first = punch(ana_token, body);
    auto again = punch(ana_token, body);
    ASSERT_EQ(first.status, 200) << first;
    EXPECT_EQ(again.status, 200) << again;
    EXPECT_EQ(again.data["id"], first.data["id"]);
    EXPECT_EQ(get("/api/shifts/" + s + "/clock-events", owner).data.size(), 1u);
    // occurred_at limits for phone uploads.
    EXPECT_EQ(punch(ana_token,
                    here({{"event_type", "clock_out"}, {"occurred_at", at(now() + minutes{3})}}))
                  .status,
              400);
    EXPECT_EQ(punch(ana_token,
                    here({{"event_type", "clock_out"}, {"occurred_at", at(now() - hours{24 * 8})}}))
                  .status,
              400);

    // Two clock-outs at once: one fits, the other finds nothing open.
    auto out = here({{"event_type", "clock_out"}});
    // std::async with launch::async runs each punch on its own thread, so the two clock-outs race.
    // Only one finds the clock-in open, leaving exactly one 200, one 409 and two stored events.
    auto a = std::async(std::launch::async, [&] { return punch(ana_token, out).status; });
    auto b = std::async(std::launch::async, [&] { return punch(ana_token, out).status; });
    std::multiset<int> statuses = {a.get(), b.get()};
    EXPECT_EQ(statuses, (std::multiset<int>{200, 409}));
    EXPECT_EQ(get("/api/shifts/" + s + "/clock-events", owner).data.size(), 2u);
}

TEST_F(AttendanceTest, staff_read_and_mark_only_their_own_notifications) {
    {
        auto db = app().pool().acquire();
        notifications::notify_staff(*db, owner.org_id, ana, "swap_offer", "Shift offered",
                                    "Ben offers you Tue 10:00-12:00");
        notifications::notify_staff(*db, owner.org_id, ben, "time_off_decided", "Time off approved",
                                    "");
    }
    // Ben's own login is used to check that a staff member cannot mark someone else's
    // notification.
    auto ben_token = staff_token(ben, "ben@staff.test");
    auto mine = call("GET", "/api/staff-app/notifications", std::nullopt, ana_token);
    ASSERT_EQ(mine.status, 200) << mine;
    ASSERT_EQ(mine.data.size(), 1u);
    EXPECT_EQ(mine.data[0]["kind"], "swap_offer");
    EXPECT_TRUE(mine.data[0]["read_at"].is_null());
    auto path = "/api/staff-app/notifications/" + mine.data[0]["id"].get<std::string>() + "/read";
    // Marking another person's notification reports 404, not 403. After Ana's own mark, read_at is
    // set. An office session cannot read the staff list at all.
    EXPECT_EQ(call("POST", path, std::nullopt, ben_token).status, 404);
    EXPECT_EQ(call("POST", path, std::nullopt, ana_token).status, 204);
    auto again = call("GET", "/api/staff-app/notifications", std::nullopt, ana_token);
    EXPECT_FALSE(again.data[0]["read_at"].is_null());
    EXPECT_EQ(get("/api/staff-app/notifications", owner).status, 403);
}

// Ana may explain her own automatic flag. An unknown reason code and a 1001-character reason are
// both refused, and Ben gets 404 for her flag.
TEST_F(AttendanceTest, staff_explain_their_own_missed_shifts_and_managers_hear_of_it) {
    shift_at(now() - hours{4}, now() - hours{1}, {ana});
    ASSERT_EQ(run_tick(), 1);
    auto mine = call("GET", "/api/staff-app/no-shows", std::nullopt, ana_token);
    ASSERT_EQ(mine.status, 200) << mine;
    ASSERT_EQ(mine.data.size(), 1u);
    auto path = "/api/staff-app/no-shows/" + mine.data[0]["id"].get<std::string>() + "/explain";
    EXPECT_EQ(call("POST", path, json{{"reason_code", "bored"}}, ana_token).status, 400);
    EXPECT_EQ(call("POST", path, json{{"reason_code", "sick"}, {"reason", std::string(1001, 'x')}},
                   ana_token)
                  .status,
              400);
    // Another person's flag is not found.
    auto ben_token = staff_token(ben, "ben@staff.test");
    EXPECT_EQ(call("POST", path, json{{"reason_code", "sick"}}, ben_token).status, 404);
    EXPECT_EQ(
        call("POST", path, json{{"reason_code", "transport"}, {"reason", "No bus"}}, ana_token)
            .status,
        204);
    // The accepted explanation shows on the office list with its code, text and response time. It
    // also puts a notification mentioning "explained" on the owner's bell.
    auto flag = get("/api/no-shows", owner).data[0];
    EXPECT_EQ(flag["staff_reason_code"], "transport");
    EXPECT_EQ(flag["staff_reason"], "No bus");
    EXPECT_TRUE(flag["staff_responded_at"].is_string());
    auto bell = get("/api/notifications", owner).data;
    EXPECT_NE(bell.dump().find("explained"), std::string::npos) << bell;
}

// A late clock-in on a shift the pass marked missed removes the automatic flag. The shift becomes
// in_progress despite its end having passed, because nobody has clocked out.
TEST_F(AttendanceTest, a_clock_in_after_an_automatic_flag_withdraws_it) {
    auto s = shift_at(now() - hours{3}, now() - minutes{20}, {ben});
    ASSERT_EQ(run_tick(), 1);
    EXPECT_EQ(status_of(s), "missed");
    ASSERT_EQ(
        post("/api/clock-admin/in",
             {{"staff_id", ben}, {"shift_id", s}, {"occurred_at", at(now() - hours{3})}}, owner)
            .status,
        204);
    EXPECT_EQ(get("/api/no-shows?resolution=all", owner).data.size(), 0u);
    EXPECT_EQ(status_of(s), "in_progress");
}

// Runs against seeded demo data rather than the shift fixture.
class AttendanceDemoTest : public ServiceTest {};

TEST_F(AttendanceDemoTest, shows_people_on_the_clock_late_and_in_review) {
    auto demo = seed_demo();
    auto board = get("/api/whos-in", demo.manager).data;
    // Tallies clocked-in rows: manual ones have no device id and mobile ones do, plus those on
    // break.
    int in = 0, manual = 0, mobile = 0, on_break = 0;
    for (const auto& r : board) {
        if (!r["is_clocked_in"].get<bool>()) continue;
        ++in;
        (r["device_id"].is_null() ? manual : mobile) += 1;
        on_break += r["on_break"].get<bool>() ? 1 : 0;
    }
    EXPECT_GE(in, 4);
    EXPECT_GE(manual, 1);
    EXPECT_GT(mobile, manual);
    EXPECT_GE(on_break, 1);
    EXPECT_GE(get("/api/attendance/late", demo.manager).data.size(), 1u);
    auto flags = get("/api/no-shows?resolution=all", demo.manager).data;
    std::set<std::string> outcomes;
    bool explained = false;
    for (const auto& f : flags) {
        outcomes.insert(f["resolution"].get<std::string>());
        // The demo must include at least one pending flag that already carries a staff
        // explanation.
        explained = explained || (f["resolution"] == "pending" && f["staff_reason"].is_string());
    }
    // The seed covers every resolution the filter accepts besides "all": pending, unexcused,
    // excused and worked.
    EXPECT_EQ(outcomes, (std::set<std::string>{"pending", "unexcused", "excused", "worked"}));
    EXPECT_TRUE(explained);
}

}  // namespace
}  // namespace rotaly::testing
