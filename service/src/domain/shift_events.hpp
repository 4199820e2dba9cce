#pragma once
// Shift events: published, updated, cancelled (also a permanent delete, with its mode),
// staff_assigned and staff_unassigned. Each change path records its events into a Batch
// inside its own transaction and calls queue() before committing, so a refused change sends
// nothing and a committed one is never lost: the automations (staff and office
// notifications), chat posts and webhook deliveries are rows of the same transaction.
// Drafts emit nothing until published. A batch is one operation: one event per shift, all
// with the batch's operation id, but one chat post per event kind and one message per person.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/db.hpp"
#include "store/integrations_store.hpp"
#include "store/shift_store.hpp"

namespace rotaly::shift_events {

struct Extra {
    std::optional<std::string> mode;      // cancelled: "cancel" or "delete"
    std::optional<std::string> staff_id;  // staff_assigned, staff_unassigned: the person
};

class Batch {
  public:
    Batch(store::Connection& db, std::string org_id);
    // Records the event for the shift as it stands now (before a permanent delete, so its
    // names and people can still be read). A draft records nothing.
    void record(const std::string& event, const store::ShiftRow& shift, const Extra& extra = {});
    // Queues what the events set off; inside the change's transaction, before its commit.
    void queue();
    const std::string& operation_id() const { return operation_id_; }

  private:
    struct Item {
        std::string event;
        std::string event_id;
        std::string shift_id;
        nlohmann::json payload;
        std::string line;  // the shift in one line, times in its zone; no notes or contacts
        std::vector<store::shift_labels::Person> told;  // staff the change concerns
    };
    store::Connection& db_;
    std::string org_id_;
    std::string operation_id_;
    std::vector<Item> items_;
};

// The label of an event in messages ("Shift cancelled").
std::string event_title(const std::string& event);
// The body of a chat post about events of one kind, for "slack" or "teams".
nlohmann::json chat_body(const std::string& platform, const std::string& title,
                         const std::vector<std::string>& lines);
// The payload of a test delivery.
nlohmann::json test_payload(const std::string& event_id);

}  // namespace rotaly::shift_events
