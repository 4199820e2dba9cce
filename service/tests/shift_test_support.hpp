#pragma once
// Small helpers shared by the shift, series and copy-week tests.

#include <chrono>
#include <string>
#include <thread>

#include "domain/timezone_math.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {

class ShiftServiceTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test");
    }

    static std::string at(zones::Instant t) { return zones::format_instant(t); }
    static zones::Instant instant(const std::string& s) { return *zones::parse_instant(s); }
    static zones::Instant now() { return zones::now(); }

    // Creates a one-off shift and answers its record.
    json shift(const std::string& start, const std::string& end, json extra = json::object()) {
        extra["start_at"] = start;
        extra["end_at"] = end;
        auto r = post("/api/shifts", extra, owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data;
    }

    // Runs SQL against the service's database (records other Parts own, such as clock events).
    template <typename... Args>
    void sql(const std::string& text, const Args&... args) {
        auto db = app().pool().acquire();
        db->prepare(text).bind_all(args...).run();
    }

    void set_org_zone(const std::string& zone) {
        sql("UPDATE organisations SET timezone = ?1 WHERE id = ?2", zone, owner.org_id);
    }

    // Follows a series job until it leaves "running".
    std::string wait_for_job(const std::string& job_id) {
        for (int i = 0; i < 200; ++i) {
            auto r = get("/api/jobs/" + job_id, owner);
            if (r.status != 200) return "http " + std::to_string(r.status);
            auto status = r.data.value("status", "");
            if (status != "running") return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return "timeout";
    }

    // Creates a series and waits for its first generation; answers the shifts it made, in order.
    json series(json request, const std::string& from, const std::string& to) {
        auto r = post("/api/series", request, owner);
        EXPECT_EQ(r.status, 202) << r;
        if (r.status != 202) return json::array();
        series_id = r.data.value("series_id", "");
        EXPECT_EQ(wait_for_job(r.data.value("job_id", "")), "completed");
        json out = json::array();
        for (const auto& s : get("/api/shifts?from=" + from + "&to=" + to, owner).data)
            if (s["series_id"] == series_id) out.push_back(s);
        return out;
    }

    Member owner;
    std::string series_id;
};

}  // namespace rotaly::testing
