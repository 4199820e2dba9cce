// The PostgreSQL engine (libpq). Statements are prepared once per connection under a name
// and run with text parameters whose types the server infers from the statement. Write
// transactions take transaction-scoped advisory locks: one organisation's writers run one at
// a time (as on SQLite), other organisations' in parallel; a transaction without an
// organisation excludes every writer.

#include <libpq-fe.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "store/engines.hpp"

namespace rotaly::store {

namespace {

// Advisory lock keys. The single-key and the two-key forms never collide with each other.
constexpr long long kWriteAllKey = 0x526f74614c79;  // any write transaction, shared or whole
constexpr int kOrgSpace = 0x526f74;                 // (space, hash of the organisation id)
constexpr long long kSchemaKey = 0x526f74614d69;    // applying migrations

std::string first_line(const char* text) {
    std::string s = text ? text : "";
    auto nl = s.find('\n');
    if (nl != std::string::npos) s.resize(nl);
    return s;
}

DbError::Kind kind_of(const PGresult* res, PGconn* conn) {
    if (conn && PQstatus(conn) != CONNECTION_OK) return DbError::Kind::unavailable;
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    if (!state) return DbError::Kind::other;
    std::string_view s(state);
    if (s.starts_with("23")) return DbError::Kind::constraint;
    // 53: out of disk, memory or connections; 25006: read-only transaction; 08: connection;
    // 57P: the server is shutting down; 55P03 and 57014: a lock or statement time-out.
    if (s.starts_with("53") || s == "25006" || s.starts_with("08") || s.starts_with("57P") ||
        s == "55P03" || s == "57014")
        return DbError::Kind::unavailable;
    return DbError::Kind::other;
}

// The statement text PostgreSQL runs: ?N becomes $N, and SQLite's planner hints (a unary +
// on a column to keep an index out of a plan, CROSS JOIN to fix the join order) become their
// plain forms, all outside quoted text and identifiers.
std::string to_postgres_text(std::string_view sql) {
    std::string out;
    out.reserve(sql.size());
    char quote = 0;
    auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    for (std::size_t i = 0; i < sql.size(); ++i) {
        char c = sql[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            c = '$';
        } else if (c == '+' && i + 1 < sql.size() && is_letter(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] == ' ' || sql[i - 1] == '(')) {
            continue;
        } else if (sql.substr(i, 11) == "CROSS JOIN " && (i == 0 || sql[i - 1] == ' ')) {
            i += 5;  // "CROSS " dropped; the loop copies "JOIN "
            continue;
        }
        out += c;
    }
    return out;
}

struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresConnection;

class PostgresStatement final : public StatementBackend {
  public:
    PostgresStatement(PostgresConnection& conn, std::string name, int params)
        : conn_(conn), name_(std::move(name)), values_(static_cast<std::size_t>(params)) {}

    void bind(int index, const Value& value) override {
        if (index < 1 || static_cast<std::size_t>(index) > values_.size())
            throw DbError(DbError::Kind::other, "bind: no parameter " + std::to_string(index));
        auto& slot = values_[static_cast<std::size_t>(index - 1)];
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Null>) {
                    slot.reset();
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    slot = std::to_string(v);
                } else if constexpr (std::is_same_v<T, double>) {
                    char buf[32];
                    std::snprintf(buf, sizeof buf, "%.17g", v);
                    slot = buf;
                } else {
                    slot = v;
                }
            },
            value);
    }

    bool step() override;

    bool is_null(int col) const override { return PQgetisnull(result_.get(), row_, col) != 0; }
    std::string_view text(int col) const override {
        return {PQgetvalue(result_.get(), row_, col),
                static_cast<std::size_t>(PQgetlength(result_.get(), row_, col))};
    }
    std::int64_t integer(int col) const override {
        auto t = text(col);
        if (t == "t") return 1;
        if (t == "f") return 0;
        std::int64_t v = 0;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
    double real(int col) const override {
        std::string t(text(col));
        return std::strtod(t.c_str(), nullptr);
    }

  private:
    PostgresConnection& conn_;
    std::string name_;
    std::vector<std::optional<std::string>> values_;
    Result result_;
    bool executed_ = false;
    int row_ = -1;
    int rows_ = 0;
};

int count_parameters(std::string_view sql) {
    int highest = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '$') continue;
        int n = 0;
        std::size_t j = i + 1;
        while (j < sql.size() && sql[j] >= '0' && sql[j] <= '9') n = n * 10 + (sql[j++] - '0');
        if (j > i + 1 && n > highest) highest = n;
    }
    return highest;
}

class PostgresConnection final : public Connection {
  public:
    PostgresConnection(const std::string& url, const ConnectionOptions& options) {
        conn_.reset(PQconnectdb(url.c_str()));
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            std::string msg = first_line(conn_ ? PQerrorMessage(conn_.get()) : "out of memory");
            throw DbError(DbError::Kind::unavailable, "cannot connect to PostgreSQL: " + msg);
        }
        PQsetNoticeProcessor(
            conn_.get(), [](void*, const char*) {}, nullptr);
        settings_ = "SET statement_timeout = " + std::to_string(options.statement_timeout_ms) +
                    "; SET lock_timeout = " + std::to_string(options.statement_timeout_ms) +
                    "; SET client_min_messages = warning; SET TimeZone = 'UTC'";
        exec(settings_);
    }

    Engine engine() const override { return Engine::postgres; }

    void exec(std::string_view sql) override {
        reconnect_if_lost();
        Result res(PQexec(conn_.get(), std::string(sql).c_str()));
        check(res.get(), "exec");
    }

    std::int64_t changes() const override { return changes_; }

    void begin_write(std::string_view org_id) override {
        exec("BEGIN");
        try {
            if (org_id.empty()) {
                exec("SELECT pg_advisory_xact_lock(" + std::to_string(kWriteAllKey) + ")");
            } else {
                exec("SELECT pg_advisory_xact_lock_shared(" + std::to_string(kWriteAllKey) + ")");
                auto st = prepare("SELECT pg_advisory_xact_lock(" + std::to_string(kOrgSpace) +
                                  ", hashtext(?1))");
                st.bind_all(org_id);
                st.run();
            }
        } catch (...) {
            rollback_quietly();
            throw;
        }
    }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }

    void lock_schema() override {
        exec("SELECT pg_advisory_lock(" + std::to_string(kSchemaKey) + ")");
    }
    void unlock_schema() override {
        exec("SELECT pg_advisory_unlock(" + std::to_string(kSchemaKey) + ")");
    }

    // Runs a prepared statement by name; used by PostgresStatement.
    Result run_prepared(const std::string& name,
                        const std::vector<std::optional<std::string>>& values) {
        std::vector<const char*> params;
        params.reserve(values.size());
        for (const auto& v : values) params.push_back(v ? v->c_str() : nullptr);
        Result res(PQexecPrepared(conn_.get(), name.c_str(), static_cast<int>(params.size()),
                                  params.data(), nullptr, nullptr, 0));
        check(res.get(), "step");
        if (PQresultStatus(res.get()) == PGRES_COMMAND_OK) {
            const char* n = PQcmdTuples(res.get());
            changes_ = (n && *n) ? std::strtoll(n, nullptr, 10) : 0;
        }
        return res;
    }

  protected:
    std::unique_ptr<StatementBackend> prepare_backend(std::string_view sql) override {
        reconnect_if_lost();
        std::string key(sql);
        auto it = prepared_.find(key);
        if (it == prepared_.end()) {
            // Statements are a fixed set in the code; the bound keeps a mistake from growing
            // the server's memory without end.
            if (prepared_.size() >= 2000) {
                exec("DEALLOCATE ALL");
                prepared_.clear();
            }
            std::string text = to_postgres_text(sql);
            int params = count_parameters(text);
            std::string name = "s" + std::to_string(++next_name_);
            Result res(PQprepare(conn_.get(), name.c_str(), text.c_str(), params, nullptr));
            check(res.get(), "prepare");
            it = prepared_.emplace(std::move(key), Prepared{name, params}).first;
        }
        return std::make_unique<PostgresStatement>(*this, it->second.name, it->second.params);
    }

  private:
    struct Prepared {
        std::string name;
        int params;
    };

    void check(const PGresult* res, std::string_view what) {
        auto status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
        std::string msg(what);
        msg += ": ";
        msg += first_line(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_.get()));
        throw DbError(kind_of(res, conn_.get()), msg);
    }

    // A connection the server dropped (restart, fail-over) is opened again before its next
    // use; its prepared statements went with it.
    void reconnect_if_lost() {
        if (PQstatus(conn_.get()) == CONNECTION_OK) return;
        PQreset(conn_.get());
        prepared_.clear();
        if (PQstatus(conn_.get()) != CONNECTION_OK)
            throw DbError(DbError::Kind::unavailable,
                          "cannot reach PostgreSQL: " + first_line(PQerrorMessage(conn_.get())));
        Result res(PQexec(conn_.get(), settings_.c_str()));
        check(res.get(), "settings");
    }

    void rollback_quietly() { Result res(PQexec(conn_.get(), "ROLLBACK")); }

    struct Finish {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    // Owned from the moment it exists, so a constructor that fails half-way leaks nothing.
    std::unique_ptr<PGconn, Finish> conn_;
    std::string settings_;
    std::unordered_map<std::string, Prepared> prepared_;
    std::uint64_t next_name_ = 0;
    std::int64_t changes_ = 0;
};

bool PostgresStatement::step() {
    if (!executed_) {
        result_ = conn_.run_prepared(name_, values_);
        executed_ = true;
        rows_ = PQresultStatus(result_.get()) == PGRES_TUPLES_OK ? PQntuples(result_.get()) : 0;
    }
    if (row_ + 1 >= rows_) {
        row_ = rows_;
        return false;
    }
    ++row_;
    return true;
}

}  // namespace

std::unique_ptr<Connection> open_postgres(const std::string& url,
                                          const ConnectionOptions& options) {
    return std::make_unique<PostgresConnection>(url, options);
}

}  // namespace rotaly::store
