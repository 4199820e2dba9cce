#pragma once
// What the route sweep, the fuzzer and the load test share: the router's own table of
// routes, a first organisation seeded with a record of every kind a route takes an id of,
// a sample request per route, and a fingerprint of everything an organisation stored.
//
// A route is found in the table the service registers (http::register_all_routes), so a
// new route is swept as soon as it exists. What the sweep cannot derive from the table,
// the sample request of a route with a body or a query, lives in route_sweep.cpp.

#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "http/api.hpp"
#include "store/digest_store.hpp"
#include "support/service_fixture.hpp"

namespace rotaly::testing {

using RouteInfo = http::Api::RouteInfo;

// A request the route accepts from a permitted member. Strings "$kind" in the body stand for
// a record id of that kind ("$shift", "$staff", "$client", ...), "$email" and "$password"
// for the caller's, "$new_email" for an address nobody uses yet.
struct SampleRequest {
    std::string query;  // "?from=...&to=..." or ""
    std::optional<json> body;
};

class RouteSweepTest : public ServiceTest {
  protected:
    // The first organisation: the demo one, plus a shift of its own with an assignee, a
    // series and its job, so that every kind of id has a real record behind it.
    struct SeededOrg {
        Demo people;
        std::string name;
        std::map<std::string, std::string> ids;  // kind ("shift", "staff", ...) -> id
    };

    // Every route the service registers, in registration order.
    std::vector<RouteInfo> route_table();
    static std::string label(const RouteInfo& r) { return r.method + " " + r.pattern; }
    // The sample request of a route; nullptr when the table below has none.
    static const SampleRequest* sample_of(const RouteInfo& r);

    // Seeds the demo organisation (call on the fresh database, before any other organisation).
    SeededOrg seed_first_org();

    // The kind of record a path parameter names: {staffId} -> "staff", {id} after
    // "/shifts" -> "shift".
    static std::string param_kind(const std::string& pattern, const std::string& param);
    // The path with every parameter replaced by the id of its kind; "" and a message in
    // `missing` when no id of that kind is known.
    static std::string fill_path(const std::string& pattern,
                                 const std::map<std::string, std::string>& ids,
                                 std::string* missing = nullptr);
    // The body with every "$..." placeholder replaced (see SampleRequest).
    json fill_body(const json& body, const std::map<std::string, std::string>& ids,
                   const Member& caller);

    // A console operator, added the way the command line adds one, and signed in: the token
    // the sweep and the fuzzer send to Access::operator_console routes.
    const std::string& operator_token();

    Response send(const RouteInfo& r, const std::string& path, const std::string& query,
                  const std::optional<json>& body, const std::string& token);

    store::OrgDigest digest(const std::string& org_id);
    // Every id the organisation's rows hold (the id column of each of its tables).
    std::vector<std::string> ids_of(const std::string& org_id);
    // The tables whose fingerprint differs, for a failure message.
    static std::string changed_tables(const store::OrgDigest& before,
                                      const store::OrgDigest& after);

    int email_counter_ = 0;
    std::string operator_token_;
};

// How long the long-running suites run: their short form in `make check`, the long one when
// ROTALY_SOAK=1 (`make soak`).
bool soak_mode();
// The seed of a randomised test: ROTALY_SEED when set, else `fallback`.
std::uint64_t test_seed(std::uint64_t fallback);

}  // namespace rotaly::testing
