// The settings calls against a real service: places, team accounts, rates, policies and
// their dry runs, and the policy gates on shifts.

#include <fstream>
#include <sstream>
#include <thread>

#include "domain/missed.hpp"
#include "shift_test_support.hpp"
#include "store/rates_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Builds on ShiftServiceTest, which supplies owner, shift, series, at and now.
class SettingsApi : public ShiftServiceTest {
  protected:
    // Inserts a pay rate straight through the store for the owner's organisation, skipping the
    // API's checks. It returns the new row's id.
    std::string pay_rate(const std::string& staff, const std::string& skill, double rate,
                         const std::string& day) {
        auto db = app().pool().acquire();
        store::rates::PayRateRow r{new_id(), staff, skill, rate, day};
        store::rates::insert_pay_rate(*db, owner.org_id, r);
        return r.id;
    }
    // Returns the UTC calendar date a given number of whole days from now; day_in(0) is today in
    // UTC.
    static std::string day_in(int days) {
        return zones::format_date(
            zones::local_date_of(zones::find_zone("UTC"), zones::now() + hours{24 * days}));
    }
    // Builds a complete shift-policy body in which only the three cutoffs vary. No-show flagging
    // is on, the grace is 15 minutes and the late threshold is 10. The body is complete because a
    // missing member is refused.
    json policy(int cancel, int edit, int reassign) {
        return {{"cancel_cutoff_minutes", cancel},     {"edit_cutoff_minutes", edit},
                {"reassign_cutoff_minutes", reassign}, {"open_shift_auto_approve", false},
                {"no_show_auto_flag", true},           {"no_show_grace_after_end_minutes", 15},
                {"late_threshold_minutes", 10}};
    }
    // The sum of one CSV column of the shift export.
    double export_total(const std::vector<std::string>& ids, const std::string& column) {
        // Splits the first line of the CSV on commas to find the column's index. Each later row
        // adds that cell as a number and skips rows that are too short or have an empty cell.
        // Cells are split on every comma, without handling quotes.
        auto r = post("/api/shifts/export", {{"shift_ids", ids}}, owner);
        EXPECT_EQ(r.status, 200) << r;
        std::istringstream lines(r.body);
        std::string line;
        std::getline(lines, line);
        std::vector<std::string> header;
        std::stringstream hs(line);
        for (std::string cell; std::getline(hs, cell, ',');) header.push_back(cell);
        auto col = std::find(header.begin(), header.end(), column) - header.begin();
        double total = 0;
        while (std::getline(lines, line)) {
            std::vector<std::string> cells;
            std::stringstream cs(line);
            for (std::string cell; std::getline(cs, cell, ',');) cells.push_back(cell);
            if (static_cast<std::size_t>(col) < cells.size() && !cells[col].empty())
                total += std::stod(cells[col]);
        }
        return total;
    }
};

TEST_F(SettingsApi, PlacesAreCreatedChangedAndReadBack) {
    auto skill = post("/api/skills", {{"name", "Forklift"}}, owner);
    ASSERT_EQ(skill.status, 201) << skill;
    // The org_id in the body is ignored and the name is trimmed, so " Depot " is stored as
    // "Depot". A null timezone and null coordinates are accepted.
    auto loc = post("/api/locations",
                    {{"org_id", "ignored"},
                     {"name", " Depot "},
                     {"timezone", nullptr},
                     {"latitude", nullptr},
                     {"longitude", nullptr}},
                    owner);
    ASSERT_EQ(loc.status, 201) << loc;
    EXPECT_EQ(loc.data["name"], "Depot");
    auto id = loc.data["id"].get<std::string>();
    // The update sends the whole record, including active; the bad-input test shows that leaving a
    // member out is refused.
    auto put_loc = put("/api/locations/" + id,
                       {{"id", id},
                        {"name", "Depot"},
                        {"address", "1 Quay Road"},
                        {"timezone", "Europe/London"},
                        {"latitude", 51.5},
                        {"longitude", -0.12},
                        {"active", true}},
                       owner);
    ASSERT_EQ(put_loc.status, 200) << put_loc;
    EXPECT_EQ(put_loc.data["timezone"], "Europe/London");
    EXPECT_EQ(put_loc.data["latitude"], 51.5);

    // The response lists the names of the required skills, not the ids sent.
    auto type = post(
        "/api/service-types",
        {{"name", "Loading"}, {"color", "#7367F0"}, {"required_skill_ids", {skill.data["id"]}}},
        owner);
    ASSERT_EQ(type.status, 201) << type;
    EXPECT_EQ(type.data["required_skills"], json::array({"Forklift"}));
    // The toggle leaves out a null colour; the record keeps what it had.
    auto toggled =
        put("/api/service-types/" + type.data["id"].get<std::string>(),
            {{"name", "Loading"}, {"active", false}, {"required_skill_ids", json::array()}}, owner);
    ASSERT_EQ(toggled.status, 200) << toggled;
    EXPECT_EQ(toggled.data["active"], false);
    EXPECT_EQ(toggled.data["color"], "#7367F0");
    EXPECT_EQ(toggled.data["required_skills"], json::array());

    // The zone update answers 204 with no body, and the read returns the zone as a bare string.
    EXPECT_EQ(put("/api/settings/timezone", {{"timezone", "America/Chicago"}}, owner).status, 204);
    EXPECT_EQ(get("/api/settings/timezone", owner).data, "America/Chicago");
}

// Each case must fail with its own status and error message. A snapshot of every settings list,
// taken before and after, must be identical, so a refusal never leaves a partial write.
TEST_F(SettingsApi, BadInputIsRefusedAndNothingIsStored) {
    auto skill = make_skill(owner, "Driving");
    auto other = register_org("Other Org", "owner@other.test");
    auto foreign_skill = make_skill(other, "Lifting");
    json good_loc = {{"name", "Site"},      {"address", nullptr},   {"timezone", nullptr},
                     {"latitude", nullptr}, {"longitude", nullptr}, {"active", true}};
    auto loc = post("/api/locations", good_loc, owner).data["id"].get<std::string>();
    struct Case {
        const char* label;
        const char* method;
        std::string path;
        json body;
        int status;
    };
    // Returns a copy of base with one key replaced, or removed when the value is the discarded
    // sentinel; base itself is never changed.
    auto with = [](json base, const char* key, json value) {
        if (value.is_discarded())
            base.erase(key);
        else
            base[key] = value;
        return base;
    };
    json removed = json::value_t::discarded;
    json good_type = {{"name", "Visit"}, {"color", "#00BAD1"}, {"required_skill_ids", {skill}}};
    json good_billing = {{"service_type_id", "x"},
                         {"client_id", nullptr},
                         {"rate", 10},
                         {"effective_date", "2030-01-01"}};
    // The refused values sit just past the limits: 101 characters for a name, 90.5 and 180.5 for
    // coordinates, 169 weekly hours, 10081 minutes for a cutoff (one more than 7 × 24 × 60), 1441
    // minutes of grace, 241 late minutes, and radii of 19 and 5001 metres. Another organisation's
    // skill answers 404, as if it did not exist. "DRIVING" and an address differing only in case
    // both clash with existing entries (409).
    std::vector<Case> cases = {
        {"blank location name", "POST", "/api/locations", with(good_loc, "name", "  "), 400},
        {"over-long name", "POST", "/api/locations", with(good_loc, "name", std::string(101, 'a')),
         400},
        {"unknown zone", "POST", "/api/locations", with(good_loc, "timezone", "Mars/Base"), 400},
        {"latitude beyond 90", "PUT", "/api/locations/" + loc,
         with(with(good_loc, "latitude", 90.5), "longitude", 0), 400},
        {"longitude beyond 180", "PUT", "/api/locations/" + loc,
         with(with(good_loc, "latitude", 10), "longitude", 180.5), 400},
        {"half a pair", "PUT", "/api/locations/" + loc, with(good_loc, "latitude", 51.5), 400},
        {"missing timezone member", "POST", "/api/locations", with(good_loc, "timezone", removed),
         400},
        {"latitude as text", "PUT", "/api/locations/" + loc,
         with(with(good_loc, "latitude", "51.5"), "longitude", 0), 400},
        {"missing active on the whole record", "PUT", "/api/locations/" + loc,
         with(good_loc, "active", removed), 400},
        {"colour name", "POST", "/api/service-types", with(good_type, "color", "red"), 400},
        {"short colour", "POST", "/api/service-types", with(good_type, "color", "#12345"), 400},
        {"missing skill list", "POST", "/api/service-types",
         with(good_type, "required_skill_ids", removed), 400},
        {"another organisation's skill", "POST", "/api/service-types",
         with(good_type, "required_skill_ids", {foreign_skill}), 404},
        {"duplicate skill in another case", "POST", "/api/skills", {{"name", "DRIVING"}}, 409},
        {"zone the tz database lacks",
         "PUT",
         "/api/settings/timezone",
         {{"timezone", "UTC+3"}},
         400},
        {"weekly limit 0",
         "PUT",
         "/api/settings/work-settings",
         {{"weekly_hours_limit", 0}, {"overtime_multiplier", 1.5}, {"breaks_enabled", false}},
         400},
        {"weekly limit 169",
         "PUT",
         "/api/settings/work-settings",
         {{"weekly_hours_limit", 169}, {"overtime_multiplier", 1.5}, {"breaks_enabled", false}},
         400},
        {"multiplier 0.9",
         "PUT",
         "/api/settings/work-settings",
         {{"weekly_hours_limit", 40}, {"overtime_multiplier", 0.9}, {"breaks_enabled", false}},
         400},
        {"breaks as text",
         "PUT",
         "/api/settings/work-settings",
         {{"weekly_hours_limit", 40}, {"overtime_multiplier", 1.5}, {"breaks_enabled", "yes"}},
         400},
        {"cutoff past the cap", "PUT", "/api/settings/shift-policy", policy(10081, 0, 0), 400},
        {"negative cutoff", "PUT", "/api/settings/shift-policy", policy(0, -5, 0), 400},
        {"fractional cutoff", "PUT", "/api/settings/shift-policy",
         with(policy(0, 0, 0), "edit_cutoff_minutes", 10.5), 400},
        {"grace 1441", "PUT", "/api/settings/shift-policy",
         with(policy(0, 0, 0), "no_show_grace_after_end_minutes", 1441), 400},
        {"late 241", "PUT", "/api/settings/shift-policy",
         with(policy(0, 0, 0), "late_threshold_minutes", 241), 400},
        {"missing policy member", "PUT", "/api/settings/shift-policy",
         with(policy(0, 0, 0), "open_shift_auto_approve", removed), 400},
        {"radius 19",
         "PUT",
         "/api/settings/mobile",
         {{"mobile_clock_enabled", true},
          {"mobile_availability_enabled", true},
          {"mobile_time_off_enabled", true},
          {"geofence_enabled", true},
          {"geofence_radius_meters", 19}},
         400},
        {"radius 5001",
         "PUT",
         "/api/settings/mobile",
         {{"mobile_clock_enabled", true},
          {"mobile_availability_enabled", true},
          {"mobile_time_off_enabled", true},
          {"geofence_enabled", true},
          {"geofence_radius_meters", 5001}},
         400},
        {"negative billing rate", "POST", "/api/billing-rates", with(good_billing, "rate", -1),
         400},
        {"absurd billing rate", "POST", "/api/billing-rates", with(good_billing, "rate", 1e9), 400},
        {"unreal date", "POST", "/api/billing-rates",
         with(good_billing, "effective_date", "2030-02-30"), 400},
        {"bulk delta 0",
         "POST",
         "/api/pay-rates/bulk",
         {{"skill_id", skill}, {"delta", 0}, {"effective_date", "2030-01-01"}},
         400},
        {"owner account",
         "POST",
         "/api/users",
         {{"full_name", "Second Owner"},
          {"email", "o2@acme.test"},
          {"password", "long-enough"},
          {"role", "owner"},
          {"location_id", nullptr}},
         400},
        {"short temporary password",
         "POST",
         "/api/users",
         {{"full_name", "Sam"},
          {"email", "sam@acme.test"},
          {"password", "short"},
          {"role", "manager"},
          {"location_id", nullptr}},
         400},
        {"e-mail already used",
         "POST",
         "/api/users",
         {{"full_name", "Copy"},
          {"email", "OWNER@acme.test"},
          {"password", "long-enough"},
          {"role", "manager"},
          {"location_id", nullptr}},
         409},
        {"dry_run of nonsense",
         "PUT",
         "/api/settings/timezone?dry_run=maybe",
         {{"timezone", "UTC"}},
         400},
    };
    // Concatenates the bodies of nine list and settings reads, so any stored change anywhere shows
    // up as a difference.
    auto snapshot = [&] {
        return get("/api/locations", owner).body + get("/api/service-types", owner).body +
               get("/api/skills", owner).body + get("/api/settings/shift-policy", owner).body +
               get("/api/settings/mobile", owner).body +
               get("/api/settings/work-settings", owner).body +
               get("/api/billing-rates", owner).body + get("/api/users", owner).body +
               get("/api/settings/timezone", owner).body;
    };
    auto before = snapshot();
    for (const auto& c : cases) {
        auto r = call(c.method, c.path, c.body, owner.token);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        if (r.status >= 400) {
            EXPECT_FALSE(r.error().empty()) << c.label;
        }
    }
    // The one accepted case stored the same values it read.
    EXPECT_EQ(snapshot(), before);
}

// An allowed case passes with any status below 300, and a denied case must be exactly 403.
TEST_F(SettingsApi, KeysPerCallAndRole) {
    auto manager = add_user(owner, "manager", "m@acme.test");
    auto scheduler = add_user(owner, "scheduler", "s@acme.test");
    auto office = add_user(owner, "office_user", "o@acme.test");
    struct Case {
        const char* label;
        const Member* who;
        const char* method;
        std::string path;
        json body;
        bool allowed;
    };
    std::vector<Case> cases = {
        {"manager adds a service type",
         &manager,
         "POST",
         "/api/service-types",
         {{"name", "A"}, {"color", nullptr}, {"required_skill_ids", json::array()}},
         true},
        {"manager adds no location",
         &manager,
         "POST",
         "/api/locations",
         {{"name", "L"}, {"timezone", nullptr}, {"latitude", nullptr}, {"longitude", nullptr}},
         false},
        {"manager reads the team", &manager, "GET", "/api/users", nullptr, true},
        {"manager makes no account",
         &manager,
         "POST",
         "/api/users",
         {{"full_name", "X"},
          {"email", "x@acme.test"},
          {"password", "long-enough"},
          {"role", "scheduler"},
          {"location_id", nullptr}},
         false},
        {"scheduler reads no team", &scheduler, "GET", "/api/users", nullptr, false},
        {"scheduler reads the policy", &scheduler, "GET", "/api/settings/shift-policy", nullptr,
         true},
        {"office user reads mobile settings", &office, "GET", "/api/settings/mobile", nullptr,
         true},
        {"manager changes no policy", &manager, "PUT", "/api/settings/shift-policy",
         policy(0, 0, 0), false},
        {"manager reads pay rates", &manager, "GET", "/api/pay-rates", nullptr, true},
        {"scheduler reads no pay rates", &scheduler, "GET", "/api/pay-rates", nullptr, false},
        {"manager reads billing rates", &manager, "GET", "/api/billing-rates", nullptr, true},
    };
    for (const auto& c : cases) {
        // A null body in the table means the call is sent with no body at all.
        auto r = call(c.method, c.path,
                      c.body.is_null() ? std::nullopt : std::optional<json>(c.body), c.who->token);
        if (c.allowed)
            EXPECT_LT(r.status, 300) << c.label << ": " << r;
        else
            EXPECT_EQ(r.status, 403) << c.label << ": " << r;
    }

    // A skill may be added with either service type or staff management.
    auto grant = [&](const char* key, bool granted) {
        // Changes the manager role's permission through the API and requires a 2xx answer.
        auto r = put("/api/permissions/roles",
                     {{"role", "manager"}, {"permission", key}, {"granted", granted}}, owner);
        ASSERT_EQ(r.status / 100, 2) << r;
    };
    // With service-type management removed, staff management alone still allows adding a skill.
    // With both removed the answer is 403, and restoring either one allows it again.
    grant("service_types.manage", false);
    EXPECT_EQ(post("/api/skills", {{"name", "Via staff"}}, manager).status, 201);
    grant("staff.manage", false);
    EXPECT_EQ(post("/api/skills", {{"name", "Via nothing"}}, manager).status, 403);
    grant("service_types.manage", true);
    EXPECT_EQ(post("/api/skills", {{"name", "Via types"}}, manager).status, 201);
}

TEST_F(SettingsApi, ANewAccountSignsInAtOnceAndDeactivationEndsItsSessions) {
    auto loc = make_location(owner, "North");
    std::string password = "temporary-pass-1";
    // The address is given in mixed case, yet sign-in and the team list use the lower-case form,
    // so addresses are compared and listed in lower case.
    auto made = post("/api/users",
                     {{"full_name", "Nia Scheduler"},
                      {"email", "Nia@Acme.test"},
                      {"password", password},
                      {"role", "scheduler"},
                      {"location_id", loc}},
                     owner);
    ASSERT_EQ(made.status, 201) << made;
    auto nia = sign_in("nia@acme.test", password);
    ASSERT_FALSE(nia.token.empty());
    EXPECT_EQ(get("/api/shifts?from=2030-01-01&to=2030-01-02", nia).status, 200);

    auto team = get("/api/users", owner);
    auto row = std::find_if(team.data.begin(), team.data.end(),
                            [](const json& m) { return m["email"] == "nia@acme.test"; });
    ASSERT_NE(row, team.data.end());
    EXPECT_EQ((*row)["location_id"], loc);
    EXPECT_EQ((*row)["role"], "scheduler");
    EXPECT_EQ((*row)["active"], true);

    // The temporary password is never mailed, logged or stored in clear.
    std::ifstream log(mail_log_path());
    std::string mail((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_EQ(mail.find(password), std::string::npos);
    {
        auto db = app().pool().acquire();
        auto st = db->prepare("SELECT password_hash FROM users WHERE email = 'nia@acme.test'");
        ASSERT_TRUE(st.step());
        // rfind with position 0 can only match at the start, so this checks that the stored hash
        // begins with the argon2id prefix.
        EXPECT_EQ(st.text(0).rfind("$argon2id$", 0), 0u);
    }

    // An owner cannot deactivate their own account.
    EXPECT_EQ(post("/api/users/" + owner.user_id + "/deactivate", json::object(), owner).status,
              400)
        << "never the caller";
    // Deactivation ends the new account's existing token at once, and later sign-ins fail with the
    // message shown.
    auto off = post("/api/users/" + nia.user_id + "/deactivate", json::object(), owner);
    ASSERT_EQ(off.status, 204) << off;
    auto after = get("/api/shifts?from=2030-01-01&to=2030-01-02", nia);
    EXPECT_EQ(after.status, 401) << after;
    auto again =
        post("/api/auth/desktop-login", {{"email", "nia@acme.test"}, {"password", password}});
    EXPECT_EQ(again.status, 401);
    EXPECT_EQ(again.error(), "This account has been deactivated. Ask your organisation's owner.");
}

// Ivo is inactive and is left out, so only Ana is updated. Her rate effective on day_in(40) is the
// scheduled 25, so the new row is 25 + 1 = 26, and there are now four rows.
TEST_F(SettingsApi, BulkAdjustmentOnASmallRateHistory) {
    auto care = make_skill(owner, "Care");
    auto ana = make_staff(owner, "Ana Active", {care});
    auto ivo = make_staff(owner, "Ivo Inactive", {care});
    sql("UPDATE staff SET active = 0 WHERE id = ?1", ivo);
    pay_rate(ana, care, 20, "2025-01-01");
    pay_rate(ana, care, 25, day_in(30));  // a raise already scheduled
    pay_rate(ivo, care, 20, "2025-01-01");

    // Dated after the raise, the adjustment builds on it.
    auto r = post("/api/pay-rates/bulk",
                  {{"skill_id", care}, {"delta", 1}, {"effective_date", day_in(40)}}, owner);
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["updated"], 1);
    auto rates = get("/api/pay-rates", owner).data;
    ASSERT_EQ(rates.size(), 4u) << rates;
    EXPECT_EQ(rates[0]["staff_name"], "Ana Active");
    EXPECT_EQ(rates[0]["effective_date"], day_in(40)) << "newest first";
    EXPECT_EQ(rates[0]["rate"], 26);

    // Two adjustments at once are both applied, one after the other.
    std::thread a([&] {
        post("/api/pay-rates/bulk",
             {{"skill_id", care}, {"delta", 2}, {"effective_date", day_in(50)}}, owner);
    });
    std::thread b([&] {
        post("/api/pay-rates/bulk",
             {{"skill_id", care}, {"delta", 3}, {"effective_date", day_in(50)}}, owner);
    });
    a.join();
    b.join();
    rates = get("/api/pay-rates", owner).data;
    EXPECT_EQ(rates[0]["effective_date"], day_in(50));
    EXPECT_EQ(rates[0]["rate"], 31) << rates;

    // Below zero for one person refuses everyone.
    auto low = make_staff(owner, "Lou Low", {care});
    pay_rate(low, care, 1, "2025-01-01");
    auto refused =
        post("/api/pay-rates/bulk",
             {{"skill_id", care}, {"delta", -1.5}, {"effective_date", day_in(60)}}, owner);
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.error().find("Lou Low"), std::string::npos) << refused;
    EXPECT_EQ(get("/api/pay-rates", owner).data.size(), rates.size() + 1);
}

// The shift lasts 250 minutes. Ana's rate 20 is in effect from 2025-01-01, and the new rate dated
// today applies because the shift is three days ahead.
TEST_F(SettingsApi, BulkDryRunMatchesTheRealCallAndTheExportToTheCent) {
    auto care = make_skill(owner, "Care");
    auto type = make_service_type(owner, "Visit", std::nullopt, {care});
    auto ana = make_staff(owner, "Ana", {care});
    pay_rate(ana, care, 20, "2025-01-01");
    auto start = zones::now() + hours{24 * 3};
    auto s = shift(at(start), at(start + minutes{250}), {{"service_type_id", type}});
    ASSERT_EQ(post("/api/shifts/" + s["id"].get<std::string>() + "/assignments",
                   {{"staff_id", ana}}, owner)
                  .status,
              200);
    std::vector<std::string> ids = {s["id"]};
    double pay_before = export_total(ids, "Pay");

    // 1.37 × 250 / 60 is 5.7083. Matching 5.71 within 0.001 means the preview rounds to the cent,
    // and the export's Pay difference must round the same way.
    json body = {{"skill_id", care}, {"delta", 1.37}, {"effective_date", day_in(0)}};
    auto dry = post("/api/pay-rates/bulk?dry_run=true", body, owner);
    ASSERT_EQ(dry.status, 200) << dry;
    EXPECT_EQ(dry.data["dry_run"], true);
    EXPECT_EQ(dry.data["updated"], 1);
    EXPECT_FALSE(dry.data["summary"].get<std::string>().empty());
    EXPECT_EQ(get("/api/pay-rates", owner).data.size(), 1u) << "nothing stored";

    auto real = post("/api/pay-rates/bulk", body, owner);
    ASSERT_EQ(real.status, 200) << real;
    EXPECT_EQ(real.data["updated"], dry.data["updated"]);
    double pay_after = export_total(ids, "Pay");
    EXPECT_NEAR(dry.data["cost_change"].get<double>(), pay_after - pay_before, 0.001);
    EXPECT_NEAR(dry.data["cost_change"].get<double>(), 5.71, 0.001) << "1.37 × 4 h 10 min";
}

// A second default rate with the same type, no client and the same date replaces the first instead
// of adding a row.
TEST_F(SettingsApi, BillingRatesReplaceOnTheSameKeyAndPreviewRevenue) {
    auto type = make_service_type(owner, "Visit");
    auto client = make_client(owner, "Cleo Client");
    auto start = zones::now() + hours{24 * 2};
    shift(at(start), at(start + hours{3}), {{"service_type_id", type}, {"client_id", client}});
    json body = {{"service_type_id", type},
                 {"client_id", nullptr},
                 {"rate", 30},
                 {"effective_date", "2025-01-01"}};
    ASSERT_EQ(post("/api/billing-rates", body, owner).status, 201);
    body["rate"] = 32.5;
    ASSERT_EQ(post("/api/billing-rates", body, owner).status, 201) << "same date replaces";
    auto list = get("/api/billing-rates", owner).data;
    ASSERT_EQ(list.size(), 1u) << list;
    EXPECT_EQ(list[0]["rate"], 32.5);
    EXPECT_EQ(list[0]["client_name"], nullptr);
    EXPECT_EQ(list[0]["service_type_name"], "Visit");

    // The three-hour shift belongs to Cleo. A client-specific rate of 40 therefore overrides the
    // default 32.5 for that shift, giving (40 − 32.5) × 3 = 22.5. The preview stores nothing.
    json over = {{"service_type_id", type},
                 {"client_id", client},
                 {"rate", 40},
                 {"effective_date", "2025-01-01"}};
    auto dry = post("/api/billing-rates?dry_run=true", over, owner);
    ASSERT_EQ(dry.status, 200) << dry;
    EXPECT_NEAR(dry.data["revenue_change"].get<double>(), 22.5, 0.001) << "(40 − 32.5) × 3 h";
    EXPECT_EQ(get("/api/billing-rates", owner).data.size(), 1u);
    ASSERT_EQ(post("/api/billing-rates", over, owner).status, 201);
    list = get("/api/billing-rates", owner).data;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]["client_name"], "Cleo Client") << "defaults first";

    // Previewing the deletion of the client rate reverses the same amount, −22.5, because the
    // shift falls back to the default rate.
    auto undo =
        del("/api/billing-rates/" + list[1]["id"].get<std::string>() + "?dry_run=true", owner);
    ASSERT_EQ(undo.status, 200) << undo;
    EXPECT_NEAR(undo.data["revenue_change"].get<double>(), -22.5, 0.001);
    EXPECT_EQ(del("/api/billing-rates/" + list[1]["id"].get<std::string>(), owner).status, 204);
    EXPECT_EQ(get("/api/billing-rates", owner).data.size(), 1u);
}

// The preview counts every reference to the skill: Sam's skill list, the Moves type and one pay
// rate. The real deletion then removes all three while Driving stays.
TEST_F(SettingsApi, SkillDeletePreviewsThenStripsStaffTypesAndPayRates) {
    auto lift = make_skill(owner, "Lifting");
    auto keep = make_skill(owner, "Driving");
    auto sam = make_staff(owner, "Sam", {lift, keep});
    make_service_type(owner, "Moves", std::nullopt, {lift});
    pay_rate(sam, lift, 20, "2025-01-01");
    pay_rate(sam, keep, 22, "2025-01-01");
    auto dry = del("/api/skills/" + lift + "?dry_run=true", owner);
    ASSERT_EQ(dry.status, 200) << dry;
    EXPECT_EQ(
        dry.data["summary"],
        "Deleting \"Lifting\" removes it from 1 staff member, 1 service type and 1 pay rate.");
    EXPECT_EQ(get("/api/pay-rates", owner).data.size(), 2u);
    ASSERT_EQ(del("/api/skills/" + lift, owner).status, 204);
    EXPECT_EQ(get("/api/pay-rates", owner).data.size(), 1u);
    EXPECT_EQ(get("/api/staff/" + sam, owner).data["skills"], json::array({"Driving"}));
    EXPECT_EQ(get("/api/service-types", owner).data[0]["required_skills"], json::array());
}

// The cutoff is 120 minutes. The first shift starts in 118 minutes, inside the window, and the
// second in 125, outside it. The 5-minute margin lets the test run for a few seconds without the
// case changing.
TEST_F(SettingsApi, ACancelCutoffPreviewedThenEnforcedAtItsBoundary) {
    auto soon = shift(at(now() + minutes{118}), at(now() + minutes{240}));
    auto later = shift(at(now() + minutes{125}), at(now() + minutes{240}));
    // The preview counts only the shift starting in 118 minutes and leaves the stored cutoff at 0.
    auto dry = put("/api/settings/shift-policy?dry_run=true", policy(120, 0, 0), owner);
    ASSERT_EQ(dry.status, 200) << dry;
    EXPECT_EQ(dry.data["shifts_affected"], 1);
    EXPECT_EQ(dry.data["summary"], "This change affects 1 upcoming shift.");
    EXPECT_EQ(get("/api/settings/shift-policy", owner).data["cancel_cutoff_minutes"], 0);

    ASSERT_EQ(put("/api/settings/shift-policy", policy(120, 0, 0), owner).status, 204);
    auto refused = del("/api/shifts/" + soon["id"].get<std::string>(), owner,
                       json{{"mode", "cancel"}, {"reason", "Client away"}});
    EXPECT_EQ(refused.status, 400) << refused;
    EXPECT_NE(refused.error().find("120 minutes"), std::string::npos) << refused;
    auto allowed = del("/api/shifts/" + later["id"].get<std::string>(), owner,
                       json{{"mode", "cancel"}, {"reason", "Client away"}});
    EXPECT_LT(allowed.status, 300) << allowed;
}

TEST_F(SettingsApi, ASeriesScopeSkipsOccurrencesInsideTheCutoff) {
    // Daily from tomorrow, an hour past the current time of day (UTC): occurrences lie about
    // 25, 49, 73 and 97 hours ahead.
    auto first = now() + hours{25};
    // Takes the time of day of the first occurrence from the UTC day's start. The end time adds
    // one hour modulo 24 h, so a start at 23:30 ends at 00:30.
    auto day = zones::local_date_of(zones::find_zone("UTC"), first);
    auto tod = first - zones::start_of_local_day(zones::find_zone("UTC"), day);
    auto t = zones::format_time_of_day(std::chrono::duration_cast<std::chrono::seconds>(tod));
    auto end_t = zones::format_time_of_day(
        std::chrono::duration_cast<std::chrono::seconds>(tod + hours{1}) % hours{24});
    auto made = series({{"rrule", "FREQ=DAILY;COUNT=4"},
                        {"start_time", t},
                        {"end_time", end_t},
                        {"start_date", zones::format_date(day)}},
                       at(now()), at(now() + hours{24 * 6}));
    ASSERT_EQ(made.size(), 4u) << made;
    // The cutoff is 2880 minutes (48 hours), so of the occurrences about 25, 49, 73 and 97 hours
    // ahead, only the first is inside it.
    ASSERT_EQ(put("/api/settings/shift-policy", policy(48 * 60, 0, 0), owner).status, 204);

    // Acting on an occurrence inside the window is refused, even with series scope.
    auto inside = del("/api/shifts/" + made[0]["id"].get<std::string>(), owner,
                      json{{"mode", "cancel"}, {"scope", "all_in_series"}});
    EXPECT_EQ(inside.status, 400) << "the shift acted on is inside the window: " << inside;
    // Acting on the last occurrence with series scope cancels the series but skips the one inside
    // the window.
    auto outside = del("/api/shifts/" + made[3]["id"].get<std::string>(), owner,
                       json{{"mode", "cancel"}, {"scope", "all_in_series"}});
    ASSERT_EQ(outside.status, 204) << outside;
    std::vector<std::string> statuses;
    for (const auto& s :
         get("/api/shifts?from=" + at(now()) + "&to=" + at(now() + hours{24 * 6}), owner).data)
        if (s["series_id"] == series_id) statuses.push_back(s["status"]);
    ASSERT_EQ(statuses.size(), 4u);
    EXPECT_NE(statuses[0], "cancelled") << "inside the window: skipped";
    EXPECT_EQ(statuses[1], "cancelled");
    EXPECT_EQ(statuses[3], "cancelled");
}

// The shift starts in 50 minutes and Ana is assigned before the policy exists. With edit and
// reassign cutoffs of 60 minutes, editing the shift and adding or removing staff are all refused.
TEST_F(SettingsApi, EditAndStaffCutoffsGateEveryPath) {
    auto ana = make_staff(owner, "Ana");
    auto s = shift(at(now() + minutes{50}), at(now() + minutes{120}));
    auto id = s["id"].get<std::string>();
    ASSERT_EQ(post("/api/shifts/" + id + "/assignments", {{"staff_id", ana}}, owner).status, 200);
    ASSERT_EQ(put("/api/settings/shift-policy", policy(0, 60, 60), owner).status, 204);
    auto edit = put("/api/shifts/" + id,
                    {{"start_at", s["start_at"]}, {"end_at", at(now() + minutes{150})}}, owner);
    EXPECT_EQ(edit.status, 400) << edit;
    EXPECT_EQ(
        post("/api/shifts/" + id + "/assignments", {{"staff_id", make_staff(owner, "Bo")}}, owner)
            .status,
        400);
    EXPECT_EQ(del("/api/shifts/" + id + "/assignments/" + ana, owner).status, 400);
    // At 40 minutes the shift is outside the window, so the same removal succeeds.
    ASSERT_EQ(put("/api/settings/shift-policy", policy(0, 40, 40), owner).status, 204);
    EXPECT_EQ(del("/api/shifts/" + id + "/assignments/" + ana, owner).status / 100, 2);
}

TEST_F(SettingsApi, SwitchingMissedFlaggingOnLeavesShiftsThatAlreadyEndedAlone) {
    auto ana = make_staff(owner, "Ana");
    auto off = policy(0, 0, 0);
    off["no_show_auto_flag"] = false;
    ASSERT_EQ(put("/api/settings/shift-policy", off, owner).status, 204);
    // Both shifts are published and assigned while flagging is off. One ended an hour ago, and the
    // other ends 30 minutes from now.
    auto past = shift(at(now() - hours{3}), at(now() - hours{1}), {{"publish", true}});
    auto coming = shift(at(now() + minutes{1}), at(now() + minutes{30}), {{"publish", true}});
    for (const auto& s : {past, coming})
        ASSERT_EQ(post("/api/shifts/" + s["id"].get<std::string>() + "/assignments",
                       {{"staff_id", ana}}, owner)
                      .status,
                  200);
    // Switching flagging on adds no flags in the preview, so shifts that had already ended are not
    // flagged after the fact.
    auto on = put("/api/settings/shift-policy?dry_run=true", policy(0, 0, 0), owner);
    ASSERT_EQ(on.status, 200) << on;
    EXPECT_EQ(on.data["missed_flags_added"], 0) << on;
    ASSERT_EQ(put("/api/settings/shift-policy", policy(0, 0, 0), owner).status, 204);
    auto db = app().pool().acquire();
    EXPECT_EQ(missed::mark_all(*db), 0) << "the shift ended before the switch";
    // With the clock 50 minutes ahead, the second shift ended 20 minutes earlier, past its
    // 15-minute grace (end +30, grace to +45). It is flagged, and the offset is cleared
    // afterwards.
    set_clock_offset_for_tests(std::chrono::minutes{50});
    int flagged = missed::mark_all(*db);
    set_clock_offset_for_tests(std::chrono::milliseconds{0});
    EXPECT_EQ(flagged, 1) << "the shift that ended after the switch";
}

// Neither shift has a zone of its own: one has no location, and the other's location has a null
// timezone. Both therefore follow the organisation's zone, and the preview counts both as moved.
TEST_F(SettingsApi, ZoneMobileAndWorkDryRunsCountWhatMoves) {
    auto loc = make_location(owner, "Yard");
    auto start = now() + hours{24 * 5};
    shift(at(start), at(start + hours{2}));
    shift(at(start), at(start + hours{2}), {{"location_id", loc}});
    auto tz = put("/api/settings/timezone?dry_run=true", {{"timezone", "America/New_York"}}, owner);
    ASSERT_EQ(tz.status, 200) << tz;
    EXPECT_EQ(tz.data["shifts_moved"], 2) << "neither has a zone of its own";
    EXPECT_EQ(get("/api/settings/timezone", owner).data, "UTC");

    // Giving the location coordinates makes it a site that a geofence can apply to.
    ASSERT_EQ(put("/api/locations/" + loc,
                  {{"name", "Yard"},
                   {"address", nullptr},
                   {"timezone", nullptr},
                   {"latitude", 40.7},
                   {"longitude", -74.0},
                   {"active", true}},
                  owner)
                  .status,
              200);
    json mobile = {{"mobile_clock_enabled", true},
                   {"mobile_availability_enabled", true},
                   {"mobile_time_off_enabled", true},
                   {"geofence_enabled", true},
                   {"geofence_radius_meters", 150}};
    // Only the shift at the located site becomes fenced. The preview keeps geofencing off, and the
    // real call echoes back exactly the stored body.
    auto fenced = put("/api/settings/mobile?dry_run=true", mobile, owner);
    ASSERT_EQ(fenced.status, 200) << fenced;
    EXPECT_EQ(fenced.data["shifts_newly_fenced"], 1) << "only the shift at a located site";
    EXPECT_EQ(get("/api/settings/mobile", owner).data["geofence_enabled"], false);
    auto stored = put("/api/settings/mobile", mobile, owner);
    EXPECT_EQ(stored.data, mobile) << stored;

    auto ana = make_staff(owner, "Ana");
    auto today = now();
    auto busy = shift(at(today), at(today + hours{1}));
    ASSERT_EQ(post("/api/shifts/" + busy["id"].get<std::string>() + "/assignments",
                   {{"staff_id", ana}}, owner)
                  .status,
              200);
    // A weekly limit of 0.5 hours is accepted in a preview. Ana's one-hour shift puts her over it,
    // and the stored limit stays 40.
    auto work =
        put("/api/settings/work-settings?dry_run=true",
            {{"weekly_hours_limit", 0.5}, {"overtime_multiplier", 1.5}, {"breaks_enabled", true}},
            owner);
    ASSERT_EQ(work.status, 200) << work;
    ASSERT_EQ(work.data["staff_over_limit"].size(), 1u) << work;
    EXPECT_EQ(work.data["staff_over_limit"][0]["full_name"], "Ana");
    EXPECT_EQ(get("/api/settings/work-settings", owner).data["weekly_hours_limit"], 40);
}

}  // namespace
}  // namespace rotaly::testing
