/*
 * Carries out an organisation's chat connections, webhooks and delivery actions over the store,
 * each write inside a store::Transaction that is committed only after every check passes. Inputs
 * are validated and URLs parsed and checked before the transaction opens, and existence and limits
 * are checked again inside it. Secrets and chat addresses are stored only as env.box.seal output,
 * with a short tail of the secret kept in clear for the mask. Replays and tests go through queue,
 * which inserts a delivery row inside the caller's transaction; nothing is sent from here.
 */
#include "domain/integrations.hpp"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>

#include "domain/audit.hpp"
#include "domain/automations.hpp"
#include "domain/outbound_targets.hpp"
#include "domain/shift_events.hpp"
#include "util/ids.hpp"
#include "util/time.hpp"

namespace rotaly::integrations {

using nlohmann::json;

namespace {

constexpr const char* kMaskDots = "••••••••";

// Counts UTF-8 characters by counting every byte that is not a continuation byte (10xxxxxx): "é"
// is two bytes but counts once. The 256 limit and the eight-character threshold below both use
// this count.
std::size_t code_points(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The last four characters (whole UTF-8 sequences) of a secret of at least eight; a shorter
// secret shows none, since four would give most of it away.
std::string tail_of(const std::string& secret) {
    if (code_points(secret) < 8) return "";
    std::size_t i = secret.size();
    int seen = 0;
    // Walks back from the end and stops at the fourth lead byte, so a multi-byte character is
    // never split: "abcdefgh" gives "efgh", while a seven-character secret already gave "" above.
    while (i > 0 && seen < 4) {
        --i;
        if ((static_cast<unsigned char>(secret[i]) & 0xC0) != 0x80) ++seen;
    }
    return secret.substr(i);
}

Status check_secret(const std::string& secret) {
    // An empty string also counts as blank, since all_of over nothing is true.
    bool blank = std::all_of(secret.begin(), secret.end(),
                             [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    if (blank) return invalid("secret must not be blank");
    if (code_points(secret) > kMaxSecretLength)
        return invalid("secret must be at most 256 characters");
    return ok();
}

// The first unknown name rejects the whole list. Otherwise repeats are dropped and first-seen
// order is kept, so [a, b, a] is stored as [a, b].
Result<std::vector<std::string>> check_events(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) {
        if (!automations::is_event(e)) return invalid("Unknown event: " + e);
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    return out;
}

Result<outbound::Url> checked_url(const Env& env, const std::string& text,
                                  const std::string& what) {
    auto url = outbound::parse_url(text, what);
    if (!url) return url.error();
    // env.allow_private is passed on to the save-time check, and a failure from either parsing or
    // checking becomes the caller's error.
    if (auto st = outbound::check_on_save(url.value(), env.allow_private); !st) return st.error();
    return url;
}

std::string new_secret() {
    // 24 random bytes become 48 hex digits; the buffer also holds the terminating NUL. Every
    // generated secret is therefore "whsec_" plus 48 characters, and its tail is four hex digits.
    unsigned char bytes[24];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string("whsec_") + hex;
}

std::string queue(store::Connection& db, const std::string& org_id, const std::string& target,
                  std::optional<std::string> webhook_id, const std::string& event,
                  std::optional<std::string> event_id, const std::string& payload) {
    store::DeliveryRow d;
    d.id = new_id();
    d.org_id = org_id;
    d.target = target;
    d.webhook_id = std::move(webhook_id);
    d.event = event;
    d.event_id = std::move(event_id);
    d.payload = payload;
    // One timestamp serves creation, update and the first attempt, so the row is due from the
    // moment it is queued. There is no commit here: the row belongs to the caller's transaction.
    d.next_attempt_at = d.created_at = d.updated_at = now_iso();
    store::deliveries::insert(db, d);
    return d.id;
}

}  // namespace

bool is_platform(const std::string& text) {
    return text == "slack" || text == "teams";
}

std::string platform_label(const std::string& platform) {
    return platform == "slack" ? "Slack" : "Teams";
}

std::optional<std::string> chat_url(store::Connection& db, const Env& env,
                                    const std::string& org_id, const std::string& platform) {
    auto sealed = store::chat_connections::sealed_url(db, org_id, platform);
    // Nothing sealed means not connected. Otherwise the stored value is unsealed with the same box
    // that sealed it.
    if (!sealed) return std::nullopt;
    return env.box.open(*sealed);
}

Result<std::string> connect_chat(store::Connection& db, const Env& env, const std::string& org_id,
                                 const std::string& platform, const std::string& text) {
    // An invalid address returns before anything is written.
    auto url = checked_url(env, text, "webhook_url");
    if (!url) return url.error();
    store::Transaction tx(db, org_id);
    // Whether a row existed before the put decides the audit action, "updated" or "created", and
    // whether a before-state is recorded.
    bool connected = store::chat_connections::sealed_url(db, org_id, platform).has_value();
    store::chat_connections::put(db, org_id, platform, env.box.seal(url.value().text), now_iso());
    // The address carries the channel's token: the trail says that it changed, never what to.
    audit::record(db, org_id, nullptr, connected ? "updated" : "created", "chat_connections",
                  platform, connected ? nlohmann::json{{"platform", platform}} : nlohmann::json(),
                  {{"platform", platform}, {"address", "changed"}});
    tx.commit();
    return url.value().text;
}

void disconnect_chat(store::Connection& db, const std::string& org_id,
                     const std::string& platform) {
    store::Transaction tx(db, org_id);
    // There is no existence check and no audit entry, so removing an unconnected platform still
    // commits.
    store::chat_connections::remove(db, org_id, platform);
    tx.commit();
}

std::string mask(const std::string& tail) {
    // An empty tail, as for secrets shorter than eight characters, leaves only the dots.
    return kMaskDots + tail;
}

std::vector<WebhookView> webhooks(store::Connection& db, const std::string& org_id) {
    std::vector<WebhookView> out;
    for (const auto& w : store::webhooks::of_org(db, org_id)) {
        WebhookView v{w.id, w.url, mask(w.secret_tail), {}, w.active};
        // Events are stored as JSON text, and a parse failure yields a discarded value rather than
        // an exception. Unreadable or non-array text therefore lists no events, and non-string
        // entries are skipped.
        auto events = json::parse(w.events, nullptr, false);
        if (events.is_array())
            for (const auto& e : events)
                if (e.is_string()) v.events.push_back(e.get<std::string>());
        out.push_back(std::move(v));
    }
    return out;
}

Result<std::string> add_webhook(store::Connection& db, const Env& env, const std::string& org_id,
                                const WebhookInput& input) {
    // Here a secret is required, unlike on update, where its absence keeps the stored one.
    if (!input.secret) return invalid("secret is required");
    if (auto st = check_secret(*input.secret); !st) return st.error();
    auto events = check_events(input.events);
    if (!events) return events.error();
    auto url = checked_url(env, input.url, "url");
    if (!url) return url.error();
    store::Transaction tx(db, org_id);
    // The limit is counted inside the transaction, just before the insert. Hitting it returns
    // without a commit.
    if (store::webhooks::count(db, org_id) >= static_cast<std::int64_t>(kMaxWebhooks))
        return invalid("An organisation can have at most 20 webhooks");
    store::WebhookRow w;
    w.id = new_id();
    w.org_id = org_id;
    w.url = url.value().text;
    w.secret_sealed = env.box.seal(*input.secret);
    w.secret_tail = tail_of(*input.secret);
    w.events = json(events.value()).dump();
    w.active = input.active;
    w.created_at = now_iso();
    store::webhooks::insert(db, w);
    tx.commit();
    return w.id;
}

Status update_webhook(store::Connection& db, const Env& env, const std::string& org_id,
                      const std::string& id, const WebhookInput& input) {
    // This first lookup only turns a missing webhook into not-found before the URL is checked. The
    // row is read again inside the transaction, and that copy is the one updated.
    if (!store::webhooks::find(db, org_id, id)) return not_found("Webhook not found");
    auto events = check_events(input.events);
    if (!events) return events.error();
    auto url = checked_url(env, input.url, "url");
    if (!url) return url.error();
    store::Transaction tx(db, org_id);
    auto w = store::webhooks::find(db, org_id, id);
    if (!w) return not_found("Webhook not found");
    // The stored secret stays when the input is absent, empty, only whitespace, or exactly the
    // mask the list showed: with tail "wxyz", the input "••••••••wxyz" keeps it. Only a
    // replacement secret is validated.
    bool keep = !input.secret || input.secret->empty() ||
                std::all_of(input.secret->begin(), input.secret->end(),
                            [](char c) { return std::isspace(static_cast<unsigned char>(c)); }) ||
                *input.secret == mask(w->secret_tail);
    if (!keep) {
        if (auto st = check_secret(*input.secret); !st) return st.error();
        w->secret_sealed = env.box.seal(*input.secret);
        w->secret_tail = tail_of(*input.secret);
    }
    w->url = url.value().text;
    w->events = json(events.value()).dump();
    w->active = input.active;
    store::webhooks::update(db, *w);
    tx.commit();
    return ok();
}

Status remove_webhook(store::Connection& db, const std::string& org_id, const std::string& id) {
    store::Transaction tx(db, org_id);
    if (!store::webhooks::find(db, org_id, id)) return not_found("Webhook not found");
    store::webhooks::remove(db, org_id, id);
    tx.commit();
    return ok();
}

Result<std::string> rotate_secret(store::Connection& db, const Env& env, const std::string& org_id,
                                  const std::string& id) {
    store::Transaction tx(db, org_id);
    auto w = store::webhooks::find(db, org_id, id);
    if (!w) return not_found("Webhook not found");
    auto secret = new_secret();
    // The current secret becomes the old one until now plus 24 hours. An old secret left from an
    // earlier rotation is overwritten.
    w->old_secret_sealed = w->secret_sealed;
    w->old_secret_until = format_instant(now() + std::chrono::hours(24));
    w->secret_sealed = env.box.seal(secret);
    w->secret_tail = tail_of(secret);
    store::webhooks::update(db, *w);
    tx.commit();
    // The plaintext is returned only here; afterwards only its sealed form and tail remain.
    return secret;
}

Result<std::vector<store::DeliveryRow>> deliveries(store::Connection& db, const std::string& org_id,
                                                   const std::string& target,
                                                   const std::string& webhook_id,
                                                   const std::string& status) {
    // An empty status lists every status. Any other value outside the three named is refused
    // before a query runs.
    if (!status.empty() && status != "pending" && status != "delivered" && status != "dead")
        return invalid("status must be pending, delivered or dead");
    // Only webhook targets are checked for existence. Other targets go straight to the list,
    // capped at kListedDeliveries rows.
    if (target == "webhook" && !store::webhooks::find(db, org_id, webhook_id))
        return not_found("Webhook not found");
    return store::deliveries::list(db, org_id, target, webhook_id, status, kListedDeliveries);
}

Result<std::string> replay(store::Connection& db, const std::string& org_id,
                           const std::string& delivery_id) {
    store::Transaction tx(db, org_id);
    auto d = store::deliveries::find(db, org_id, delivery_id);
    // Mail deliveries are reported as not found, so they cannot be replayed from here.
    if (!d || d->target == "mail") return not_found("Delivery not found");
    if (d->status == "pending")
        return conflict(
            "This delivery is still being sent; replay it once it is delivered or dead");
    // The copy keeps the original's event id, webhook and payload, so a receiver sees the same
    // event again under a new delivery id. The audit entry links the two.
    auto id = queue(db, org_id, d->target, d->webhook_id, d->event, d->event_id, d->payload);
    audit::record(db, org_id, nullptr, "delivery_replayed", "deliveries", id, nullptr,
                  {{"replay_of", delivery_id}, {"target", d->target}, {"event", d->event}});
    tx.commit();
    return id;
}

Result<std::string> send_test(store::Connection& db, const std::string& org_id,
                              const std::string& target, const std::string& webhook_id) {
    store::Transaction tx(db, org_id);
    std::string payload;
    // Each test gets a fresh event id, which is stored on the queued row and, for webhooks, also
    // put in the payload.
    auto event_id = new_id();
    if (target == "webhook") {
        if (!store::webhooks::find(db, org_id, webhook_id)) return not_found("Webhook not found");
        payload = shift_events::test_payload(event_id).dump();
    } else {
        // Any target other than "webhook" is treated as a chat platform and needs a stored
        // connection.
        if (!store::chat_connections::sealed_url(db, org_id, target))
            return not_found(platform_label(target) + " is not connected");
        payload = shift_events::chat_body(target, shift_events::event_title("test"),
                                          {"Rotaly will post the shift events you chose here."})
                      .dump();
    }
    auto id = queue(db, org_id, target,
                    target == "webhook" ? std::optional<std::string>(webhook_id) : std::nullopt,
                    "test", event_id, payload);
    tx.commit();
    return id;
}

}  // namespace rotaly::integrations
