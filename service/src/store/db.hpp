#pragma once
// Database access for both engines: SQLite (a file, the embedded default) and PostgreSQL
// (several service instances over one database). A pool of connections, RAII statements and
// transactions. Every value reaches SQL through a bound parameter; no query text is ever
// built from input.
//
// Statements are written once with numbered parameters (?1, ?2, ...) in the subset both
// engines share. Where the dialects differ, the statement is a `Sql` pair holding both forms
// side by side; nothing above this layer asks which engine runs. SQLite's planner hints (a
// unary + on a column, CROSS JOIN) may be written as SQLite needs them: the PostgreSQL engine
// runs their plain forms.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace rotaly::store {

enum class Engine { sqlite, postgres };

// Thrown for failures of the database itself (disk full, unreachable server, constraint the
// code did not expect). The HTTP boundary answers them without their text.
class DbError : public std::runtime_error {
  public:
    enum class Kind {
        constraint,   // a unique, foreign-key or check constraint refused the change
        unavailable,  // out of space, read-only, locked by another writer past the time-out,
                      // or the server cannot be reached: a later retry may succeed
        bad_text,     // a bound text is not UTF-8 or holds a NUL, which neither engine keeps
        other,
    };
    DbError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }
    bool is_constraint() const { return kind_ == Kind::constraint; }
    bool is_unavailable() const { return kind_ == Kind::unavailable; }
    bool is_bad_text() const { return kind_ == Kind::bad_text; }

  private:
    Kind kind_;
};

struct Null {};
using Value = std::variant<Null, std::int64_t, double, std::string>;

// Conversions of C++ values to bound parameters; an empty optional binds NULL.
inline Value to_value(const Value& v) {
    return v;
}
inline Value to_value(Null) {
    return Null{};
}
inline Value to_value(bool v) {
    return std::int64_t{v ? 1 : 0};
}
template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Value to_value(T v) {
    return static_cast<std::int64_t>(v);
}
template <typename T>
requires std::is_floating_point_v<T> Value to_value(T v) {
    return static_cast<double>(v);
}
inline Value to_value(std::string_view v) {
    return std::string(v);
}
inline Value to_value(const std::string& v) {
    return v;
}
inline Value to_value(const char* v) {
    return std::string(v);
}
template <typename T>
Value to_value(const std::optional<T>& v) {
    return v ? to_value(*v) : Value{Null{}};
}

// One statement in both dialects, for the few places where they differ (planner hints,
// catalogue queries, functions one engine lacks).
struct Sql {
    std::string_view sqlite;
    std::string_view postgres;
};

// What an engine implements for one prepared statement.
class StatementBackend {
  public:
    virtual ~StatementBackend() = default;
    virtual void bind(int index, const Value& value) = 0;
    virtual bool step() = 0;
    virtual bool is_null(int col) const = 0;
    virtual std::string_view text(int col) const = 0;
    virtual std::int64_t integer(int col) const = 0;
    virtual double real(int col) const = 0;
};

class Statement {
  public:
    explicit Statement(std::unique_ptr<StatementBackend> impl) : impl_(std::move(impl)) {}
    Statement(Statement&&) noexcept = default;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    // Binds values in order to ?1, ?2, ...
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int i = 1;
        (bind(i++, to_value(args)), ...);
        return *this;
    }
    // Text must be UTF-8 without NUL characters: PostgreSQL refuses other bytes and cuts
    // text at a NUL, so both engines refuse them here alike (DbError::Kind::bad_text).
    Statement& bind(int index, const Value& value);
    Statement& bind_values(const std::vector<Value>& values);

    // Advances to the next row; false when done.
    bool step() { return impl_->step(); }
    // Runs a statement that returns no rows.
    void run();

    bool is_null(int col) const { return impl_->is_null(col); }
    std::string text(int col) const { return std::string(impl_->text(col)); }
    // Valid until the next step.
    std::string_view text_view(int col) const { return impl_->text(col); }
    std::optional<std::string> opt_text(int col) const;
    std::int64_t integer(int col) const { return impl_->integer(col); }
    std::optional<std::int64_t> opt_integer(int col) const;
    double real(int col) const { return impl_->real(col); }
    std::optional<double> opt_real(int col) const;
    bool boolean(int col) const { return integer(col) != 0; }
    // The column's value as a bindable value (for copying rows between databases).
    Value value(int col) const;

  private:
    std::unique_ptr<StatementBackend> impl_;
};

// One connection. Not thread-safe: a connection is used by one thread at a time (the pool
// hands it out exclusively).
class Connection {
  public:
    virtual ~Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    virtual Engine engine() const = 0;
    Statement prepare(std::string_view sql) { return Statement(prepare_backend(sql)); }
    Statement prepare(const Sql& sql) {
        return prepare(engine() == Engine::sqlite ? sql.sqlite : sql.postgres);
    }
    // For fixed scripts (migrations, transaction control) only; may hold several statements.
    virtual void exec(std::string_view sql) = 0;
    // Rows changed by the last INSERT, UPDATE or DELETE run on this connection.
    virtual std::int64_t changes() const = 0;

    // Transaction control (use Transaction). A write transaction excludes every other
    // writer of the same organisation, or of the whole database when `org_id` is empty.
    virtual void begin_write(std::string_view org_id) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Holds the migration lock of the whole database for this connection while applying
    // migrations, so instances starting together apply each migration once.
    virtual void lock_schema() = 0;
    virtual void unlock_schema() = 0;

  protected:
    Connection() = default;
    friend class Transaction;
    int open_transactions_ = 0;  // Transactions alive on this connection, outermost first
    virtual std::unique_ptr<StatementBackend> prepare_backend(std::string_view sql) = 0;
};

// Settings of connections, from the command line.
struct ConnectionOptions {
    int busy_timeout_ms = 10000;       // SQLite: how long a writer waits for the lock
    int statement_timeout_ms = 30000;  // PostgreSQL: the longest a statement may run
};

// The engine a database address names: "postgresql://…" or "postgres://…" is PostgreSQL;
// "sqlite:PATH" or a bare path is SQLite.
Engine engine_of(std::string_view address);
// The SQLite file of an address ("sqlite:" removed), or "" for PostgreSQL.
std::string sqlite_path_of(std::string_view address);

// Opens a connection to the database at `address`. Throws DbError (unavailable) with a
// one-line reason when it cannot.
std::unique_ptr<Connection> open_connection(const std::string& address,
                                            const ConnectionOptions& options = {});

// Rolls back unless committed. The organisation form lets other organisations write at the
// same time on PostgreSQL; on SQLite every write transaction excludes all others.
// A Transaction opened while another is alive on the connection is a savepoint inside it:
// a rule that writes in its own transaction (assigning staff) can run inside a larger one
// (a swap approval) and the two are stored together or not at all.
class Transaction {
  public:
    explicit Transaction(Connection& conn, std::string_view org_id = {});
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Connection& conn_;
    int depth_ = 0;  // 1 for the outermost
    bool done_ = false;
};

// A fixed set of connections to one database, handed out one per user.
class Pool {
  public:
    Pool(const std::string& address, std::size_t size, const ConnectionOptions& options = {});
    ~Pool();

    class Lease {
      public:
        Lease(Pool& pool, Connection* conn) : pool_(&pool), conn_(conn) {}
        Lease(Lease&& o) noexcept : pool_(o.pool_), conn_(o.conn_) { o.conn_ = nullptr; }
        Lease& operator=(Lease&&) = delete;
        Lease(const Lease&) = delete;
        ~Lease();
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_; }

      private:
        Pool* pool_;
        Connection* conn_;
    };

    Lease acquire();
    // The database address the pool was opened with (background jobs open their own).
    const std::string& address() const { return address_; }
    const ConnectionOptions& options() const { return options_; }

  private:
    friend class Lease;
    void release(Connection* conn);

    std::string address_;
    ConnectionOptions options_;
    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace rotaly::store
