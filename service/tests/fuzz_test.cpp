// Requests generated from a small grammar, to every route of the router's table: wrong
// types, huge and deep values, bad UTF-8, odd dates, SQL and formula text, unknown members.
// The service must answer each one below 500 with its usual error shape, stay free of
// sanitizer reports (the test binary is the sanitizer build), and store text literally.
//
// Seeded and reproducible: the seed is printed; ROTALY_SEED=<n> repeats a run, and
// ROTALY_FUZZ_REQUESTS=<n> changes its length (2,000; 20,000 under ROTALY_SOAK=1).

#include <cstdio>
#include <iostream>
#include <random>
#include <thread>

#include "http/body.hpp"
#include "store/messages_store.hpp"
#include "support/route_sweep.hpp"

namespace rotaly::testing {
namespace {

// Texts that have broken services before: injection, spreadsheet formulas, odd Unicode.
const std::vector<std::string> hostile_texts = {
    "'; DROP TABLE shifts; --",
    "\" OR 1=1 --",
    "Robert'); DELETE FROM users WHERE ('1'='1",
    "=cmd|' /C calc'!A0",
    "+SUM(1+1)*cmd|' /C notepad'!'A1'",
    "-2+3+cmd|' /C calc'!A0",
    "@SUM(1+1)",
    "\t=1+1",
    "\r=HYPERLINK(\"http://x\")",
    "<script>alert(1)</script>",
    "%s%s%s%n",
    "${jndi:ldap://127.0.0.1/a}",
    "\\\\server\\share\\..\\..",
    "Zoë Ångström 山田 太郎 😀 \u200f\u202eעברית",
    "a\u0000b",
    "line\nbreak",
    "quote \" and \\ backslash",
};

const std::vector<std::string> odd_dates = {
    "2025-02-30",
    "2025-13-01",
    "0000-01-01",
    "9999-12-31T23:59:59.999Z",
    "2025-03-09T02:30:00.000Z",
    "2025-03-30T02:30:00",
    "1970-01-01T00:00:00Z",
    "2038-01-19T03:14:08.000Z",
    "-0001-01-01T00:00:00.000Z",
    "2025-03-01T09:00:00+25:00",
    "2025-W10-1",
    "24:00:00",
    "23:59:60",
    "99:99:99",
    "2025-06-01T09:00:00.000000000000000000001Z",
    "2030-06-03",
    "",
};

const std::vector<std::string> rrules = {
    "FREQ=SECONDLY",
    "FREQ=DAILY;COUNT=100000",
    "FREQ=YEARLY;BYMONTHDAY=31;BYMONTH=2",
    "FREQ=DAILY;UNTIL=19000101T000000Z",
    "FREQ=WEEKLY;BYDAY=XX",
    "FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO,TU",
    "FREQ=DAILY;INTERVAL=0",
    "FREQ=DAILY;INTERVAL=-5",
    "RRULE:FREQ=DAILY",
    "FREQ=WEEKLY;BYHOUR=9",
};

// Percent-encodes every byte except ASCII letters, digits and - _ . ~, so any text, including
// multi-byte UTF-8 and control bytes, can go in a path or query. For example, the byte 0xC3 has c
// >> 4 = 12 and c & 15 = 3, so it becomes "%C3".
std::string url_encode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Bytes as a person can read them in a failure message.
// JSON text of a generated value; cut multi-byte characters become U+FFFD.
std::string dump(const json& v) {
    // Indent -1 gives one compact line, and ensure_ascii false leaves non-ASCII as raw UTF-8. The
    // replace handler keeps dump from throwing on broken UTF-8; the default strict handler would
    // throw and end the test.
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Copies bytes 32 to 126 as they are and writes every other byte as \xNN, so "a\nb" becomes
// "a\x0ab". The size check comes before each append, so the output can pass the limit by up to
// three characters.
std::string printable(const std::string& s, std::size_t limit = 400) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && out.size() < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 32 && c < 127) {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    if (s.size() > limit) out += "... (" + std::to_string(s.size()) + " bytes)";
    return out;
}

// One seeded mt19937_64 drives every choice, so the same seed and the same order of calls give the
// same request stream. Adding a pick anywhere shifts every later choice of a seeded run.
class Grammar {
  public:
    Grammar(std::uint64_t seed, const std::map<std::string, std::string>& ids)
        : rng_(seed), ids_(ids) {}

    // Returns a uniform index from 0 to n-1. A new distribution object on each call is fine
    // because all state lives in rng_.
    std::size_t pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    // pick(100) yields 0 to 99, so chance(40) is true for 40 of the 100 values.
    bool chance(int percent) { return static_cast<int>(pick(100)) < percent; }
    template <typename T>
    const T& one_of(const std::vector<T>& v) {
        return v[pick(v.size())];
    }

    // std::map iterates in key order, so the same draw always lands on the same id.
    std::string real_id() {
        auto it = ids_.begin();
        std::advance(it, static_cast<long>(pick(ids_.size())));
        return it->second;
    }

    // Keeps the fixed '4' and '8' of the UUID version-4 layout and fills only the 'x' places. This
    // gives well-formed ids that are almost surely unknown to the service.
    std::string uuid() {
        static const char* hex = "0123456789abcdef";
        std::string s = "xxxxxxxx-xxxx-4xxx-8xxx-xxxxxxxxxxxx";
        for (auto& c : s)
            if (c == 'x') c = hex[pick(16)];
        return s;
    }

    // A text from the grammar (valid UTF-8).
    std::string text() {
        // Case 7 falls through to the default, so one text in eight is empty.
        switch (pick(8)) {
            case 0:
                return one_of(hostile_texts);
            case 1:
                return one_of(odd_dates);
            case 2:
                return one_of(rrules);
            case 3:
                return real_id();
            case 4:
                return uuid();
            case 5: {
                std::string unit = pick(2) ? "x" : "é😀";
                std::string s;
                // pick(2) is drawn twice, independently. The length is about 300 bytes, or 30,000
                // to 129,999 bytes. Whole units are appended until the size reaches n, so a "é😀"
                // unit (2 + 4 = 6 bytes of UTF-8) can overshoot n by up to 5 bytes but never
                // splits a character.
                for (std::size_t n = pick(2) ? 300 : 30000 + pick(100000); s.size() < n;) s += unit;
                return s;
            }
            case 6:
                return one_of(hostile_texts) + " " + one_of(hostile_texts);
            default:
                return "";
        }
    }

    // A JSON value of any type, possibly deep or huge.
    json value(int depth = 0) {
        // Below depth 3 the draw covers 12 cases; from depth 3 it covers only 0 to 8. Deeper
        // levels therefore yield scalars, texts and empty containers only, which bounds the
        // recursion. Cases 3 to 6 give text, four in twelve at the top level.
        switch (pick(depth > 2 ? 9 : 12)) {
            case 0:
                return nullptr;
            case 1:
                return pick(2) == 0;
            case 2:
                return one_of(std::vector<json>{0, -1, 1, 2147483648LL, -9223372036854775807LL - 1,
                                                18446744073709551615ULL, 3.5, -0.0, 1e308,
                                                -1e-308});
            case 3:
            case 4:
            case 5:
            case 6:
                return text();
            case 7:
                return json::array();
            case 8:
                return json::object();
            case 9: {
                json a = json::array();
                for (std::size_t i = 0, n = pick(5); i < n; ++i) a.push_back(value(depth + 1));
                return a;
            }
            case 10: {
                json o = json::object();
                for (std::size_t i = 0, n = pick(4); i < n; ++i)
                    o[text().substr(0, 20)] = value(depth + 1);
                return o;
            }
            default: {
                json deep = "bottom";
                // Wraps a string in 1 to 300 single-element arrays; n = 2 gives [["bottom"]].
                for (std::size_t i = 0, n = 1 + pick(300); i < n; ++i) deep = json::array({deep});
                return deep;
            }
        }
    }

    // Raw body text that is not (valid) JSON.
    std::string raw_text(const std::string& base) {
        // Case 0 sends up to 200,000 unclosed brackets, and case 1 nests up to 300,000 balanced
        // levels. Case 4 cuts the valid sample body at any byte, from empty to whole. The default
        // case sends a member of 1100 KiB.
        switch (pick(8)) {
            case 0:
                return std::string(1 + pick(200000), '[');
            case 1: {
                std::size_t n = 1 + pick(300000);
                return std::string(n, '[') + std::string(n, ']');
            }
            case 2:
                return "{\"name\":\"\xff\xfe\xc3\x28\xc0\xaf\xed\xa0\x80\"}";
            case 3:
                return "{\"notes\":\"\\ud800\",\"x\":\"\\udfff\"}";
            case 4:
                return base.substr(0, pick(base.size() + 1));
            case 5:
                // A repeated key, a NaN token and a number too large for a double.
                return "{\"a\":1,\"a\":2,\"start_at\":NaN,\"x\":1e99999}";
            case 6:
                // The explicit length 15 keeps the embedded NUL and what follows it. Built from
                // the char pointer alone, the string would stop at the NUL.
                return std::string("{\"notes\":\"a\0b\"}", 15);
            default:
                return "{\"message\":\"" + std::string(1100 * 1024, 'm') + "\"}";
        }
    }

    // A mutation of a valid sample body.
    json mutate(json body) {
        // A non-object body becomes an empty object so that members can be reached by key.
        if (!body.is_object()) body = json::object();
        for (std::size_t i = 0, n = 1 + pick(3); i < n; ++i) {
            // What 0 adds a member, 1 removes one, and 2 or 3 replace a value, so replacing is
            // twice as likely as removing. Adding is forced when the body is empty, since the
            // other edits need a member.
            int what = static_cast<int>(pick(4));
            if (what == 0 || body.empty()) {
                body[pick(2) ? "unknown_" + std::to_string(pick(100)) : text().substr(0, 40)] =
                    value();
            } else {
                auto it = body.begin();
                std::advance(it, static_cast<long>(pick(body.size())));
                if (what == 1)
                    body.erase(std::string(it.key()));
                else
                    it.value() = value();
            }
        }
        return body;
    }

    // With a sample query, 40 in 100 draws return it unchanged. Otherwise the draw builds 0 to 3
    // parameters from the fixed keys, and one value in four is a fixed run of invalid percent
    // bytes. base drops the sample's first character, the '?' that lets the sample be appended as
    // it stands.
    std::string query(const std::string& sample) {
        if (!sample.empty() && chance(40)) return sample;
        std::string q;
        std::string base = sample.empty() ? "" : sample.substr(1);
        std::vector<std::string> keys = {"from", "to", "scope", "version", "org_id", "id"};
        for (std::size_t i = 0, n = pick(4); i < n; ++i) {
            q += q.empty() ? "?" : "&";
            q += one_of(keys) + "=";
            q += pick(4) == 0 ? std::string("%FF%FE%00")
                              : url_encode(pick(2) ? one_of(odd_dates) : text().substr(0, 2000));
        }
        // Half the time the sample's own parameters go first. For example, base "from=x" and q
        // "?to=y" give "?from=x&to=y"; with no base and no parameters the query is empty.
        if (!base.empty() && chance(50)) q = "?" + base + (q.empty() ? "" : "&" + q.substr(1));
        return q;
    }

    // Five draws in eight keep the real id. Each remaining draw gives a random UUID, encoded text
    // of up to 3000 bytes, or invalid percent bytes.
    std::string path_value(const std::string& real) {
        switch (pick(8)) {
            case 0:
                return uuid();
            case 1:
                return url_encode(text().substr(0, 3000));
            case 2:
                return "%FF%C0%AF";
            default:
                return real;
        }
    }

  private:
    std::mt19937_64 rng_;
    // A reference, so the map passed to the constructor must outlive the Grammar; org.ids in the
    // test does.
    const std::map<std::string, std::string>& ids_;
};

class Fuzz : public RouteSweepTest {};

TEST_F(Fuzz, generated_requests_to_every_route_answer_below_500_and_store_text_literally) {
    std::random_device device;
    // The fixed default makes ordinary runs replay one stream, and soak runs draw a fresh one.
    const std::uint64_t seed = test_seed(soak_mode() ? device() : 20261215);
    std::size_t requests = soak_mode() ? 20000 : 2000;
    if (const char* n = std::getenv("ROTALY_FUZZ_REQUESTS")) requests = std::stoul(n);
    std::cout << "[fuzz] seed " << seed << ", " << requests
              << " requests (repeat with ROTALY_SEED=" << seed << ")" << std::endl;

    auto org = seed_first_org();
    // Failed sign-ins from the grammar must not lock the fuzzer's own sign-in out.
    app().login_limiter().set_limits({1000000, 1000000, std::chrono::minutes(1)});
    Member owner = org.people.owner;
    const std::string console_token = operator_token();
    auto routes = route_table();
    Grammar g(seed, org.ids);
    // The loop stops after five failures, so one fault does not flood the log.
    int failures = 0;
    std::size_t answered[6] = {};

    auto report = [&](std::size_t n, const std::string& method, const std::string& target,
                      const std::string& body, const Response& res, const std::string& what) {
        ADD_FAILURE() << "[fuzz] seed " << seed << " request #" << n << ": " << what << "\n  "
                      << method << " " << printable(target) << "\n  body: " << printable(body)
                      << "\n  answer: " << res.status << " " << printable(res.body);
        ++failures;
    };

    for (std::size_t n = 0; n < requests && failures < 5; ++n) {
        const auto& r = routes[g.pick(routes.size())];
        const auto* sample = sample_of(r);

        // Each request works on a copy: path_value rewrites ids, while real_id keeps reading the
        // untouched org.ids through the Grammar's reference.
        std::map<std::string, std::string> ids = org.ids;
        for (auto& [kind, id] : ids) id = g.path_value(id);
        std::string target = fill_path(r.pattern, ids) + g.query(sample ? sample->query : "");

        std::string body;
        json base =
            sample && sample->body ? fill_body(*sample->body, org.ids, owner) : json::object();
        // A GET carries no body: the HTTP layer answers without reading one, so a large one
        // only makes the client's write fail.
        switch (r.method == "GET" ? 0 : g.pick(10)) {
            case 0:
                break;
            case 1:
            case 2:
                body = g.raw_text(dump(base));
                break;
            case 3:
                body = dump(g.value());
                break;
            case 4:
                body = dump(base);
                break;
            default:
                body = dump(g.mutate(base));
                break;
        }

        httplib::Headers headers;
        // The draw sends no headers on 0, a garbage token on 1, text/plain with a valid token on 2
        // and the session cookie on 3. Cases 4 to 19, 80 in 100, send the right bearer token.
        switch (g.pick(20)) {
            case 0:
                break;
            case 1:
                headers.emplace("Authorization", "Bearer " + g.text().substr(0, 500));
                break;
            case 2:
                headers.emplace("Content-Type", "text/plain");
                headers.emplace("Authorization", "Bearer " + owner.token);
                break;
            case 3:
                // The browser's way in: the session cookie, with odd neighbours and origins.
                headers.emplace("Cookie", "a=1; rotaly_session=" + owner.token + "; " +
                                              url_encode(g.text().substr(0, 100)));
                if (g.chance(50))
                    headers.emplace("Origin",
                                    g.chance(50) ? "http://evil.test" : g.text().substr(0, 80));
                break;
            default:
                // Console routes take the operator's token, every other route the owner's.
                headers.emplace("Authorization",
                                "Bearer " + (r.access.kind() == http::Access::Kind::operator_console
                                                 ? console_token
                                                 : owner.token));
        }
        // headers is a multimap, so the check keeps the text/plain of case 2 from gaining a second
        // Content-Type.
        if (!headers.count("Content-Type")) headers.emplace("Content-Type", "application/json");

        auto res = raw(r.method, target, body, headers);
        // A status of zero or less counts as no answer, and the later checks for this request, the
        // literal-storage probe included, are skipped.
        if (res.status <= 0) {
            report(n, r.method, target, body, res, "no answer");
            continue;
        }
        // Buckets by hundreds and caps the index at 5: 404 goes to 4, and 503 or 999 goes to 5.
        ++answered[std::min(res.status / 100, 5)];
        if (res.status >= 500)
            report(n, r.method, target, body, res, "server error");
        else if (res.status >= 400 && res.error().empty())
            report(n, r.method, target, body, res, "a refusal without {\"error\": text}");

        // The grammar may sign the owner out (sign-out, a reset or a changed password): sign
        // in again.
        // A suspension by the console ends it too: reactivate the organisation first.
        if (r.pattern == "/api/admin/orgs/{id}/suspend")
            post("/api/admin/orgs/" + owner.org_id + "/reactivate", json::object(), console_token);
        // rfind(prefix, 0) == 0 is a starts-with test. The session is probed only after a 401 or
        // such a route, which spares a request on every other step.
        bool may_end_session = r.pattern.rfind("/api/auth/", 0) == 0 || r.pattern == "/api/profile";
        if ((res.status == 401 || may_end_session) && get("/api/auth/session", owner).status == 401)
            owner = sign_in(owner.email, owner.password);

        // Every 20th step: hostile text goes in and comes back exactly as sent.
        if (n % 20 == 19) {
            // The expected text goes through http::trim first, so only the trimmed form must come
            // back.
            std::string t = http::trim(g.one_of(hostile_texts) +
                                       (g.chance(50) ? " " + g.one_of(hostile_texts) : ""));
            switch (g.pick(3)) {
                case 0: {
                    auto put_res = put("/api/profile", {{"full_name", t}}, owner);
                    auto back = get("/api/profile", owner);
                    if (put_res.status != 200 || back.data.value("full_name", "") != t)
                        report(n, "PUT", "/api/profile", json{{"full_name", t}}.dump(), back,
                               "name not stored literally");
                    break;
                }
                case 1: {
                    json s = {{"start_at", "2030-07-01T09:00:00.000Z"},
                              {"end_at", "2030-07-01T10:00:00.000Z"},
                              {"notes", t}};
                    auto made = post("/api/shifts", s, owner);
                    // The "none" default makes a failed create fetch an id that does not exist, so
                    // the comparison fails instead of value throwing on a missing key.
                    auto back = get("/api/shifts/" + made.data.value("id", "none"), owner);
                    if (made.status != 201 || back.data.value("notes", "") != t)
                        report(n, "POST", "/api/shifts", s.dump(), back,
                               "notes not stored literally");
                    break;
                }
                default: {
                    json m = {{"subject", t.substr(0, 150)}, {"message", t}};
                    auto sent = post("/api/support", m, owner);
                    // The support message is read back straight from the store through a pooled
                    // connection.
                    auto conn = app().pool().acquire();
                    auto tickets = store::support::for_org(*conn, owner.org_id);
                    bool found = false;
                    // Any ticket with this exact message counts, including one stored earlier in
                    // the run.
                    for (const auto& tk : tickets) found = found || tk.message == t;
                    if (sent.status != 204 || !found)
                        report(n, "POST", "/api/support", m.dump(), sent,
                               "message not stored literally");
                }
            }
        }
    }
    std::cout << "[fuzz] answers: 2xx " << answered[2] << ", 3xx " << answered[3] << ", 4xx "
              << answered[4] << ", 5xx " << answered[5] << std::endl;

    // Series the grammar created are generated by workers; let them finish first.
    for (int i = 0; i < 600; ++i) {
        auto conn = app().pool().acquire();
        auto running = conn->prepare("SELECT count(*) FROM jobs WHERE status = 'running'");
        if (running.step() && running.integer(0) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    auto conn = app().pool().acquire();
    // PostgreSQL checks its own pages as it goes; SQLite's file gets a full check.
    auto check = conn->prepare(store::Sql{"PRAGMA integrity_check", "SELECT 'ok'"});
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
    // More than 5 in 100 requests must be accepted; 2000 requests need more than 100 answers in
    // the 2xx range.
    EXPECT_GT(answered[2], requests / 20) << "the grammar should also produce accepted requests";
}

}  // namespace
}  // namespace rotaly::testing
