/*
 * Holds the parts of the store layer that do not depend on the engine: the text check on bind,
 * reads of optional columns, parsing of addresses, nested transactions and the connection pool.
 * Transaction and Connection share open_transactions_, so Transactions on one connection must end
 * in reverse order of creation. Pool owns every connection and lends raw pointers, so it must
 * outlive its leases.
 */
#include "store/db.hpp"

#include "store/engines.hpp"

namespace rotaly::store {

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF), no NUL.
bool storable_text(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // n is the number of continuation bytes after the lead byte, and lo and hi narrow only the
        // first of them. This refuses overlong forms (E0 below A0, F0 below 90), surrogates (ED
        // above 9F) and code points past U+10FFFF (F4 above 8F). Lead bytes C0, C1 and F5 to FF go
        // to the else branch.
        std::size_t n;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the string. For example, a trailing E2 with
        // only one byte after it has i + 2 == size and is refused.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if (k == 1 ? (d < lo || d > hi) : (d < 0x80 || d > 0xBF)) return false;
        }
        i += n + 1;
    }
    return true;
}

}  // namespace

// Only string values are checked, and the check runs before the backend sees the value, so refused
// text is never bound.
Statement& Statement::bind(int index, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value); text && !storable_text(*text))
        throw DbError(DbError::Kind::bad_text,
                      "bind: parameter " + std::to_string(index) + " is not storable text");
    impl_->bind(index, value);
    return *this;
}

Statement& Statement::bind_values(const std::vector<Value>& values) {
    int i = 1;
    for (const auto& v : values) bind(i++, v);
    return *this;
}

void Statement::run() {
    while (step()) {
    }
}

std::optional<std::string> Statement::opt_text(int col) const {
    if (is_null(col)) return std::nullopt;
    return text(col);
}

std::optional<std::int64_t> Statement::opt_integer(int col) const {
    if (is_null(col)) return std::nullopt;
    return integer(col);
}

std::optional<double> Statement::opt_real(int col) const {
    if (is_null(col)) return std::nullopt;
    return real(col);
}

// Every non-null column is read as text, so an integer column comes back as its digits rather than
// as an int64_t.
Value Statement::value(int col) const {
    if (is_null(col)) return Null{};
    return text(col);
}

namespace {
bool starts_with(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}
}  // namespace

Engine engine_of(std::string_view address) {
    return starts_with(address, "postgresql://") || starts_with(address, "postgres://")
               ? Engine::postgres
               : Engine::sqlite;
}

std::string sqlite_path_of(std::string_view address) {
    if (engine_of(address) == Engine::postgres) return {};
    // 7 is the length of "sqlite:", so "sqlite:data/r.db" becomes "data/r.db". A bare path passes
    // through unchanged.
    if (starts_with(address, "sqlite:")) address.remove_prefix(7);
    return std::string(address);
}

std::unique_ptr<Connection> open_connection(const std::string& address,
                                            const ConnectionOptions& options) {
    if (engine_of(address) == Engine::postgres) return open_postgres(address, options);
    return open_sqlite(sqlite_path_of(address), options);
}

Transaction::Transaction(Connection& conn, std::string_view org_id) : conn_(conn) {
    // When the count is zero, a real write transaction begins and org_id takes effect. Otherwise a
    // savepoint named after the new depth is opened, so the second live Transaction opens
    // rotaly_tx_2.
    if (conn_.open_transactions_ == 0)
        conn_.begin_write(org_id);
    else
        conn_.exec("SAVEPOINT rotaly_tx_" + std::to_string(conn_.open_transactions_ + 1));
    depth_ = ++conn_.open_transactions_;
}

Transaction::~Transaction() {
    // The count drops before the rollback is tried, so a throwing rollback still leaves it right.
    // An inner Transaction undoes only its own savepoint and then releases it, and the outer
    // transaction stays open.
    if (!done_) {
        --conn_.open_transactions_;
        try {
            if (depth_ == 1) {
                conn_.rollback();
            } else {
                auto name = "rotaly_tx_" + std::to_string(depth_);
                conn_.exec("ROLLBACK TO SAVEPOINT " + name);
                conn_.exec("RELEASE SAVEPOINT " + name);
            }
        } catch (...) {
            // A failed rollback leaves the engine to roll back on its own; nothing else to do.
        }
    }
}

// An inner commit only releases its savepoint; its writes last only if the outermost Transaction
// commits. If commit throws, done_ stays false and the destructor rolls back.
void Transaction::commit() {
    if (depth_ == 1)
        conn_.commit();
    else
        conn_.exec("RELEASE SAVEPOINT rotaly_tx_" + std::to_string(depth_));
    done_ = true;
    --conn_.open_transactions_;
}

Pool::Pool(const std::string& address, std::size_t size, const ConnectionOptions& options)
    : address_(address), options_(options) {
    for (std::size_t i = 0; i < size; ++i) {
        all_.push_back(open_connection(address, options));
        free_.push_back(all_.back().get());
    }
}

Pool::~Pool() = default;

Pool::Lease Pool::acquire() {
    std::unique_lock lock(mutex_);
    // Waits with no time-out until a Lease hands a connection back. Connections are reused
    // last-in, first-out.
    available_.wait(lock, [&] { return !free_.empty(); });
    Connection* c = free_.back();
    free_.pop_back();
    return Lease(*this, c);
}

void Pool::release(Connection* conn) {
    {
        std::lock_guard lock(mutex_);
        free_.push_back(conn);
    }
    available_.notify_one();
}

Pool::Lease::~Lease() {
    // A Lease that was moved from has a null conn_ and returns nothing.
    if (conn_) pool_->release(conn_);
}

}  // namespace rotaly::store
