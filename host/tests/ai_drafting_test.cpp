/*
 * Tests the AI drafting commands through the real dispatcher and operation table, with a fake
 * model that returns a fixed answer and records what it was given. Each test sends one command
 * through call() and checks either the JSON result or the exact error text. The cases cover a
 * device without a model, checking of the context argument before the model is asked, what the
 * model receives, how the names it returns resolve to ids, and how unusable answers are reported.
 * A last test checks the form isUuid accepts.
 */
#include <gtest/gtest.h>

#include "bridge/dispatcher.hpp"
#include "bridge/task_pool.hpp"
#include "commands/ai/drafting.hpp"

namespace rotaly::ai {
namespace {

// kAnna2Id belongs to a second staff member whose name differs from the first one's only in case.
const char* const kAnnaId = "11111111-1111-4111-8111-111111111111";
const char* const kAnna2Id = "22222222-2222-4222-8222-222222222222";
const char* const kBenId = "33333333-3333-4333-8333-333333333333";
const char* const kDepotId = "44444444-4444-4444-8444-444444444444";
const char* const kCareId = "55555555-5555-4555-8555-555555555555";

// A model that answers with a fixed text and remembers what it was asked.
class FakeModel final : public LanguageModel {
  public:
    // calls, lastRequest, lastContext and lastShape are overwritten on each respond, so tests see
    // only the most recent request and the total count.
    explicit FakeModel(std::string answer) : answer_(std::move(answer)) {}
    bool available() const override { return true; }
    Result<std::string> respond(std::string_view request, const Json& context,
                                AnswerShape shape) override {
        ++calls;
        lastRequest = request;
        lastContext = context;
        lastShape = shape;
        return answer_;
    }
    int calls = 0;
    std::string lastRequest;
    Json lastContext;
    AnswerShape lastShape = AnswerShape::OneShift;

  private:
    std::string answer_;
};

// The object the commands are bound to; it holds the model only by reference, so the model must
// outlive each call.
struct Host {
    LanguageModel& languageModel;
    LanguageModel& model() { return languageModel; }
};

// Two staff names that differ only in case let the tests check that the first match in list order
// wins.
Json context() {
    return {{"staff",
             {{{"id", kAnnaId}, {"name", "Anna Lee"}},
              {{"id", kAnna2Id}, {"name", "anna lee"}},
              {{"id", kBenId}, {"name", "Ben Ode"}}}},
            {"locations", {{{"id", kDepotId}, {"name", "North Depot"}}}},
            {"services", {{{"id", kCareId}, {"name", "Home Care"}}}}};
}

// Runs one command through the real dispatcher, as the page would call it.
Result<Json> call(LanguageModel& model, const std::string& cmd, const Json& args) {
    // The capability lists only `cmd`, and the key "k" matches the message key. outcome is read as
    // soon as handle returns, so the test expects the inline executors to have run the reply
    // callback by then.
    Host host{model};
    bridge::OperationTable table;
    table.add(bridge::bindCommand<AiAvailable>(host));
    table.add(bridge::bindCommand<ParseShiftRequest>(host));
    table.add(bridge::bindCommand<ParseScheduleRequest>(host));
    bridge::InlineExecutor inlineExecutor;
    bridge::Dispatcher dispatcher("k", bridge::Capability{"main", {cmd}}, table, inlineExecutor,
                                  inlineExecutor);
    std::optional<Result<Json>> outcome;
    dispatcher.handle({{"key", "k"}, {"cmd", cmd}, {"args", args}},
                      [&](Result<Json> r) { outcome.emplace(std::move(r)); });
    return std::move(*outcome);
}

TEST(AiCommands, withoutADeviceModelAiIsUnavailableAndParsingFailsWithTheFixedText) {
    NoDeviceModel none;
    // Asked three times, so repeated availability checks keep giving the same false answer.
    for (int i = 0; i < 3; ++i) {
        auto available = call(none, "ai_available", Json::object());
        ASSERT_TRUE(available.ok());
        EXPECT_EQ(available.value(), false);
    }
    for (const char* cmd : {"parse_shift_request", "parse_schedule_request"}) {
        auto parsed =
            call(none, cmd, {{"text", "Anna at the depot tomorrow 9-5"}, {"context", context()}});
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(parsed.error(), "On-device AI is only available on macOS");
    }
}

// Each case gives a context with one defect, paired with the exact message expected after the
// command's "Invalid argument" prefix.
TEST(AiCommands, checkTheContextBeforeTheModelIsAsked) {
    FakeModel model("{}");
    const struct {
        const char* label;
        Json context;
        const char* problem;
    } cases[] = {
        {"staff id not a UUID",
         {{"staff", {{{"id", "not-a-uuid"}, {"name", "A"}}}},
          {"locations", Json::array()},
          {"services", Json::array()}},
         "staff[0].id must be a UUID string"},
        {"location name not a string",
         {{"staff", Json::array()},
          {"locations", {{{"id", kDepotId}, {"name", 7}}}},
          {"services", Json::array()}},
         "locations[0].name must be a string"},
        {"services missing",
         {{"staff", Json::array()}, {"locations", Json::array()}},
         "missing the list \"services\""},
        {"staff not a list",
         {{"staff", "Anna"}, {"locations", Json::array()}, {"services", Json::array()}},
         "\"staff\" must be a list"},
        {"context not an object", Json::array(),
         "expected an object with staff, locations and services"},
    };
    for (const auto& c : cases) {
        auto parsed = call(model, "parse_shift_request", {{"text", "x"}, {"context", c.context}});
        ASSERT_FALSE(parsed.ok()) << c.label;
        EXPECT_EQ(parsed.error(),
                  std::string(R"(Invalid argument "context" for command "parse_shift_request": )") +
                      c.problem)
            << c.label;
    }
    auto missing = call(model, "parse_schedule_request", {{"text", "x"}});
    EXPECT_EQ(missing.error(),
              R"(Invalid argument "context" for command "parse_schedule_request": missing)");
    // Zero calls shows that every context error, the missing context included, was reported before
    // the model was asked.
    EXPECT_EQ(model.calls, 0);
}

TEST(AiCommands, giveTheModelOnlyTheNamesInContextOrder) {
    FakeModel model(R"({"notes": "n"})");
    ASSERT_TRUE(
        call(model, "parse_shift_request", {{"text", "Ben tomorrow"}, {"context", context()}})
            .ok());
    EXPECT_EQ(model.lastRequest, "Ben tomorrow");
    // Only the names reach the model, in context order, with the ids dropped and "services" passed
    // on as "serviceTypes".
    EXPECT_EQ(
        model.lastContext.dump(),
        R"({"staff":["Anna Lee","anna lee","Ben Ode"],"locations":["North Depot"],"serviceTypes":["Home Care"]})");
}

TEST(AiCommands, resolveNamesIgnoringCaseAndSurroundingSpaceFirstMatchWinning) {
    // "Home" resolves no service because it is not equal to "Home Care", even ignoring case;
    // "extra" does not appear in the result.
    FakeModel model(
        R"({"staffName": "  ANNA lee ", "locationName": "north depot", "serviceTypeName": "Home",
                      "startTime": "09:00", "endTime": "17:00", "date": "2025-03-04", "extra": 5})");
    auto parsed = call(model, "parse_shift_request", {{"text", "t"}, {"context", context()}});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // Members in the fixed order, a missing value as null, the raw name kept as written.
    EXPECT_EQ(
        parsed.value().dump(),
        std::string(R"({"staffId":")") + kAnnaId + R"(","staffName":"  ANNA lee ","locationId":")" +
            kDepotId +
            R"(","serviceTypeId":null,"startTime":"09:00","endTime":"17:00","rrule":null,"date":"2025-03-04","notes":null})");
}

TEST(AiCommands, dropTheStaffNameWhenItMatchesNobody) {
    FakeModel model(R"({"staffName": "Carla", "rrule": "FREQ=WEEKLY;BYDAY=MO"})");
    auto parsed = call(model, "parse_shift_request", {{"text", "t"}, {"context", context()}});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    // A name that matches nobody clears both staffId and staffName, while rrule passes through as
    // given.
    EXPECT_EQ(parsed.value()["staffId"], nullptr);
    EXPECT_EQ(parsed.value()["staffName"], nullptr);
    EXPECT_EQ(parsed.value()["rrule"], "FREQ=WEEKLY;BYDAY=MO");
}

TEST(AiCommands, leaveEveryNameUnresolvedWhenItsContextListIsEmpty) {
    FakeModel model(R"({"staffName": "Anna Lee", "locationName": "North Depot"})");
    const Json empty = {
        {"staff", Json::array()}, {"locations", Json::array()}, {"services", Json::array()}};
    // With empty lists, the names in the answer have nothing to match, so every id is null.
    auto parsed = call(model, "parse_shift_request", {{"text", "t"}, {"context", empty}});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value()["staffId"], nullptr);
    EXPECT_EQ(parsed.value()["locationId"], nullptr);
}

TEST(AiCommands, parseASchedulesShiftsInTheOrderTheModelGaveThem) {
    // The empty third object still gives a draft, with every id null.
    FakeModel model(R"({"shifts": [{"staffName": "Ben Ode"}, {"staffName": "anna lee"}, {}]})");
    auto parsed = call(model, "parse_schedule_request", {{"text", "t"}, {"context", context()}});
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_EQ(parsed.value().size(), 3u);
    EXPECT_EQ(parsed.value()[0]["staffId"], kBenId);
    EXPECT_EQ(parsed.value()[1]["staffId"], kAnnaId);
    EXPECT_EQ(parsed.value()[2]["staffId"], nullptr);
    // parse_schedule_request asks for the Schedule shape, not the OneShift value the fake starts
    // with.
    EXPECT_EQ(model.lastShape, AnswerShape::Schedule);
}

TEST(AiCommands, reportUnusableModelAnswers) {
    const struct {
        const char* label;
        const char* cmd;
        const char* answer;
        const char* expectedPart;
    } cases[] = {
        {"blank answer", "parse_shift_request", " \n\t ",
         "Apple Intelligence is unavailable on this device"},
        {"text after the JSON", "parse_shift_request", R"({"notes": "a"} and more)", "parse error"},
        {"not JSON", "parse_shift_request", "Sure! Here is your shift.", "parse error"},
        {"wrong member type", "parse_shift_request", R"({"startTime": 9})",
         "\"startTime\", expected a string"},
        {"list for one shift", "parse_shift_request", R"([{"notes": "a"}])",
         "expected a draft object"},
        {"schedule without shifts", "parse_schedule_request", R"({"notes": "a"})",
         "missing field \"shifts\""},
        {"shifts not a list", "parse_schedule_request", R"({"shifts": {}})", "expected a list"},
    };
    for (const auto& c : cases) {
        FakeModel model(c.answer);
        auto parsed = call(model, c.cmd, {{"text", "t"}, {"context", context()}});
        ASSERT_FALSE(parsed.ok()) << c.label;
        // Only a part of the error is checked, so the rest of each message can change without
        // breaking these cases.
        EXPECT_NE(parsed.error().find(c.expectedPart), std::string::npos)
            << c.label << ": " << parsed.error();
    }
}

// Hex digits pass in either case; missing hyphens, a non-hex digit, braces and empty text fail.
TEST(Uuid, acceptsOnlyTheHyphenatedThirtySixCharacterForm) {
    EXPECT_TRUE(isUuid("123e4567-e89b-12d3-a456-426614174000"));
    EXPECT_TRUE(isUuid("123E4567-E89B-12D3-A456-426614174000"));
    EXPECT_FALSE(isUuid("123e4567e89b12d3a456426614174000"));
    EXPECT_FALSE(isUuid("123e4567-e89b-12d3-a456-42661417400g"));
    EXPECT_FALSE(isUuid("{123e4567-e89b-12d3-a456-426614174000}"));
    EXPECT_FALSE(isUuid(""));
}

}  // namespace
}  // namespace rotaly::ai
