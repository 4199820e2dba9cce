// The host side of the bridge: one message {key, cmd, args} in, exactly one reply out.
// Checks run in a fixed order before anything executes: launch key, command name,
// capability, arguments. Work runs on the task pool (or the main thread for window
// operations); the reply is always delivered on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.hpp"
#include "bridge/capability.hpp"
#include "lib/result.hpp"

namespace rotaly::bridge {

using Json = nlohmann::ordered_json;
using Reply = std::function<void(Result<Json>)>;
using Work = std::function<Result<Json>()>;

class Executor {
  public:
    virtual ~Executor() = default;
    // Thread-safe; the task runs later on the executor's thread(s).
    virtual void post(std::function<void()> task) = 0;
};

enum class RunOn { Pool, Main };

struct Operation {
    std::string name;
    RunOn runOn = RunOn::Pool;
    // Reads and checks the arguments; on success gives back the work to run.
    std::function<Result<Work>(const Json& args)> prepare;
};

// Binds a command struct: `kName`, `kRunOn`, `static Result<C> parse(ArgReader&)` and
// `Result<Json> run(Context&) const`.
template <typename Command, typename Context>
Operation bindCommand(Context& context) {
    return Operation{Command::kName, Command::kRunOn, [&context](const Json& args) -> Result<Work> {
                         ArgReader reader(Command::kName, args);
                         auto parsed = Command::parse(reader);
                         if (!parsed) return std::move(parsed).takeError();
                         return Work([&context, command = std::move(parsed).value()] {
                             return command.run(context);
                         });
                     }};
}

class OperationTable {
  public:
    // Registering a name twice is a programming error and throws std::logic_error.
    void add(Operation operation);
    const Operation* find(std::string_view name) const;
    // Names in registration order.
    const std::vector<std::string>& names() const { return order_; }

  private:
    std::map<std::string, Operation, std::less<>> operations_;
    std::vector<std::string> order_;
};

inline constexpr const char* kWrongKeyMessage =
    "Refused: the message does not carry this window's launch key";

std::string unknownCommandMessage(std::string_view name);
std::string notAllowedMessage(std::string_view name, std::string_view window);

class Dispatcher {
  public:
    Dispatcher(std::string launchKey, Capability capability, const OperationTable& table,
               Executor& pool, Executor& main);

    void handle(const Json& message, Reply reply) const;

  private:
    std::string launchKey_;
    Capability capability_;
    const OperationTable& table_;
    Executor& pool_;
    Executor& main_;
};

}  // namespace rotaly::bridge
