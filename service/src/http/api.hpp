#pragma once
// The route table of the service and the per-request context handed to every handler.
//
// A family of endpoints registers itself with `register_<family>_routes(Api&)`, listed in
// http/routes.cpp. Handlers parse and validate (http/body.hpp), call the domain, and return
// a Reply. Any Failure thrown on the way becomes `{"error": text}` with its status at one
// place (Api::dispatch).

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/member.hpp"
#include "domain/operators.hpp"
#include "http/message.hpp"
#include "store/db.hpp"

namespace rotaly {
class App;
}

namespace rotaly::http {

using nlohmann::json;

// The signed-in member, resolved once before routing.
using AuthUser = rotaly::Member;

class RequestContext {
  public:
    RequestContext(const Request& request, App& app) : req(request), app_(app) {}

    const Request& req;

    App& app() { return app_; }
    // The signed-in member. Routes registered as Access::member always have one.
    const AuthUser& auth() const;
    const std::string& org_id() const { return auth().org_id; }
    bool signed_in() const { return user_.has_value(); }
    // The signed-in operator of a console route (Access::operator_console).
    const operators::Operator& console_operator() const;

    // A path parameter named in the route pattern, e.g. "id" of "/api/staff/{id}".
    const std::string& param(const std::string& name) const;
    // A query parameter, absent when missing or empty.
    std::optional<std::string> query(const std::string& name) const;

    // A database connection leased for the rest of this request.
    store::Connection& db();

    // Set by the dispatcher.
    void set_user(AuthUser user) { user_ = std::move(user); }
    void set_operator(operators::Operator op) { operator_ = std::move(op); }
    void set_params(std::map<std::string, std::string> params) { params_ = std::move(params); }

  private:
    App& app_;
    std::optional<AuthUser> user_;
    std::optional<operators::Operator> operator_;
    std::map<std::string, std::string> params_;
    std::optional<store::Pool::Lease> lease_;
};

// Refuses with 403 unless the signed-in member holds the permission key.
void require_permission(const RequestContext& ctx, std::string_view key);
// Refuses with 403 unless the member's role ranks at least as high as `role`.
void require_role(const RequestContext& ctx, std::string_view role);

struct Reply {
    int status = 200;
    std::string body;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    // Set for answers written piece by piece (large lists): the body is produced after the
    // handler returns, while its RequestContext (and database lease) is still held.
    std::function<bool(BodySink&)> producer;

    static Reply json(const nlohmann::json& value, int status = 200);
    static Reply none();  // 204, no body
    static Reply text(std::string body, std::string content_type, int status = 200);
    // A 200 answer streamed by `produce`, which answers false when it stopped early. Checks
    // that can refuse the request belong before it: once a piece is sent the status is fixed.
    static Reply streamed(std::string content_type, std::function<bool(BodySink&)> produce);
    Reply& header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

// What a route needs from the caller, declared when it is registered and checked by
// Api::dispatch before the handler runs (a handler may still refuse on finer grounds that
// depend on the body). There is no default: every route states its need.
//
//   api.get("/api/staff", Access::member, ...);                    // any signed-in member
//   api.post("/api/shifts", Access::needs("shifts.create"), ...);  // a key of the role matrix
//   api.get("/api/permissions/roles", Access::at_least("manager"), ...);  // a role rank
//   api.post("/api/auth/logout", Access::open, ...);               // no session needed
//   api.post("/api/staff-app/punches", Access::staff, ...);       // a staff session only
//   api.get("/api/admin/orgs", Access::operator_console, ...);    // a console operator only
class Access {
  public:
    enum class Kind { open, member, permission, role, staff, operator_console };

    static const Access open;    // no session needed (/api/auth/*, /api/app-version)
    static const Access member;  // a valid token or session cookie of an active office user
    static const Access staff;   // a staff (mobile) session; no office session reaches it
    // An operator's console session (POST /api/admin/login), read from the Authorization
    // header only: cookies are ignored, member tokens are refused with 401, and a console
    // token is refused with 401 on every other route. ctx.console_operator() names the caller.
    static const Access operator_console;
    // A member holding the permission key (owners hold every key).
    static Access needs(std::string_view permission_key) {
        return {Kind::permission, std::string(permission_key)};
    }
    // A member holding either key; key() answers the first, also() the second.
    static Access needs_either(std::string_view first_key, std::string_view second_key) {
        Access a{Kind::permission, std::string(first_key)};
        a.also_ = std::string(second_key);
        return a;
    }
    // A member whose role ranks at least this high.
    static Access at_least(std::string_view role) { return {Kind::role, std::string(role)}; }

    Kind kind() const { return kind_; }
    // The permission key or the lowest role; empty for open and member.
    const std::string& key() const { return key_; }
    // The alternative key of needs_either; empty otherwise.
    const std::string& also() const { return also_; }
    bool needs_session() const { return kind_ != Kind::open; }

  private:
    Access(Kind kind, std::string key) : kind_(kind), key_(std::move(key)) {}
    Kind kind_;
    std::string key_;
    std::string also_;
};

class Api {
  public:
    using Handler = std::function<Reply(RequestContext&)>;

    // One registered route as the table holds it.
    struct RouteInfo {
        std::string method;
        std::string pattern;
        Access access;
    };

    explicit Api(App& app) : app_(app) {}

    // Patterns are literal segments and {name} parameters: "/api/shifts/{id}/assignments".
    // A literal segment wins over a parameter at the same place, so "/api/shifts/details"
    // and "/api/shifts/{id}" can both exist. A permission key or role the matrix does not
    // know is refused at registration (std::logic_error), so a typo stops the start.
    void get(const std::string& pattern, Access access, Handler h);
    void post(const std::string& pattern, Access access, Handler h);
    void put(const std::string& pattern, Access access, Handler h);
    void del(const std::string& pattern, Access access, Handler h);
    void patch(const std::string& pattern, Access access, Handler h);

    App& app() { return app_; }

    // Runs the whole request: route match, session resolution, the declared access check,
    // handler, error shape.
    void dispatch(const Request& req, Response& res);
    // True when some route has this path (any method); decides 405 against 404.
    bool knows_path(const std::string& path) const;
    // Every registered route, in registration order (read by the route sweep tests).
    std::vector<RouteInfo> routes() const;

  private:
    struct Route {
        std::string method;
        std::string pattern;
        std::vector<std::string> segments;  // "{name}" marks a parameter
        Handler handler;
        Access access;
    };
    void add(std::string method, const std::string& pattern, Access access, Handler h);
    const Route* match(const std::string& method, const std::vector<std::string>& path,
                       std::map<std::string, std::string>& params) const;

    App& app_;
    std::vector<Route> routes_;
};

// Every family's registration, called once at start (http/routes.cpp).
void register_all_routes(Api& api);

// Writes `{"error": message}` with the status.
void write_error(Response& res, int status, const std::string& message);

}  // namespace rotaly::http
