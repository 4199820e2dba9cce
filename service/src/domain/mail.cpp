/*
 * Records outgoing mail: send_mail writes the message to the outbox store, then appends a JSON
 * line to the mail log with the same timestamp, so log and outbox agree on sent_at.
 */
#include "domain/mail.hpp"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "store/outbox_store.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly {

void MailLog::append(const Mail& mail, const std::string& sent_at) {
    // An empty path turns the log off; send_mail has already written the outbox row.
    if (path_.empty()) return;
    nlohmann::json line = {
        {"to", mail.recipient},
        {"subject", mail.subject},
        {"code", mail.code ? nlohmann::json(*mail.code) : nlohmann::json(nullptr)},
        {"body", mail.body},
        {"sent_at", sent_at}};
    std::lock_guard lock(mutex_);
    std::ofstream out(path_, std::ios::app);
    if (!out) {
        std::cerr << "cannot append to the mail log " << path_ << "\n";
        return;
    }
    out << line.dump() << "\n";
}

void send_mail(store::Connection& db, MailLog& log, const Mail& mail) {
    std::string at = now_iso();
    store::outbox::insert(
        db, {new_id(), mail.org_id, mail.recipient, mail.subject, mail.body, mail.code, at});
    log.append(mail, at);
}

}  // namespace rotaly
