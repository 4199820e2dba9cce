// Requests over the real service: the decision table of swaps, claims and time off, claim
// closure on each shift event, time-off validation and conflicts, two approvals racing, and
// staff sessions acting for themselves only.

#include "domain/requests.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <set>

#include "shift_test_support.hpp"
#include "store/db.hpp"
#include "util/ids.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;

// Fixture for the request tests. It runs the shared service setup, pins the organisation to UTC
// and creates three staff members. Its helpers write shifts straight into the store, then read
// results back through the API as the owner's session.
class RequestsTest : public ShiftServiceTest {
  protected:
    // The base setup must run first, because it provides the owner session that make_staff uses.
    // Pinning UTC makes each helper's "today" the same calendar day the service uses for the
    // organisation.
    void SetUp() override {
        ShiftServiceTest::SetUp();
        set_org_zone("UTC");
        ana = make_staff(owner, "Ana Silva");
        ben = make_staff(owner, "Ben Cole");
        cat = make_staff(owner, "Cat Diaz");
    }

    // A shift straight into the store, `days` ahead at 09:00-13:00 UTC plus `hour_shift`.
    std::string shift_at(int days, const std::vector<std::string>& people, bool open = false,
                         const std::string& status = "published", int start_hour = 9,
                         int length_hours = 4) {
        // Starts from midnight UTC today and adds whole days, then the start hour. For example,
        // shift_at(5, {ben}, false, "published", 10, 2) runs from 10:00 to 12:00 five days out.
        // That lies inside a default 09:00-13:00 shift on the same day.
        auto day = zones::start_of_local_day(zones::find_zone("UTC"),
                                             zones::local_date_of(zones::find_zone("UTC"), now()));
        auto start = day + hours{24 * days + start_hour};
        auto id = new_id();
        // Writing the row directly skips the API's checks. Tests can therefore make drafts,
        // cancelled shifts, or shifts that are both staffed and open for pickup. created_at and
        // updated_at share the ?7 binding.
        sql("INSERT INTO shifts (id, org_id, start_at, end_at, status, open_for_pickup, "
            "created_at, updated_at) VALUES (?1,?2,?3,?4,?5,?6,?7,?7)",
            id, owner.org_id, at(start), at(start + hours{length_hours}), status, open ? 1 : 0,
            at(now()));
        // Adds one assignment row per listed person. An empty list leaves the shift unstaffed,
        // which is what open-shift claims need.
        for (const auto& p : people)
            sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) VALUES "
                "(?1,?2,?3,?4,?5)",
                new_id(), owner.org_id, id, p, at(now()));
        return id;
    }
    // Returns the holders as a set, so the order of assignments does not matter and an empty set
    // means nobody holds the shift.
    std::set<std::string> people_on(const std::string& shift_id) {
        std::set<std::string> out;
        for (const auto& a : get("/api/shifts/" + shift_id + "/assignments", owner).data)
            out.insert(a["staff_id"].get<std::string>());
        return out;
    }
    // Gives the staff member a login through the office route, then signs in on the staff route
    // with the same credentials. The checks are EXPECTs, so a failure is reported but the test
    // carries on with an empty token.
    std::string staff_token(const std::string& staff_id, const std::string& email) {
        auto made =
            post("/api/staff/" + staff_id + "/provision-login",
                 {{"email", email}, {"password", "staff-pass-1"}, {"role", "staff"}}, owner);
        EXPECT_EQ(made.status, 200) << made;
        auto s = post("/api/auth/staff-login", {{"email", email}, {"password", "staff-pass-1"}});
        EXPECT_EQ(s.status, 200) << s;
        return s.data.value("token", "");
    }
    // Scans the owner's full list for the row whose id matches. If none matches, it returns a null
    // json value.
    json find_in(const std::string& list_path, const std::string& id) {
        for (const auto& r : get(list_path, owner).data)
            if (r["id"] == id) return r;
        return json();
    }
    std::string status_of(const std::string& list_path, const std::string& id) {
        return find_in(list_path, id).value("status", "(missing)");
    }
    // An absent target is sent as JSON null, which makes an offer open to any colleague. Returns
    // the new id, or an empty string if the response has no id.
    std::string offer(const std::string& shift, const std::string& from,
                      const std::optional<std::string>& to) {
        auto r = post("/api/swap-requests",
                      {{"staff_id", from},
                       {"shift_id", shift},
                       {"target_staff_id", to ? json(*to) : json(nullptr)},
                       {"note", "Family visit"}},
                      owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data.value("id", "");
    }
    // Files the claim through the office route on behalf of `who`. It expects 201 Created.
    std::string claim(const std::string& shift, const std::string& who) {
        auto r = post("/api/claims", {{"staff_id", who}, {"shift_id", shift}}, owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data.value("id", "");
    }
    // Adds the offset to today's UTC date as a day count, so month and year boundaries roll over.
    // day(0) is today and day(-1) is yesterday.
    std::string day(int offset) {
        auto utc = zones::find_zone("UTC");
        return zones::format_date(date::year_month_day{
            date::sys_days{zones::local_date_of(utc, now())} + date::days{offset}});
    }
    // Returns the raw response rather than checking it, so callers can assert refusals as well as
    // successes.
    Response ask_time_off(const std::string& who, const std::string& from, const std::string& to,
                          const std::string& kind = "vacation") {
        return post("/api/time-off",
                    {{"staff_id", who}, {"start_date", from}, {"end_date", to}, {"kind", kind}},
                    owner);
    }
    // Counts notification rows in the database directly, matched on organisation, staff member and
    // kind. Rows from earlier steps of the same test are included in the count.
    int staff_notes(const std::string& staff_id, const std::string& kind) {
        auto db = app().pool().acquire();
        auto st = db->prepare(
            "SELECT COUNT(*) FROM staff_notifications WHERE org_id = ?1 AND staff_id = ?2 AND "
            "kind = ?3");
        st.bind_all(owner.org_id, staff_id, kind);
        st.step();
        return static_cast<int>(st.integer(0));
    }

    // Staff ids, filled in by SetUp.
    std::string ana, ben, cat;
};

// Walks one swap through each lifecycle state and applies a manager decision. It checks the reply
// code, the stored status and who holds the shift afterwards. A refused decision must leave both
// the status and the holder as they were.
TEST_F(RequestsTest, swap_decisions_follow_the_lifecycle) {
    // Each row brings a swap of Ana's shift to Ben into a state, then a manager decides.
    struct Case {
        const char* label;
        std::vector<std::string> before;  // steps: accept, decline, cancel, approve, reject
        std::string decision;
        int status;
        std::string final_status;
        bool moved;
    } cases[] = {
        {"pending, approved", {}, "approve", 204, "approved", true},
        {"pending, rejected", {}, "reject", 204, "rejected", false},
        {"staff accepted, approved", {"accept"}, "approve", 204, "approved", true},
        {"staff accepted, rejected", {"accept"}, "reject", 204, "rejected", false},
        {"staff declined", {"decline"}, "approve", 409, "declined_by_staff", false},
        {"cancelled", {"cancel"}, "approve", 409, "cancelled", false},
        {"already rejected", {"reject"}, "approve", 409, "rejected", false},
        {"already approved", {"approve"}, "reject", 409, "approved", true},
    };
    // Each row gets its own shift on day n, n+1 and so on. Shifts that earlier rows moved to Ben
    // therefore never overlap the next row's shift.
    int n = 1;
    for (const auto& c : cases) {
        auto s = shift_at(n++, {ana});
        auto id = offer(s, ana, ben);
        for (const auto& step : c.before)
            ASSERT_EQ(post("/api/swap-requests/" + id + "/" + step, json::object(), owner).status,
                      204)
                << c.label << " " << step;
        auto r = post("/api/swap-requests/" + id + "/" + c.decision, json::object(), owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_EQ(status_of("/api/swap-requests", id), c.final_status) << c.label;
        EXPECT_EQ(people_on(s), c.moved ? std::set<std::string>{ben} : std::set<std::string>{ana})
            << c.label;
    }
    // The colleague hears of the offer; both hear of the decision.
    EXPECT_GE(staff_notes(ben, "swap_offer"), 1);
    EXPECT_GE(staff_notes(ana, "swap_decided"), 1);
}

// The office acts on a request with an optional staff_id. Acting as anyone other than the party
// entitled to that action returns 404, not 403, and the request stays pending.
TEST_F(RequestsTest, an_office_user_answers_and_withdraws_as_the_person_named) {
    // Ana offers her shift to Ben, claims an open shift and asks for a day off; the office
    // answers or withdraws as `staff_id` (none: as the person the request names).
    struct Case {
        const char* label;
        std::string kind;  // swap, claim, time_off
        std::string action;
        std::optional<std::string> as;
        int status;
        std::string final_status;
    } cases[] = {
        {"swap declined as the colleague", "swap", "decline", ben, 204, "declined_by_staff"},
        {"swap declined as no one named", "swap", "decline", std::nullopt, 204,
         "declined_by_staff"},
        {"swap declined as someone else", "swap", "decline", cat, 404, "pending"},
        {"swap declined as the requester", "swap", "decline", ana, 404, "pending"},
        {"swap withdrawn as the requester", "swap", "cancel", ana, 204, "cancelled"},
        {"swap withdrawn as no one named", "swap", "cancel", std::nullopt, 204, "cancelled"},
        {"swap withdrawn as the colleague", "swap", "cancel", ben, 404, "pending"},
        {"claim withdrawn as the claimant", "claim", "cancel", ana, 204, "cancelled"},
        {"claim withdrawn as someone else", "claim", "cancel", ben, 404, "pending"},
        {"time off withdrawn as the person", "time_off", "cancel", ana, 204, "cancelled"},
        {"time off withdrawn as someone else", "time_off", "cancel", cat, 404, "pending"},
    };
    int n = 1;
    for (const auto& c : cases) {
        std::string id, list;
        // Each row builds a fresh request of its kind, all made by Ana. Swaps go to Ben, claims
        // are on an open, unstaffed shift, and time off covers one day.
        if (c.kind == "swap") {
            id = offer(shift_at(n, {ana}), ana, ben);
            list = "/api/swap-requests";
        } else if (c.kind == "claim") {
            id = claim(shift_at(n, {}, true), ana);
            list = "/api/claims";
        } else {
            // The time-off rows use single days 30+n. The two rows fall on different days, so
            // neither conflicts with the other.
            auto made = ask_time_off(ana, day(30 + n), day(30 + n));
            ASSERT_EQ(made.status, 201) << made;
            id = made.data["id"].get<std::string>();
            list = "/api/time-off";
        }
        // The counter advances only after the row's request is made, so every row gets its own
        // day.
        ++n;
        json body = json::object();
        // Without staff_id, the service takes the person the request names: the colleague for
        // decline, the requester for cancel.
        if (c.as) body["staff_id"] = *c.as;
        auto path = (c.kind == "swap" ? "/api/swap-requests/" : list + "/") + id + "/" + c.action;
        auto r = post(path, body, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_EQ(status_of(list, id), c.final_status) << c.label;
    }
}

// Approving a swap re-checks that the move still fits. Each row breaks one condition after the
// offer is made. Approval must then answer 409 with a readable message and leave both the swap and
// the assignments untouched.
TEST_F(RequestsTest, swap_approval_is_refused_when_the_move_no_longer_fits) {
    struct Case {
        const char* label;
        std::function<void(const std::string& shift)> change;
        std::string error;
    } cases[] = {
        {"the requester no longer holds it",
         [&](const std::string& s) {
             // Removes Ana's assignment, so the requester no longer holds the shift she offered.
             sql("DELETE FROM shift_assignments WHERE shift_id = ?1 AND staff_id = ?2", s, ana);
         },
         "Ana Silva no longer holds this shift"},
        {"the shift was cancelled",
         [&](const std::string& s) {
             sql("UPDATE shifts SET status = 'cancelled' WHERE id = ?1", s);
         },
         "This shift was cancelled"},
        {"the shift has started",
         [&](const std::string& s) {
             // Moves the start one hour into the past, so the shift counts as already started.
             sql("UPDATE shifts SET start_at = ?1 WHERE id = ?2", at(now() - hours{1}), s);
         },
         "This shift has already started"},
        {"the colleague is inactive",
         [&](const std::string&) { sql("UPDATE staff SET active = 0 WHERE id = ?1", ben); },
         "Ben Cole is inactive"},
        {"the colleague already works it",
         [&](const std::string& s) {
             // Assigns Ben next to Ana, so the colleague already works the shift.
             sql("INSERT INTO shift_assignments (id, org_id, shift_id, staff_id, created_at) "
                 "VALUES (?1,?2,?3,?4,?5)",
                 new_id(), owner.org_id, s, ben, at(now()));
         },
         "Ben Cole already works this shift"},
        {"the colleague is booked at the same time",
         [&](const std::string&) { shift_at(5, {ben}, false, "published", 10, 2); },
         "Ben Cole cannot take this shift: Overlaps 10:00–12:00"},
    };
    // Every row uses a fresh shift on day 5, 09:00-13:00, offered by Ana to Ben.
    for (const auto& c : cases) {
        // Undoes earlier rows: Ben is reactivated after the inactive row and loses the assignments
        // from the last two rows. Without this reset, those leftovers would change the error
        // message in later rows.
        sql("UPDATE staff SET active = 1 WHERE id = ?1", ben);
        sql("DELETE FROM shift_assignments WHERE staff_id = ?1", ben);
        auto s = shift_at(5, {ana});
        auto id = offer(s, ana, ben);
        c.change(s);
        // Takes a snapshot of the holders, to prove the refused approval changed none of them.
        auto before = people_on(s);
        auto r = post("/api/swap-requests/" + id + "/approve", json::object(), owner);
        EXPECT_EQ(r.status, 409) << c.label << ": " << r;
        EXPECT_EQ(r.error(), c.error) << c.label;
        EXPECT_EQ(status_of("/api/swap-requests", id), "pending") << c.label;
        EXPECT_EQ(people_on(s), before) << c.label;
        // Withdraws each offer once it has been checked. The reply is not asserted.
        post("/api/swap-requests/" + id + "/cancel", json::object(), owner);
    }
}

// An offer with no named colleague goes to whoever accepts it first. Once accepted, it is named to
// that person, hidden from the others, and can then be approved.
TEST_F(RequestsTest, an_offer_to_nobody_goes_to_the_first_who_accepts_and_not_before) {
    auto s = shift_at(3, {ana});
    auto id = offer(s, ana, std::nullopt);
    // Nobody took it yet: approving would move the shift to no one.
    auto early = post("/api/swap-requests/" + id + "/approve", json::object(), owner);
    EXPECT_EQ(early.status, 409) << early;
    EXPECT_EQ(people_on(s), std::set<std::string>{ana});
    EXPECT_EQ(status_of("/api/swap-requests", id), "pending");

    auto ben_token = staff_token(ben, "ben@staff.test");
    auto cat_token = staff_token(cat, "cat@staff.test");
    // Cat's staff session sees the open offer. Its target_name is still null because no one is
    // named yet.
    auto offers = call("GET", "/api/staff-app/swap-offers", std::nullopt, cat_token);
    ASSERT_EQ(offers.status, 200) << offers;
    ASSERT_EQ(offers.data.size(), 1u);
    EXPECT_TRUE(offers.data[0]["target_name"].is_null());
    // An unnamed offer cannot be declined by a colleague, only accepted.
    EXPECT_EQ(
        call("POST", "/api/staff-app/swap-requests/" + id + "/decline", std::nullopt, cat_token)
            .status,
        409);
    EXPECT_EQ(
        call("POST", "/api/staff-app/swap-requests/" + id + "/accept", std::nullopt, cat_token)
            .status,
        204);
    // Cat's acceptance named her, so Ben's later acceptance cannot find the offer.
    auto second =
        call("POST", "/api/staff-app/swap-requests/" + id + "/accept", std::nullopt, ben_token);
    EXPECT_EQ(second.status, 404) << second;  // now named to Cat, so hidden from Ben
    auto row = find_in("/api/swap-requests", id);
    EXPECT_EQ(row["status"], "accepted_by_staff");
    EXPECT_EQ(row["target_name"], "Cat Diaz");
    // The manager's approval now moves the shift from Ana to Cat.
    EXPECT_EQ(post("/api/swap-requests/" + id + "/approve", json::object(), owner).status, 204);
    EXPECT_EQ(people_on(s), std::set<std::string>{cat});
}

// Staff sessions act only on their own records. The staff routes take the acting person from the
// token. Other people's requests either refuse creation or answer 404, and office routes answer
// 403.
TEST_F(RequestsTest, staff_act_for_their_own_record_only) {
    auto ana_token = staff_token(ana, "ana@staff.test");
    auto ben_token = staff_token(ben, "ben@staff.test");
    auto s = shift_at(4, {ana});
    // Ben cannot offer Ana's shift; Ana can.
    auto theirs = call("POST", "/api/staff-app/swap-requests",
                       json{{"shift_id", s}, {"target_staff_id", cat}}, ben_token);
    EXPECT_EQ(theirs.status, 400) << theirs;
    auto mine = call("POST", "/api/staff-app/swap-requests",
                     json{{"shift_id", s}, {"target_staff_id", cat}}, ana_token);
    ASSERT_EQ(mine.status, 201) << mine;
    auto id = mine.data["id"].get<std::string>();
    EXPECT_EQ(mine.data["requester_name"], "Ana Silva");
    // Ben is not named: the offer is not his to answer or withdraw.
    for (const char* action : {"accept", "decline", "cancel"})
        EXPECT_EQ(call("POST", "/api/staff-app/swap-requests/" + id + "/" + action, std::nullopt,
                       ben_token)
                      .status,
                  404)
            << action;
    // Time off from the staff app carries no staff_id; it is filed for the token's owner.
    auto time_off =
        call("POST", "/api/staff-app/time-off",
             json{{"start_date", day(10)}, {"end_date", day(11)}, {"kind", "personal"}}, ana_token);
    ASSERT_EQ(time_off.status, 201) << time_off;
    auto to_id = time_off.data["id"].get<std::string>();
    EXPECT_EQ(call("POST", "/api/staff-app/time-off/" + to_id + "/cancel", std::nullopt, ben_token)
                  .status,
              404);
    // Ana's own list holds her single swap and her single time-off request. Ben's list holds no
    // swaps, because he did not make the offer.
    auto own = call("GET", "/api/staff-app/requests", std::nullopt, ana_token);
    ASSERT_EQ(own.status, 200) << own;
    EXPECT_EQ(own.data["swaps"].size(), 1u);
    EXPECT_EQ(own.data["time_off"].size(), 1u);
    EXPECT_EQ(call("GET", "/api/staff-app/requests", std::nullopt, ben_token).data["swaps"].size(),
              0u);
    // An office user's staff_id is ignored by the staff routes; staff cannot reach office ones.
    EXPECT_EQ(call("POST", "/api/time-off",
                   json{{"staff_id", ben},
                        {"start_date", day(12)},
                        {"end_date", day(12)},
                        {"kind", "sick"}},
                   ana_token)
                  .status,
              403);
    EXPECT_EQ(call("GET", "/api/swap-requests", std::nullopt, ana_token).status, 403);
}

// A claim is accepted only on a published, unstaffed shift that is open for pickup and has not
// started, and only from someone eligible for it. Each row builds one such shift and checks the
// code and message of the office claim made for Ana.
TEST_F(RequestsTest, a_claim_is_taken_only_on_an_open_shift_by_someone_who_may_see_it) {
    auto nurse = make_skill(owner, "Nursing");
    // The service type requires the Nursing skill. Ana is never given that skill.
    auto type = make_service_type(owner, "Nursing visit", "#ff0000", {nurse});
    struct Case {
        const char* label;
        std::function<std::string()> shift;  // answers the shift's id
        int status;
        std::string error;
    } cases[] = {
        {"an open shift", [&] { return shift_at(2, {}, true); }, 201, ""},
        {"a draft", [&] { return shift_at(2, {}, true, "draft"); }, 409,
         "This shift is not open for pickup"},
        {"not flagged for pickup", [&] { return shift_at(2, {}, false); }, 409,
         "This shift is not open for pickup"},
        {"somebody holds it", [&] { return shift_at(2, {ben}, true); }, 409,
         "This shift is not open for pickup"},
        {"already started",
         [&] {
             auto s = shift_at(2, {}, true);
             sql("UPDATE shifts SET start_at = ?1 WHERE id = ?2", at(now() - hours{1}), s);
             return s;
         },
         409, "This shift has already started"},
        {"a skill is missing",
         [&] {
             // The service type is attached after the shift is inserted, so the open shift now
             // demands a skill Ana lacks.
             auto s = shift_at(2, {}, true);
             sql("UPDATE shifts SET service_type_id = ?1 WHERE id = ?2", type, s);
             return s;
         },
         409, "Ana Silva cannot claim this shift: Missing skills: Nursing"},
        {"she works at that time",
         [&] {
             // Ana holds 11:00-13:00 on day 3, and the open shift there runs 09:00-13:00. The
             // overlap reported is the span of her existing shift.
             shift_at(3, {ana}, false, "published", 11, 2);
             return shift_at(3, {}, true);
         },
         409, "Ana Silva cannot claim this shift: Overlaps 11:00–13:00"},
        {"she is on approved time off",
         [&] {
             // Approved sick leave on day 6 is written directly. The refusal names the kind as
             // "Sick leave" and gives that date.
             sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, "
                 "kind, status, created_at) VALUES (?1,?2,?3,?4,?4,'sick','approved',?5)",
                 new_id(), owner.org_id, ana, day(6), at(now()));
             return shift_at(6, {}, true);
         },
         409, "Ana Silva cannot claim this shift: On approved time off (Sick leave) " + day(6)},
    };
    for (const auto& c : cases) {
        auto s = c.shift();
        auto r =
            post("/api/claims", {{"staff_id", ana}, {"shift_id", s}, {"note", "Happy to"}}, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_EQ(r.error(), c.error) << c.label;
        // The second claim is tried only on the row that succeeded. A duplicate pending claim for
        // the same person and shift is refused with 409.
        if (r.status == 201) {
            EXPECT_EQ(r.data["status"], "pending");
            EXPECT_EQ(r.data["staff_name"], "Ana Silva");
            // One pending claim per person and shift.
            auto again = post("/api/claims", {{"staff_id", ana}, {"shift_id", s}}, owner);
            EXPECT_EQ(again.status, 409) << again;
        }
    }
}

// Approving one claim assigns the claimant, declines every rival, switches pickup off and notifies
// both claimants once each.
TEST_F(RequestsTest, approving_a_claim_assigns_and_declines_the_rivals) {
    auto s = shift_at(2, {}, true);
    auto first = claim(s, ana);
    auto rival = claim(s, ben);
    auto r = post("/api/claims/" + first + "/approve", json::object(), owner);
    ASSERT_EQ(r.status, 204) << r;
    EXPECT_EQ(people_on(s), std::set<std::string>{ana});
    EXPECT_EQ(status_of("/api/claims", first), "approved");
    EXPECT_EQ(status_of("/api/claims", rival), "declined");
    EXPECT_FALSE(get("/api/shifts/" + s, owner).data["open_for_pickup"].get<bool>());
    EXPECT_EQ(staff_notes(ben, "claim_decided"), 1);
    EXPECT_EQ(staff_notes(ana, "claim_decided"), 1);
    // Decisions only from pending.
    EXPECT_EQ(post("/api/claims/" + rival + "/approve", json::object(), owner).status, 409);
    EXPECT_EQ(post("/api/claims/" + first + "/decline", json::object(), owner).status, 409);
    auto pending = get("/api/claims?status=pending", owner);
    EXPECT_EQ(pending.data.size(), 0u);
    // An unknown status filter is rejected with 400 rather than returning an empty list.
    EXPECT_EQ(get("/api/claims?status=waiting", owner).status, 400);
}

// Each of the three shift events closes every pending claim on that shift as cancelled. Ben then
// gets a claim_closed notice whose text gives the matching reason.
TEST_F(RequestsTest, pending_claims_close_on_each_shift_event) {
    struct Case {
        const char* label;
        std::function<Response(const std::string& shift)> event;
        std::string why;
    } cases[] = {
        {"assigned by hand",
         [&](const std::string& s) {
             return post("/api/shifts/" + s + "/assignments", {{"staff_id", cat}}, owner);
         },
         "a manager staffed the shift."},
        {"pickup switched off",
         [&](const std::string& s) {
             return post("/api/shifts/" + s + "/open-for-pickup", {{"open", false}}, owner);
         },
         "the shift is no longer open for pickup."},
        {"cancelled",
         [&](const std::string& s) {
             return del("/api/shifts/" + s, owner, json{{"mode", "cancel"}, {"reason", "Flu"}});
         },
         "the shift was cancelled."},
    };
    for (const auto& c : cases) {
        auto s = shift_at(2, {}, true);
        auto a = claim(s, ana);
        auto b = claim(s, ben);
        auto r = c.event(s);
        // The event replies differ (200, 201 or 204), so only success below 300 is required.
        ASSERT_LT(r.status, 300) << c.label << ": " << r;
        EXPECT_EQ(status_of("/api/claims", a), "cancelled") << c.label;
        EXPECT_EQ(status_of("/api/claims", b), "cancelled") << c.label;
        // Reads Ben's notice for this shift straight from the store, because the reason exists
        // only in the body text.
        auto db = app().pool().acquire();
        auto st = db->prepare(
            "SELECT body FROM staff_notifications WHERE staff_id = ?1 AND shift_id = ?2 AND kind "
            "= 'claim_closed'");
        st.bind_all(ben, s);
        ASSERT_TRUE(st.step()) << c.label;
        EXPECT_NE(st.text(0).find(c.why), std::string::npos) << c.label << ": " << st.text(0);
    }
}

// Claims on a shift that has started cannot be approved. The expiry tick marks only those claims
// expired and notifies the claimant.
TEST_F(RequestsTest, claims_on_started_shifts_expire_on_the_tick_and_cannot_be_approved) {
    auto s = shift_at(2, {}, true);
    auto a = claim(s, ana);
    auto later = claim(shift_at(3, {}, true), ben);
    // Only Ana's shift is moved into the past. Ben's claim on day 3 must survive the tick.
    sql("UPDATE shifts SET start_at = ?1 WHERE id = ?2", at(now() - hours{1}), s);
    auto refused = post("/api/claims/" + a + "/approve", json::object(), owner);
    EXPECT_EQ(refused.status, 409) << refused;
    EXPECT_EQ(refused.error(), "This shift has already started");
    EXPECT_EQ(people_on(s), std::set<std::string>{});
    {
        auto db = app().pool().acquire();
        // The tick returns how many claims it expired. Here that is one, Ana's.
        EXPECT_EQ(requests::claims::expire_started(*db), 1);
    }
    EXPECT_EQ(status_of("/api/claims", a), "expired");
    EXPECT_EQ(status_of("/api/claims", later), "pending");
    EXPECT_EQ(staff_notes(ana, "claim_expired"), 1);
}

// Two rival claims are approved at the same moment over four rounds. Exactly one approval may win:
// one 204 and one 409 with a message, one assignment, and the claims end approved and declined.
TEST_F(RequestsTest, two_rival_approvals_at_once_leave_one_assignment) {
    for (int round = 0; round < 4; ++round) {
        auto s = shift_at(2 + round, {}, true);
        auto a = claim(s, ana);
        auto b = claim(s, ben);
        // The lambdas capture a, b and owner by reference. Both futures are read before the round
        // ends, so the captures outlive the calls.
        auto first = std::async(std::launch::async, [&] {
            return post("/api/claims/" + a + "/approve", json::object(), owner);
        });
        auto second = std::async(std::launch::async, [&] {
            return post("/api/claims/" + b + "/approve", json::object(), owner);
        });
        auto r1 = first.get(), r2 = second.get();
        std::multiset<int> statuses = {r1.status, r2.status};
        EXPECT_EQ(statuses, (std::multiset<int>{204, 409})) << r1 << r2;
        auto loser = r1.status == 409 ? r1 : r2;
        EXPECT_FALSE(loser.error().empty()) << loser;
        EXPECT_EQ(people_on(s).size(), 1u);
        std::multiset<std::string> states = {status_of("/api/claims", a),
                                             status_of("/api/claims", b)};
        EXPECT_EQ(states, (std::multiset<std::string>{"approved", "declined"}));
    }
}

// With auto-approval on and a 10-hour weekly limit, a claim that would pass the limit stays
// pending with a flag. The next claim within the limit is approved at once and declines the
// earlier one.
TEST_F(RequestsTest, auto_approval_takes_the_first_eligible_claim_unless_it_passes_the_limit) {
    sql("UPDATE org_settings SET open_shift_auto_approve = 1, weekly_hours_limit = 10 WHERE "
        "org_id = ?1",
        owner.org_id);
    // Ana already works 8 hours that week; 4 more would pass the limit of 10.
    shift_at(14, {ana}, false, "published", 0, 8);
    // Ana's 00:00-08:00 shift and this 12:00-16:00 one fall on day 14, the same day and hence the
    // same week. 8 + 4 = 12 hours exceeds 10, while Ben's 0 + 4 = 4 hours does not.
    auto s = shift_at(14, {}, true, "published", 12, 4);
    auto over = post("/api/claims", {{"staff_id", ana}, {"shift_id", s}}, owner);
    ASSERT_EQ(over.status, 201) << over;
    EXPECT_EQ(over.data["status"], "pending");
    EXPECT_TRUE(over.data["would_exceed_weekly_limit"].get<bool>());
    auto within = post("/api/claims", {{"staff_id", ben}, {"shift_id", s}}, owner);
    ASSERT_EQ(within.status, 201) << within;
    EXPECT_EQ(within.data["status"], "approved");
    EXPECT_EQ(people_on(s), std::set<std::string>{ben});
    EXPECT_EQ(status_of("/api/claims", over.data["id"]), "declined");
}

// Availability and the weekly limit are judged in the zone of the shift's location, not the
// organisation's. They are flags only and never stop a claim or its approval.
TEST_F(RequestsTest, claim_flags_are_judged_in_the_shifts_zone_and_never_block) {
    // The organisation keeps UTC; the location is in Auckland. Ana is available on
    // Mondays 08:00-18:00 there.
    auto akl = make_location(owner, "Auckland office", std::string("Pacific/Auckland"));
    sql("INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, "
        "end_time) VALUES (?1,?2,?3,0,'08:00:00','18:00:00')",
        new_id(), owner.org_id, ana);
    // Next Monday 10:00-12:00 in Auckland (Sunday evening in UTC).
    auto zone = zones::find_zone("Pacific/Auckland");
    auto local_today = date::sys_days{zones::local_date_of(zone, now())};
    // iso_encoding runs from 1 for Monday to 7 for Sunday. So (8 - iso) % 7 counts days to the
    // next Monday: 0 on a Monday, 1 on a Sunday, 5 on a Wednesday.
    auto until_monday = (8 - date::weekday{local_today}.iso_encoding()) % 7;
    // Adds a further week, so the shift is always at least seven days ahead. The day count is then
    // reused as a local Auckland date.
    auto monday = date::local_days{
        (local_today + date::days{7 + static_cast<int>(until_monday)}).time_since_epoch()};
    // 10:00 on that Auckland date becomes an instant through the zone's offset. The shift
    // therefore starts before midnight UTC on the previous day.
    auto start = zones::local_to_instant(zone, zones::LocalTime{monday} + hours{10});
    auto s = new_id();
    sql("INSERT INTO shifts (id, org_id, start_at, end_at, status, open_for_pickup, location_id, "
        "created_at, updated_at) VALUES (?1,?2,?3,?4,'published',1,?5,?6,?6)",
        s, owner.org_id, at(start), at(start + hours{2}), akl, at(now()));
    auto c = post("/api/claims", {{"staff_id", ana}, {"shift_id", s}}, owner);
    ASSERT_EQ(c.status, 201) << c;
    EXPECT_FALSE(c.data["outside_availability"].get<bool>());
    EXPECT_EQ(c.data["timezone"], "Pacific/Auckland");
    // Ana's eligibility entry must carry no reasons, which shows that availability was read in
    // Auckland time.
    for (const auto& e : get("/api/shifts/" + s + "/eligibility", owner).data)
        if (e["staff_id"] == ana) {
            EXPECT_TRUE(e["reasons"].empty()) << e;
        }
    // Ben has availability on another day only: the flag shows and approval still goes.
    sql("INSERT INTO availability_windows (id, org_id, staff_id, day_of_week, start_time, "
        "end_time) VALUES (?1,?2,?3,2,'08:00:00','18:00:00')",
        new_id(), owner.org_id, ben);
    // A 1-hour limit, so this 2-hour shift alone exceeds it.
    sql("UPDATE org_settings SET weekly_hours_limit = 1 WHERE org_id = ?1", owner.org_id);
    auto flagged = claim(s, ben);
    auto row = find_in("/api/claims", flagged);
    EXPECT_TRUE(row["outside_availability"].get<bool>()) << row;
    EXPECT_TRUE(row["would_exceed_weekly_limit"].get<bool>()) << row;
    EXPECT_EQ(post("/api/claims/" + flagged + "/approve", json::object(), owner).status, 204);
}

// Time-off requests are checked for dates, range, length, kind, reason size and overlap. A refused
// request must add no row to the list.
TEST_F(RequestsTest, time_off_requests_are_validated_and_store_nothing_when_refused) {
    // A pending request for days 20-22 is stored directly, for the overlap row.
    sql("INSERT INTO time_off_requests (id, org_id, staff_id, start_date, end_date, kind, "
        "status, created_at) VALUES (?1,?2,?3,?4,?5,'vacation','pending',?6)",
        new_id(), owner.org_id, ana, day(20), day(22), at(now()));
    struct Case {
        const char* label;
        json body;
        int status;
    } cases[] = {
        {"today, one day", {{"start_date", day(0)}, {"end_date", day(0)}, {"kind", "sick"}}, 201},
        {"not a date", {{"start_date", "2030-02-30"}, {"end_date", day(3)}, {"kind", "sick"}}, 400},
        {"ends before it starts",
         {{"start_date", day(5)}, {"end_date", day(4)}, {"kind", "sick"}},
         400},
        {"in the past", {{"start_date", day(-1)}, {"end_date", day(1)}, {"kind", "sick"}}, 400},
        {"365 days ahead",
         {{"start_date", day(365)}, {"end_date", day(365)}, {"kind", "other"}},
         201},
        {"366 days ahead",
         {{"start_date", day(366)}, {"end_date", day(366)}, {"kind", "other"}},
         400},
        {"92 days long",
         {{"start_date", day(100)}, {"end_date", day(191)}, {"kind", "vacation"}},
         201},
        {"93 days long",
         {{"start_date", day(200)}, {"end_date", day(292)}, {"kind", "vacation"}},
         400},
        {"unknown kind",
         {{"start_date", day(30)}, {"end_date", day(30)}, {"kind", "holiday"}},
         400},
        {"reason too long",
         {{"start_date", day(31)},
          {"end_date", day(31)},
          {"kind", "personal"},
          {"reason", std::string(1001, 'x')}},
         400},
        {"a 1,000-character reason",
         {{"start_date", day(32)},
          {"end_date", day(32)},
          {"kind", "personal"},
          {"reason", std::string(1000, 'x')}},
         201},
        {"overlaps a pending request",
         {{"start_date", day(22)}, {"end_date", day(24)}, {"kind", "personal"}},
         409},
        {"touches an approved one",
         {{"start_date", day(100)}, {"end_date", day(100)}, {"kind", "sick"}},
         409},
    };
    for (const auto& c : cases) {
        // Before the last row, the 92-day request starting on day 100 is approved directly. A
        // one-day request on day 100 then conflicts with approved time off.
        if (std::string(c.label) == "touches an approved one")
            sql("UPDATE time_off_requests SET status = 'approved' WHERE start_date = ?1", day(100));
        // Counts the rows before and after each request. A 201 must add exactly one row and any
        // refusal must add none.
        auto before = get("/api/time-off", owner).data.size();
        json body = c.body;
        body["staff_id"] = ana;
        auto r = post("/api/time-off", body, owner);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_EQ(get("/api/time-off", owner).data.size(), before + (r.status == 201 ? 1 : 0))
            << c.label;
    }
    // Staff sessions are refused while the mobile section is off; the office is not.
    auto token = staff_token(ben, "ben@staff.test");
    sql("UPDATE org_settings SET mobile_time_off_enabled = 0 WHERE org_id = ?1", owner.org_id);
    json ask = {{"start_date", day(3)}, {"end_date", day(3)}, {"kind", "sick"}};
    EXPECT_EQ(call("POST", "/api/staff-app/time-off", ask, token).status, 403);
    EXPECT_EQ(ask_time_off(ben, day(3), day(3), "sick").status, 201);
}

// Approving time off reports the shifts the person still holds in the range, but leaves every
// assignment in place. Those days then block recommendations and claims.
TEST_F(RequestsTest, approved_time_off_reports_the_shifts_still_held_and_never_unassigns) {
    // Days 5 to 7: a shift each day, an overnight one from day 4 into day 5, a cancelled one,
    // and one on day 8 that is outside.
    std::vector<std::string> inside = {shift_at(5, {ana}), shift_at(6, {ana}), shift_at(7, {ana}),
                                       shift_at(4, {ana}, false, "published", 22, 4)};
    shift_at(6, {ana}, false, "cancelled", 14, 2);
    shift_at(8, {ana});
    auto asked = ask_time_off(ana, day(5), day(7));
    ASSERT_EQ(asked.status, 201) << asked;
    auto id = asked.data["id"].get<std::string>();
    EXPECT_EQ(asked.data["conflicting_shift_count"], 4);
    // Ben's shift is inserted after his request was made. The listed count of 1 reflects a shift
    // added afterwards.
    auto one = ask_time_off(ben, day(5), day(5), "sick");
    shift_at(5, {ben}, false, "published", 14, 2);
    EXPECT_EQ(find_in("/api/time-off", one.data["id"])["conflicting_shift_count"], 1);

    // Approval returns 200 with the shifts still held, rather than 204.
    auto r = post("/api/time-off/" + id + "/approve", {{"manager_note", "Enjoy"}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    std::set<std::string> held;
    for (const auto& s : r.data["conflicting_shifts"]) held.insert(s["id"].get<std::string>());
    EXPECT_EQ(held, std::set<std::string>(inside.begin(), inside.end()));
    for (const auto& s : inside) EXPECT_EQ(people_on(s), std::set<std::string>{ana});
    // Out of recommendations and pickup for those days.
    auto open = shift_at(6, {}, true, "published", 18, 2);
    for (const auto& e : get("/api/shifts/" + open + "/eligibility", owner).data)
        if (e["staff_id"] == ana) {
            EXPECT_EQ(e["reasons"][0]["code"], "time_off") << e;
        }
    EXPECT_EQ(post("/api/claims", {{"staff_id", ana}, {"shift_id", open}}, owner).status, 409);
    EXPECT_EQ(staff_notes(ana, "time_off_decided"), 1);
    // An approved request cannot be declined afterwards.
    EXPECT_EQ(post("/api/time-off/" + id + "/decline", json::object(), owner).status, 409);

    // Withdrawing: an approved request before its first day, not on or after it.
    EXPECT_EQ(post("/api/time-off/" + id + "/cancel", json::object(), owner).status, 204);
    EXPECT_EQ(status_of("/api/time-off", id), "cancelled");
    // Cat's request starts today. Once approved, it can no longer be withdrawn and stays approved.
    auto today = ask_time_off(cat, day(0), day(1));
    ASSERT_EQ(today.status, 201);
    auto today_id = today.data["id"].get<std::string>();
    ASSERT_EQ(post("/api/time-off/" + today_id + "/approve", json::object(), owner).status, 200);
    EXPECT_EQ(post("/api/time-off/" + today_id + "/cancel", json::object(), owner).status, 409);
    EXPECT_EQ(status_of("/api/time-off", today_id), "approved");
}

// Approving time off cancels the person's pending claims on shifts inside its days only. The
// day-12 claim stays pending.
TEST_F(RequestsTest, approving_time_off_withdraws_the_persons_claims_on_those_days) {
    auto s = shift_at(9, {}, true);
    auto c = claim(s, ana);
    auto other = claim(shift_at(12, {}, true), ana);
    auto asked = ask_time_off(ana, day(9), day(9));
    ASSERT_EQ(post("/api/time-off/" + asked.data["id"].get<std::string>() + "/approve",
                   json::object(), owner)
                  .status,
              200);
    EXPECT_EQ(status_of("/api/claims", c), "cancelled");
    EXPECT_EQ(status_of("/api/claims", other), "pending");
}

// Another organisation's session gets 404 for every decision and withdrawal on these requests. It
// sees an empty swap list and cannot claim a shift here for a staff member it does not have.
TEST_F(RequestsTest, another_organisations_requests_are_not_found) {
    auto s = shift_at(3, {ana});
    auto swap = offer(s, ana, ben);
    auto c = claim(shift_at(4, {}, true), ben);
    auto t = ask_time_off(cat, day(3), day(3)).data["id"].get<std::string>();
    auto other = register_org("Other Care", "owner@other.test");
    for (const auto& path :
         {"/api/swap-requests/" + swap + "/approve", "/api/swap-requests/" + swap + "/accept",
          "/api/claims/" + c + "/approve", "/api/claims/" + c + "/cancel",
          "/api/time-off/" + t + "/approve", "/api/time-off/" + t + "/cancel"})
        EXPECT_EQ(post(path, json::object(), other).status, 404) << path;
    EXPECT_EQ(get("/api/swap-requests", other).data.size(), 0u);
    EXPECT_EQ(post("/api/claims", {{"staff_id", ana}, {"shift_id", s}}, other).status, 404);
}

// Uses the shift service fixture only for its pool and owner. The test drives store transactions
// directly.
class NestedTransactionTest : public ShiftServiceTest {};

// A transaction opened inside another rolls back only its own writes when it ends uncommitted. Its
// committed writes persist only if the outer transaction commits.
TEST_F(NestedTransactionTest, an_inner_transaction_rolls_back_alone_and_commits_with_the_outer) {
    auto db = app().pool().acquire();
    // Counts the organisation's skills on the same connection the transactions use.
    auto count = [&] {
        auto st = db->prepare("SELECT COUNT(*) FROM skills WHERE org_id = ?1");
        st.bind_all(owner.org_id);
        st.step();
        return st.integer(0);
    };
    auto add = [&](const char* name) {
        db->prepare("INSERT INTO skills (id, org_id, name, created_at) VALUES (?1,?2,?3,?4)")
            .bind_all(new_id(), owner.org_id, name, at(now()))
            .run();
    };
    auto before = count();
    {
        store::Transaction outer(*db, owner.org_id);
        add("Kept");
        {
            store::Transaction inner(*db, owner.org_id);
            add("Dropped");
        }  // not committed: rolled back to its start
        {
            store::Transaction inner(*db, owner.org_id);
            add("Kept too");
            inner.commit();
        }
        outer.commit();
    }
    EXPECT_EQ(count(), before + 2);
    {
        store::Transaction outer(*db, owner.org_id);
        add("Gone");
        store::Transaction inner(*db, owner.org_id);
        add("Gone too");
        inner.commit();
    }  // the outer one never committed
    EXPECT_EQ(count(), before + 2);
}

}  // namespace
}  // namespace rotaly::testing

namespace rotaly::testing {
namespace {

// Checks the seeded demo organisation rather than rows the test builds itself.
class RequestsDemoTest : public ServiceTest {};

// The demo data must show every swap, claim and time-off state. It must also give the demo staff
// sign-in an offer named to that person and at least one open shift.
TEST_F(RequestsDemoTest, shows_every_state_and_leaves_the_staff_sign_in_something_to_do) {
    auto demo = seed_demo();
    const auto& m = demo.manager;
    auto swaps = get("/api/swap-requests", m).data;
    std::set<std::string> swap_states;
    int unnamed_pending = 0;
    for (const auto& w : swaps) {
        swap_states.insert(w["status"].get<std::string>());
        // Counts pending offers that still name no colleague.
        unnamed_pending += w["status"] == "pending" && w["target_name"].is_null();
    }
    EXPECT_EQ(swap_states,
              (std::set<std::string>{"pending", "accepted_by_staff", "declined_by_staff",
                                     "approved", "rejected", "cancelled"}))
        << swaps;
    EXPECT_GE(unnamed_pending, 1);

    auto claims = get("/api/claims", m).data;
    std::set<std::string> claim_states;
    std::map<std::string, int> pending_per_shift;
    bool both_flags = false;
    // Looks for a pending claim carrying both flags at once, and tallies pending claims per shift.
    for (const auto& c : claims) {
        claim_states.insert(c["status"].get<std::string>());
        if (c["status"] == "pending") ++pending_per_shift[c["shift_id"].get<std::string>()];
        both_flags = both_flags || (c["status"] == "pending" && c["outside_availability"] == true &&
                                    c["would_exceed_weekly_limit"] == true);
    }
    EXPECT_EQ(claim_states,
              (std::set<std::string>{"pending", "approved", "declined", "cancelled", "expired"}))
        << claims;
    EXPECT_TRUE(both_flags) << claims;
    int rivals = 0;
    // A shift with two or more pending claims has rivals, and at least one such shift must exist.
    for (const auto& [shift, n] : pending_per_shift) rivals += n >= 2;
    EXPECT_GE(rivals, 1);

    auto time_off = get("/api/time-off", m).data;
    std::set<std::string> off_states;
    std::set<int> pending_conflicts;
    for (const auto& t : time_off) {
        off_states.insert(t["status"].get<std::string>());
        if (t["status"] == "pending")
            pending_conflicts.insert(t["conflicting_shift_count"].get<int>());
    }
    EXPECT_EQ(off_states, (std::set<std::string>{"pending", "approved", "declined", "cancelled"}));
    // Pending time off must include one request that conflicts with one shift and another that
    // conflicts with three.
    EXPECT_TRUE(pending_conflicts.count(1) && pending_conflicts.count(3)) << time_off;

    // Signs in as a seeded staff member using the configured demo password.
    auto amelia = post("/api/auth/staff-login", {{"email", "amelia.carter@staff.demo.rotaly.test"},
                                                 {"password", app().config().demo_password}});
    ASSERT_EQ(amelia.status, 200) << amelia;
    auto token = amelia.data["token"].get<std::string>();
    auto offers = call("GET", "/api/staff-app/swap-offers", std::nullopt, token);
    bool named_to_her = false;
    // A string target_name means the offer is named to someone. The staff route lists it to her.
    for (const auto& o : offers.data) named_to_her = named_to_her || o["target_name"].is_string();
    EXPECT_TRUE(named_to_her) << offers;
    auto open = call("GET", "/api/staff-app/open-shifts", std::nullopt, token);
    EXPECT_FALSE(open.data.empty()) << open;
}

// The demo history must look lived-in. For each kind of request, creation times lie in the past,
// span at least 48 hours and include one from the last 24 hours, and the list is newest first.
TEST_F(RequestsDemoTest, requests_were_made_and_decided_over_the_past_days) {
    auto demo = seed_demo();
    auto now_t = zones::now();
    for (const char* path : {"/api/swap-requests", "/api/claims", "/api/time-off"}) {
        auto list = get(path, demo.manager).data;
        ASSERT_GE(list.size(), 4u) << path;
        std::vector<zones::Instant> made;
        for (const auto& r : list) {
            auto t = zones::parse_instant(r["created_at"].get<std::string>());
            ASSERT_TRUE(t) << r;
            EXPECT_LT(*t, now_t) << path << " " << r;
            made.push_back(*t);
        }
        auto [first, last] = std::minmax_element(made.begin(), made.end());
        EXPECT_GE(*last - *first, std::chrono::hours{48})
            << path << ": all made at about the same time";
        EXPECT_LE(now_t - *last, std::chrono::hours{24}) << path << ": nothing recent";
        // The list stays newest first.
        EXPECT_TRUE(std::is_sorted(made.rbegin(), made.rend())) << path;
    }
    // Answers and decisions follow the request and precede now.
    auto db = app().pool().acquire();
    // Each query returns the made, answered and decided times. COALESCE fills a missing stage with
    // the one before it, so an undecided row compares equal rather than failing. Claims and time
    // off have no answer stage, so created_at appears twice.
    for (const char* sql :
         {"SELECT created_at, COALESCE(responded_at, created_at), COALESCE(decided_at, "
          "COALESCE(responded_at, created_at)), status FROM swap_requests WHERE org_id = ?1",
          "SELECT created_at, created_at, COALESCE(decided_at, created_at), status FROM "
          "open_shift_claims WHERE org_id = ?1",
          "SELECT created_at, created_at, COALESCE(decided_at, created_at), status FROM "
          "time_off_requests WHERE org_id = ?1"}) {
        auto st = db->prepare(sql);
        st.bind_all(demo.manager.org_id);
        int decided_earlier = 0;
        // The times are compared as stored text against format_instant(now). So the stored and
        // formatted instants must share one layout.
        while (st.step()) {
            auto made = st.text(0), answered = st.text(1), decided = st.text(2);
            EXPECT_LE(made, answered) << sql << " " << st.text(3);
            EXPECT_LE(answered, decided) << sql << " " << st.text(3);
            EXPECT_LT(decided, zones::format_instant(now_t)) << sql << " " << st.text(3);
            // Counts the decided rows whose decision is more than 12 hours old. Each table needs
            // at least two.
            decided_earlier += st.text(3) != "pending" &&
                               decided < zones::format_instant(now_t - std::chrono::hours{12});
        }
        EXPECT_GE(decided_earlier, 2) << sql << ": decisions all made just now";
    }
}

}  // namespace
}  // namespace rotaly::testing
