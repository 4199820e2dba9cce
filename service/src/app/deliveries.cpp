/*
 * Claims due delivery rows, turns each into a signed HTTP POST or a queued mail, and writes the
 * outcome back with a retry schedule. attempt_one picks a due row whose target key is not in
 * in_flight_ and claims it with a lease in its own transaction. It then reloads the row and lets
 * prepare read the webhook or chat secrets on a second pooled connection. The call to
 * outgoing::post holds no database connection. The outcome, the next_attempt_at and, for mail
 * rows, the mail itself are written in one final transaction. Worker threads from start loop over
 * attempt_one, waiting up to 250 ms on wake_ when nothing could be claimed, until stop sets
 * stopping_ and joins them.
 */
#include "app/deliveries.hpp"

#include <sodium.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <random>

#include "app/app.hpp"
#include "app/http_sender.hpp"
#include "domain/mail.hpp"
#include "domain/outbound_targets.hpp"
#include "util/time.hpp"

namespace rotaly {

namespace delivery_rules {

// Worked: with no Retry-After and attempts 3, base goes 10 → 20 → 40, and jitter 0.5 gives 40 s
// (jitter 0 gives 32 s, jitter 1 gives 48 s). A Retry-After of 0 becomes 1 s and one of 7200
// becomes 3600 s.
std::chrono::seconds retry_delay(int attempts, std::optional<long> retry_after, double jitter01) {
    if (retry_after)
        return std::min(std::chrono::seconds(std::max(*retry_after, 1L)), kLongestWait);
    double base = static_cast<double>(kFirstRetry.count());
    // Doubling stops once base reaches the hour, so a large attempts count cannot grow it without
    // bound; at attempts 12 it stops at 5120 and is then held to 3600.
    for (int i = 1; i < attempts && base < static_cast<double>(kLongestWait.count()); ++i)
        base *= 2;
    // jitter01 in [0, 1] maps to a factor of 0.8 to 1.2.
    double with_jitter = base * (0.8 + 0.4 * jitter01);
    auto secs = static_cast<long>(with_jitter);
    // At least one second, so a retry is never scheduled for the instant it failed.
    return std::min(std::chrono::seconds(std::max(secs, 1L)), kLongestWait);
}

// Anything outside the two handled ranges falls through to retry, including 1xx, 3xx and 5xx.
Outcome classify(long status) {
    if (status >= 200 && status < 300) return Outcome::delivered;
    if (status >= 400 && status < 500 && status != 408 && status != 425 && status != 429)
        return Outcome::dead;
    return Outcome::retry;
}

// The text signed is the timestamp, a dot and the raw body, with the same seconds value that goes
// into the X-Rotaly-Timestamp header.
std::string sign(const std::string& secret, const std::string& timestamp, const std::string& body) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.data()),
                                secret.size());
    std::string signed_text = timestamp + "." + body;
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(signed_text.data()),
                                  signed_text.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&st, mac);
    // 32 MAC bytes become 64 hex digits, plus the terminator that sodium_bin2hex writes.
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

}  // namespace delivery_rules

namespace {

// Webhook rows are keyed per webhook and all other targets per organisation and target, e.g.
// "webhook:w1" or "mail:org7". Two webhooks of one organisation can therefore be called at once,
// but two rows of the same webhook cannot.
std::string target_key(const store::DeliveryRow& d) {
    if (d.target == "webhook") return "webhook:" + d.webhook_id.value_or("");
    return d.target + ":" + d.org_id;
}

// randombytes_uniform(1000001) yields 0 to 1000000 inclusive, so both 0.0 and 1.0 can come out.
double jitter() {
    return static_cast<double>(randombytes_uniform(1000001)) / 1000000.0;
}

// Each return path of prepare sets exactly one of the four fields.
struct Prepared {
    std::optional<outgoing::Request> request;  // none: the row is settled without a call
    std::optional<std::string> dead_reason;
    std::optional<std::string> retry_reason;
    std::optional<Mail> mail;
};

// Mail rows are only parsed here; the Mail is queued by send_mail in attempt_one's final
// transaction, so nothing is sent over HTTP for them.
Prepared prepare(App& app, store::Connection& db, const store::DeliveryRow& d) {
    Prepared p;
    const bool allow_private = app.config().allow_private_targets;
    std::string url_text;
    std::vector<std::string> headers;
    if (d.target == "mail") {
        auto m = nlohmann::json::parse(d.payload, nullptr, false);
        if (!m.is_object()) {
            p.dead_reason = "unreadable mail";
            return p;
        }
        // Missing keys become empty strings rather than failing the row.
        p.mail = Mail{d.org_id, m.value("to", ""), m.value("subject", ""), m.value("body", ""),
                      std::nullopt};
        return p;
    }
    if (d.target == "webhook") {
        auto w = store::webhooks::find(db, d.org_id, d.webhook_id.value_or(""));
        if (!w) {
            p.dead_reason = "the webhook was deleted";
            return p;
        }
        if (!w->active) {
            p.dead_reason = "the webhook is paused";
            return p;
        }
        // A secret sealed under another key cannot be opened, and the row dies rather than
        // retrying.
        auto secret = app.secrets().open(w->secret_sealed);
        if (!secret) {
            p.dead_reason = "the signing secret cannot be read with this key";
            return p;
        }
        url_text = w->url;
        auto ts = std::to_string(unix_seconds(now()));
        // The header reads "v1=<hex>", or "v1=<new>,v1=<old>" while the old secret is still valid.
        std::string sig = "v1=" + delivery_rules::sign(*secret, ts, d.payload);
        // For a day after a rotation, the old secret signs too, so receivers can switch over.
        if (w->old_secret_sealed && w->old_secret_until && *w->old_secret_until > now_iso())
            if (auto old = app.secrets().open(*w->old_secret_sealed))
                sig += ",v1=" + delivery_rules::sign(*old, ts, d.payload);
        headers = {"X-Rotaly-Timestamp: " + ts, "X-Rotaly-Signature: " + sig,
                   "X-Rotaly-Delivery: " + d.id, "X-Rotaly-Event: " + d.event};
    } else {
        auto sealed = store::chat_connections::sealed_url(db, d.org_id, d.target);
        if (!sealed) {
            p.dead_reason = "not connected";
            return p;
        }
        auto url = app.secrets().open(*sealed);
        if (!url) {
            p.dead_reason = "the address cannot be read with this key";
            return p;
        }
        url_text = *url;
    }
    auto url = outbound::parse_url(url_text, "The address");
    if (!url) {
        p.dead_reason = url.error().message;
        return p;
    }
    // The resolved and checked address goes into the request, and post connects to it instead of
    // resolving the name again.
    auto address = outbound::checked_address(url.value(), allow_private);
    if (!address) {
        // A refused address stays refused; a name that does not resolve may come back.
        if (address.error().message.rfind("could not resolve", 0) == 0)
            p.retry_reason = address.error().message;
        else
            p.dead_reason = address.error().message;
        return p;
    }
    // host and port are kept so post can pin the URL's name to the checked address.
    outgoing::Request r;
    r.url = url.value().text;
    r.host = url.value().host;
    r.port = url.value().port;
    r.address = address.value();
    r.body = d.payload;
    r.headers = std::move(headers);
    p.request = std::move(r);
    return p;
}

}  // namespace

// A second start while workers run does nothing. The workers capture app by reference, so stop
// must run before app goes away.
void Deliverer::start(App& app, int workers) {
    std::lock_guard lock(mutex_);
    if (!threads_.empty()) return;
    stopping_ = false;
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this, &app] { work(app); });
}

// stopping_ is set under the mutex before notify_all, so a worker inside wait_for cannot miss it.
void Deliverer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

// Runs on the caller's thread without the workers and returns once attempt_one claims nothing.
void Deliverer::drain_once(App& app) {
    while (attempt_one(app)) {
    }
}

void Deliverer::work(App& app) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        bool did = false;
        try {
            did = attempt_one(app);
        } catch (const std::exception& e) {
            std::cerr << "delivery worker: " << e.what() << "\n";
        }
        // After any attempt it tries again at once; it only waits when nothing could be claimed.
        if (did) continue;
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
    }
}

// Three pooled connections are used in turn: one to claim, one for prepare, and one for the final
// write. None is held during the HTTP call.
bool Deliverer::attempt_one(App& app) {
    const auto& owner = app.instance_id();
    store::DeliveryRow row;
    std::string key;
    Prepared prepared;
    {
        auto db = app.pool().acquire();
        auto now_text = now_iso();
        bool claimed = false;
        // Scans up to 200 due rows and skips any whose target already has a row in flight in this
        // process.
        for (auto& d : store::deliveries::due(*db, now_text, 200)) {
            auto k = target_key(d);
            {
                std::lock_guard lock(mutex_);
                // The target is marked before the claim, so another worker here skips it while the
                // claim runs.
                if (in_flight_.count(k)) continue;
                in_flight_.insert(k);
            }
            bool got = false;
            {
                // The claim records this instance as owner with a lease of now plus 60 s, and
                // answers false when it could not take the row.
                store::Transaction tx(*db, d.org_id);
                got = store::deliveries::claim(*db, d.org_id, d.id, owner,
                                               format_instant(now() + delivery_rules::kLease),
                                               now_iso());
                tx.commit();
            }
            // A lost claim unmarks the target so a later row for it can be tried.
            if (!got) {
                std::lock_guard lock(mutex_);
                in_flight_.erase(k);
                continue;
            }
            auto full = store::deliveries::find(*db, d.org_id, d.id);
            if (!full) {
                std::lock_guard lock(mutex_);
                in_flight_.erase(k);
                continue;
            }
            // Only the first row claimed is used; the loop ends here.
            row = std::move(*full);
            key = k;
            claimed = true;
            break;
        }
        // On this path every key that was inserted has already been erased again.
        if (!claimed) return false;
    }

    // Unmarks the target on every exit from here on, including when prepare, post or the final
    // write throws.
    struct Release {
        Deliverer* self;
        std::string key;
        ~Release() {
            std::lock_guard lock(self->mutex_);
            self->in_flight_.erase(key);
        }
    } release{this, key};
    {
        auto db = app.pool().acquire();
        prepared = prepare(app, *db, row);
    }

    // attempts counts this try and feeds retry_delay: a first failure gives attempts 1 and a wait
    // of about 10 s.
    row.attempts += 1;
    std::optional<long> retry_after;
    delivery_rules::Outcome outcome = delivery_rules::Outcome::retry;
    // A mail row is settled as delivered once its mail is queued below.
    if (prepared.mail) {
        outcome = delivery_rules::Outcome::delivered;
    } else if (prepared.dead_reason) {
        outcome = delivery_rules::Outcome::dead;
        row.last_error = prepared.dead_reason;
        row.last_code = std::nullopt;
    } else if (prepared.retry_reason) {
        row.last_error = prepared.retry_reason;
        row.last_code = std::nullopt;
    } else {
        auto answer = outgoing::post(*prepared.request);
        // A real answer sets last_code; any non-2xx also sets "HTTP <status>", e.g. "HTTP 503".
        // Only a real answer can carry Retry-After.
        if (answer.status > 0) {
            row.last_code = answer.status;
            row.last_error = std::nullopt;
            outcome = delivery_rules::classify(answer.status);
            if (outcome != delivery_rules::Outcome::delivered)
                row.last_error = "HTTP " + std::to_string(answer.status);
            retry_after = answer.retry_after_seconds;
        } else {
            row.last_code = std::nullopt;
            row.last_error = answer.error;
        }
    }
    auto at = now();
    row.updated_at = format_instant(at);
    if (outcome == delivery_rules::Outcome::delivered) {
        row.status = "delivered";
        row.delivered_at = row.updated_at;
    } else if (outcome == delivery_rules::Outcome::dead ||
               row.attempts >= delivery_rules::kMaxAttempts) {
        row.status = "dead";
    } else {
        row.status = "pending";
        row.next_attempt_at =
            format_instant(at + delivery_rules::retry_delay(static_cast<int>(row.attempts),
                                                            retry_after, jitter()));
    }
    // The mail is queued and the row settled in one transaction, so either both are written or
    // neither is.
    auto db = app.pool().acquire();
    store::Transaction tx(*db, row.org_id);
    if (prepared.mail) send_mail(*db, app.mail_log(), *prepared.mail);
    store::deliveries::finish_attempt(*db, row, owner);
    tx.commit();
    // True even for a failed attempt, so work moves straight on to the next row.
    return true;
}

}  // namespace rotaly
