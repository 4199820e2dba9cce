// The shift-request parsing commands: turn a manager's free text into shift drafts with a
// language model on the device, then validate the model's answer and resolve the names it
// gave to the ids of the context. On Linux the model is the rule-based reader of
// rule_model.hpp; `NoDeviceModel` stands for a platform without any model.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/args.hpp"
#include "bridge/dispatcher.hpp"
#include "lib/result.hpp"

namespace rotaly::ai {

using Json = nlohmann::ordered_json;

inline constexpr const char* kNoDeviceModelMessage = "On-device AI is only available on macOS";
inline constexpr const char* kEmptyAnswerMessage =
    "Apple Intelligence is unavailable on this device";

struct NamedId {
    std::string id;
    std::string name;
};

struct AiContext {
    std::vector<NamedId> staff;
    std::vector<NamedId> locations;
    std::vector<NamedId> services;
};

enum class AnswerShape { OneShift, Schedule };

class LanguageModel {
  public:
    virtual ~LanguageModel() = default;
    virtual bool available() const = 0;
    // The model's raw text answer for the user's request, given the names it may use.
    virtual Result<std::string> respond(std::string_view request, const Json& modelContext,
                                        AnswerShape shape) = 0;
};

// A platform without a device model: nothing to ask.
class NoDeviceModel final : public LanguageModel {
  public:
    bool available() const override { return false; }
    Result<std::string> respond(std::string_view, const Json&, AnswerShape) override {
        return fail(kNoDeviceModelMessage);
    }
};

bool isUuid(std::string_view text);

// Reads the `context` argument; problems are reported through the reader, naming "context".
AiContext readContext(bridge::ArgReader& reader);

// {"staff": [names], "locations": [names], "serviceTypes": [names]}, in context order.
Json modelContext(const AiContext& context);

// Steps 3 to 7 of a parse: ask the model, check and read its answer, resolve names.
Result<Json> draftShift(std::string_view text, const AiContext& context, LanguageModel& model);
Result<Json> draftSchedule(std::string_view text, const AiContext& context, LanguageModel& model);

// The id of the first context entry whose name equals the trimmed raw name, ignoring ASCII
// case; empty when nothing matches.
std::string resolveName(std::string_view rawName, const std::vector<NamedId>& candidates);

// The three commands, bound to anything that offers `LanguageModel& model()`.
struct AiAvailable {
    static constexpr const char* kName = "ai_available";
    static constexpr bridge::RunOn kRunOn = bridge::RunOn::Pool;
    static Result<AiAvailable> parse(bridge::ArgReader& reader) {
        return reader.finish(AiAvailable{});
    }
    template <typename Context>
    Result<Json> run(Context& context) const {
        return Json(context.model().available());
    }
};

struct ParseShiftRequest {
    static constexpr const char* kName = "parse_shift_request";
    static constexpr bridge::RunOn kRunOn = bridge::RunOn::Pool;
    std::string text;
    AiContext context;
    static Result<ParseShiftRequest> parse(bridge::ArgReader& reader);
    template <typename Context>
    Result<Json> run(Context& host) const {
        return draftShift(text, context, host.model());
    }
};

struct ParseScheduleRequest {
    static constexpr const char* kName = "parse_schedule_request";
    static constexpr bridge::RunOn kRunOn = bridge::RunOn::Pool;
    std::string text;
    AiContext context;
    static Result<ParseScheduleRequest> parse(bridge::ArgReader& reader);
    template <typename Context>
    Result<Json> run(Context& host) const {
        return draftSchedule(text, context, host.model());
    }
};

}  // namespace rotaly::ai
