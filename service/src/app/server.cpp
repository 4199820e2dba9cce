#include "app/server.hpp"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <iostream>

#include "app/app.hpp"
#include "http/api.hpp"
#include "http/static_files.hpp"

namespace rotaly {

struct Server::Impl {
    explicit Impl(App& a) : app(a), api(a), files(a.config().ui_dir) {}
    App& app;
    httplib::Server http;
    http::Api api;
    http::StaticFiles files;
};

namespace {

bool starts_with(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

void add_cors_headers(const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("Origin") == desktop_origin) {
        res.set_header("Access-Control-Allow-Origin", desktop_origin);
        res.set_header("Vary", "Origin");
    }
}

}  // namespace

Server::Server(App& app) : impl_(std::make_unique<Impl>(app)) {
    http::register_all_routes(impl_->api);
    auto& svr = impl_->http;
    const Config& config = app.config();
    svr.set_payload_max_length(config.max_body_bytes);
    svr.new_task_queue = [threads = config.http_threads] {
        return new httplib::ThreadPool(static_cast<std::size_t>(threads));
    };
    svr.set_keep_alive_max_count(1000);
    // Small JSON answers must not wait for delayed ACKs (Nagle costs ~40 ms per answer).
    svr.set_tcp_nodelay(true);
    // cpp-httplib's default is SO_REUSEPORT, which lets a second service bind the same port
    // and silently share its connections. SO_REUSEADDR alone still allows quick restarts
    // while a busy port is refused.
    svr.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    // Runs before the body is read: only headers belong here.
    svr.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        add_cors_headers(req, res);
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Preflight of the desktop host: JSON bodies and the bearer header need it.
    svr.Options(".*", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 204;
        if (req.get_header_value("Origin") == desktop_origin) {
            res.set_header("Access-Control-Allow-Methods",
                           "GET, POST, PUT, PATCH, DELETE, OPTIONS");
            res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
            res.set_header("Access-Control-Max-Age", "600");
        }
    });

    auto route = [this](const httplib::Request& req, httplib::Response& res) {
        if (starts_with(req.path, "/api/") || req.path == "/api") {
            impl_->api.dispatch(req, res);
        } else if (req.method == "GET" || req.method == "HEAD") {
            impl_->files.serve(req, res);
        } else {
            http::write_error(res, 405,
                              "This address does not accept " + req.method + " requests.");
        }
    };
    svr.Get(".*", route);
    svr.Post(".*", route);
    svr.Put(".*", route);
    svr.Patch(".*", route);
    svr.Delete(".*", route);

    // Errors cpp-httplib produces itself (body over the limit, unreadable request) get the
    // same JSON shape as ours; responses that already have a body are left alone.
    svr.set_error_handler(httplib::Server::HandlerWithResponse(
        [max = config.max_body_bytes](const httplib::Request& req, httplib::Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            add_cors_headers(req, res);
            std::string message = "The request could not be read.";
            if (res.status == 413)
                message =
                    "The request body is too large (limit " + std::to_string(max / 1024) + " KiB).";
            else if (res.status == 404)
                message = "There is no such address: " + req.path;
            http::write_error(res, res.status, message);
            return httplib::Server::HandlerResponse::Handled;
        }));

    svr.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr) {
            std::cerr << req.method << " " << req.path << ": unexpected failure\n";
            http::write_error(res, 500,
                              "The service could not complete the request. Please try again.");
        });

    if (!config.quiet) {
        // Paths only: query strings and headers (which carry tokens) are never logged.
        svr.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            std::cerr << req.method << " " << req.path << " " << res.status << "\n";
        });
    }
}

Server::~Server() {
    stop();
}

bool Server::bind() {
    const Config& config = impl_->app.config();
    if (config.port == 0) {
        port_ = impl_->http.bind_to_any_port(config.host);
        return port_ > 0;
    }
    if (!impl_->http.bind_to_port(config.host, config.port)) return false;
    port_ = config.port;
    return true;
}

void Server::listen() {
    impl_->http.listen_after_bind();
}

void Server::start() {
    thread_ = std::thread([this] { listen(); });
    // listen_after_bind marks the server running a moment after the thread starts; wait so a
    // caller can connect right after start() and stop() never races the start.
    for (int waited = 0; !impl_->http.is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Server::stop() {
    impl_->http.stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace rotaly
