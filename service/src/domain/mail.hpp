#pragma once
// Outgoing mail. Nothing leaves the machine: each message is stored in the outbox table and,
// when a mail log is configured, appended to it so a person or a test can read the code.

#include <mutex>
#include <optional>
#include <string>

#include "store/db.hpp"

namespace rotaly {

struct Mail {
    std::optional<std::string> org_id;
    std::string recipient;
    std::string subject;
    std::string body;
    std::optional<std::string> code;  // the one-time code the mail carries, if any
};

class MailLog {
  public:
    explicit MailLog(std::string path) : path_(std::move(path)) {}
    // Appends one JSON line {"to", "subject", "code", "body", "sent_at"}; failures are logged
    // to stderr and do not fail the request (the outbox keeps the mail).
    void append(const Mail& mail, const std::string& sent_at);

  private:
    std::string path_;
    std::mutex mutex_;
};

// Stores the mail in the outbox (inside the caller's transaction, if any) and appends it to
// the log.
void send_mail(store::Connection& db, MailLog& log, const Mail& mail);

}  // namespace rotaly
