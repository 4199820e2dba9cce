// The device model shipped on Linux: a rule-based reader of scheduling requests behind the
// same `LanguageModel` interface a real model would use. Deterministic, offline and
// stateless: the answer is a function of the text, the context names and today's date only.
// It answers as a model would (a draft or a schedule in JSON, naming people, locations and
// service types exactly as the context writes them), so the commands' validation and name
// resolution stay the same for every model. The rules are listed in host/README.md.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/ai/drafting.hpp"

namespace rotaly::ai {

struct CivilDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;
};

// Today on this computer's calendar (local time).
CivilDate localToday();
// "YYYY-MM-DD" of a real day, or nothing.
std::optional<CivilDate> parseIsoDate(std::string_view text);
std::string formatIsoDate(const CivilDate& date);

// Requests longer than this many characters are refused before anything is read.
inline constexpr std::size_t kRequestCharacterLimit = 2000;
inline constexpr const char* kRequestTooLongMessage =
    "That request is too long: keep it to 2,000 characters or fewer.";
// A schedule answer holds at most this many drafts.
inline constexpr std::size_t kDraftLimit = 200;

// The whole reading: `modelContext` is the {"staff", "locations", "serviceTypes"} object of
// names the commands give every model. The answer is a draft object (one shift) or
// {"shifts": [...]} (a schedule); a failure is a sentence for the person who typed.
Result<Json> readRequest(std::string_view text, const Json& modelContext, CivilDate today,
                         AnswerShape shape);

class RuleModel final : public LanguageModel {
  public:
    using Today = std::function<CivilDate()>;
    explicit RuleModel(Today today = localToday) : today_(std::move(today)) {}
    bool available() const override { return true; }
    Result<std::string> respond(std::string_view request, const Json& modelContext,
                                AnswerShape shape) override;

  private:
    Today today_;
};

}  // namespace rotaly::ai
