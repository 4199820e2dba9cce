// The staff alerts of the minute task on an injected clock: which alert each moment sends,
// once per person, shift and moment, and never one whose sense has passed.

#include "domain/staff_alerts.hpp"

#include <chrono>
#include <set>

#include "support/service_fixture.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::minutes;

// Each test gets an organisation and one staff member with an email address, whose id is held in
// staff.
class StaffAlertsTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test");
        auto r = post("/api/staff",
                      {{"full_name", "Amelia Carter"}, {"email", "amelia@staff.test"}}, owner);
        ASSERT_EQ(r.status, 201) << r;
        staff = r.data["id"].get<std::string>();
    }

    // Dereferences the parse result unchecked, so the text must always parse.
    static Instant t(const std::string& text) { return *parse_instant(text); }

    // A published shift held by the person; answers its id.
    std::string shift(Instant start, Instant end) {
        // With publish set the shift is published at once; the person is then assigned. Both
        // statuses are checked, but the id is answered either way.
        auto r = post("/api/shifts",
                      {{"start_at", format_instant(start)},
                       {"end_at", format_instant(end)},
                       {"publish", true}},
                      owner);
        EXPECT_EQ(r.status, 201) << r;
        std::string id = r.data["id"].get<std::string>();
        auto a = post("/api/shifts/" + id + "/assignments", {{"staff_id", staff}}, owner);
        EXPECT_EQ(a.status, 200) << a;
        return id;
    }
    // Writes a clock event straight into clock_events with source 'manual'; ?6 fills both
    // occurred_at and created_at with the given instant.
    void punch(const std::string& shift_id, const std::string& type, Instant at) {
        auto db = app().pool().acquire();
        db->prepare(
              "INSERT INTO clock_events (id, org_id, shift_id, staff_id, event_type, occurred_at, "
              "source, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'manual', ?6)")
            .bind_all(new_id(), owner.org_id, shift_id, staff, type, format_instant(at))
            .run();
    }
    // Alert titles the person got for the shift, as the list and the mail show them.
    std::multiset<std::string> told(const std::string& shift_id) {
        // A multiset, so an alert sent twice for the same shift shows up as a duplicate title.
        auto db = app().pool().acquire();
        auto st = db->prepare(
            "SELECT title FROM staff_notifications WHERE shift_id = ?1 AND kind = 'shift_alert'");
        st.bind_all(shift_id);
        std::multiset<std::string> out;
        while (st.step()) out.insert(st.text(0));
        return out;
    }
    int mails() {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT COUNT(*) FROM outbox WHERE recipient = 'amelia@staff.test'");
        // Answers -1 if the count query yields no row.
        return st.step() ? static_cast<int>(st.integer(0)) : -1;
    }
    // One pass of send_due at the given instant instead of the real clock; answers the count it
    // returns, which the tests read as alerts sent.
    int tick(Instant at) {
        auto db = app().pool().acquire();
        return staff_alerts::send_due(*db, app().mail_log(), at);
    }
    // Replaces the organisation's notification settings with the given list of alert type, enabled
    // flag and offset.
    void settings(json list) {
        auto r = put("/api/settings/notifications", {{"settings", list}}, owner);
        ASSERT_EQ(r.status, 200) << r;
    }

    Member owner;
    std::string staff;
};

TEST_F(StaffAlertsTest, EachMomentSendsWhatStillMakesSense) {
    // As the cases below show, starting soon is due 15 minutes before the start and overdue 10
    // after. Missed shift is due 30 after the start, ending soon 10 before the end, and missed
    // clock-out 15 after the end.
    settings({{{"alert_type", "starting_soon"}, {"enabled", true}, {"offset_minutes", 15}},
              {{"alert_type", "overdue"}, {"enabled", true}, {"offset_minutes", 10}},
              {{"alert_type", "missed_shift"}, {"enabled", true}, {"offset_minutes", 30}},
              {{"alert_type", "ending_soon"}, {"enabled", true}, {"offset_minutes", 10}},
              {{"alert_type", "missed_clockout"}, {"enabled", true}, {"offset_minutes", 15}}});
    // A clock event of the given type, placed relative to the shift start.
    struct Punch {
        const char* type;
        minutes after_start;
    };
    struct Case {
        const char* label;
        std::vector<Punch> punches;
        minutes now_after_start;  // the shift runs 4 hours
        std::multiset<std::string> expected;
    };
    const minutes h4{240};
    // At 35 minutes after the start, both overdue (due at 10) and missed shift (due at 30) are
    // outstanding, so one tick sends both. The last case ticks 12 hours and 1 minute past the
    // missed clock-out moment.
    const Case cases[] = {
        {"starting soon, 15 minutes before", {}, minutes(-15), {"Shift starting soon"}},
        {"not yet due 16 minutes before", {}, minutes(-16), {}},
        {"already clocked in early: no reminder", {{"clock_in", minutes(-20)}}, minutes(-15), {}},
        {"after the start, starting soon is stale", {}, minutes(5), {}},
        {"not clocked in 10 minutes after the start", {}, minutes(10), {"Not clocked in"}},
        {"missed shift escalates later, both due after downtime",
         {},
         minutes(35),
         {"Not clocked in", "Missed shift"}},
        {"nobody is nudged after the end", {}, h4 + minutes(1), {}},
        {"ending soon while clocked in",
         {{"clock_in", minutes(0)}},
         h4 - minutes(10),
         {"Shift ending soon"}},
        {"ending soon reaches someone on a break",
         {{"clock_in", minutes(0)}, {"break_start", minutes(60)}},
         h4 - minutes(5),
         {"Shift ending soon"}},
        {"missed clock-out while still in",
         {{"clock_in", minutes(0)}},
         h4 + minutes(15),
         {"Missed clock-out"}},
        {"clocked out: no missed clock-out",
         {{"clock_in", minutes(0)}, {"clock_out", h4}},
         h4 + minutes(20),
         {}},
        {"a missed clock-out over 12 hours old is dropped",
         {{"clock_in", minutes(0)}},
         h4 + minutes(15) + minutes(12 * 60 + 1),
         {}},
    };
    auto base = t("2030-06-03T08:00:00.000Z");
    int i = 0;
    for (const auto& c : cases) {
        // Each case gets its own shift, 24 hours after the previous one, so no case's alerts can
        // land on another case's shift.
        auto start = base + std::chrono::hours(24 * i++);
        auto id = shift(start, start + h4);
        for (const auto& p : c.punches) punch(id, p.type, start + p.after_start);
        // Exactly one tick per case, after all its clock events are stored.
        tick(start + c.now_after_start);
        EXPECT_EQ(told(id), c.expected) << c.label;
    }
}

TEST_F(StaffAlertsTest, OnceForEachMomentAcrossTicksAndAgainWhenTheShiftMoves) {
    auto start = t("2030-06-03T09:00:00.000Z");
    auto id = shift(start, start + minutes(120));
    // No settings are written here, yet the tick 15 minutes before the start sends one alert.
    EXPECT_EQ(tick(start - minutes(15)), 1);
    // Later ticks, and a repeat at the same minute, send nothing; only one mail reaches the
    // outbox.
    EXPECT_EQ(tick(start - minutes(14)), 0) << "the next tick does not repeat it";
    EXPECT_EQ(tick(start - minutes(15)), 0) << "nor a second instance at the same minute";
    EXPECT_EQ(mails(), 1);

    // The shift moves an hour later. A tick 10 minutes before the new start sends a fresh alert,
    // so the earlier send for the old start does not suppress it. The notification list then holds
    // the title twice.
    auto moved = start + minutes(60);
    auto r =
        put("/api/shifts/" + id,
            {{"start_at", format_instant(moved)}, {"end_at", format_instant(moved + minutes(120))}},
            owner);
    ASSERT_EQ(r.status, 204) << r;
    EXPECT_EQ(tick(moved - minutes(10)), 1) << "the new start is told";
    EXPECT_EQ(tick(moved - minutes(5)), 0);
    EXPECT_EQ(mails(), 2);
    EXPECT_EQ(told(id).count("Shift starting soon"), 2u);
}

TEST_F(StaffAlertsTest, ZeroOffsetFiresAtTheMomentAndSwitchedOffNever) {
    // Offset 0 sends at the start itself and not a minute earlier; the disabled overdue alert
    // never sends, even at its offset.
    settings({{{"alert_type", "starting_soon"}, {"enabled", true}, {"offset_minutes", 0}},
              {{"alert_type", "overdue"}, {"enabled", false}, {"offset_minutes", 10}}});
    auto start = t("2030-06-03T09:00:00.000Z");
    auto id = shift(start, start + minutes(60));
    EXPECT_EQ(tick(start - minutes(1)), 0);
    EXPECT_EQ(tick(start), 1);
    EXPECT_EQ(tick(start + minutes(10)), 0) << "overdue is off";
    EXPECT_EQ(told(id), std::multiset<std::string>{"Shift starting soon"});
}

TEST_F(StaffAlertsTest, OnlyPublishedShiftsOfActivePeopleWithAnAddress) {
    auto start = t("2030-06-03T09:00:00.000Z");
    // No publish flag here, so this shift stays a draft even after the person is assigned.
    auto draft =
        post("/api/shifts",
             {{"start_at", format_instant(start)}, {"end_at", format_instant(start + minutes(60))}},
             owner);
    ASSERT_EQ(draft.status, 201);
    std::string draft_id = draft.data["id"].get<std::string>();
    ASSERT_EQ(post("/api/shifts/" + draft_id + "/assignments", {{"staff_id", staff}}, owner).status,
              200);
    // A second person with no email address, assigned only to the published shift.
    auto nomail =
        post("/api/staff", {{"full_name", "No Mail"}}, owner).data["id"].get<std::string>();
    auto published = shift(start, start + minutes(60));
    ASSERT_EQ(
        post("/api/shifts/" + published + "/assignments", {{"staff_id", nomail}}, owner).status,
        200);
    // Of the two people and two shifts, only the person with an address on the published shift is
    // sent an alert.
    EXPECT_EQ(tick(start - minutes(15)), 1)
        << "only the person with an address on the published one";
    EXPECT_TRUE(told(draft_id).empty());
}

}  // namespace
}  // namespace rotaly::testing
