#pragma once
// Settings of one service process, from the command line (see parse_command_line).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace rotaly {

enum class PasswordCost {
    interactive,  // libsodium's interactive limits: the production setting
    minimal,      // the cheapest argon2id allowed; only test fixtures choose it, never the CLI
};

struct Config {
    std::string db_path;  // a SQLite path (or sqlite:PATH) or a postgresql:// address
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string ui_dir;        // empty: no UI is served
    std::string releases_dir;  // --releases: the release channel served at /releases/
    bool demo = false;
    std::string demo_password = "demo-password";
    int demo_staff = 25;          // staff in the demo organisation (--demo-staff, for benchmarks)
    std::string mail_log;         // empty: mail goes only to the outbox table
    std::string min_app_version;  // empty: every desktop version is supported
    bool quiet = false;           // no request log lines
    std::string places_file;      // --places: the place index; empty: the path the build found

    std::size_t max_body_bytes = 1024 * 1024;
    std::size_t db_connections = 4;
    int statement_timeout_ms = 30000;
    std::string signing_key_path;  // empty: signing.key in the SQLite data directory
    std::string migrate_from;      // sqlite:PATH to copy into the PostgreSQL database, then exit
    std::string add_admin_email;   // --add-admin: add this operator (password on stdin), then exit
    std::string admin_name;        // --admin-name: the new operator's name
    int tick_seconds = 60;
    int http_threads = 4;               // request handler workers; open connections cost none
    std::size_t max_connections = 512;  // beyond it a new connection is answered 503
    int header_timeout_ms = 10'000;     // a request's headers must arrive within this
    int body_timeout_ms = 30'000;       // and its body within this
    int idle_timeout_ms = 30'000;       // a kept-alive connection with no request is closed
    int write_timeout_ms = 30'000;      // a client that does not take its answer is dropped
    int token_lifetime_hours = 24 * 7;
    PasswordCost password_cost = PasswordCost::interactive;
    bool start_ticker = true;
    // Lets webhooks, chat posts and agent models reach loopback and private addresses (local
    // testing with rotaly-hook-sink, a model served on this machine); link-local stays refused.
    bool allow_private_targets = false;
};

struct ParsedCommandLine {
    std::optional<Config> config;  // absent when the process should exit
    int exit_code = 0;
    std::string output;  // help text or the one-line error
};

// Reads argv and the environment (ROTALY_DEMO_PASSWORD). Unknown or malformed options
// answer exit code 2 and a one-line error.
ParsedCommandLine parse_command_line(const std::vector<std::string>& args,
                                     const char* demo_password_env);

std::string usage_text();

}  // namespace rotaly
