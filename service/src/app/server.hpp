#pragma once
// The HTTP side of one App: the REST interface under /api, CORS for the desktop host's
// origin, and the built UI for browsers.

#include <memory>
#include <string>
#include <thread>

namespace rotaly {

class App;

class Server {
  public:
    explicit Server(App& app);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds the configured host and port (port 0 picks a free one). False when the address
    // is in use or cannot be bound.
    bool bind();
    int port() const { return port_; }
    // Serves until stop() (blocking).
    void listen();
    // Serves on a background thread.
    void start();
    void stop();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::thread thread_;
};

// The origin of pages served by the desktop host; the only origin allowed across origins.
inline constexpr const char* desktop_origin = "app://main";

}  // namespace rotaly
