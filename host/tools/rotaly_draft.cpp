// rotaly-draft: runs one drafting command of the host outside the window, for trying
// requests and for scripts. Reads {"command", "text", "context", "today"} on standard input
// ("today" as YYYY-MM-DD, default this computer's date), sends the command through the
// bridge's own dispatcher and capability (argument checks included) with the shipped
// rule-based model, and prints the command's result; a failure prints {"error": text} and
// exits with status 1. Not installed.
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "bridge/capability.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/task_pool.hpp"
#include "commands/ai/drafting.hpp"
#include "commands/ai/rule_model.hpp"

namespace {

using rotaly::ai::Json;

int failWith(const std::string& message) {
    std::cout << Json{{"error", message}}.dump() << '\n';
    return 1;
}

struct Host {
    rotaly::ai::LanguageModel& languageModel;
    rotaly::ai::LanguageModel& model() { return languageModel; }
};

}  // namespace

int main() {
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    Json request;
    try {
        request = Json::parse(input);
    } catch (const Json::exception& error) {
        return failWith(std::string("standard input is not JSON: ") + error.what());
    }
    if (!request.is_object()) return failWith("standard input must be a JSON object");
    const auto command = request.find("command");
    if (command == request.end() || !command->is_string())
        return failWith("\"command\" must name a command, such as parse_schedule_request");

    rotaly::ai::CivilDate today = rotaly::ai::localToday();
    if (const auto given = request.find("today"); given != request.end() && !given->is_null()) {
        const auto parsed = given->is_string()
                                ? rotaly::ai::parseIsoDate(given->get_ref<const std::string&>())
                                : std::nullopt;
        if (!parsed) return failWith("\"today\" must be a date written YYYY-MM-DD");
        today = *parsed;
    }

    rotaly::ai::RuleModel model([today] { return today; });
    Host host{model};
    rotaly::bridge::OperationTable table;
    table.add(rotaly::bridge::bindCommand<rotaly::ai::AiAvailable>(host));
    table.add(rotaly::bridge::bindCommand<rotaly::ai::ParseShiftRequest>(host));
    table.add(rotaly::bridge::bindCommand<rotaly::ai::ParseScheduleRequest>(host));
    rotaly::bridge::InlineExecutor inlineExecutor;
    const rotaly::bridge::Dispatcher dispatcher("rotaly-draft",
                                                rotaly::bridge::mainWindowCapability(), table,
                                                inlineExecutor, inlineExecutor);
    Json args = Json::object();
    for (const char* name : {"text", "context"}) {
        if (const auto found = request.find(name); found != request.end()) args[name] = *found;
    }
    std::optional<rotaly::Result<Json>> outcome;
    dispatcher.handle({{"key", "rotaly-draft"}, {"cmd", *command}, {"args", args}},
                      [&](rotaly::Result<Json> result) { outcome.emplace(std::move(result)); });
    if (!outcome) return failWith("the command gave no answer");
    if (!*outcome) return failWith(outcome->error());
    std::cout << outcome->value().dump(2) << '\n';
    return 0;
}
