// Drafts send ids straight from the page's lists: creating a shift or a series and assigning
// staff must refuse ids of another organisation (not found, nothing stored), callers without
// the permission (forbidden), and take the organisation from the session only.

#include "shift_test_support.hpp"

namespace rotaly::testing {
namespace {

// Each test gets a second organisation, and both organisations get a location, service type,
// client and staff member. A test can then swap exactly one of the caller's own references for the
// other organisation's and compare the outcomes.
class ShiftReferencesTest : public ShiftServiceTest {
  protected:
    void SetUp() override {
        ShiftServiceTest::SetUp();
        other = register_org("Other Org", "other@x.test");
        foreign.location = make_location(other, "Elsewhere");
        foreign.service_type = make_service_type(other, "Their visit");
        foreign.client = make_client(other, "Their client");
        foreign.staff = make_staff(other, "Their carer");
        own.location = make_location(owner, "Depot");
        own.service_type = make_service_type(owner, "Visit");
        own.client = make_client(owner, "Mrs Jones");
        own.staff = make_staff(owner, "Ana Lopez");
    }

    // Counts one organisation's rows in one table. Only the organisation id is bound; the table
    // name goes into the SQL text as given, so callers pass literal table names.
    std::size_t count(const std::string& table, const std::string& org_id) {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT COUNT(*) FROM " + table + " WHERE org_id = ?1");
        st.bind_all(org_id);
        st.step();
        return static_cast<std::size_t>(st.integer(0));
    }
    // Sums shifts, series and assignments for both organisations. A row written under either one
    // changes the total, including a row filed under the wrong organisation.
    std::size_t stored() {
        return count("shifts", owner.org_id) + count("shift_series", owner.org_id) +
               count("shift_assignments", owner.org_id) + count("shifts", other.org_id) +
               count("shift_series", other.org_id) + count("shift_assignments", other.org_id);
    }

    // Ids of the four record kinds an organisation owns: foreign holds the other organisation's,
    // own holds the caller's.
    struct Refs {
        std::string location, service_type, client, staff;
    };
    Member other;
    Refs foreign, own;
};

TEST_F(ShiftReferencesTest, AnotherOrganisationsRecordsAreNotFoundAndNothingIsStored) {
    const json window = {{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T17:00:00Z"}};
    const json rule = {{"rrule", "FREQ=WEEKLY;BYDAY=MO,WE"},
                       {"start_time", "09:00:00"},
                       {"end_time", "17:00:00"},
                       {"start_date", "2030-01-06"}};
    // Each row names the body member to overwrite and the id to put there; label only feeds
    // failure messages.
    const struct {
        const char* label;
        const char* member;
        std::string id;
    } references[] = {
        {"location", "location_id", foreign.location},
        {"service type", "service_type_id", foreign.service_type},
        {"client", "client_id", foreign.client},
        {"an id of nothing", "location_id", "00000000-0000-4000-8000-000000000000"},
    };
    // Snapshot taken before any refused request, compared once all of them have run.
    const std::size_t before = stored();
    for (const auto& ref : references) {
        // Every reference is tried against both the one-off shift endpoint and the series
        // endpoint, so four rows make eight requests.
        for (const auto& [path, base] : {std::pair{"/api/shifts", window},
                                         std::pair{"/api/series", rule}}) {
            // Start from all of the caller's own ids, then overwrite exactly one member, so a 404
            // can only come from that member.
            json body = base;
            body["location_id"] = own.location;
            body["service_type_id"] = own.service_type;
            body["client_id"] = own.client;
            body[ref.member] = ref.id;
            auto r = post(path, body, owner);
            EXPECT_EQ(r.status, 404) << path << " with another organisation's " << ref.label
                                     << ": " << r;
            // The error must name the overwritten member, e.g. "client_id" for the client row, so
            // a 404 raised for some other field still fails.
            EXPECT_NE(r.error().find(ref.member), std::string::npos) << path << ": " << r;
        }
    }
    // A refused request stores nothing, neither a shift nor a partly built series.
    EXPECT_EQ(stored(), before);

    // The same bodies with this organisation's own records go through.
    json body = window;
    body.update({{"location_id", own.location},
                 {"service_type_id", own.service_type},
                 {"client_id", own.client}});
    // The same window with only own ids must give 201, which shows the 404s above came from the
    // swapped id and not a malformed body.
    auto created = post("/api/shifts", body, owner);
    ASSERT_EQ(created.status, 201) << created;
    const std::string path = "/api/shifts/" + created.data["id"].get<std::string>();

    // Staff: another organisation's person is not found and no assignment is made.
    auto theirs = post(path + "/assignments", {{"staff_id", foreign.staff}}, owner);
    // The refused assignment must leave the list empty; assigning the caller's own staff then
    // answers 200 and the list holds exactly one.
    EXPECT_EQ(theirs.status, 404) << theirs;
    EXPECT_EQ(get(path + "/assignments", owner).data.size(), 0u);
    EXPECT_EQ(post(path + "/assignments", {{"staff_id", own.staff}}, owner).status, 200);
    EXPECT_EQ(get(path + "/assignments", owner).data.size(), 1u);
}

TEST_F(ShiftReferencesTest, TheOrganisationComesFromTheSessionOnly) {
    const std::size_t before = stored();
    // A body naming the other organisation is refused outright.
    auto named = post("/api/shifts",
                      {{"org_id", other.org_id},
                       {"start_at", "2030-01-01T09:00:00Z"},
                       {"end_at", "2030-01-01T17:00:00Z"}},
                      owner);
    // An org_id member in the body naming another organisation is answered 403 rather than
    // ignored.
    EXPECT_EQ(named.status, 403) << named;
    auto series_named = post("/api/series",
                             {{"org_id", other.org_id},
                              {"rrule", "FREQ=DAILY;COUNT=2"},
                              {"start_time", "09:00:00"},
                              {"end_time", "10:00:00"}},
                             owner);
    EXPECT_EQ(series_named.status, 403) << series_named;
    // Neither refused request wrote to either organisation.
    EXPECT_EQ(stored(), before);

    // A query or header naming it changes nothing: the shift lands in the caller's own.
    auto r = raw("POST", "/api/shifts?org_id=" + other.org_id,
                 json{{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T17:00:00Z"}}
                     .dump(),
                 {{"Authorization", "Bearer " + owner.token},
                  {"Content-Type", "application/json"},
                  {"X-Org-Id", other.org_id}});
    // The query parameter and X-Org-Id header are ignored: the shift is created and counted under
    // the owner's organisation only.
    ASSERT_EQ(r.status, 201) << r;
    EXPECT_EQ(count("shifts", owner.org_id), 1u);
    EXPECT_EQ(count("shifts", other.org_id), 0u);
}

TEST_F(ShiftReferencesTest, CallersWithoutThePermissionAreForbidden) {
    auto scheduler = add_user(owner, "scheduler", "sched@acme.test");
    auto created = post("/api/shifts",
                        {{"start_at", "2030-01-01T09:00:00Z"}, {"end_at", "2030-01-01T17:00:00Z"}},
                        scheduler);
    // Baseline before any revocation: the scheduler can create a shift, and that shift supplies
    // the path for the assignment case.
    ASSERT_EQ(created.status, 201) << "schedulers create shifts by default: " << created;
    const std::string path = "/api/shifts/" + created.data["id"].get<std::string>();

    // Sets granted to 0 on the scheduler role's existing rows for both permissions in this
    // organisation only; the update touches no row that does not already exist.
    for (const char* permission : {"shifts.create", "shifts.reassign"}) {
        sql("UPDATE role_permissions SET granted = 0 WHERE org_id = ?1 AND role = 'scheduler' "
            "AND permission = ?2",
            owner.org_id, std::string(permission));
    }
    const std::size_t before = stored();
    const struct {
        const char* label;
        std::string path;
        json body;
    } cases[] = {
        {"shift",
         "/api/shifts",
         {{"start_at", "2030-01-02T09:00:00Z"}, {"end_at", "2030-01-02T17:00:00Z"}}},
        {"series",
         "/api/series",
         {{"rrule", "FREQ=DAILY;COUNT=2"}, {"start_time", "09:00:00"}, {"end_time", "10:00:00"}}},
        {"assignment", path + "/assignments", {{"staff_id", own.staff}}},
    };
    // Each of the three requests must answer 403, and none may change the stored total.
    for (const auto& c : cases) {
        auto r = post(c.path, c.body, scheduler);
        EXPECT_EQ(r.status, 403) << c.label << ": " << r;
    }
    EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace rotaly::testing
