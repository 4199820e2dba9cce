#include "app/config.hpp"

#include <charconv>

namespace rotaly {

std::string usage_text() {
    return R"(Usage: rotaly-service --db PATH [options]

The local scheduling service of Rotaly Scheduling: a REST/JSON interface over HTTP.

Options:
  --db PATH             SQLite database file (created if missing). Its directory is the
                        data directory; the token signing key is kept there.
  --port N              TCP port to listen on (default 8787; 0 picks a free port)
  --host ADDR           address to listen on (default 127.0.0.1)
  --ui DIR              serve the built UI from DIR to browsers
  --demo                seed the demo organisation (only into an empty database)
  --demo-password TEXT  password of the demo sign-ins (default "demo-password",
                        or the environment variable ROTALY_DEMO_PASSWORD)
  --demo-staff N        number of staff in the demo organisation (default 25)
  --mail-log FILE       append every outgoing mail (recipient, subject, code) to FILE
  --min-app-version V   oldest desktop version still supported (default: any)
  --quiet               do not log requests
  --http-threads N      workers that run request handlers (default 4); waiting and
                        idle connections use none
  --max-connections N   open connections allowed; more are answered 503 (default 512)
  --header-timeout S    seconds a request's headers may take to arrive (default 10)
  --body-timeout S      seconds a request's body may take to arrive (default 30)
  --idle-timeout S      seconds a kept-alive connection may wait for its next request
                        (default 30)
  --help                show this text
)";
}

namespace {
bool parse_int(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc{} && p == end;
}
}  // namespace

ParsedCommandLine parse_command_line(const std::vector<std::string>& args,
                                     const char* demo_password_env) {
    ParsedCommandLine result;
    Config config;
    if (demo_password_env && *demo_password_env) config.demo_password = demo_password_env;

    auto fail = [&](const std::string& message) {
        result.exit_code = 2;
        result.output = "rotaly-service: " + message + " (see --help)";
        result.config.reset();
        return result;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            result.output = usage_text();
            result.exit_code = 0;
            return result;
        } else if (arg == "--db") {
            if (!value(v) || v.empty()) return fail("--db needs a file path");
            config.db_path = v;
        } else if (arg == "--port") {
            int port = 0;
            if (!value(v) || !parse_int(v, port) || port < 0 || port > 65535)
                return fail("--port needs a number from 0 to 65535");
            config.port = port;
        } else if (arg == "--host") {
            if (!value(v) || v.empty()) return fail("--host needs an address");
            config.host = v;
        } else if (arg == "--ui") {
            if (!value(v) || v.empty()) return fail("--ui needs a directory");
            config.ui_dir = v;
        } else if (arg == "--demo") {
            config.demo = true;
        } else if (arg == "--demo-password") {
            if (!value(v) || v.size() < 8)
                return fail("--demo-password needs a password of at least 8 characters");
            config.demo_password = v;
        } else if (arg == "--demo-staff") {
            int n = 0;
            if (!value(v) || !parse_int(v, n) || n < 1 || n > 5000)
                return fail("--demo-staff needs a number from 1 to 5000");
            config.demo_staff = n;
        } else if (arg == "--mail-log") {
            if (!value(v) || v.empty()) return fail("--mail-log needs a file path");
            config.mail_log = v;
        } else if (arg == "--min-app-version") {
            if (!value(v) || v.empty())
                return fail("--min-app-version needs a version such as 1.2.0");
            config.min_app_version = v;
        } else if (arg == "--quiet") {
            config.quiet = true;
        } else if (arg == "--http-threads") {
            int n = 0;
            if (!value(v) || !parse_int(v, n) || n < 1 || n > 256)
                return fail("--http-threads needs a number from 1 to 256");
            config.http_threads = n;
        } else if (arg == "--max-connections") {
            int n = 0;
            if (!value(v) || !parse_int(v, n) || n < 1 || n > 100000)
                return fail("--max-connections needs a number from 1 to 100000");
            config.max_connections = static_cast<std::size_t>(n);
        } else if (arg == "--header-timeout" || arg == "--body-timeout" ||
                   arg == "--idle-timeout") {
            int seconds = 0;
            if (!value(v) || !parse_int(v, seconds) || seconds < 1 || seconds > 3600)
                return fail(arg + " needs a number of seconds from 1 to 3600");
            int& target = arg == "--header-timeout" ? config.header_timeout_ms
                          : arg == "--body-timeout" ? config.body_timeout_ms
                                                    : config.idle_timeout_ms;
            target = seconds * 1000;
        } else {
            return fail("unknown option " + arg);
        }
    }
    if (config.db_path.empty()) return fail("--db PATH is required");
    result.config = config;
    return result;
}

}  // namespace rotaly
