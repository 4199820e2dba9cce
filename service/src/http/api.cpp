/*
 * Implements the route table and the request pipeline declared in api.hpp. Routes are split into
 * path segments when registered, and each request is matched against them, with earlier literal
 * segments preferred over parameters. dispatch then resolves the caller (an operator bearer token
 * for console routes, otherwise a member bearer token or the session cookie guarded by a
 * cross-site check) and applies the route's declared Access. It runs the handler with an audit
 * actor set and copies the Reply into the response. RequestContext leases a database connection on
 * the first db() call, and a streamed reply keeps that context alive through a shared pointer.
 * Every exception is turned into a JSON error body with a status here.
 */
#include "http/api.hpp"

#include <iostream>
#include <memory>

#include "app/app.hpp"
#include "domain/permissions.hpp"
#include "domain/sessions.hpp"
#include "http/cookies.hpp"
#include "store/actor.hpp"
#include "util/result.hpp"

namespace rotaly::http {

namespace {

// Empty segments are dropped, so leading, doubled and trailing slashes do not count. Tracing
// "/a/b": i=0 finds '/' at 0 and pushes nothing; i=1 pushes "a"; i=3 finds no slash, takes j=4 and
// pushes "b"; i=5 ends the loop. "/api/agents/" therefore splits like "/api/agents".
std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i <= path.size()) {
        auto j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) out.push_back(path.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// A segment needs at least one character between the braces. "{}" is treated as a literal segment,
// not a parameter.
bool is_param(const std::string& seg) {
    return seg.size() > 2 && seg.front() == '{' && seg.back() == '}';
}

int status_of(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::invalid:
            return 400;
        case ErrorKind::unauthorized:
            return 401;
        case ErrorKind::forbidden:
            return 403;
        case ErrorKind::not_found:
            return 404;
        case ErrorKind::conflict:
            return 409;
        case ErrorKind::too_large:
            return 413;
        case ErrorKind::too_many:
            return 429;
    }
    // Reached only by a value outside the listed enumerators, which is then answered as 400.
    return 400;
}

std::string bearer_token(const Request& req) {
    auto auth = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    // The prefix is matched case-sensitively and must be followed by at least one character. A
    // header that is exactly "Bearer " yields no token, and the cookie is tried instead.
    if (auth.size() > prefix.size() && auth.compare(0, prefix.size(), prefix) == 0)
        return auth.substr(prefix.size());
    return {};
}

// A browser sends the session cookie with requests that other pages on the same host
// start (SameSite treats every port of 127.0.0.1 as one site). A change authenticated by
// the cookie must therefore be one a page of another origin cannot send without a CORS
// preflight: JSON content, and no foreign Origin.
void refuse_cross_site(const Request& req) {
    // Reads are exempt: only methods that can change state need the JSON and Origin conditions.
    if (req.method == "GET" || req.method == "HEAD") return;
    const auto type = req.get_header_value("Content-Type");
    // Only the first 16 characters are compared, so "application/json; charset=utf-8" passes. A
    // missing or shorter header fails.
    bool json = type.compare(0, 16, "application/json") == 0;
    auto origin = req.get_header_value("Origin");
    bool same_origin = origin.empty() || origin == "http://" + req.get_header_value("Host");
    if (!json || !same_origin)
        throw Failure(forbidden("This request came from another site and was refused."));
}

}  // namespace

const AuthUser& RequestContext::auth() const {
    // Handlers of open routes reach this only when no valid session came along. They then answer
    // 401 through the Failure.
    if (!user_) throw Failure(unauthorized("Please sign in."));
    return *user_;
}

const operators::Operator& RequestContext::console_operator() const {
    if (!operator_)
        throw Failure(unauthorized("Your admin session has expired. Please log in again."));
    return *operator_;
}

const std::string& RequestContext::param(const std::string& name) const {
    auto it = params_.find(name);
    // A handler asking for a name its pattern lacks throws std::logic_error, not a Failure.
    // dispatch answers that with 500.
    if (it == params_.end()) throw std::logic_error("route has no parameter " + name);
    return it->second;
}

std::optional<std::string> RequestContext::query(const std::string& name) const {
    if (!req.has_param(name)) return std::nullopt;
    auto v = req.get_param_value(name);
    // "?from=" is treated exactly like a missing parameter.
    if (v.empty()) return std::nullopt;
    return v;
}

store::Connection& RequestContext::db() {
    // The first call acquires a lease from the app's pool. Later calls in the same request return
    // the same connection, held until the context is destroyed.
    if (!lease_) lease_.emplace(app_.pool().acquire());
    return **lease_;
}

void require_permission(const RequestContext& ctx, std::string_view key) {
    if (!ctx.auth().can(key)) throw Failure(forbidden("You do not have permission to do this."));
}

void require_role(const RequestContext& ctx, std::string_view role) {
    // Equal ranks pass, so at_least("manager") admits a manager and every higher-ranked role.
    if (permissions::role_rank(ctx.auth().role) < permissions::role_rank(role))
        throw Failure(forbidden("You do not have permission to do this."));
}

Reply Reply::json(const nlohmann::json& value, int status) {
    Reply r;
    r.status = status;
    r.body = value.dump();
    r.content_type = "application/json";
    return r;
}

Reply Reply::none() {
    Reply r;
    // No content type is set, so dispatch writes no body for this reply.
    r.status = 204;
    return r;
}

Reply Reply::streamed(std::string content_type, std::function<bool(BodySink&)> produce) {
    Reply r;
    r.content_type = std::move(content_type);
    // status keeps its default of 200. A streamed reply therefore cannot carry another status.
    r.producer = std::move(produce);
    return r;
}

Reply Reply::text(std::string body, std::string content_type, int status) {
    Reply r;
    r.status = status;
    r.body = std::move(body);
    r.content_type = std::move(content_type);
    return r;
}

void write_error(Response& res, int status, const std::string& message) {
    res.status = status;
    res.set_content(nlohmann::json{{"error", message}}.dump(), "application/json");
}

const Access Access::open{Kind::open, {}};
const Access Access::member{Kind::member, {}};
const Access Access::staff{Kind::staff, {}};
const Access Access::operator_console{Kind::operator_console, {}};

void Api::add(std::string method, const std::string& pattern, Access access, Handler h) {
    // All three checks run at registration, so a mistyped key or role stops the service at start
    // rather than refusing members later. The second key of needs_either is checked whatever the
    // kind.
    if (access.kind() == Access::Kind::permission && !permissions::is_known_key(access.key()))
        throw std::logic_error(pattern + " needs an unknown permission " + access.key());
    if (!access.also().empty() && !permissions::is_known_key(access.also()))
        throw std::logic_error(pattern + " needs an unknown permission " + access.also());
    if (access.kind() == Access::Kind::role && !permissions::is_role(access.key()))
        throw std::logic_error(pattern + " needs an unknown role " + access.key());
    routes_.push_back(
        {std::move(method), pattern, split_path(pattern), std::move(h), std::move(access)});
}

void Api::get(const std::string& p, Access a, Handler h) {
    add("GET", p, std::move(a), std::move(h));
}
void Api::post(const std::string& p, Access a, Handler h) {
    add("POST", p, std::move(a), std::move(h));
}
void Api::put(const std::string& p, Access a, Handler h) {
    add("PUT", p, std::move(a), std::move(h));
}
void Api::del(const std::string& p, Access a, Handler h) {
    add("DELETE", p, std::move(a), std::move(h));
}
void Api::patch(const std::string& p, Access a, Handler h) {
    add("PATCH", p, std::move(a), std::move(h));
}

std::vector<Api::RouteInfo> Api::routes() const {
    std::vector<RouteInfo> out;
    out.reserve(routes_.size());
    for (const auto& r : routes_) out.push_back({r.method, r.pattern, r.access});
    return out;
}

// An empty method matches routes of every method, which knows_path relies on. Only patterns with
// the same number of segments as the path are compared.
const Api::Route* Api::match(const std::string& method, const std::vector<std::string>& path,
                             std::map<std::string, std::string>& params) const {
    const Route* best = nullptr;
    std::vector<bool> best_literals;
    for (const auto& r : routes_) {
        if ((!method.empty() && r.method != method) || r.segments.size() != path.size()) continue;
        std::vector<bool> literals;
        bool ok = true;
        for (std::size_t i = 0; i < path.size() && ok; ++i) {
            if (is_param(r.segments[i])) {
                literals.push_back(false);
            } else {
                ok = r.segments[i] == path[i];
                literals.push_back(true);
            }
        }
        // Literal segments earlier in the path win: /api/shifts/details over /api/shifts/{id}.
        if (ok && (!best || literals > best_literals)) {
            best = &r;
            best_literals = literals;
        }
    }
    if (best) {
        // Parameters come only from the winning route, with the braces stripped from the name. For
        // example, "{runId}" against "r1" stores runId=r1.
        params.clear();
        for (std::size_t i = 0; i < path.size(); ++i)
            if (is_param(best->segments[i]))
                params[best->segments[i].substr(1, best->segments[i].size() - 2)] = path[i];
    }
    return best;
}

bool Api::knows_path(const std::string& path) const {
    std::map<std::string, std::string> params;
    return match("", split_path(path), params) != nullptr;
}

void Api::dispatch(const Request& req, Response& res) {
    try {
        auto path = split_path(req.path);
        std::map<std::string, std::string> params;
        const Route* route = match(req.method, path, params);
        if (!route) {
            // A path known under another method answers 405, and an unknown path answers 404.
            if (knows_path(req.path))
                write_error(res, 405, "This address does not accept " + req.method + " requests.");
            else
                write_error(res, 404, "There is no such address: " + req.path);
            return;
        }
        // Shared so a streamed answer keeps it (and its database lease) until the last piece.
        auto shared_ctx = std::make_shared<RequestContext>(req, app_);
        RequestContext& ctx = *shared_ctx;
        ctx.set_params(std::move(params));
        // The operator's writes name the operator (not a member) in the audit trail.
        std::optional<store::ActingAs> acting_operator;
        if (route->access.kind() == Access::Kind::operator_console) {
            // Console routes read the Authorization header only: a member's cookie or token
            // never reaches them.
            auto op = operators::authenticate(ctx.db(), bearer_token(req)).take();
            acting_operator.emplace(store::Actor{std::nullopt, op.full_name + " (operator)"});
            ctx.set_operator(std::move(op));
        }
        // Console routes never get a member token, so they skip the member-session checks below.
        std::string token = route->access.kind() == Access::Kind::operator_console
                                ? std::string()
                                : bearer_token(req);
        if (token.empty() && route->access.kind() != Access::Kind::operator_console) {
            token = session_cookie(req);
            // The cross-site check applies only when the cookie supplies the token, because a
            // bearer header is never attached by the browser on its own. It runs for open routes
            // too: a cookie-carrying POST to an open route without JSON content is refused with
            // 403.
            if (!token.empty()) refuse_cross_site(req);
        }
        if (route->access.kind() == Access::Kind::operator_console) {
            // Checked above.
        } else if (route->access.needs_session()) {
            // Only member, permission, role and staff routes reach here. A request with neither a
            // header token nor a cookie answers 401 before the session store is read.
            if (token.empty()) throw Failure(unauthorized("Please sign in."));
            ctx.set_user(sessions::authenticate(ctx.db(), app_.signing_key(), token).take());
            // Mobile (staff) sessions reach the staff routes only, and only they do.
            if (route->access.kind() == Access::Kind::staff) {
                if (!ctx.auth().is_staff_session())
                    throw Failure(forbidden("This is for staff sign-ins from the clock app."));
            } else if (ctx.auth().is_staff_session()) {
                throw Failure(forbidden("This sign-in is for the Rotaly mobile app."));
            } else if (route->access.kind() == Access::Kind::permission &&
                       !(!route->access.also().empty() && ctx.auth().can(route->access.also())))
                require_permission(ctx, route->access.key());
            else if (route->access.kind() == Access::Kind::role)
                require_role(ctx, route->access.key());
        } else if (!token.empty()) {
            // Open routes still learn who is calling when a valid session comes along
            // (GET /api/auth/session and sign-out need it).
            auto member = sessions::authenticate(ctx.db(), app_.signing_key(), token);
            if (member) ctx.set_user(member.value());
        }
        // The writes of the handler are the signed-in member's (the audit trail reads it).
        std::optional<store::ActingAs> acting;
        // The actor is set only for a signed-in member, and both actors are reset as soon as the
        // handler returns. Writes made later by a streamed producer run without these actors.
        if (ctx.signed_in()) acting.emplace(store::Actor{ctx.auth().id, ctx.auth().full_name});
        Reply reply = route->handler(ctx);
        acting.reset();
        acting_operator.reset();
        res.status = reply.status;
        for (auto& [k, v] : reply.headers) res.set_header(k, v);
        if (reply.producer) {
            res.set_header("Content-Type", reply.content_type);
            // Capturing shared_ctx keeps the context and its database lease alive until the
            // producer has written its last piece, after dispatch has returned.
            res.stream = [shared_ctx, produce = std::move(reply.producer)](BodySink& sink) {
                return produce(sink);
            };
        } else if (reply.status != 204 && !reply.content_type.empty()) {
            res.set_content(std::move(reply.body), reply.content_type);
        }
    } catch (const Failure& f) {
        write_error(res, status_of(f.error().kind), f.error().message);
    } catch (const nlohmann::json::exception& e) {
        // Raised when a handler reads a field of the wrong type or shape from the parsed JSON. The
        // message stays generic instead of exposing the library's text.
        write_error(res, 400,
                    "The request could not be read: it does not have the expected shape.");
    } catch (const store::DbError& e) {
        // Two requests racing for the same unique value: the loser is told, not shown a 500.
        if (e.is_constraint()) {
            write_error(res, 409,
                        "This clashes with a record that was just saved. Reload and try again.");
            return;
        }
        // Bytes that are not UTF-8, or a NUL, in an address or a body: nothing can match or
        // keep them.
        if (e.is_bad_text()) {
            write_error(res, 400,
                        "The request holds text that is not valid UTF-8 or contains a NUL "
                        "character.");
            return;
        }
        // The disk is full, the file read-only or another writer held it past the busy
        // timeout: the change was not saved, and the same request can succeed later.
        if (e.is_unavailable()) {
            std::cerr << req.method << " " << req.path << ": database unavailable: " << e.what()
                      << "\n";
            write_error(res, 503,
                        "The service cannot save changes right now: its storage is full, "
                        "read-only or busy. Please try again later.");
            return;
        }
        std::cerr << req.method << " " << req.path << ": database error: " << e.what() << "\n";
        // Only errors that match none of the cases above are logged as database errors and
        // answered with 500.
        write_error(res, 500, "The service could not complete the request. Please try again.");
    } catch (const std::exception& e) {
        std::cerr << req.method << " " << req.path << ": " << e.what() << "\n";
        // The catch-all for other exceptions, including the std::logic_error of param(), which
        // also logs the method and path.
        write_error(res, 500, "The service could not complete the request. Please try again.");
    }
}

}  // namespace rotaly::http
