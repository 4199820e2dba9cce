#pragma once
// SQLite access: a pool of connections, RAII statements and transactions.
// Every value reaches SQL through a bound parameter; no query text is ever built from input.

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

struct sqlite3;
struct sqlite3_stmt;

namespace rotaly::store {

// Thrown for failures of the database itself (disk full, corrupt file, constraint the
// code did not expect). The HTTP boundary answers them as 500 without their text.
class DbError : public std::runtime_error {
  public:
    DbError(int code, const std::string& what) : std::runtime_error(what), code_(code) {}
    int code() const { return code_; }
    bool is_constraint() const;

  private:
    int code_;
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

class Statement;

// One SQLite connection. Not thread-safe: a connection is used by one thread at a time
// (the pool hands it out exclusively).
class Connection {
  public:
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Statement prepare(std::string_view sql);
    void exec(std::string_view sql);  // for fixed scripts (migrations, pragmas) only
    std::int64_t changes() const;
    sqlite3* handle() { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

class Row;

class Statement {
  public:
    Statement(Connection& conn, sqlite3_stmt* stmt) : conn_(&conn), stmt_(stmt) {}
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    // Binds values in order to ?1, ?2, ...
    template <typename... Args>
    Statement& bind_all(const Args&... args) {
        int i = 1;
        (bind(i++, to_value(args)), ...);
        return *this;
    }
    Statement& bind(int index, const Value& value);
    Statement& bind_values(const std::vector<Value>& values);

    // Advances to the next row; false when done.
    bool step();
    // Runs a statement that returns no rows.
    void run();

    bool is_null(int col) const;
    std::string text(int col) const;
    // The column's text without a copy, valid until the next step(); empty for NULL.
    std::string_view text_view(int col) const;
    std::optional<std::string> opt_text(int col) const;
    std::int64_t integer(int col) const;
    std::optional<std::int64_t> opt_integer(int col) const;
    double real(int col) const;
    std::optional<double> opt_real(int col) const;
    bool boolean(int col) const { return integer(col) != 0; }

  private:
    Connection* conn_;
    sqlite3_stmt* stmt_;
    bool done_ = false;
};

// Rolls back unless committed. Starts with BEGIN IMMEDIATE so two writers never deadlock
// upgrading read locks.
class Transaction {
  public:
    explicit Transaction(Connection& conn);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

  private:
    Connection& conn_;
    bool done_ = false;
};

// A fixed set of connections to one database file, handed out one per user.
class Pool {
  public:
    Pool(const std::string& path, std::size_t size);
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
    const std::string& path() const { return path_; }

  private:
    friend class Lease;
    void release(Connection* conn);

    std::string path_;
    std::vector<std::unique_ptr<Connection>> all_;
    std::vector<Connection*> free_;
    std::mutex mutex_;
    std::condition_variable available_;
};

}  // namespace rotaly::store
