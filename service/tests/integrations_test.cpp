// Settings that act, against the real server and a real receiver on 127.0.0.1: alert
// settings, automation rules, chat connections and webhooks, and the deliveries shift
// events set off (signed, retried, dead, replayed, surviving a restart of the sender).

#include <sodium.h>

#include <chrono>
#include <set>
#include <thread>

#include "domain/outbound_targets.hpp"
#include "support/hook_receiver.hpp"
#include "support/service_fixture.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// HMAC-SHA256 over text with libsodium's streaming calls, answered as lowercase hex. The key is
// the string's raw bytes, so a multi-byte UTF-8 character adds each of its bytes to the key.
std::string hmac_hex(const std::string& key, const std::string& text) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(text.data()),
                                  text.size());
    crypto_auth_hmacsha256_final(&st, mac);
    // Two hex characters per MAC byte plus the terminator that sodium_bin2hex writes.
    char hex[sizeof mac * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

// The v1= signatures of a received call, in order.
std::vector<std::string> signatures(const HookReceiver::Received& r) {
    std::vector<std::string> out;
    auto header = r.header("X-Rotaly-Signature");
    std::size_t i = 0;
    // Each "v1=" starts a signature that runs to the next comma or to the end. For example,
    // "v1=aa,v1=bb" gives {"aa", "bb"}, and a missing header gives an empty list.
    while ((i = header.find("v1=", i)) != std::string::npos) {
        auto end = header.find(',', i);
        // With no comma, npos as the length takes the rest of the header.
        out.push_back(header.substr(i + 3, end == std::string::npos ? end : end - i - 3));
        // Stepping past "v1=" makes the next search start after this match, so the loop always
        // moves forward.
        i += 3;
    }
    return out;
}

class IntegrationsTest : public ServiceTest {
  protected:
    // Private targets are allowed here so webhooks can aim at the local receiver on 127.0.0.1.
    // IntegrationSettingsTest keeps the default and is refused such addresses.
    void configure(Config& config) override { config.allow_private_targets = true; }
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test");
        // The delivery sender is started only after the organisation exists.
        app().deliveries().start(app(), 2);
    }
    void TearDown() override {
        // The sender is stopped before the base fixture tears the service down.
        app().deliveries().stop();
        ServiceTest::TearDown();
    }

    // The default events list is empty. Tests that rely on this default receive published and test
    // events through it.
    std::string add_webhook(const std::string& path, const std::string& secret,
                            json events = json::array()) {
        auto r = post("/api/integrations/webhooks",
                      {{"url", hooks.url(path)}, {"secret", secret}, {"events", events}}, owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data.value("id", "");
    }
    json publish_shift(const std::string& start = "2030-06-05T09:00:00.000Z",
                       const std::string& end = "2030-06-05T13:00:00.000Z",
                       json extra = json::object()) {
        extra["start_at"] = start;
        extra["end_at"] = end;
        extra["publish"] = true;
        auto r = post("/api/shifts", extra, owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data;
    }
    json deliveries(const std::string& webhook_id, const std::string& query = "") {
        auto r = get("/api/integrations/webhooks/" + webhook_id + "/deliveries" + query, owner);
        EXPECT_EQ(r.status, 200) << r;
        return r.data;
    }
    // Waits until the newest delivery of the webhook has been tried and has the status.
    json wait_status(const std::string& webhook_id, const std::string& status) {
        json last;
        for (int i = 0; i < 400; ++i) {
            last = deliveries(webhook_id);
            if (last.is_array() && !last.empty() && last[0]["status"] == status &&
                last[0]["attempts"].get<int>() >= 1)
                return last[0];
            std::this_thread::sleep_for(milliseconds(25));
        }
        // Records the failure and returns an empty object, so the caller's own checks also fail.
        ADD_FAILURE() << "no " << status << " delivery: " << last.dump();
        return json::object();
    }
    std::string staff_with_email(const std::string& name, const std::string& email) {
        auto r = post("/api/staff", {{"full_name", name}, {"email", email}}, owner);
        EXPECT_EQ(r.status, 201) << r;
        return r.data.value("id", "");
    }
    int count(const std::string& sql_text, const std::string& arg) {
        // Runs a query with one bound parameter on a pooled connection. It answers -1 when there
        // is no row.
        auto db = app().pool().acquire();
        auto st = db->prepare(sql_text);
        st.bind_all(arg);
        return st.step() ? static_cast<int>(st.integer(0)) : -1;
    }

    HookReceiver hooks;
    Member owner;
};

TEST_F(IntegrationsTest, WebhookCallIsSignedOverTheExactBytesItCarries) {
    // A non-ASCII secret makes its byte count differ from its character count, so the signature
    // check below only passes if the raw bytes are the key.
    const std::string secret = "çlé secrète 2291";  // UTF-8: the text's bytes are the key
    auto hook = add_webhook("/hooks/a", secret);
    auto shift = publish_shift("2030-06-05T09:00:00.000Z", "2030-06-05T13:00:00.000Z",
                               {{"notes", "Key safe code 4471"}});

    auto got = hooks.wait_for("/hooks/a", 1);
    ASSERT_EQ(got.size(), 1u);
    const auto& call = got[0];
    auto ts = call.header("X-Rotaly-Timestamp");
    ASSERT_FALSE(ts.empty());
    auto sigs = signatures(call);
    ASSERT_EQ(sigs.size(), 1u) << call.header("X-Rotaly-Signature");
    // The signed base is the timestamp, a dot and the body exactly as received. Re-serialising the
    // body with indentation gives different bytes, so the next line shows that the signature
    // covers the bytes on the wire, not a re-dump of the JSON.
    EXPECT_EQ(sigs[0], hmac_hex(secret, ts + "." + call.body));
    EXPECT_NE(sigs[0], hmac_hex(secret, ts + "." + json::parse(call.body).dump(2)));
    EXPECT_EQ(call.header("X-Rotaly-Event"), "published");

    auto payload = json::parse(call.body);
    EXPECT_EQ(payload["event"], "published");
    EXPECT_EQ(payload["shift"]["id"], shift["id"]);
    // The shift's notes are kept out of the payload.
    EXPECT_EQ(call.body.find("4471"), std::string::npos) << "notes never leave: " << call.body;

    auto d = wait_status(hook, "delivered");
    EXPECT_EQ(d["attempts"], 1);
    EXPECT_EQ(d["last_code"], 200);
    // The delivery header carries the id of the delivery row.
    EXPECT_EQ(call.header("X-Rotaly-Delivery"), d["id"]);
}

TEST_F(IntegrationsTest, FailedCallIsRetriedWithTheSameDeliveryIdAndAFreshSignature) {
    auto hook = add_webhook("/hooks/flaky", "flaky-secret-0001");
    hooks.answer("/hooks/flaky", HookReceiver::Behaviour::answering(500, 1));
    publish_shift();
    ASSERT_EQ(hooks.wait_for("/hooks/flaky", 1).size(), 1u);
    auto pending = wait_status(hook, "pending");
    EXPECT_EQ(pending["attempts"], 1);
    EXPECT_EQ(pending["last_code"], 500);
    auto next = parse_instant(pending["next_attempt_at"].get<std::string>());
    auto last = parse_instant(pending["updated_at"].get<std::string>());
    ASSERT_TRUE(next && last);
    // The retry is scheduled 8 to 12 s after the failed attempt was recorded.
    EXPECT_GE(*next - *last, seconds(8)) << "the first retry waits about 10 s";
    EXPECT_LE(*next - *last, seconds(12));

    // Moving the service's clock 15 s forward makes the retry due without the test waiting for it.
    set_clock_offset_for_tests(seconds(15));  // the sender's clock reaches the retry
    auto d = wait_status(hook, "delivered");
    EXPECT_EQ(d["attempts"], 2);
    auto got = hooks.at("/hooks/flaky");
    ASSERT_EQ(got.size(), 2u);
    // Both calls carry the same delivery id and body. Each signature is still checked against its
    // own call's timestamp.
    EXPECT_EQ(got[0].header("X-Rotaly-Delivery"), got[1].header("X-Rotaly-Delivery"));
    EXPECT_EQ(got[0].body, got[1].body) << "the payload is fixed when queued";
    for (const auto& c : got)
        EXPECT_EQ(signatures(c).at(0),
                  hmac_hex("flaky-secret-0001", c.header("X-Rotaly-Timestamp") + "." + c.body));
}

TEST_F(IntegrationsTest, AnswersDecideBetweenDeliveredRetriedAndDead) {
    struct Case {
        const char* label;
        int status;
        const char* expected;
    };
    // 2xx is delivered; 400 and 410 are dead after one try; 408, 425, 429, 503 and the 302
    // redirect are left pending for a retry. Each case gets its own receiver path and a webhook
    // that only takes cancelled events.
    const Case cases[] = {
        {"2xx is delivered", 204, "delivered"},
        {"a client error is dead at once", 400, "dead"},
        {"gone is dead", 410, "dead"},
        {"time-out answer is retried", 408, "pending"},
        {"too early is retried", 425, "pending"},
        {"rate limit is retried", 429, "pending"},
        {"server error is retried", 503, "pending"},
        {"a redirect is not followed and retried", 302, "pending"},
    };
    for (const auto& c : cases) {
        std::string path = "/hooks/status-" + std::to_string(c.status);
        hooks.answer(path, HookReceiver::Behaviour::answering(c.status));
        add_webhook(path, "status-secret", json::array({"cancelled"}));
    }
    auto shift = publish_shift();
    // Cancelling the published shift sends one cancelled event to all eight webhooks at once.
    ASSERT_EQ(del("/api/shifts/" + shift["id"].get<std::string>(), owner, json{{"mode", "cancel"}})
                  .status,
              204);
    auto hooks_list = get("/api/integrations/webhooks", owner).data;
    for (const auto& c : cases) {
        std::string url = hooks.url("/hooks/status-" + std::to_string(c.status));
        std::string id;
        // The webhook id is found by its URL, because the ids from add_webhook were not kept.
        for (const auto& w : hooks_list)
            if (w["url"] == url) id = w["id"].get<std::string>();
        auto d = wait_status(id, c.expected);
        EXPECT_EQ(d["attempts"], 1) << c.label;
        EXPECT_EQ(d["last_code"], c.status) << c.label;
    }
}

TEST_F(IntegrationsTest, DeadDeliveryIsReplayedWithTheSamePayload) {
    auto hook = add_webhook("/hooks/strict", "strict-secret-77");
    hooks.answer("/hooks/strict", HookReceiver::Behaviour::answering(400));
    publish_shift();
    auto dead = wait_status(hook, "dead");
    // The status query filters the list to the dead deliveries.
    EXPECT_EQ(deliveries(hook, "?status=dead").size(), 1u) << "the dead-letter view";
    EXPECT_EQ(deliveries(hook, "?status=delivered").size(), 0u);

    hooks.answer("/hooks/strict", HookReceiver::Behaviour::answering(200));
    // Replay makes a new delivery with its own id for the same event and body.
    auto replay = post("/api/integrations/deliveries/" + dead["id"].get<std::string>() + "/replay",
                       json::object(), owner);
    ASSERT_EQ(replay.status, 202) << replay;
    auto done = wait_status(hook, "delivered");
    EXPECT_EQ(done["id"], replay.data["id"]);
    EXPECT_EQ(done["event_id"], dead["event_id"]);
    auto got = hooks.at("/hooks/strict");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].body, got[1].body);
    EXPECT_NE(got[0].header("X-Rotaly-Delivery"), got[1].header("X-Rotaly-Delivery"));

    // A pending delivery cannot be replayed: it is still being sent.
    app().deliveries().stop();
    publish_shift("2030-06-06T09:00:00.000Z", "2030-06-06T10:00:00.000Z");
    auto pending = deliveries(hook)[0];
    ASSERT_EQ(pending["status"], "pending");
    auto refused =
        post("/api/integrations/deliveries/" + pending["id"].get<std::string>() + "/replay",
             json::object(), owner);
    EXPECT_EQ(refused.status, 409) << refused;
}

TEST_F(IntegrationsTest, PendingDeliverySurvivesTheSenderStoppingAndALeaseRunningOut) {
    auto hook = add_webhook("/hooks/later", "later-secret-99");
    // The sender is stopped before publishing, so the delivery row stays pending and unclaimed.
    app().deliveries().stop();
    publish_shift();
    auto row = deliveries(hook)[0];
    ASSERT_EQ(row["status"], "pending");
    auto id = row["id"].get<std::string>();

    // Another instance claimed it and died mid-call: its lease holds the row until it ends.
    {
        auto db = app().pool().acquire();
        // The row is given a lease held by another owner for 5 more minutes.
        db->prepare("UPDATE deliveries SET lease_owner = 'gone', lease_until = ?2 WHERE id = ?1")
            .bind_all(id, format_instant(now() + std::chrono::minutes(5)))
            .run();
    }
    app().deliveries().start(app(), 2);
    // The sender runs for 1.2 s and must leave the leased row alone.
    std::this_thread::sleep_for(milliseconds(1200));
    EXPECT_TRUE(hooks.at("/hooks/later").empty()) << "a live lease keeps other senders off";

    {
        auto db = app().pool().acquire();
        // The lease now ended 1 s ago, so the sender may claim the row. The same delivery id is
        // delivered, with no new row made.
        db->prepare("UPDATE deliveries SET lease_until = ?2 WHERE id = ?1")
            .bind_all(id, format_instant(now() - seconds(1)))
            .run();
    }
    EXPECT_EQ(hooks.wait_for("/hooks/later", 1).size(), 1u);
    EXPECT_EQ(wait_status(hook, "delivered")["id"], id);
}

TEST_F(IntegrationsTest, HangingReceiverDelaysNoOtherEndpoint) {
    add_webhook("/hooks/slow", "slow-secret-1");
    // The slow receiver holds each call for 4 s. The quick one must still be called within 3 s of
    // publishing.
    hooks.answer("/hooks/slow", HookReceiver::Behaviour::hanging(milliseconds(4000)));
    auto quick = add_webhook("/hooks/quick", "quick-secret-1");
    auto started = std::chrono::steady_clock::now();
    publish_shift();
    ASSERT_EQ(hooks.wait_for("/hooks/quick", 1).size(), 1u);
    EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(3));
    wait_status(quick, "delivered");
}

TEST_F(IntegrationsTest, ChatPostsOncePerOperationAndStaffHearOncePerPerson) {
    auto slack = put("/api/integrations/slack",
                     {{"webhook_url", "  " + hooks.url("/slack/T1/B1/x") + " "}}, owner);
    ASSERT_EQ(slack.status, 200) << slack;
    EXPECT_EQ(slack.data["webhook_url"], hooks.url("/slack/T1/B1/x")) << "trimmed";
    ASSERT_EQ(
        put("/api/integrations/teams", {{"webhook_url", hooks.url("/teams/x")}}, owner).status,
        200);
    auto hook = add_webhook("/hooks/all", "all-secret-123");
    auto staff = staff_with_email("Amelia Carter", "amelia@staff.test");

    // Three drafts of a series, staffed, then published together: one operation. Series are
    // generated 90 days ahead, so they start soon.
    auto day = [](int ahead) {
        // The first 10 characters of a formatted instant are its date, YYYY-MM-DD, n days from
        // now.
        return format_instant(now() + std::chrono::hours(24 * ahead)).substr(0, 10);
    };
    // A series of three daily 09:00 to 12:00 shifts starting in 3 days, with notes that must never
    // be sent. It is generated in the background, so the shifts are polled for up to 200 × 25 ms =
    // 5 s.
    auto series = post("/api/series",
                       {{"rrule", "FREQ=DAILY;COUNT=3"},
                        {"start_time", "09:00:00"},
                        {"end_time", "12:00:00"},
                        {"start_date", day(3)},
                        {"notes", "Door code 9911"}},
                       owner);
    ASSERT_EQ(series.status, 202) << series;
    json shifts;
    for (int i = 0; i < 200; ++i) {
        shifts = get("/api/shifts?from=" + day(1) + "&to=" + day(10), owner).data;
        if (shifts.size() == 3) break;
        std::this_thread::sleep_for(milliseconds(25));
    }
    ASSERT_EQ(shifts.size(), 3u);
    auto first = shifts[0]["id"].get<std::string>();
    // Assigning with all_in_series staffs all three shifts through the first one.
    ASSERT_EQ(post("/api/shifts/" + first + "/assignments",
                   {{"staff_id", staff}, {"scope", "all_in_series"}}, owner)
                  .status,
              200);
    EXPECT_EQ(count("SELECT COUNT(*) FROM deliveries WHERE org_id = ?1", owner.org_id), 0)
        << "drafts emit nothing";
    // Publishing the whole series is one operation. The webhook gets three calls with one shared
    // operation_id and three distinct shift ids, while each chat platform gets one post.
    ASSERT_EQ(post("/api/shifts/" + first + "/publish", {{"scope", "all_in_series"}}, owner).status,
              204);

    auto calls = hooks.wait_for("/hooks/all", 3);
    ASSERT_EQ(calls.size(), 3u);
    std::set<std::string> ops, shift_ids;
    for (const auto& c : calls) {
        auto p = json::parse(c.body);
        ops.insert(p["operation_id"].get<std::string>());
        shift_ids.insert(p["shift"]["id"].get<std::string>());
        EXPECT_EQ(p["shift"]["staff"][0]["full_name"], "Amelia Carter");
    }
    EXPECT_EQ(ops.size(), 1u) << "one operation id";
    EXPECT_EQ(shift_ids.size(), 3u) << "one event per shift";

    auto posts = hooks.wait_for("/slack/T1/B1/x", 1);
    ASSERT_EQ(posts.size(), 1u);
    auto post_body = json::parse(posts[0].body);
    EXPECT_TRUE(post_body["text"].is_string());
    EXPECT_TRUE(post_body["blocks"].is_array());
    EXPECT_EQ(posts[0].body.find("9911"), std::string::npos);
    auto cards = hooks.wait_for("/teams/x", 1);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(json::parse(cards[0].body)["attachments"][0]["content"]["type"], "AdaptiveCard");
    // After 600 ms more there is still only one chat post.
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_EQ(hooks.at("/slack/T1/B1/x").size(), 1u);

    // Polls the outbox for up to 5 s, then checks that the staff member got exactly one mail and
    // one notice for all three shifts.
    for (int i = 0; i < 200 && count("SELECT COUNT(*) FROM outbox WHERE recipient = ?1",
                                     "amelia@staff.test") < 1;
         ++i)
        std::this_thread::sleep_for(milliseconds(25));
    EXPECT_EQ(count("SELECT COUNT(*) FROM outbox WHERE recipient = ?1", "amelia@staff.test"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM staff_notifications WHERE staff_id = ?1", staff), 1);
}

TEST_F(IntegrationsTest, RefusedChangeSendsNothing) {
    add_webhook("/hooks/none", "none-secret-55");
    // Cancelling needs 10080 minutes (7 days) of notice. The shift below starts in 2 h, so its
    // cancellation is refused.
    ASSERT_EQ(put("/api/settings/shift-policy",
                  {{"cancel_cutoff_minutes", 10080},
                   {"edit_cutoff_minutes", 0},
                   {"reassign_cutoff_minutes", 0},
                   {"open_shift_auto_approve", false},
                   {"no_show_auto_flag", true},
                   {"no_show_grace_after_end_minutes", 15},
                   {"late_threshold_minutes", 10}},
                  owner)
                      .status /
                  100,
              2);
    auto soon = format_instant(now() + std::chrono::hours(2));
    auto later = format_instant(now() + std::chrono::hours(3));
    auto shift = publish_shift(soon, later);
    // Waiting for the published call first means the later checks only concern a cancelled event.
    hooks.wait_for("/hooks/none", 1);
    auto refused =
        del("/api/shifts/" + shift["id"].get<std::string>(), owner, json{{"mode", "cancel"}});
    ASSERT_NE(refused.status / 100, 2) << refused;
    // 800 ms later there is still no cancelled call, and no cancelled event was stored.
    std::this_thread::sleep_for(milliseconds(800));
    for (const auto& c : hooks.at("/hooks/none"))
        EXPECT_NE(json::parse(c.body)["event"], "cancelled");
    EXPECT_EQ(count("SELECT COUNT(*) FROM shift_events WHERE event = 'cancelled' AND org_id = ?1",
                    owner.org_id),
              0);
}

TEST_F(IntegrationsTest, SecretIsShownOnceAndKeptByTheMask) {
    auto id = add_webhook("/hooks/masked", "first-secret-abcd");
    auto listed = get("/api/integrations/webhooks", owner).data[0];
    // The mask is eight bullets followed by the secret's last four characters. The full secret
    // never appears in the listing.
    EXPECT_EQ(listed["secret"], "••••••••abcd");
    EXPECT_EQ(get("/api/integrations/webhooks", owner).body.find("first-secret"),
              std::string::npos);

    struct Case {
        const char* label;
        json secret;
        const char* signing_key;
    };
    // A mask, blank text or a missing secret each keep the stored secret, while new text replaces
    // it. After each update a test call must be signed with the expected key.
    const Case cases[] = {
        {"the mask keeps it", "••••••••abcd", "first-secret-abcd"},
        {"blank keeps it", "   ", "first-secret-abcd"},
        {"absent keeps it", nullptr, "first-secret-abcd"},
        {"a new text replaces it", "second-secret-wxyz", "second-secret-wxyz"},
    };
    for (const auto& c : cases) {
        json body = {
            {"url", hooks.url("/hooks/masked")}, {"events", json::array()}, {"active", true}};
        // In the absent case the secret member is left out of the body entirely.
        if (!c.secret.is_null()) body["secret"] = c.secret;
        auto r = put("/api/integrations/webhooks/" + id, body, owner);
        ASSERT_EQ(r.status, 204) << c.label << ": " << r;
        // The count before the test call lets wait_for wait for exactly one more call.
        auto before = hooks.at("/hooks/masked").size();
        ASSERT_EQ(post("/api/integrations/webhooks/" + id + "/test", json::object(), owner).status,
                  202);
        auto got = hooks.wait_for("/hooks/masked", before + 1);
        ASSERT_EQ(got.size(), before + 1) << c.label;
        const auto& call = got.back();
        EXPECT_EQ(json::parse(call.body)["event"], "test");
        EXPECT_EQ(signatures(call).at(0),
                  hmac_hex(c.signing_key, call.header("X-Rotaly-Timestamp") + "." + call.body))
            << c.label;
    }

    // Rotation answers the new secret once; for a day the old one signs beside it.
    auto rotated =
        post("/api/integrations/webhooks/" + id + "/rotate-secret", json::object(), owner);
    ASSERT_EQ(rotated.status, 200) << rotated;
    auto fresh = rotated.data["secret"].get<std::string>();
    EXPECT_EQ(get("/api/integrations/webhooks", owner).data[0]["secret"],
              "••••••••" + fresh.substr(fresh.size() - 4));
    auto before = hooks.at("/hooks/masked").size();
    ASSERT_EQ(post("/api/integrations/webhooks/" + id + "/test", json::object(), owner).status,
              202);
    auto call = hooks.wait_for("/hooks/masked", before + 1).back();
    auto base = call.header("X-Rotaly-Timestamp") + "." + call.body;
    auto sigs = signatures(call);
    ASSERT_EQ(sigs.size(), 2u);
    EXPECT_EQ(sigs[0], hmac_hex(fresh, base));
    EXPECT_EQ(sigs[1], hmac_hex("second-secret-wxyz", base));
}

TEST_F(IntegrationsTest, PausedWebhookAndUnchosenEventsReceiveNothing) {
    auto paused = add_webhook("/hooks/paused", "paused-secret-1");
    // active false pauses the webhook. The empty secret keeps the stored one, as the mask tests
    // showed.
    auto r = put("/api/integrations/webhooks/" + paused,
                 {{"url", hooks.url("/hooks/paused")},
                  {"secret", ""},
                  {"events", json::array()},
                  {"active", false}},
                 owner);
    ASSERT_EQ(r.status, 204) << r;
    add_webhook("/hooks/cancels", "cancel-secret-1", json::array({"cancelled"}));
    add_webhook("/hooks/all", "all-secret-1");
    publish_shift();
    ASSERT_EQ(hooks.wait_for("/hooks/all", 1).size(), 1u);
    // Once the subscribed hook has been called, 600 ms more gives the paused hook and the
    // cancelled-only hook time to have been called wrongly.
    std::this_thread::sleep_for(milliseconds(600));
    EXPECT_TRUE(hooks.at("/hooks/paused").empty());
    EXPECT_TRUE(hooks.at("/hooks/cancels").empty());
}

// Alert settings, rules and the inputs each call refuses whole.
class IntegrationSettingsTest : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        owner = register_org("Acme Care", "owner@acme.test");
    }
    Member owner;
};

TEST_F(IntegrationSettingsTest, AlertSettingsRefuseBadListsWholeAndStoreGoodOnes) {
    auto before = get("/api/settings/notifications", owner);
    ASSERT_EQ(before.status, 200) << before;
    // Five alert types are answered by default, starting_soon first.
    ASSERT_EQ(before.data.size(), 5u);
    EXPECT_EQ(before.data[0]["alert_type"], "starting_soon");

    auto item = [](const char* type, bool on, json minutes) {
        return json{{"alert_type", type}, {"enabled", on}, {"offset_minutes", minutes}};
    };
    struct Case {
        const char* label;
        json body;
    };
    // Offsets must be whole minutes from 0 to 1440: 2000 and 1441 are refused and 1440 is stored.
    // When the overdue nudge is on, missed_shift must come later: 30 after 30 is refused, while 45
    // after 0 is accepted.
    const Case refused[] = {
        {"offset above a day", {{"settings", {item("starting_soon", true, 2000)}}}},
        {"negative offset", {{"settings", {item("starting_soon", true, -1)}}}},
        {"offset not a whole number", {{"settings", {item("starting_soon", true, "ten")}}}},
        {"unknown alert", {{"settings", {item("shift_swapped", true, 5)}}}},
        {"listed twice", {{"settings", {item("overdue", true, 5), item("overdue", false, 6)}}}},
        {"unknown member",
         {{"settings",
           {json{{"alert_type", "overdue"},
                 {"enabled", true},
                 {"offset_minutes", 5},
                 {"channel", "sms"}}}}}},
        {"escalation not after the nudge",
         {{"settings", {item("overdue", true, 30), item("missed_shift", true, 30)}}}},
        {"a good item does not save a bad list",
         {{"settings", {item("ending_soon", false, 20), item("missed_clockout", true, 1441)}}}},
        {"not a list", {{"settings", "all"}}},
    };
    for (const auto& c : refused) {
        auto r = put("/api/settings/notifications", c.body, owner);
        EXPECT_EQ(r.status, 400) << c.label << ": " << r;
        EXPECT_FALSE(r.error().empty()) << c.label;
        // After each refusal the stored list is unchanged, so a bad item voids the whole request.
        EXPECT_EQ(get("/api/settings/notifications", owner).data, before.data) << c.label;
    }

    auto saved = put("/api/settings/notifications",
                     {{"settings",
                       {item("missed_clockout", false, 1440), item("overdue", true, 0),
                        item("missed_shift", true, 45)}}},
                     owner);
    ASSERT_EQ(saved.status, 200) << saved;
    auto now_list = get("/api/settings/notifications", owner).data;
    EXPECT_EQ(now_list, saved.data);
    // The answer keeps a fixed order by alert type rather than the order sent, so missed_clockout
    // is index 4 and overdue index 1.
    EXPECT_EQ(now_list[4], item("missed_clockout", false, 1440)) << "off keeps its offset";
    EXPECT_EQ(now_list[1], item("overdue", true, 0));
    // With the nudge off, the escalation's offset is free.
    auto freed =
        put("/api/settings/notifications",
            {{"settings", {item("overdue", false, 60), item("missed_shift", true, 30)}}}, owner);
    EXPECT_EQ(freed.status, 200) << freed;
}

TEST_F(IntegrationSettingsTest, FirstToggleKeepsTheDefaultsItDidNotTouch) {
    auto defaults = get("/api/automations/rules", owner);
    ASSERT_EQ(defaults.status, 200) << defaults;
    auto catalogue = get("/api/automations/catalog", owner).data;
    std::size_t pairs = 0;
    for (const auto& a : catalogue) pairs += a["supported_events"].size();
    // One rule is answered for each supported event of each catalogue entry, which is the sum
    // counted above.
    ASSERT_EQ(defaults.data.size(), pairs) << "every supported pair is answered";
    std::size_t on = 0;
    for (const auto& r : defaults.data) on += r["enabled"].get<bool>() ? 1 : 0;
    ASSERT_GT(on, 1u) << "some defaults are on";

    auto r = put("/api/automations/rules",
                 {{"event", "cancelled"}, {"action", "notify_staff"}, {"enabled", false}}, owner);
    ASSERT_EQ(r.status, 204) << r;
    auto after = get("/api/automations/rules", owner).data;
    ASSERT_EQ(after.size(), defaults.data.size());
    // Only the toggled pair changes. Every other rule keeps its default from before the first
    // change.
    for (std::size_t i = 0; i < after.size(); ++i) {
        bool toggled = after[i]["event"] == "cancelled" && after[i]["action"] == "notify_staff";
        EXPECT_EQ(after[i]["enabled"], toggled ? json(false) : defaults.data[i]["enabled"])
            << after[i].dump();
    }

    struct Case {
        const char* label;
        json body;
    };
    const Case refused[] = {
        {"unsupported pair",
         {{"event", "published"}, {"action", "notify_office"}, {"enabled", true}}},
        {"unknown action", {{"event", "published"}, {"action", "sms"}, {"enabled", true}}},
        {"unknown event", {{"event", "swapped"}, {"action", "slack"}, {"enabled", true}}},
        {"unknown member",
         {{"event", "published"}, {"action", "slack"}, {"enabled", true}, {"channel", "x"}}},
        {"enabled missing", {{"event", "published"}, {"action", "slack"}}},
    };
    for (const auto& c : refused) {
        auto bad = put("/api/automations/rules", c.body, owner);
        EXPECT_EQ(bad.status, 400) << c.label << ": " << bad;
    }
    // None of the refused bodies changed any rule.
    EXPECT_EQ(get("/api/automations/rules", owner).data, after);
}

TEST_F(IntegrationSettingsTest, AddressesThatReachInsideAreRefusedHoweverSpelt) {
    struct Case {
        const char* label;
        std::string url;
        bool accepted;
    };
    // Loopback, private, link-local, multicast and reserved addresses are refused however they are
    // written, as is any scheme other than http(s), a relative path or an over-long URL. Both the
    // chat connection and the webhook apply the same check. A name that does not resolve is
    // accepted when saved.
    const Case cases[] = {
        {"loopback", "http://127.0.0.1:8790/hooks", false},
        {"loopback, short form", "http://127.1/hooks", false},
        {"loopback, hex", "http://0x7f000001/hooks", false},
        {"loopback, decimal", "http://2130706433/hooks", false},
        {"loopback, IPv6", "http://[::1]/hooks", false},
        {"loopback, IPv4-mapped IPv6", "http://[::ffff:127.0.0.1]/hooks", false},
        {"localhost", "http://localhost/hooks", false},
        {"private", "https://10.1.2.3/hooks", false},
        {"private 172.16/12", "https://172.20.0.5/hooks", false},
        {"private 192.168", "https://192.168.1.10/hooks", false},
        {"cloud metadata", "http://169.254.169.254/latest/meta-data", false},
        {"link-local IPv6", "http://[fe80::1]/hooks", false},
        {"unique local IPv6", "http://[fd00::5]/hooks", false},
        {"unspecified", "http://0.0.0.0/hooks", false},
        {"multicast", "http://224.0.0.1/hooks", false},
        {"reserved", "http://240.0.0.1/hooks", false},
        {"documentation range", "http://203.0.113.9/hooks", false},
        {"not http", "ftp://93.184.216.34/hooks", false},
        {"relative", "/hooks/a", false},
        {"too long", "https://93.184.216.34/" + std::string(2040, 'a'), false},
        {"public address", "https://93.184.216.34/hooks", true},
        {"public IPv6", "https://[2606:4700::1111]/hooks", true},
        {"unresolvable name (checked before each call)", "https://hooks.example.invalid/x", true},
    };
    for (const auto& c : cases) {
        auto chat = put("/api/integrations/slack", {{"webhook_url", c.url}}, owner);
        auto hook = post("/api/integrations/webhooks",
                         {{"url", c.url}, {"secret", "s3cret"}, {"events", json::array()}}, owner);
        if (c.accepted) {
            EXPECT_EQ(chat.status, 200) << c.label << ": " << chat;
            EXPECT_EQ(hook.status, 201) << c.label << ": " << hook;
        } else {
            EXPECT_EQ(chat.status, 400) << c.label << ": " << chat;
            EXPECT_EQ(hook.status, 400) << c.label << ": " << hook;
        }
    }
}

TEST(OutboundAddresses, PrivateRangesOpenForLocalTestingButLinkLocalNever) {
    struct Case {
        const char* address;
        bool plain;
        bool with_private;
    };
    // The second argument opens loopback and private ranges, but link-local, unspecified,
    // multicast and broadcast stay closed either way. An IPv4-mapped spelling of a refused address
    // is refused like the address itself.
    const Case cases[] = {
        {"127.0.0.1", false, true},       {"10.0.0.1", false, true},
        {"192.168.0.1", false, true},     {"::1", false, true},
        {"fd12::1", false, true},         {"169.254.169.254", false, false},
        {"fe80::1", false, false},        {"::ffff:169.254.169.254", false, false},
        {"0.0.0.0", false, false},        {"::", false, false},
        {"ff02::1", false, false},        {"255.255.255.255", false, false},
        {"8.8.8.8", true, true},          {"2001:4860:4860::8888", true, true},
        {"64:ff9b::7f00:1", false, true}, {"2002:7f00:1::", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outbound::address_allowed(c.address, false), c.plain) << c.address;
        EXPECT_EQ(outbound::address_allowed(c.address, true), c.with_private) << c.address;
    }
}

TEST_F(IntegrationSettingsTest, WebhookInputIsCheckedWhole) {
    struct Case {
        const char* label;
        json body;
    };
    const std::string url = "https://93.184.216.34/hooks";
    // Each bad body is refused whole, and afterwards no webhook exists at all.
    const Case refused[] = {
        {"blank secret", {{"url", url}, {"secret", "   "}, {"events", json::array()}}},
        {"secret too long",
         {{"url", url}, {"secret", std::string(257, 's')}, {"events", json::array()}}},
        {"unknown event", {{"url", url}, {"secret", "s"}, {"events", {"published", "paid"}}}},
        {"unknown member", {{"url", url}, {"secret", "s"}, {"events", json::array()}, {"x", 1}}},
        {"missing url", {{"secret", "s"}, {"events", json::array()}}},
    };
    for (const auto& c : refused) {
        auto r = post("/api/integrations/webhooks", c.body, owner);
        EXPECT_EQ(r.status, 400) << c.label << ": " << r;
    }
    EXPECT_EQ(get("/api/integrations/webhooks", owner).data.size(), 0u);
    // 256 characters of UTF-8 is within the limit though it is more bytes.
    std::string long_secret;
    // 256 two-byte characters are 512 bytes, yet they are accepted, so the limit counts
    // characters.
    for (int i = 0; i < 256; ++i) long_secret += "é";
    for (int i = 0; i < 20; ++i) {
        auto r = post(
            "/api/integrations/webhooks",
            {{"url", url}, {"secret", long_secret}, {"events", json::array({"published"})}}, owner);
        ASSERT_EQ(r.status, 201) << i << ": " << r;
    }
    // The 21st webhook is refused though its input is valid, so an organisation holds at most 20.
    auto over = post("/api/integrations/webhooks",
                     {{"url", url}, {"secret", "s"}, {"events", json::array()}}, owner);
    EXPECT_EQ(over.status, 400) << over;
    EXPECT_EQ(get("/api/integrations/webhooks", owner).data.size(), 20u);
}

TEST_F(IntegrationSettingsTest, ChatConnectionAnswersNothingUntilConnected) {
    for (const std::string platform : {"slack", "teams"}) {
        auto none = get("/api/integrations/" + platform, owner);
        // Before a connection exists and after it is deleted, the answer is 204 with an empty
        // body.
        EXPECT_EQ(none.status, 204) << platform;
        EXPECT_TRUE(none.body.empty());
        auto url = "https://93.184.216.34/" + platform + "/abc";
        ASSERT_EQ(put("/api/integrations/" + platform, {{"webhook_url", url}}, owner).status, 200);
        EXPECT_EQ(get("/api/integrations/" + platform, owner).data["webhook_url"], url);
        EXPECT_EQ(del("/api/integrations/" + platform, owner).status, 204);
        EXPECT_EQ(get("/api/integrations/" + platform, owner).status, 204);
    }
    // The address is sealed at rest.
    ASSERT_EQ(put("/api/integrations/slack", {{"webhook_url", "https://93.184.216.34/T9/B9/tok3n"}},
                  owner)
                  .status,
              200);
    auto db = app().pool().acquire();
    auto st = db->prepare("SELECT url_sealed FROM chat_connections WHERE org_id = ?1");
    st.bind_all(owner.org_id);
    ASSERT_TRUE(st.step());
    // The stored column does not contain the URL's last path part, so the address is not kept in
    // plain text.
    EXPECT_EQ(st.text(0).find("tok3n"), std::string::npos);
}

TEST_F(IntegrationSettingsTest, AnotherOrganisationsWebhooksAndDeliveriesAreNotFound) {
    auto hook = post("/api/integrations/webhooks",
                     {{"url", "https://93.184.216.34/hooks"},
                      {"secret", "mine-1234"},
                      {"events", json::array()}},
                     owner);
    ASSERT_EQ(hook.status, 201);
    auto id = hook.data["id"].get<std::string>();
    auto test = post("/api/integrations/webhooks/" + id + "/test", json::object(), owner);
    ASSERT_EQ(test.status, 202);
    auto delivery = test.data["id"].get<std::string>();
    {
        auto db = app().pool().acquire();
        // The delivery is marked dead directly, because replaying a pending one would answer 409.
        // This way the 404s below come from ownership, not from the delivery's state.
        db->prepare("UPDATE deliveries SET status = 'dead' WHERE id = ?1").bind_all(delivery).run();
    }

    auto other = register_org("Other Co", "owner@other.test");
    const std::string wh = "/api/integrations/webhooks/" + id;
    struct Case {
        const char* method;
        std::string path;
        std::optional<json> body;
    };
    const Case cases[] = {
        {"PUT", wh,
         json{{"url", "https://93.184.216.34/x"},
              {"secret", "taken"},
              {"events", json::array()},
              {"active", false}}},
        {"DELETE", wh, std::nullopt},
        {"GET", wh + "/deliveries", std::nullopt},
        {"POST", wh + "/test", json::object()},
        {"POST", wh + "/rotate-secret", json::object()},
        {"POST", "/api/integrations/deliveries/" + delivery + "/replay", json::object()},
    };
    for (const auto& c : cases) {
        auto r = call(c.method, c.path, c.body, other.token);
        // Every route on the first organisation's webhook and delivery answers 404 to the other
        // owner.
        EXPECT_EQ(r.status, 404) << c.method << " " << c.path << ": " << r;
    }
    // The other owner sees no webhooks, and the first owner's webhook, its active flag and its
    // delivery are unchanged.
    EXPECT_TRUE(get("/api/integrations/webhooks", other).data.empty());
    auto mine = get("/api/integrations/webhooks", owner).data;
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]["url"], "https://93.184.216.34/hooks");
    EXPECT_EQ(mine[0]["active"], true);
    EXPECT_EQ(get(wh + "/deliveries", owner).data.size(), 1u);
}

TEST_F(IntegrationSettingsTest, ReadsNeedManagerRankAndChangesNeedSettingsManage) {
    auto scheduler = add_user(owner, "scheduler", "sched@acme.test");
    auto manager = add_user(owner, "manager", "manager@acme.test");
    for (const char* path :
         {"/api/settings/notifications", "/api/automations/catalog", "/api/automations/rules",
          "/api/integrations/webhooks", "/api/integrations/slack"}) {
        // A scheduler is refused each read, while a manager gets a success or an empty 204.
        EXPECT_EQ(get(path, scheduler).status, 403) << path;
        EXPECT_LT(get(path, manager).status, 300) << path;
    }
}

}  // namespace
}  // namespace rotaly::testing
