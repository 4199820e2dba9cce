#pragma once
// Chat connections (Slack, Teams) and outgoing webhooks of an organisation, and the
// deliveries one can see, replay and test. Addresses are checked against request forgery
// when saved (outbound_targets.hpp); secrets and chat addresses are sealed at rest, and a
// webhook's secret is shown once: lists carry a mask ending in its last four characters.

#include <optional>
#include <string>
#include <vector>

#include "domain/secret_box.hpp"
#include "store/db.hpp"
#include "store/integrations_store.hpp"
#include "util/result.hpp"

namespace rotaly::integrations {

constexpr std::size_t kMaxWebhooks = 20;
constexpr std::size_t kMaxSecretLength = 256;
constexpr int kListedDeliveries = 100;

struct Env {
    const SecretBox& box;
    bool allow_private;
};

bool is_platform(const std::string& text);
std::string platform_label(const std::string& platform);  // "Slack", "Teams"

// The stored address, or nothing when not connected.
std::optional<std::string> chat_url(store::Connection& db, const Env& env,
                                    const std::string& org_id, const std::string& platform);
// Checks (outside any transaction: it may resolve the name) and stores; answers the stored
// address.
Result<std::string> connect_chat(store::Connection& db, const Env& env, const std::string& org_id,
                                 const std::string& platform, const std::string& url);
void disconnect_chat(store::Connection& db, const std::string& org_id, const std::string& platform);

struct WebhookView {
    std::string id;
    std::string url;
    std::string secret_mask;
    std::vector<std::string> events;
    bool active = true;
};

struct WebhookInput {
    std::string url;
    std::optional<std::string> secret;  // PUT: blank or the mask keeps the stored one
    std::vector<std::string> events;
    bool active = true;
};

std::string mask(const std::string& tail);
std::vector<WebhookView> webhooks(store::Connection& db, const std::string& org_id);
Result<std::string> add_webhook(store::Connection& db, const Env& env, const std::string& org_id,
                                const WebhookInput& input);
Status update_webhook(store::Connection& db, const Env& env, const std::string& org_id,
                      const std::string& id, const WebhookInput& input);
Status remove_webhook(store::Connection& db, const std::string& org_id, const std::string& id);
// A new random secret, answered once; the old one keeps signing beside it for 24 hours.
Result<std::string> rotate_secret(store::Connection& db, const Env& env, const std::string& org_id,
                                  const std::string& id);

// Newest first. `target` is "webhook" (with its id), "slack" or "teams"; status empty for all.
Result<std::vector<store::DeliveryRow>> deliveries(store::Connection& db, const std::string& org_id,
                                                   const std::string& target,
                                                   const std::string& webhook_id,
                                                   const std::string& status);
// The same payload again as a new delivery; answers its id. 409 while the original is pending.
Result<std::string> replay(store::Connection& db, const std::string& org_id,
                           const std::string& delivery_id);
// Queues a `test` event to the webhook or the chat channel; answers the delivery id.
Result<std::string> send_test(store::Connection& db, const std::string& org_id,
                              const std::string& target, const std::string& webhook_id);

}  // namespace rotaly::integrations
