// The SQLite engine: one file, WAL, foreign keys; writers take the file's write lock with
// BEGIN IMMEDIATE, so every write transaction excludes all others.

#include <sqlite3.h>

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "store/actor.hpp"
#include "store/engines.hpp"

namespace rotaly::store {

namespace {

// The audit triggers' view of who is writing (store/actor.hpp); NULL when nobody is named.
void result_text(sqlite3_context* c, const std::optional<std::string>& v) {
    if (v && !v->empty())
        sqlite3_result_text(c, v->c_str(), static_cast<int>(v->size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_null(c);
}
void actor_id_fn(sqlite3_context* c, int, sqlite3_value**) {
    const Actor* a = current_actor();
    result_text(c, a ? a->id : std::nullopt);
}
void actor_name_fn(sqlite3_context* c, int, sqlite3_value**) {
    const Actor* a = current_actor();
    result_text(c, a ? a->name : std::nullopt);
}
void write_id_fn(sqlite3_context* c, int, sqlite3_value**) {
    result_text(c, current_write_id());
}
void quiet_fn(sqlite3_context* c, int, sqlite3_value**) {
    sqlite3_result_int(c, writes_quiet() ? 1 : 0);
}

DbError::Kind kind_of(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return DbError::Kind::constraint;
        case SQLITE_FULL:
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbError::Kind::unavailable;
        default:
            return DbError::Kind::other;
    }
}

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view what) {
    std::string msg(what);
    msg += ": ";
    msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    throw DbError(kind_of(rc), msg);
}

// Prepared statements kept for reuse by their SQL text: the same statements run on every
// request, and parsing one often costs more than running it. Statements handed out give
// theirs back when done (reset, bindings cleared); once the connection has closed they
// finalise their own.
struct StatementCache {
    static constexpr std::size_t kMaxIdle = 512;
    bool open = true;
    std::size_t idle_count = 0;
    std::unordered_map<std::string, std::vector<sqlite3_stmt*>> idle;

    sqlite3_stmt* take(const std::string& sql) {
        auto it = idle.find(sql);
        if (it == idle.end() || it->second.empty()) return nullptr;
        auto* stmt = it->second.back();
        it->second.pop_back();
        --idle_count;
        return stmt;
    }
    void give_back(std::string sql, sqlite3_stmt* stmt) {
        if (!stmt) return;  // the text held no statement
        if (!open || idle_count >= kMaxIdle) {
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        idle[std::move(sql)].push_back(stmt);
        ++idle_count;
    }
    void close() {
        open = false;
        for (auto& [sql, stmts] : idle)
            for (auto* stmt : stmts) sqlite3_finalize(stmt);
        idle.clear();
        idle_count = 0;
    }
};

class SqliteStatement final : public StatementBackend {
  public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, std::string sql,
                    std::shared_ptr<StatementCache> cache)
        : db_(db), stmt_(stmt), sql_(std::move(sql)), cache_(std::move(cache)) {}
    ~SqliteStatement() override { cache_->give_back(std::move(sql_), stmt_); }

    void bind(int index, const Value& value) override {
        int rc = std::visit(
            [&](const auto& v) -> int {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, Null>) {
                    return sqlite3_bind_null(stmt_, index);
                } else if constexpr (std::is_same_v<T, std::int64_t>) {
                    return sqlite3_bind_int64(stmt_, index, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    return sqlite3_bind_double(stmt_, index, v);
                } else {
                    return sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()),
                                             SQLITE_TRANSIENT);
                }
            },
            value);
        if (rc != SQLITE_OK) fail(db_, rc, "bind");
    }

    bool step() override {
        if (done_) return false;
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) {
            done_ = true;
            return false;
        }
        fail(db_, rc, "step");
    }

    bool is_null(int col) const override { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string_view text(int col) const override {
        const unsigned char* p = sqlite3_column_text(stmt_, col);
        if (!p) return {};
        return {reinterpret_cast<const char*>(p),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))};
    }
    std::int64_t integer(int col) const override { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const override { return sqlite3_column_double(stmt_, col); }

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    std::string sql_;
    std::shared_ptr<StatementCache> cache_;
    bool done_ = false;
};

class SqliteConnection final : public Connection {
  public:
    SqliteConnection(const std::string& path, const ConnectionOptions& options) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            db_ = nullptr;
            throw DbError(DbError::Kind::unavailable, "cannot open database " + path + ": " + msg);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, options.busy_timeout_ms);
        sqlite3_create_function_v2(db_, "rotaly_actor_id", 0, SQLITE_UTF8, nullptr, actor_id_fn,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "rotaly_actor_name", 0, SQLITE_UTF8, nullptr, actor_name_fn,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "rotaly_write_id", 0, SQLITE_UTF8, nullptr, write_id_fn,
                                   nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db_, "rotaly_quiet", 0, SQLITE_UTF8, nullptr, quiet_fn, nullptr,
                                   nullptr, nullptr);
        exec("PRAGMA foreign_keys = ON");
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = NORMAL");
        // Read pages in place from the operating system's cache instead of copying each into
        // this connection's small page cache: range reads over a year of shifts revisit
        // thousands of index pages per request.
        exec("PRAGMA mmap_size = 268435456");
    }
    ~SqliteConnection() override {
        statements_->close();
        if (db_) sqlite3_close_v2(db_);
    }

    Engine engine() const override { return Engine::sqlite; }

    void exec(std::string_view sql) override {
        std::string text(sql);
        char* err = nullptr;
        int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : sqlite3_errstr(rc);
            sqlite3_free(err);
            throw DbError(kind_of(rc), "exec: " + msg);
        }
    }

    std::int64_t changes() const override { return sqlite3_changes64(db_); }

    // IMMEDIATE takes the write lock at once, so two writers never deadlock upgrading
    // read locks. SQLite has one writer at a time whatever the organisation.
    void begin_write(std::string_view) override { exec("BEGIN IMMEDIATE"); }
    void commit() override { exec("COMMIT"); }
    void rollback() override { exec("ROLLBACK"); }
    // Each migration runs in its own BEGIN IMMEDIATE and checks its record inside it.
    void lock_schema() override {}
    void unlock_schema() override {}

  protected:
    std::unique_ptr<StatementBackend> prepare_backend(std::string_view sql) override {
        std::string text(sql);
        sqlite3_stmt* stmt = statements_->take(text);
        if (!stmt) {
            int rc = sqlite3_prepare_v3(db_, text.data(), static_cast<int>(text.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) fail(db_, rc, "prepare");
        }
        return std::make_unique<SqliteStatement>(db_, stmt, std::move(text), statements_);
    }

  private:
    sqlite3* db_ = nullptr;
    std::shared_ptr<StatementCache> statements_ = std::make_shared<StatementCache>();
};

}  // namespace

std::unique_ptr<Connection> open_sqlite(const std::string& path, const ConnectionOptions& options) {
    return std::make_unique<SqliteConnection>(path, options);
}

}  // namespace rotaly::store
