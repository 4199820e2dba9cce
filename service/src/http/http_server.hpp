#pragma once
// The connection layer: HTTP/1.1 on Asio and Beast. Connections are read and written by one
// event loop, so idle and slow clients cost a socket and a small buffer but no thread;
// complete requests go to a bounded pool of workers (handlers block on the database) and
// their answers are written back on the connection's strand.
//
// Limits: a read time-out for the headers and one for the body (slow clients are closed),
// an idle time-out between the requests of a kept-alive connection, the body size limit
// (413) and a cap on open connections (503 beyond it). Boost headers stay inside the .cpp.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/message.hpp"

namespace rotaly::http {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    int workers = 4;
    std::size_t max_connections = 512;
    std::size_t max_body_bytes = 1024 * 1024;
    std::chrono::milliseconds header_timeout{10'000};
    std::chrono::milliseconds body_timeout{30'000};
    std::chrono::milliseconds idle_timeout{30'000};
    // A client that does not take its answer within this time is dropped.
    std::chrono::milliseconds write_timeout{30'000};
};

class HttpServer {
  public:
    using Handler = std::function<void(const Request&, Response&)>;
    // Shapes the refusals the layer makes itself (400, 413, 503). The request is partly
    // read (method, path and headers at most) and may be empty.
    using ErrorWriter =
        std::function<void(const Request&, Response&, int status, const std::string& message)>;
    // Called once per answered request (not for connections refused at the cap).
    using Logger = std::function<void(const Request&, const Response&)>;

    HttpServer(ServerOptions options, Handler handler, ErrorWriter error, Logger logger);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens (SO_REUSEADDR, never SO_REUSEPORT). False when the address is in use
    // or cannot be bound.
    bool bind();
    int port() const;
    // Serves until stop(), on the calling thread.
    void run();
    bool running() const;
    // Stops accepting, lets answers in progress finish (a bounded wait), closes the rest.
    // Safe to call from any thread, and more than once.
    void stop();
    // Open client connections (for tests and the connection cap).
    std::size_t open_connections() const;

    struct Impl;  // opaque; public only so the connection classes inside the .cpp can name it

  private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace rotaly::http
