#pragma once
// One running service instance: its settings, database, signing key, mail log, rate limits
// and minute ticker. Shared by the HTTP layer (through RequestContext::app()) and background work.

#include <memory>
#include <string>

#include "app/config.hpp"
#include "app/deliveries.hpp"
#include "app/ticker.hpp"
#include "domain/login_limiter.hpp"
#include "domain/mail.hpp"
#include "domain/secret_box.hpp"
#include "store/db.hpp"

namespace rotaly {

namespace geo {
class PlaceLookup;
}

class App {
  public:
    // Opens (or creates) the database, applies migrations, loads or creates the signing key.
    // Throws StartupError with a one-line message when any of that fails.
    explicit App(Config config);
    ~App();

    const Config& config() const { return config_; }
    store::Pool& pool() { return *pool_; }
    const std::string& signing_key() const { return signing_key_; }
    // Names this process among the instances of one database (leases of background work).
    const std::string& instance_id() const { return instance_id_; }
    MailLog& mail_log() { return *mail_log_; }
    LoginLimiter& login_limiter() { return limiter_; }
    Ticker& ticker() { return ticker_; }
    // Seals webhook secrets and chat addresses (integrations.key beside the database).
    const SecretBox& secrets() const { return *secrets_; }
    // Sends queued webhook calls, chat posts and shift mails; started by main.
    Deliverer& deliveries() { return deliverer_; }
    // The address search's place index, loaded on first use or by its start().
    geo::PlaceLookup& places() { return *places_; }

  private:
    Config config_;
    std::unique_ptr<store::Pool> pool_;
    std::string signing_key_;
    std::string instance_id_;
    std::unique_ptr<MailLog> mail_log_;
    LoginLimiter limiter_;
    Ticker ticker_;
    std::unique_ptr<SecretBox> secrets_;
    Deliverer deliverer_;
    std::unique_ptr<geo::PlaceLookup> places_;
};

class StartupError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The database address as it may be shown: a password in a postgresql:// address is hidden.
std::string shown_address(const std::string& address);

// The directory that holds the database file ("." for a bare file name).
std::string data_directory_of(const std::string& db_path);

// Reads the 32-byte signing key from `path`, creating it with mode 0600 when missing.
std::string load_or_create_signing_key(const std::string& path);

}  // namespace rotaly
