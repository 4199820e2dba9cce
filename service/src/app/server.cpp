/*
 * Serves the API, the UI files and the release channel behind one HTTP server. Server's
 * constructor registers the routes and builds the HttpServer with Impl::handle as its handler. It
 * also passes an error callback for refusals at the connection level and, unless quiet is set, a
 * request logger. bind stores the listener's port in port_. start runs the loop on its own thread,
 * and stop ends it and joins, also from the destructor.
 */
#include "app/server.hpp"

#include <chrono>
#include <iostream>

#include "app/app.hpp"
#include "http/api.hpp"
#include "http/http_server.hpp"
#include "http/static_files.hpp"

namespace rotaly {

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Only the desktop origin gets CORS headers; answers to any other origin carry none. Vary: Origin
// keeps caches from mixing the two.
void add_cors_headers(const http::Request& req, http::Response& res) {
    if (req.get_header_value("Origin") == desktop_origin) {
        res.set_header("Access-Control-Allow-Origin", desktop_origin);
        // The desktop's timed reloads read the tag and send it back (conditional reads).
        res.set_header("Access-Control-Expose-Headers", "ETag");
        res.set_header("Vary", "Origin");
    }
}

// Turns the config's millisecond integers into durations and copies the connection limits.
http::ServerOptions options_of(const Config& config) {
    http::ServerOptions o;
    o.host = config.host;
    o.port = config.port;
    o.workers = config.http_threads;
    o.max_connections = config.max_connections;
    o.max_body_bytes = config.max_body_bytes;
    o.header_timeout = std::chrono::milliseconds(config.header_timeout_ms);
    o.body_timeout = std::chrono::milliseconds(config.body_timeout_ms);
    o.idle_timeout = std::chrono::milliseconds(config.idle_timeout_ms);
    o.write_timeout = std::chrono::milliseconds(config.write_timeout_ms);
    return o;
}

}  // namespace

struct Server::Impl {
    explicit Impl(App& a)
        : app(a), api(a), files(a.config().ui_dir), releases(a.config().releases_dir) {}

    void handle(const http::Request& req, http::Response& res) {
        add_cors_headers(req, res);
        // Preflights are answered 204 for any path before routing; only the desktop origin also
        // gets the allow headers.
        if (req.method == "OPTIONS") {
            // Preflight of the desktop host: JSON bodies and the bearer header need it.
            res.status = 204;
            if (req.get_header_value("Origin") == desktop_origin) {
                res.set_header("Access-Control-Allow-Methods",
                               "GET, POST, PUT, PATCH, DELETE, OPTIONS");
                res.set_header("Access-Control-Allow-Headers",
                               "Authorization, Content-Type, If-None-Match, X-Change-Set");
                res.set_header("Access-Control-Max-Age", "600");
            }
            return;
        }
        // "/api" itself and anything under "/api/" go to the API; "/apix" falls through to the UI
        // files.
        if (starts_with(req.path, "/api/") || req.path == "/api") {
            api.dispatch(req, res);
        } else if (starts_with(req.path, http::ReleaseFiles::prefix) &&
                   (req.method == "GET" || req.method == "HEAD")) {
            releases.serve(req, res);
        } else if (req.method == "GET" || req.method == "HEAD") {
            files.serve(req, res);
        } else {
            http::write_error(res, 405,
                              "This address does not accept " + req.method + " requests.");
        }
    }

    App& app;
    http::Api api;
    http::StaticFiles files;
    http::ReleaseFiles releases;
    // Built in Server's constructor after Impl exists, because its handler calls back into Impl.
    std::unique_ptr<http::HttpServer> http;
};

Server::Server(App& app) : impl_(std::make_unique<Impl>(app)) {
    http::register_all_routes(impl_->api);
    const Config& config = app.config();
    // The handler captures this raw pointer; impl_ owns Impl, which owns the HttpServer, so the
    // pointer is valid for as long as the server can call it.
    auto* impl = impl_.get();
    http::HttpServer::Logger logger;
    if (!config.quiet) {
        // Paths only: query strings and headers (which carry tokens) are never logged.
        logger = [](const http::Request& req, const http::Response& res) {
            std::cerr << req.method << " " << req.path << " " << res.status << "\n";
        };
    }
    impl_->http = std::make_unique<http::HttpServer>(
        options_of(config),
        [impl](const http::Request& req, http::Response& res) { impl->handle(req, res); },
        // Refusals of the connection layer (unreadable request, body over the limit, too many
        // connections) get the same JSON shape as ours.
        [](const http::Request& req, http::Response& res, int status, const std::string& message) {
            add_cors_headers(req, res);
            http::write_error(res, status, message);
        },
        std::move(logger));
}

Server::~Server() {
    stop();
}

bool Server::bind() {
    if (!impl_->http->bind()) return false;
    // The port the listener actually got is kept in port_.
    port_ = impl_->http->port();
    return true;
}

void Server::listen() {
    impl_->http->run();
}

void Server::start() {
    // Waits at most about 5 s, 5000 sleeps of 1 ms, and returns even if the loop has not started.
    thread_ = std::thread([this] { listen(); });
    // Wait until the loop runs so a caller can connect right after start() and stop() never
    // races the start.
    for (int waited = 0; !impl_->http->running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Joining only a joinable thread makes a second stop, such as the destructor's after an explicit
// one, skip the join.
void Server::stop() {
    impl_->http->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace rotaly
