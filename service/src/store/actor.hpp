#pragma once
// Who the writes of the current thread are made by, read by the audit triggers of the
// database (migration 051) so that every change is recorded in its own transaction.
//
// The HTTP layer names the signed-in member for the length of a request; a background task
// that acts for someone names them too. Without a name the writes are the service's own
// (actor null). On SQLite the triggers call functions of the connection that read these
// thread-local values; on PostgreSQL each write transaction copies them into settings local
// to the transaction.

#include <optional>
#include <string>

namespace rotaly::store {

class Connection;

struct Actor {
    std::optional<std::string> id;    // users.id, or none (an agent, the service)
    std::optional<std::string> name;  // the name at the time; none for the service itself
};

// The actor of this thread, or nullptr for the service itself.
const Actor* current_actor();

// Names the actor of this thread until it goes out of scope (the previous one returns).
class ActingAs {
  public:
    explicit ActingAs(Actor actor);
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;

  private:
    std::optional<Actor> previous_;
};

// While one lives, the triggers record nothing: bulk work that records one entry of its own
// (a series generation run) instead of one per row. QuietWrites(false) records again inside
// a quiet stretch. Make it before the Transaction (or call refresh_transaction after).
class QuietWrites {
  public:
    explicit QuietWrites(bool quiet = true);
    ~QuietWrites();
    QuietWrites(const QuietWrites&) = delete;
    QuietWrites& operator=(const QuietWrites&) = delete;

  private:
    bool previous_;
};
bool writes_quiet();

// The id of the write transaction running on this thread ("" outside one): entries of one
// record in one transaction are kept to one.
const std::string& current_write_id();

// Copies this thread's actor and quiet state into the open write transaction again, for
// work that changes them after the transaction began (PostgreSQL reads them from settings
// made at its start; SQLite reads them live).
void refresh_transaction(Connection& conn);

namespace actor_detail {
// Called by Transaction: a fresh id, and on PostgreSQL the settings the triggers read.
void begin(Connection& conn);
void end();
}  // namespace actor_detail

}  // namespace rotaly::store
