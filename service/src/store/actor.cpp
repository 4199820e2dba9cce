/*
 * Keeps, per thread, who is writing, whether writes are quiet and the id of the open write
 * transaction. ActingAs and QuietWrites save the previous value when built and put it back when
 * destroyed, so nested scopes unwind in order. Transaction brackets its work with
 * actor_detail::begin and end. On PostgreSQL, begin and refresh_transaction copy the values into
 * settings local to the transaction; on SQLite nothing is copied here.
 */
#include "store/actor.hpp"

#include "store/db.hpp"
#include "util/ids.hpp"

namespace rotaly::store {

namespace {
thread_local std::optional<Actor> t_actor;
thread_local bool t_quiet = false;
thread_local std::string t_write_id;
}  // namespace

const Actor* current_actor() {
    return t_actor ? &*t_actor : nullptr;
}

// The current actor is moved into previous_ before the new one is installed. The destructor moves
// it back.
ActingAs::ActingAs(Actor actor) : previous_(std::move(t_actor)) {
    t_actor = std::move(actor);
}

ActingAs::~ActingAs() {
    t_actor = std::move(previous_);
}

QuietWrites::QuietWrites(bool quiet) : previous_(t_quiet) {
    t_quiet = quiet;
}

QuietWrites::~QuietWrites() {
    t_quiet = previous_;
}

bool writes_quiet() {
    return t_quiet;
}

const std::string& current_write_id() {
    return t_write_id;
}

namespace actor_detail {

void begin(Connection& conn) {
    // A fresh id is made for each write transaction, then the settings are copied.
    t_write_id = new_id();
    refresh_transaction(conn);
}

void end() {
    t_write_id.clear();
}

}  // namespace actor_detail

void refresh_transaction(Connection& conn) {
    // SQLite returns at once.
    if (conn.engine() != Engine::postgres) return;
    const Actor* a = current_actor();
    // The third argument true makes each setting local to the transaction. A missing actor id or
    // name becomes an empty string, and quiet becomes "1" or "".
    conn.prepare(
            "SELECT set_config('rotaly.actor_id', ?1, true), "
            "set_config('rotaly.actor_name', ?2, true), set_config('rotaly.write_id', ?3, true), "
            "set_config('rotaly.quiet', ?4, true)")
        .bind_all(a && a->id ? *a->id : std::string(), a && a->name ? *a->name : std::string(),
                  t_write_id, std::string(t_quiet ? "1" : ""))
        .step();
}

}  // namespace rotaly::store
