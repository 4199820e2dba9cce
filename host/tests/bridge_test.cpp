/*
 * Exercises the Dispatcher end to end: each fixture test builds the host operations with
 * registerAll over fake platform services, sends JSON messages carrying key, cmd and args, and
 * checks both the single reply and which fake was touched. Two QueueExecutor instances stand in
 * for the worker pool and the main thread, so a test can run one side at a time and see where work
 * and replies land. The fixture's send drains both queues until neither has anything left, which
 * lets tasks that post further tasks finish. Standalone tests cover a throwing or dropped command,
 * duplicate registration, and a real TaskPool running two calls at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "bridge/dispatcher.hpp"
#include "bridge/host_commands.hpp"
#include "bridge/task_pool.hpp"

namespace rotaly::bridge {
namespace {

// Holds posted tasks until the test runs them, so each test sees which side ran what.
class QueueExecutor final : public Executor {
  public:
    // post only queues the task, so a test can count pending tasks before anything has run.
    void post(std::function<void()> task) override { tasks.push_back(std::move(task)); }
    // Runs tasks in first-in first-out order until the queue is empty, including any a running
    // task posts to this same queue, and returns how many ran; send uses that count to tell when
    // both sides are idle.
    int drain() {
        int ran = 0;
        while (!tasks.empty()) {
            // The task is moved out and popped before it runs, so a task that posts to this queue
            // adds behind it without touching the one in hand.
            auto task = std::move(tasks.front());
            tasks.pop_front();
            task();
            ++ran;
        }
        return ran;
    }
    std::deque<std::function<void()>> tasks;
};

// Records each address instead of opening it, so tests can check exactly which links got through.
struct FakeShell final : platform::ShellOpener {
    std::vector<std::string> opened;
    Result<void> open(const std::string& address) override {
        opened.push_back(address);
        return {};
    }
};

// Records each notification as the title and body joined by a bar.
struct FakeNotifier final : platform::Notifier {
    std::vector<std::string> shown;
    Result<void> notify(const std::string& title, const std::string& body) override {
        shown.push_back(title + "|" + body);
        return {};
    }
};

// Counts restarts; exit does nothing, so a command that exits cannot end the test run.
struct FakeProcess final : platform::ProcessControl {
    int restarts = 0;
    Result<void> restart() override {
        ++restarts;
        return {};
    }
    Result<void> exit(int) override { return {}; }
};

// Logs each window action as a short word, with the title appended for setTitle; the queries give
// fixed answers (not maximized, focused, 1280 by 800) that answersGrantedOperations expects.
struct FakeWindow final : platform::WindowControl {
    std::vector<std::string> calls;
    Result<void> setFocus() override { return record("focus"); }
    Result<void> startDragging() override { return record("drag"); }
    Result<void> toggleMaximize() override { return record("maximize"); }
    Result<void> minimize() override { return record("minimize"); }
    Result<void> setTitle(const std::string& t) override { return record("title " + t); }
    Result<void> close() override { return record("close"); }
    bool isMaximized() const override { return false; }
    bool isFocused() const override { return true; }
    platform::Size innerSize() const override { return {1280, 800}; }
    Result<void> record(std::string call) {
        calls.push_back(std::move(call));
        return {};
    }
};

class BridgeTest : public ::testing::Test {
  protected:
    // config is filled before registerAll, so operations that read it see these values;
    // credentialsChanged counts each announcement. The dispatcher below is built with the same key
    // string as config.launchKey, which is why invoke's messages pass the key check.
    BridgeTest() {
        config.version = "1.1.7";
        config.capability = mainWindowCapability();
        config.launchKey = "0123456789abcdefghij";
        context.window = &window;
        context.credentialsChanged = [this] { ++credentialChanges; };
        registerAll(operations, context);
    }

    // One per message: replies counts how often the reply callback fired so tests can demand
    // exactly one, and outcome keeps the latest result.
    struct Call {
        int replies = 0;
        std::optional<Result<Json>> outcome;
    };

    // Sends one message and runs both sides to completion.
    std::shared_ptr<Call> send(Json message) {
        // The shared_ptr keeps the Call alive inside the reply lambda, whichever side ends up
        // calling it.
        auto call = std::make_shared<Call>();
        dispatcher.handle(message, [call](Result<Json> outcome) {
            ++call->replies;
            call->outcome.emplace(std::move(outcome));
        });
        // A pool task posts its reply to main, so one pass is not enough; using + rather than ||
        // drains both queues on every pass, and the loop stops after a pass in which neither ran
        // anything.
        while (pool.drain() + main.drain() > 0) {
        }
        return call;
    }

    std::shared_ptr<Call> invoke(const std::string& cmd, Json args = Json::object()) {
        return send({{"key", config.launchKey}, {"cmd", cmd}, {"args", std::move(args)}});
    }

    // Returns a placeholder when there was no reply or it succeeded, so comparing against an
    // expected error fails readably instead of reading an empty optional.
    static std::string errorOf(const Call& call) {
        return call.outcome && !call.outcome->ok() ? call.outcome->error() : "<no error>";
    }

    AppConfig config;
    FakeShell shell;
    FakeNotifier notifier;
    updater::UnavailableUpdater updater;
    FakeProcess process;
    credentials::MemoryCredentialStore credentials;
    ai::NoDeviceModel model;
    FakeWindow window;
    int credentialChanges = 0;
    // Members are initialised in declaration order, so every service context refers to is declared
    // above it; window is filled in later by the constructor body.
    HostContext context{config, shell, notifier, updater, process, credentials, model, nullptr, {}};
    OperationTable operations;
    QueueExecutor pool;
    QueueExecutor main;
    // Declared last because it holds references to operations, pool and main; registerAll fills
    // operations in the constructor body, after the dispatcher already refers to the table.
    Dispatcher dispatcher{"0123456789abcdefghij", mainWindowCapability(), operations, pool, main};
};

// Each read-only operation granted to the main window answers with fixed JSON; credential_get on
// an empty store answers null.
TEST_F(BridgeTest, answersGrantedOperations) {
    const struct {
        const char* cmd;
        Json expected;
    } cases[] = {
        {"app.version", "1.1.7"},
        {"app.name", "Rotaly Scheduling"},
        {"ai_available", false},
        {"window.is_maximized", false},
        {"window.inner_size", {{"width", 1280}, {"height", 800}}},
        {"notification.is_permission_granted", true},
        {"credential_get", nullptr},
    };
    for (const auto& c : cases) {
        // credential_get is the only case that needs an argument, the slot name.
        const Json args =
            std::string(c.cmd) == "credential_get" ? Json{{"name", "rotaly-auth"}} : Json::object();
        auto call = invoke(c.cmd, args);
        ASSERT_EQ(call->replies, 1) << c.cmd;
        ASSERT_TRUE(call->outcome->ok()) << c.cmd << ": " << call->outcome->error();
        EXPECT_EQ(call->outcome->value(), c.expected) << c.cmd;
    }
}

// These names are registered but fall outside mainWindowCapability, so the error names the window
// "main" rather than saying the command is unknown.
TEST_F(BridgeTest, refusesKnownOperationsOutsideTheMainWindowsGrant) {
    for (const char* cmd : {"window.close", "window.set_title", "window.minimize"}) {
        const Json args =
            std::string(cmd) == "window.set_title" ? Json{{"title", "x"}} : Json::object();
        auto call = invoke(cmd, args);
        ASSERT_EQ(call->replies, 1);
        EXPECT_EQ(errorOf(*call),
                  std::string("Command \"") + cmd + "\" is not allowed for window \"main\"");
    }
    // The fake window logs every call it receives, so an empty log proves the grant check runs
    // before the operation.
    EXPECT_TRUE(window.calls.empty()) << "a refused operation must never run";
}

TEST_F(BridgeTest, answersUnknownNamesWithTheUnknownCommandError) {
    // Lookup is exact: a different case, an empty name or a trailing space all miss, and the error
    // echoes the name as sent.
    for (const char* cmd : {"fs.read_file", "AI_AVAILABLE", "", "window.set_focus "}) {
        auto call = invoke(cmd);
        ASSERT_EQ(call->replies, 1);
        EXPECT_EQ(errorOf(*call), std::string("Command \"") + cmd + "\" not found");
    }
}

// Missing key, one letter in another case, one extra character, empty key, a number, an array and
// a bare string all fail the key check, and every one gets the same kWrongKeyMessage.
TEST_F(BridgeTest, refusesMessagesWithoutTheLaunchKey) {
    const Json messages[] = {
        {{"cmd", "app.version"}, {"args", Json::object()}},
        {{"key", "0123456789abcdefghiJ"}, {"cmd", "app.version"}},
        {{"key", "0123456789abcdefghij0"}, {"cmd", "app.version"}},
        {{"key", ""}, {"cmd", "app.version"}},
        {{"key", 12345}, {"cmd", "app.version"}},
        Json::array({"0123456789abcdefghij", "app.version"}),
        "app.version",
    };
    for (const Json& message : messages) {
        auto call = send(message);
        ASSERT_EQ(call->replies, 1) << message.dump();
        EXPECT_EQ(errorOf(*call), kWrongKeyMessage) << message.dump();
    }
    // Even an operation that would change things is refused before it is looked at.
    auto call = send({{"key", "nope"},
                      {"cmd", "credential_set"},
                      {"args", {{"name", "rotaly-auth"}, {"token", "x"}}}});
    EXPECT_EQ(errorOf(*call), kWrongKeyMessage);
    // get returns a Result, so it is dereferenced first; nullopt shows nothing was stored.
    EXPECT_EQ(*credentials.get("rotaly-auth"), std::nullopt);
}

// Each case pins the exact message: missing, wrong type or unknown argument, arguments that are
// not an object, a name outside the two allowed slots, an empty token, and a fractional exit code.
TEST_F(BridgeTest, refusesBadArgumentsNamingThemBeforeAnythingRuns) {
    const struct {
        const char* cmd;
        Json args;
        const char* expected;
    } cases[] = {
        {"shell.open", Json::object(),
         R"(Invalid argument "url" for command "shell.open": missing)"},
        {"shell.open",
         {{"url", 42}},
         R"(Invalid argument "url" for command "shell.open": expected a string)"},
        {"shell.open",
         {{"url", "https://example.com"}, {"target", "_blank"}},
         R"(Invalid argument "target" for command "shell.open": unknown argument)"},
        {"app.version",
         {{"extra", true}},
         R"(Invalid argument "extra" for command "app.version": unknown argument)"},
        {"app.version", Json::array(),
         R"(Invalid arguments for command "app.version": expected an object)"},
        {"credential_set",
         {{"name", "rotaly-other"}, {"token", "t"}},
         R"(Invalid argument "name" for command "credential_set": expected "rotaly-auth" or "rotaly-admin")"},
        {"credential_set",
         {{"name", "rotaly-auth"}, {"token", ""}},
         R"(Invalid argument "token" for command "credential_set": expected a non-empty string)"},
        {"credential_set",
         {{"name", "rotaly-auth"}},
         R"(Invalid argument "token" for command "credential_set": missing)"},
        {"parse_shift_request",
         {{"context", Json::object()}},
         R"(Invalid argument "text" for command "parse_shift_request": missing)"},
        {"process.exit",
         {{"code", 1.5}},
         R"(Invalid argument "code" for command "process.exit": expected an integer)"},
    };
    for (const auto& c : cases) {
        auto call = invoke(c.cmd, c.args);
        ASSERT_EQ(call->replies, 1) << c.cmd;
        EXPECT_EQ(errorOf(*call), c.expected) << c.args.dump();
    }
    // Nothing was opened and no credential change was announced, so validation fails before any
    // operation runs.
    EXPECT_TRUE(shell.opened.empty());
    EXPECT_EQ(credentialChanges, 0);
}

// A message without args runs as if args were an empty object.
TEST_F(BridgeTest, treatsMissingArgumentsAsAnEmptyObject) {
    auto call = send({{"key", config.launchKey}, {"cmd", "app.version"}});
    ASSERT_TRUE(call->outcome->ok()) << call->outcome->error();
    EXPECT_EQ(call->outcome->value(), "1.1.7");
}

// A pool operation posts only to the pool; running it produces no reply until the main queue is
// drained, because the reply is posted there.
TEST_F(BridgeTest, runsCommandsOnThePoolAndRepliesOnTheMainThread) {
    auto call = std::make_shared<Call>();
    dispatcher.handle(
        {{"key", config.launchKey}, {"cmd", "ai_available"}, {"args", Json::object()}},
        [call](Result<Json> outcome) {
            ++call->replies;
            call->outcome.emplace(std::move(outcome));
        });
    EXPECT_EQ(pool.tasks.size(), 1u);
    EXPECT_TRUE(main.tasks.empty());
    pool.drain();
    EXPECT_EQ(call->replies, 0) << "the reply waits for the main thread";
    main.drain();
    EXPECT_EQ(call->replies, 1);
}

// A window operation goes straight to the main queue with nothing on the pool, and one main drain
// both performs it and replies.
TEST_F(BridgeTest, runsWindowOperationsOnTheMainThread) {
    auto call = std::make_shared<Call>();
    dispatcher.handle(
        {{"key", config.launchKey}, {"cmd", "window.start_dragging"}, {"args", Json::object()}},
        [call](Result<Json>) { ++call->replies; });
    EXPECT_TRUE(pool.tasks.empty());
    main.drain();
    EXPECT_EQ(window.calls, std::vector<std::string>{"drag"});
    EXPECT_EQ(call->replies, 1);
}

// A mailto link reaches the shell; a javascript address is refused with a message containing
// "Refused to open" and never reaches it.
TEST_F(BridgeTest, opensOnlyLinksThatPassTheOpenRule) {
    EXPECT_TRUE(invoke("shell.open", {{"url", "mailto:office@example.com"}})->outcome->ok());
    auto refused = invoke("shell.open", {{"url", "javascript:alert(1)"}});
    EXPECT_NE(errorOf(*refused).find("Refused to open"), std::string::npos);
    EXPECT_EQ(shell.opened, std::vector<std::string>{"mailto:office@example.com"});
}

// Set and erase each announce a change while reads do not, giving a count of 2; the admin slot
// stays null throughout.
TEST_F(BridgeTest, storesAndErasesTokensAndAnnouncesEachChange) {
    ASSERT_TRUE(invoke("credential_set", {{"name", "rotaly-auth"}, {"token", "jwt.member"}})
                    ->outcome->ok());
    EXPECT_EQ(invoke("credential_get", {{"name", "rotaly-auth"}})->outcome->value(), "jwt.member");
    EXPECT_EQ(invoke("credential_get", {{"name", "rotaly-admin"}})->outcome->value(), nullptr);
    ASSERT_TRUE(invoke("credential_erase", {{"name", "rotaly-auth"}})->outcome->ok());
    EXPECT_EQ(*credentials.get("rotaly-auth"), std::nullopt);
    EXPECT_EQ(credentialChanges, 2);
}

// With UnavailableUpdater both updater operations answer with its fixed message.
TEST_F(BridgeTest, theUpdaterAnswersWithAClearErrorUntilItShips) {
    auto check = invoke("updater.check");
    EXPECT_EQ(errorOf(*check), updater::kUpdaterUnavailableMessage);
    auto install = invoke("updater.download_and_install");
    EXPECT_EQ(errorOf(*install), updater::kUpdaterUnavailableMessage);
}

TEST_F(BridgeTest, restartGoesThroughTheProcessService) {
    EXPECT_TRUE(invoke("process.restart")->outcome->ok());
    EXPECT_EQ(process.restarts, 1);
}

// A thrown exception becomes a "Command ... failed" error; when the queued work is destroyed
// without running, the dispatcher still replies on main with a fixed message. Either way there is
// exactly one reply.
TEST(Dispatcher, answersExactlyOnceWhenACommandThrowsOrIsDropped) {
    OperationTable table;
    table.add(Operation{"throws", RunOn::Pool, [](const Json&) -> Result<Work> {
                            return Work([]() -> Result<Json> { throw std::runtime_error("boom"); });
                        }});
    table.add(Operation{"slow", RunOn::Pool, [](const Json&) -> Result<Work> {
                            return Work([]() -> Result<Json> { return Json(1); });
                        }});
    // Grants both test names under the window name "main".
    Capability capability{"main", {"throws", "slow"}};
    QueueExecutor pool;
    QueueExecutor main;
    Dispatcher dispatcher("k", capability, table, pool, main);

    std::vector<std::string> replies;
    const auto record = [&replies](Result<Json> outcome) {
        replies.push_back(outcome.ok() ? outcome.value().dump() : outcome.error());
    };
    dispatcher.handle({{"key", "k"}, {"cmd", "throws"}}, record);
    pool.drain();
    main.drain();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], "Command \"throws\" failed: boom");

    dispatcher.handle({{"key", "k"}, {"cmd", "slow"}}, record);
    pool.tasks.clear();  // the pool shut down before the work ran
    main.drain();
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], "The command ended without an answer");
}

// A second add with the same name throws std::logic_error; the null factories are never called.
TEST(Dispatcher, refusesToRegisterANameTwice) {
    OperationTable table;
    table.add(Operation{"x", RunOn::Pool, nullptr});
    EXPECT_THROW(table.add(Operation{"x", RunOn::Pool, nullptr}), std::logic_error);
}

TEST(TaskPool, runsOverlappingCallsAtTheSameTime) {
    // Two calls that each wait for the other can only both finish when they run side by side.
    OperationTable table;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    // Each call counts itself in, then waits up to ten seconds for the count to reach 2 and
    // returns whether it did; with a single worker the first call would time out and return false.
    table.add(Operation{"meet", RunOn::Pool, [&](const Json&) -> Result<Work> {
                            return Work([&]() -> Result<Json> {
                                std::unique_lock lock(mutex);
                                ++arrived;
                                changed.notify_all();
                                const bool met = changed.wait_for(lock, std::chrono::seconds(10),
                                                                  [&] { return arrived >= 2; });
                                return Json(met);
                            });
                        }});
    std::atomic<int> met{0};
    {
        InlineExecutor main;  // outlives the pool: replies are posted to it until the pool joins
        // Two workers let both calls wait at the same time.
        TaskPool pool(2);
        Dispatcher dispatcher("k", Capability{"main", {"meet"}}, table, pool, main);
        for (int i = 0; i < 2; ++i) {
            dispatcher.handle({{"key", "k"}, {"cmd", "meet"}}, [&](Result<Json> r) {
                if (r.ok() && r.value() == true) ++met;
            });
        }
    }  // the pool finishes queued work before it joins
    // Both replies are true only if the two calls overlapped.
    EXPECT_EQ(met.load(), 2);
}

}  // namespace
}  // namespace rotaly::bridge
