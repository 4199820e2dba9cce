/*
 * Turns one bridge message into exactly one reply. `handle` wraps the caller's reply in a shared
 * `ReplyOnce` and then checks key, command name, registration, grant and arguments in that order.
 * Each refusal sends at once. On success the prepared work is posted to the pool or the main
 * executor, with a copy of the shared pointer. Whatever happens, the reply itself is posted to the
 * main executor. If every holder of `ReplyOnce` goes away without sending, its destructor answers
 * with a fallback failure.
 */
#include "bridge/dispatcher.hpp"

#include <atomic>
#include <exception>
#include <stdexcept>

namespace rotaly::bridge {
namespace {

// Delivers one reply through the main executor, and a fallback one if the work is
// dropped without answering (a task pool shutting down, a lost callback).
class ReplyOnce {
  public:
    ReplyOnce(Reply reply, Executor& main) : reply_(std::move(reply)), main_(main) {}
    ReplyOnce(const ReplyOnce&) = delete;
    ReplyOnce& operator=(const ReplyOnce&) = delete;
    // The destructor runs when the last shared holder is released. Because `send` ignores every
    // call after the first, the fallback only reaches the page when nothing was sent.
    ~ReplyOnce() { send(fail("The command ended without an answer")); }

    void send(Result<Json> outcome) {
        // `exchange` makes the first caller win even across threads; `reply_` has been moved out
        // by then, so it is used once.
        if (sent_.exchange(true)) return;
        try {
            main_.post([reply = std::move(reply_), outcome = std::move(outcome)]() mutable {
                reply(std::move(outcome));
            });
        } catch (...) {
            // Never throw from a destructor path; a lost reply here means the process is ending.
        }
    }

  private:
    Reply reply_;
    Executor& main_;
    std::atomic<bool> sent_{false};
};

// Walks the full expected length, reading missing bytes of a shorter key as '\0'. A length
// mismatch alone sets `difference` to 1: for "ab" against "abc" the result is false. An empty
// expected key never matches.
bool sameKey(std::string_view given, std::string_view expected) {
    // Constant time over the expected length, so a wrong key tells nothing by its timing.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(g ^ expected[i]);
    }
    return difference == 0 && !expected.empty();
}

// Turns any exception from the work into a failed result that names the command, so the reply is
// still sent.
Result<Json> runGuarded(const std::string& name, const Work& work) {
    try {
        return work();
    } catch (const std::exception& error) {
        return fail("Command \"" + name + "\" failed: " + error.what());
    } catch (...) {
        return fail("Command \"" + name + "\" failed");
    }
}

}  // namespace

// The duplicate check comes before `order_` grows, so `names()` never lists a name twice even when
// `add` throws.
void OperationTable::add(Operation operation) {
    const std::string name = operation.name;
    if (!operations_.emplace(name, std::move(operation)).second) {
        throw std::logic_error("operation registered twice: " + name);
    }
    order_.push_back(name);
}

const Operation* OperationTable::find(std::string_view name) const {
    const auto found = operations_.find(name);
    return found == operations_.end() ? nullptr : &found->second;
}

std::string unknownCommandMessage(std::string_view name) {
    return "Command \"" + std::string(name) + "\" not found";
}

std::string notAllowedMessage(std::string_view name, std::string_view window) {
    return "Command \"" + std::string(name) + "\" is not allowed for window \"" +
           std::string(window) + "\"";
}

Dispatcher::Dispatcher(std::string launchKey, Capability capability, const OperationTable& table,
                       Executor& pool, Executor& main)
    : launchKey_(std::move(launchKey)),
      capability_(std::move(capability)),
      table_(table),
      pool_(pool),
      main_(main) {}

void Dispatcher::handle(const Json& message, Reply reply) const {
    // Shared so that the posted task and this frame can both hold the reply; returning early here
    // releases the last copy only after `send`.
    auto once = std::make_shared<ReplyOnce>(std::move(reply), main_);

    const auto member = [&message](const char* name) -> const Json* {
        if (!message.is_object()) return nullptr;
        const auto found = message.find(name);
        return found == message.end() ? nullptr : &*found;
    };

    // The key is checked first, so a message without the right key gets the same refusal whatever
    // command it names.
    const Json* key = member("key");
    if (key == nullptr || !key->is_string() ||
        !sameKey(key->get_ref<const std::string&>(), launchKey_)) {
        once->send(fail(kWrongKeyMessage));
        return;
    }
    const Json* cmd = member("cmd");
    if (cmd == nullptr || !cmd->is_string()) {
        once->send(fail("The message does not name a command"));
        return;
    }
    const std::string& name = cmd->get_ref<const std::string&>();
    const Operation* operation = table_.find(name);
    if (operation == nullptr) {
        once->send(fail(unknownCommandMessage(name)));
        return;
    }
    // The grant is checked after lookup, so an unregistered name reports "not found" whether or
    // not it is granted.
    if (!capability_.allows(name)) {
        once->send(fail(notAllowedMessage(name, capability_.window)));
        return;
    }

    // Absent or null `args` become an empty object. `ArgReader` then accepts the shape and reports
    // each required member as "missing" instead of refusing the whole object.
    static const Json kNoArguments = Json::object();
    const Json* args = member("args");
    // A placeholder, since `Result` needs a value; the try block always replaces it.
    Result<Work> prepared = fail("");
    try {
        // `prepare` runs on the caller's thread, and an exception from parsing is caught here so a
        // reply is still sent.
        prepared = operation->prepare(args == nullptr || args->is_null() ? kNoArguments : *args);
    } catch (const std::exception& error) {
        prepared = fail("Command \"" + name + "\" failed: " + error.what());
    }
    if (!prepared) {
        once->send(std::move(prepared).takeError());
        return;
    }

    Executor& executor = operation->runOn == RunOn::Main ? main_ : pool_;
    // The lambda keeps `ReplyOnce` alive until the work finishes. If the executor destroys the
    // task unrun, the destructor's fallback answers instead.
    executor.post(
        [once, name, work = std::move(prepared).value()] { once->send(runGuarded(name, work)); });
}

}  // namespace rotaly::bridge
