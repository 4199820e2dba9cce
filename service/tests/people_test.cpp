// Staff and client records, per-person pay rates, availability and the clashes it shows,
// the peek's summaries and deactivation, through the real service.

#include <map>
#include <set>

#include "domain/availability.hpp"
#include "shift_test_support.hpp"
#include "store/people_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::testing {
namespace {

class PeopleTest : public ShiftServiceTest {
  protected:
    // The base SetUp runs first so owner exists before the two skills are made in its
    // organisation.
    void SetUp() override {
        ShiftServiceTest::SetUp();
        care = make_skill(owner, "Personal care");
        driving = make_skill(owner, "Driving");
    }

    std::string staff(const std::string& name = "Pat Doe") {
        auto r = post("/api/staff", {{"full_name", name}}, owner);
        EXPECT_EQ(r.status, 201) << r;
        // Gives an empty string when the create fails, after the status check has already been
        // reported.
        return r.data.value("id", "");
    }

    // A shift starting `hours_from_now` (whole hours from now, rounded to the hour) assigned
    // to the person.
    std::string assigned(const std::string& staff_id, int hours_from_now, int length_hours = 4,
                         json extra = json::object()) {
        // floor() rounds now down to the hour before the offset is added, so -1 means a shift that
        // began within the last two hours, at the top of an hour.
        auto start = date::floor<std::chrono::hours>(now()) + std::chrono::hours(hours_from_now);
        auto s = shift(at(start), at(start + std::chrono::hours(length_hours)), extra);
        auto r = post("/api/shifts/" + s.value("id", "") + "/assignments", {{"staff_id", staff_id}},
                      owner);
        EXPECT_EQ(r.status, 200) << r;
        return s.value("id", "");
    }

    std::size_t count(const std::string& table) {
        auto db = app().pool().acquire();
        // Counts only the owner's rows; the table name is spliced in as a quoted identifier, and
        // every caller here passes a fixed name.
        auto st = db->prepare("SELECT COUNT(*) FROM \"" + table + "\" WHERE org_id = ?1");
        st.bind_all(owner.org_id);
        // step() moves to the one result row before integer(0) reads the count.
        st.step();
        return static_cast<std::size_t>(st.integer(0));
    }

    std::string care, driving;
};

TEST_F(PeopleTest, staff_are_created_with_skill_names_and_a_put_replaces_the_record) {
    // The name is padded, a skill id repeats, and the body carries its own id and org_id; the
    // checks below show the service trims the name, drops the duplicate and ignores both ids.
    auto created = post("/api/staff",
                        {{"full_name", "  Jo Park  "},
                         {"email", "Jo.Park@Example.test"},
                         {"phone", "+1 555 0100"},
                         {"employment_type", "Casual"},
                         {"skill_ids", {care, driving, care}},
                         {"id", "chosen-by-caller"},
                         {"org_id", "someone-else"}},
                        owner);
    ASSERT_EQ(created.status, 201) << created;
    auto id = created.data.value("id", "");
    EXPECT_NE(id, "chosen-by-caller");
    EXPECT_EQ(created.data["full_name"], "Jo Park");
    // Skills come back as names, sorted, and each only once.
    EXPECT_EQ(created.data["skills"], json({"Driving", "Personal care"}));
    EXPECT_EQ(created.data["active"], true);
    // The e-mail is stored in lower case.
    EXPECT_EQ(get("/api/staff/" + id, owner).data["email"], "jo.park@example.test");

    // Absent skill_ids keep the skills; absent e-mail, phone and type are cleared.
    auto kept = put("/api/staff/" + id, {{"full_name", "Jo Park"}, {"active", true}}, owner);
    ASSERT_EQ(kept.status, 200) << kept;
    EXPECT_EQ(kept.data["skills"], json({"Driving", "Personal care"}));
    EXPECT_TRUE(kept.data["email"].is_null());
    EXPECT_TRUE(kept.data["phone"].is_null());
    EXPECT_TRUE(kept.data["employment_type"].is_null());

    // An empty list, unlike an absent key, clears every skill.
    auto cleared =
        put("/api/staff/" + id, {{"full_name", "Jo Park"}, {"skill_ids", json::array()}}, owner);
    EXPECT_EQ(cleared.data["skills"], json::array()) << cleared;

    auto off = put("/api/staff/" + id, {{"full_name", "Jo Park"}, {"active", false}}, owner);
    EXPECT_EQ(off.data["active"], false);
    auto on = put("/api/staff/" + id, {{"full_name", "Jo Park"}, {"active", true}}, owner);
    EXPECT_EQ(on.data["active"], true);
}

TEST_F(PeopleTest, bad_input_is_refused_and_nothing_is_stored) {
    auto id = staff();
    auto other = register_org("Other Co", "owner@other.test");
    auto foreign_skill = make_skill(other, "Lifting");
    // Row counts are taken first so the end of the test can show that no refused request stored
    // anything.
    const auto before_staff = count("staff");
    const auto before_rates = count("pay_rates");
    const auto before_windows = count("availability_windows");
    const auto before_clients = count("clients");
    // One character past the longest name the service accepts.
    const std::string long_name(201, 'x');
    struct Case {
        const char* label;
        std::string method, path;
        json body;
        int status;
    };
    // Labels name the limit crossed by one (phone 41, type 61, notes 4,001, address 501); days run
    // 0 for Monday to 6 for Sunday, so 7 is out of range.
    const std::vector<Case> cases = {
        {"blank name", "POST", "/api/staff", {{"full_name", "   "}}, 400},
        {"name of 201 characters", "POST", "/api/staff", {{"full_name", long_name}}, 400},
        {"bad e-mail", "POST", "/api/staff", {{"full_name", "A"}, {"email", "not-mail"}}, 400},
        {"phone of 41",
         "POST",
         "/api/staff",
         {{"full_name", "A"}, {"phone", std::string(41, '1')}},
         400},
        {"type of 61",
         "POST",
         "/api/staff",
         {{"full_name", "A"}, {"employment_type", std::string(61, 't')}},
         400},
        {"another organisation's skill",
         "POST",
         "/api/staff",
         {{"full_name", "A"}, {"skill_ids", {foreign_skill}}},
         404},
        {"skill ids not a list",
         "POST",
         "/api/staff",
         {{"full_name", "A"}, {"skill_ids", "x"}},
         400},
        {"negative rate",
         "POST",
         "/api/staff/" + id + "/pay-rates",
         {{"skill_id", care}, {"rate", -1}, {"effective_date", "2030-01-01"}},
         400},
        {"rate above 10,000",
         "POST",
         "/api/staff/" + id + "/pay-rates",
         {{"skill_id", care}, {"rate", 10000.01}, {"effective_date", "2030-01-01"}},
         400},
        {"rate as text",
         "POST",
         "/api/staff/" + id + "/pay-rates",
         {{"skill_id", care}, {"rate", "12"}, {"effective_date", "2030-01-01"}},
         400},
        {"no such date",
         "POST",
         "/api/staff/" + id + "/pay-rates",
         {{"skill_id", care}, {"rate", 12}, {"effective_date", "2030-02-30"}},
         400},
        {"another organisation's skill for a rate",
         "POST",
         "/api/staff/" + id + "/pay-rates",
         {{"skill_id", foreign_skill}, {"rate", 12}, {"effective_date", "2030-01-01"}},
         404},
        {"day 7", "PUT", "/api/staff/" + id + "/availability",
         json::array({{{"day_of_week", 7}, {"start_time", "09:00"}, {"end_time", "17:00"}}}), 400},
        {"hour 25", "PUT", "/api/staff/" + id + "/availability",
         json::array({{{"day_of_week", 1}, {"start_time", "25:00"}, {"end_time", "17:00"}}}), 400},
        {"two windows on Monday", "PUT", "/api/staff/" + id + "/availability",
         json::array({{{"day_of_week", 0}, {"start_time", "09:00"}, {"end_time", "12:00"}},
                      {{"day_of_week", 0}, {"start_time", "13:00"}, {"end_time", "17:00"}}}),
         400},
        {"an object instead of a list",
         "PUT",
         "/api/staff/" + id + "/availability",
         {{"day_of_week", 0}},
         400},
        {"client notes of 4,001",
         "POST",
         "/api/clients",
         {{"full_name", "C"}, {"notes", std::string(4001, 'n')}},
         400},
        {"client address of 501",
         "POST",
         "/api/clients",
         {{"full_name", "C"}, {"address", std::string(501, 'a')}},
         400},
        {"client e-mail of 255",
         "POST",
         "/api/clients",
         {{"full_name", "C"}, {"email", std::string(245, 'e') + "@mail.test"}},
         400},
    };
    for (const auto& c : cases) {
        auto r = call(c.method, c.path, c.body, owner.token);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_FALSE(r.error().empty()) << c.label << ": " << r;
    }
    // Each count matches the one taken before the cases ran.
    EXPECT_EQ(count("staff"), before_staff);
    EXPECT_EQ(count("pay_rates"), before_rates);
    EXPECT_EQ(count("availability_windows"), before_windows);
    EXPECT_EQ(count("clients"), before_clients);
}

TEST_F(PeopleTest, a_rate_on_the_same_date_replaces_and_deleting_can_be_tried_first) {
    auto id = staff("Rae Lind");
    // Accepts any 2xx, since a replacing write and a fresh one may answer differently.
    auto add = [&](const std::string& skill, double rate, const std::string& date) {
        auto r = post("/api/staff/" + id + "/pay-rates",
                      {{"skill_id", skill}, {"rate", rate}, {"effective_date", date}}, owner);
        EXPECT_EQ(r.status / 100, 2) << r;
    };
    add(care, 20, "2020-01-01");
    add(care, 22, "2020-01-01");  // same person, skill and date: replaces
    add(care, 30, "2999-01-01");  // not in force yet
    add(driving, 18.5, "2021-06-01");
    auto rates = get("/api/staff/" + id + "/pay-rates", owner);
    ASSERT_EQ(rates.status, 200) << rates;
    // Three rates, not four: the second 2020 care rate replaced the first.
    ASSERT_EQ(rates.data.size(), 3u) << rates;
    std::map<std::string, json> by_key;
    // Rates are keyed by skill name and date, so each check below finds its row whatever order the
    // list comes in.
    for (const auto& r : rates.data)
        by_key[r["skill_name"].get<std::string>() + " " + r["effective_date"].get<std::string>()] =
            r;
    EXPECT_EQ(by_key["Personal care 2020-01-01"]["rate"], 22.0);
    EXPECT_EQ(by_key["Personal care 2020-01-01"]["in_force"], true);
    // A rate dated in the future is listed but not in force.
    EXPECT_EQ(by_key["Personal care 2999-01-01"]["in_force"], false);
    EXPECT_EQ(by_key["Driving 2021-06-01"]["in_force"], true);

    auto rate_id = by_key["Driving 2021-06-01"]["id"].get<std::string>();
    // dry_run=true answers with what would be deleted and a readable summary, and deletes nothing,
    // as the list still holds three rates.
    auto tried = del("/api/pay-rates/" + rate_id + "?dry_run=true", owner);
    ASSERT_EQ(tried.status, 200) << tried;
    EXPECT_EQ(tried.data["dry_run"], true);
    // The summary gives the rate with two decimals, the skill, the person and the date it starts.
    EXPECT_EQ(tried.data["summary"],
              "Would delete the $18.50 Driving rate of Rae Lind from 2021-06-01.");
    EXPECT_EQ(tried.data["pay_rate"]["id"], rate_id);
    EXPECT_EQ(get("/api/staff/" + id + "/pay-rates", owner).data.size(), 3u);

    auto other = register_org("Other Co", "owner@other.test");
    // Another organisation gets 404 both for deleting the rate and for reading the person's rates.
    EXPECT_EQ(del("/api/pay-rates/" + rate_id, other).status, 404);
    EXPECT_EQ(get("/api/staff/" + id + "/pay-rates", other).status, 404);
    EXPECT_EQ(del("/api/pay-rates/" + rate_id, owner).status, 204);
    EXPECT_EQ(get("/api/staff/" + id + "/pay-rates", owner).data.size(), 2u);
    // Deleting the same rate twice gives 404 the second time.
    EXPECT_EQ(del("/api/pay-rates/" + rate_id, owner).status, 404);

    // Pay rates, reads included, need staff.manage.
    auto scheduler = add_user(owner, "scheduler", "sched@acme.test");
    EXPECT_EQ(get("/api/staff/" + id + "/pay-rates", scheduler).status, 403);
}

TEST_F(PeopleTest, client_put_keeps_what_is_not_sent_clears_nulls_and_ignores_the_unknown) {
    auto created = post("/api/clients",
                        {{"full_name", "Ada Brook"},
                         {"email", "ada@brook.test"},
                         {"phone", "+1 555 0199"},
                         {"address", "1 Quay St"},
                         {"notes", "Side door"}},
                        owner);
    ASSERT_EQ(created.status, 201) << created;
    auto id = created.data.value("id", "");
    // The update sends a new name, a null e-mail, an empty note, an unknown key and a foreign
    // org_id; keys not sent (phone, address) must keep their values.
    auto r = put("/api/clients/" + id,
                 {{"full_name", "Ada Brook-Hale"},
                  {"email", nullptr},
                  {"notes", ""},
                  {"favourite_colour", "green"},
                  {"org_id", "elsewhere"}},
                 owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["full_name"], "Ada Brook-Hale");
    EXPECT_TRUE(r.data["email"].is_null());
    // An empty string clears the notes, just as null clears the e-mail.
    EXPECT_TRUE(r.data["notes"].is_null());
    EXPECT_EQ(r.data["phone"], "+1 555 0199");
    EXPECT_EQ(r.data["address"], "1 Quay St");
    EXPECT_FALSE(r.data.contains("favourite_colour"));
    // An update that sends only active is accepted and changes that one field.
    EXPECT_EQ(put("/api/clients/" + id, {{"active", false}}, owner).data["active"], false);

    // Client changes need clients.manage.
    auto scheduler = add_user(owner, "scheduler", "sched@acme.test");
    EXPECT_EQ(post("/api/clients", {{"full_name", "X"}}, scheduler).status, 403);
}

TEST_F(PeopleTest, summaries_give_the_current_or_next_shift_the_weeks_count_and_the_clock) {
    auto id = staff("Sam Reyes");
    auto client = make_client(owner, "Iris Vale");
    auto location = make_location(owner, "West Hub", "America/Los_Angeles");
    // A person with no shifts has no next shift, a count of zero and is not clocked in.
    auto empty = get("/api/staff/" + id + "/summary", owner);
    ASSERT_EQ(empty.status, 200) << empty;
    EXPECT_TRUE(empty.data["next_shift"].is_null());
    EXPECT_EQ(empty.data["upcoming_count"], 0);
    EXPECT_EQ(empty.data["is_clocked_in"], false);

    // Offsets in hours: one shift ended, one running since about an hour ago, two within the week,
    // one past eight days, and one two days out that is cancelled next.
    assigned(id, -30);  // ended: not next
    auto current = assigned(id, -1, 4, {{"client_id", client}, {"location_id", location}});
    assigned(id, 24);
    assigned(id, 24 * 6);
    assigned(id, 24 * 8);  // beyond 7 days
    auto cancelled = assigned(id, 48);
    ASSERT_EQ(
        del("/api/shifts/" + cancelled, owner, json{{"mode", "cancel"}, {"reason", "x"}}).status /
            100,
        2);
    {
        auto db = app().pool().acquire();
        // The clock-in is written straight to the store, 50 minutes ago, against the running
        // shift.
        store::shift_clock::insert(*db, owner.org_id, current, id, "clock_in",
                                   at(now() - std::chrono::minutes(50)), "mobile");
    }
    auto s = get("/api/staff/" + id + "/summary", owner);
    ASSERT_EQ(s.status, 200) << s;
    EXPECT_EQ(s.data["is_clocked_in"], true);
    // Only the shifts at +24 and +144 hours count; the running one began before now, the +192 one
    // is past seven days, and the cancelled one is left out.
    EXPECT_EQ(s.data["upcoming_count"], 2) << "starting within 7 days, cancelled ones left out";
    ASSERT_TRUE(s.data["next_shift"].is_object()) << s;
    // The running shift is the one given as next, so a shift in progress wins over later ones.
    EXPECT_EQ(s.data["next_shift"]["client_name"], "Iris Vale");
    EXPECT_EQ(s.data["next_shift"]["location_name"], "West Hub");
    EXPECT_EQ(s.data["next_shift"]["timezone"], "America/Los_Angeles");

    {
        auto db = app().pool().acquire();
        // A clock-out after the clock-in turns is_clocked_in back to false.
        store::shift_clock::insert(*db, owner.org_id, current, id, "clock_out",
                                   at(now() - std::chrono::minutes(1)), "mobile");
    }
    EXPECT_EQ(get("/api/staff/" + id + "/summary", owner).data["is_clocked_in"], false);

    auto c = get("/api/clients/" + client + "/summary", owner);
    ASSERT_EQ(c.status, 200) << c;
    EXPECT_EQ(c.data["full_name"], "Iris Vale");
    EXPECT_EQ(c.data["next_shift"]["location_name"], "West Hub");
    // The client's only shift is the running one: it is still given as next, but not counted as
    // upcoming.
    EXPECT_EQ(c.data["upcoming_count"], 0) << "the current visit started before now";
}

TEST_F(PeopleTest, availability_is_replaced_whole_and_its_clashes_match_the_conflicts_read) {
    // The organisation's zone differs from the London location's, so the test can tell which zone
    // each check uses.
    set_org_zone("America/New_York");
    auto id = staff("Lee Cho");
    auto london = make_location(owner, "London Office", "Europe/London");
    // Windows every day 08:00-20:00 in the shift's zone, and one overnight window kept as sent.
    json windows = json::array();
    // Days 0 to 5 get 08:00 to 20:00; day 6, Sunday, gets an overnight window from 22:00 to 06:00,
    // sent with seconds.
    for (int d = 0; d < 7; ++d)
        windows.push_back({{"day_of_week", d},
                           {"start_time", d == 6 ? "22:00" : "08:00"},
                           {"end_time", d == 6 ? "06:00:00" : "20:00"}});

    // A shift at 21:00-23:00 London time, on a day other than Sunday, is outside.
    auto london_zone = zones::find_zone("Europe/London");
    // The date two days ahead as London sees it; a Sunday is moved on one day so the shift falls
    // under an 08:00-20:00 window.
    auto day = date::year_month_day{
        date::floor<date::days>(zones::instant_to_local(london_zone, now() + date::days{2}))};
    if (availability::day_of_week(day) == 6)
        day = date::year_month_day{date::sys_days{day} + date::days{1}};
    // 21:00 London local time on that date, turned into an instant; the two-hour shift runs past
    // the 20:00 end of that day's window.
    auto start = zones::local_to_instant(
        london_zone, zones::LocalTime{date::local_days{day}} + std::chrono::hours(21));
    auto late = shift(at(start), at(start + std::chrono::hours(2)), {{"location_id", london}});
    ASSERT_EQ(
        post("/api/shifts/" + late.value("id", "") + "/assignments", {{"staff_id", id}}, owner)
            .status,
        200);
    // A day off (in the organisation's zone) over another shift.
    auto off_shift = assigned(id, 24 * 5);
    // The date of the time-off shift as New York sees it, from the same rounded instant assigned()
    // used, so the day off covers that shift.
    auto off_day = zones::format_date(
        zones::local_date_of(zones::find_zone("America/New_York"),
                             date::floor<std::chrono::hours>(now()) + std::chrono::hours(24 * 5)));
    {
        auto db = app().pool().acquire();
        // Approved time off is written straight to the store for that single day.
        store::people::insert_approved_time_off(*db, owner.org_id, id, off_day, off_day, "Away");
    }
    // Beyond 28 days: not listed.
    assigned(id, 24 * 40);
    // No windows: availability is not set, so only the day off clashes.
    auto unset = get("/api/staff/" + id + "/conflicts", owner);
    // With no windows set, only the day-off shift clashes; the London evening shift is not judged
    // against availability.
    ASSERT_EQ(unset.data.size(), 1u) << unset;
    EXPECT_EQ(unset.data[0]["reason"], "time_off");

    auto again = put("/api/staff/" + id + "/availability", windows, owner);
    ASSERT_EQ(again.status, 200) << again;
    auto read = get("/api/staff/" + id + "/availability", owner);
    ASSERT_EQ(read.data.size(), 7u);
    // Times read back as HH:MM:SS whether or not seconds were sent.
    EXPECT_EQ(read.data[0]["start_time"], "08:00:00");
    EXPECT_EQ(read.data[6]["start_time"], "22:00:00");
    EXPECT_EQ(read.data[6]["end_time"], "06:00:00");
    auto clashes = again.data["conflicting_shifts"];
    // The clashes returned by the availability update match the separate conflicts read exactly.
    EXPECT_EQ(clashes, get("/api/staff/" + id + "/conflicts", owner).data);
    std::map<std::string, std::string> reasons;
    for (const auto& c : clashes) reasons[c["shift_id"]] = c["reason"];
    // Only two shifts clash; the day-six one is not listed at all.
    EXPECT_EQ(reasons.size(), 2u) << clashes;
    EXPECT_EQ(reasons[late.value("id", "")], "outside_availability");
    EXPECT_EQ(reasons[off_shift], "time_off");
    // The London shift's clash reports the location's zone, not the organisation's.
    for (const auto& c : clashes)
        if (c["shift_id"] == late["id"]) EXPECT_EQ(c["timezone"], "Europe/London");

    // Replaced whole: an empty list clears every window, and the availability clash goes.
    auto none = put("/api/staff/" + id + "/availability", json::array(), owner);
    ASSERT_EQ(none.status, 200) << none;
    EXPECT_EQ(get("/api/staff/" + id + "/availability", owner).data, json::array());
    // With every window cleared the availability clash goes, and the day off still clashes.
    ASSERT_EQ(none.data["conflicting_shifts"].size(), 1u);
    EXPECT_EQ(none.data["conflicting_shifts"][0]["reason"], "time_off");
}

TEST_F(PeopleTest, conflicts_give_the_reasons_eligibility_gives_for_each_shift) {
    set_org_zone("UTC");
    auto id = staff("Noor Aziz");
    json windows = json::array();
    for (int d = 0; d < 7; ++d)
        windows.push_back({{"day_of_week", d}, {"start_time", "08:00"}, {"end_time", "20:00"}});
    ASSERT_EQ(put("/api/staff/" + id + "/availability", windows, owner).status, 200);
    auto utc = zones::find_zone("UTC");
    // today is midnight UTC of the current date; all shifts below are placed from it by whole
    // hours.
    auto today = zones::start_of_local_day(utc, zones::local_date_of(utc, now()));
    // Day 6 at 12:00 falls inside that date, so off_day is the date six days from today.
    auto off_day =
        zones::format_date(zones::local_date_of(utc, today + std::chrono::hours(24 * 6 + 12)));
    {
        auto db = app().pool().acquire();
        store::people::insert_approved_time_off(*db, owner.org_id, id, off_day, off_day, "Away");
    }
    struct Case {
        const char* label;
        int day, hour, length;
        std::string reason;  // "" when not listed
    } cases[] = {
        {"inside the windows", 2, 10, 4, ""},
        {"in the evening, past the windows", 3, 21, 2, "outside_availability"},
        {"on the day off", 6, 10, 4, "time_off"},
        {"overnight into the day off", 5, 22, 4, "time_off"},
    };
    std::map<std::string, const Case*> by_shift;
    for (const auto& c : cases) {
        auto start = today + std::chrono::hours(24 * c.day + c.hour);
        auto s = shift(at(start), at(start + std::chrono::hours(c.length)));
        auto sid = s.value("id", "");
        ASSERT_EQ(post("/api/shifts/" + sid + "/assignments", {{"staff_id", id}}, owner).status,
                  200)
            << c.label;
        // Pointers into cases stay valid because the array outlives the map.
        by_shift[sid] = &c;
    }
    std::map<std::string, std::string> listed;
    for (const auto& line : get("/api/staff/" + id + "/conflicts", owner).data)
        listed[line["shift_id"]] = line["reason"];
    for (const auto& [sid, c] : by_shift) {
        // A shift missing from the conflicts read counts as an empty reason.
        auto got = listed.count(sid) ? listed[sid] : std::string();
        EXPECT_EQ(got, c->reason) << c->label;
        // The shift's own eligibility answer for the person says the same.
        std::set<std::string> codes;
        for (const auto& e : get("/api/shifts/" + sid + "/eligibility", owner).data)
            if (e["staff_id"] == id)
                for (const auto& r : e["reasons"]) codes.insert(r["code"].get<std::string>());
        // When eligibility gives both codes, time_off is the one expected, so conflicts must list
        // that reason for the shift.
        std::string judged = codes.count("time_off")               ? "time_off"
                             : codes.count("outside_availability") ? "outside_availability"
                                                                   : "";
        EXPECT_EQ(got, judged) << c->label;
    }
}

TEST_F(PeopleTest, deactivation_can_be_tried_and_unassigns_only_what_the_cutoff_allows) {
    auto id = staff("Kim Ode");
    auto started = assigned(id, -1);
    // Shifts at -1, +2 and +48 hours; the cutoff is set only after they are made.
    auto soon = assigned(id, 2);  // inside the 4-hour cutoff: kept
    auto later = assigned(id, 48);
    // A cutoff of 240 minutes, four hours, puts the +2 hour shift inside it.
    sql("UPDATE org_settings SET reassign_cutoff_minutes = 240 WHERE org_id = ?1", owner.org_id);
    auto open = shift(at(now() + std::chrono::hours(72)), at(now() + std::chrono::hours(75)));
    // A pending claim on an open shift 72 hours out is inserted directly, so deactivation has a
    // claim to cancel.
    sql("INSERT INTO open_shift_claims (id, org_id, shift_id, staff_id, status, created_at) "
        "VALUES ('claim-1', ?1, ?2, ?3, 'pending', ?4)",
        owner.org_id, open.value("id", ""), id, at(now()));

    auto tried = post("/api/staff/" + id + "/deactivate", {{"dry_run", true}}, owner);
    ASSERT_EQ(tried.status, 200) << tried;
    // The shift that has started is not listed; the other two come soonest first, with only the
    // first inside the cutoff.
    ASSERT_EQ(tried.data["future_shifts"].size(), 2u) << tried;
    EXPECT_EQ(tried.data["future_shifts"][0]["shift_id"], soon);
    EXPECT_EQ(tried.data["future_shifts"][0]["within_cutoff"], true);
    EXPECT_EQ(tried.data["future_shifts"][1]["within_cutoff"], false);
    EXPECT_EQ(get("/api/staff/" + id, owner).data["active"], true) << "a dry run changes nothing";

    // The +48 hour shift is unassigned, the +2 hour one inside the cutoff is kept, and the one
    // pending claim is cancelled.
    auto done = post("/api/staff/" + id + "/deactivate", {{"unassign_future", true}}, owner);
    ASSERT_EQ(done.status, 200) << done;
    ASSERT_EQ(done.data["unassigned"].size(), 1u);
    EXPECT_EQ(done.data["unassigned"][0]["shift_id"], later);
    ASSERT_EQ(done.data["kept"].size(), 1u);
    EXPECT_EQ(done.data["kept"][0]["shift_id"], soon);
    EXPECT_EQ(done.data["claims_cancelled"], 1);
    EXPECT_EQ(get("/api/staff/" + id, owner).data["active"], false);
    // Reads assignments from the store, not through the service, to see who holds each shift.
    auto holders = [&](const std::string& shift_id) {
        std::set<std::string> out;
        auto db = app().pool().acquire();
        for (const auto& a : store::assignments::of_shift(*db, owner.org_id, shift_id))
            out.insert(a.staff_id);
        return out;
    };
    EXPECT_EQ(holders(started).count(id), 1u) << "a started shift is never touched";
    EXPECT_EQ(holders(soon).count(id), 1u);
    EXPECT_EQ(holders(later).count(id), 0u);

    // An empty body deactivates without unassigning.
    auto other = staff("Lou Ng");
    auto kept = assigned(other, 72);
    // A raw request with no body and no content type still deactivates, and leaves the +72 hour
    // assignment in place.
    auto plain = raw("POST", "/api/staff/" + other + "/deactivate", "",
                     {{"Authorization", "Bearer " + owner.token}});
    ASSERT_EQ(plain.status, 200) << plain;
    EXPECT_EQ(holders(kept).count(other), 1u);
    EXPECT_EQ(get("/api/staff/" + other, owner).data["active"], false);
}

}  // namespace
}  // namespace rotaly::testing
