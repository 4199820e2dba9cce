// The rule-based device model: what it reads from plain requests, what it refuses, and
// that the commands use it like any other model. Today is fixed at Tuesday 2026-12-15.
#include "commands/ai/rule_model.hpp"

#include <gtest/gtest.h>

#include "bridge/dispatcher.hpp"
#include "bridge/task_pool.hpp"
#include "commands/ai/drafting.hpp"

namespace rotaly::ai {
namespace {

// Every relative phrase below resolves against this date, including "tomorrow", weekday names,
// "next week" and dates without a year.
constexpr CivilDate kToday{2026, 12, 15};  // a Tuesday

// Plain-name context: bare lists of names with no ids. "Mary-Jane Watson" covers hyphenated names
// and names matched by surname alone.
Json names() {
    return {{"staff", {"Ana Ruiz", "Ben Okafor", "Cara Diaz", "Li Wei", "Mary-Jane Watson"}},
            {"locations", {"Riverside House", "Hillcrest Centre", "North Depot"}},
            {"serviceTypes", {"Home Care", "Night Support", "Respite"}}};
}

// at throws when the member is absent, and get throws on a value that is neither null nor a
// string. That holds every draft to the full member set.
std::string field(const Json& draft, const char* member) {
    const Json& value = draft.at(member);
    return value.is_null() ? "-" : value.get<std::string>();
}

// staff|location|service type|start-end|rule|date|notes, "-" for a missing member.
std::string summary(const Json& draft) {
    return field(draft, "staffName") + "|" + field(draft, "locationName") + "|" +
           field(draft, "serviceTypeName") + "|" + field(draft, "startTime") + "-" +
           field(draft, "endTime") + "|" + field(draft, "rrule") + "|" + field(draft, "date") +
           "|" + field(draft, "notes");
}

// Reads text in the Schedule shape and returns one summary per element of "shifts". A failed read
// records a test failure with its error and returns an empty list, so the caller's comparison
// fails as well, except where an empty list is the expected answer.
std::vector<std::string> schedule(const std::string& text, const Json& context = names()) {
    auto answer = readRequest(text, context, kToday, AnswerShape::Schedule);
    EXPECT_TRUE(answer.ok()) << text << ": " << answer.error();
    std::vector<std::string> out;
    if (answer.ok()) {
        for (const Json& draft : answer->at("shifts")) out.push_back(summary(draft));
    }
    return out;
}

// Each phrase, read in the OneShift shape, must give exactly one draft. Today is Tuesday
// 2026-12-15, so a bare "Tuesday" moves a week ahead to 2026-12-22. A day of the month equal to
// today stays on today, as with "the 15th" and "15 December". A date already past rolls into the
// next year, as "10 December" becomes 2027-12-10 and "the 14th" becomes 2027-01-14. "Feb 29" lands
// on 2028, the first year that has that day.
TEST(RuleModel, readsOneShiftFromEachPhrasing) {
    // A name that matches no entry, like "Eve", leaves staff empty rather than failing. An open
    // shift likewise drafts with no staff. A time given without an end, as in "at 7am", leaves
    // endTime null, shown as "-".
    const struct {
        const char* text;
        const char* draft;
    } cases[] = {
        {"Ana every Monday and Wednesday 9-5 at Riverside from next week",
         "Ana Ruiz|Riverside House|-|09:00-17:00|FREQ=WEEKLY;BYDAY=MO,WE|2026-12-21|-"},
        // Days and dates.
        {"Ben tomorrow 9-5", "Ben Okafor|-|-|09:00-17:00|-|2026-12-16|-"},
        {"cara today 22-6 at north depot", "Cara Diaz|North Depot|-|22:00-06:00|-|2026-12-15|-"},
        {"Okafor Friday 8am-4pm", "Ben Okafor|-|-|08:00-16:00|-|2026-12-18|-"},
        {"Ana Tuesday 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-22|-"},
        {"Ana 09:00–17:00 on Sun", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-20|-"},
        {"Ana Ruiz on 20 March 7:30-15:30", "Ana Ruiz|-|-|07:30-15:30|-|2027-03-20|-"},
        {"Ana 20th of March 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2027-03-20|-"},
        {"Ben March 3rd 9 to 5", "Ben Okafor|-|-|09:00-17:00|-|2027-03-03|-"},
        {"Ana 10 December 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2027-12-10|-"},
        {"Ana 15 December 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-15|-"},
        {"Ana Feb 29 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2028-02-29|-"},
        {"Li the 14th noon till midnight", "Li Wei|-|-|12:00-00:00|-|2027-01-14|-"},
        {"Li on the 15th 10-6", "Li Wei|-|-|10:00-18:00|-|2026-12-15|-"},
        {"respite for Ben on 2027-01-05 09:00-12:00",
         "Ben Okafor|-|Respite|09:00-12:00|-|2027-01-05|-"},
        {"Ana next week 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-21|-"},
        {"Ana Tuesday next week 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-22|-"},
        // Times.
        {"Ben 9:30am to 5:30pm tomorrow", "Ben Okafor|-|-|09:30-17:30|-|2026-12-16|-"},
        {"Cara tomorrow 1-5pm", "Cara Diaz|-|-|13:00-17:00|-|2026-12-16|-"},
        {"Cara tomorrow 9-5pm", "Cara Diaz|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Ana tomorrow 10pm-6", "Ana Ruiz|-|-|22:00-06:00|-|2026-12-16|-"},
        {"Li tomorrow 10-2am", "Li Wei|-|-|22:00-02:00|-|2026-12-16|-"},
        {"Ben tomorrow 12-8", "Ben Okafor|-|-|12:00-20:00|-|2026-12-16|-"},
        {"Ana 7-7 tomorrow", "Ana Ruiz|-|-|07:00-19:00|-|2026-12-16|-"},
        {"Ana 8.30-4.30 tomorrow", "Ana Ruiz|-|-|08:30-16:30|-|2026-12-16|-"},
        {"Ana tomorrow 9 a.m. - 5 p.m.", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Ana tomorrow from 9 until 5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Ana tomorrow between 8 and 4", "Ana Ruiz|-|-|08:00-16:00|-|2026-12-16|-"},
        {"Ben tomorrow at 7am", "Ben Okafor|-|-|07:00--|-|2026-12-16|-"},
        {"Ben tomorrow 6am for 8 hours", "Ben Okafor|-|-|06:00-14:00|-|2026-12-16|-"},
        {"Open shift at Hillcrest tomorrow 2pm-10pm",
         "-|Hillcrest Centre|-|14:00-22:00|-|2026-12-16|-"},
        {"Night Support at Riverside Tuesday 22:00-07:00",
         "-|Riverside House|Night Support|22:00-07:00|-|2026-12-22|-"},
        // Repeats.
        {"Ana Mon-Fri 9-5 Home Care",
         "Ana Ruiz|-|Home Care|09:00-17:00|FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR|-|-"},
        {"Ben weekdays 7–3", "Ben Okafor|-|-|07:00-15:00|FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR|-|-"},
        {"Cara weekends 10-4", "Cara Diaz|-|-|10:00-16:00|FREQ=WEEKLY;BYDAY=SA,SU|-|-"},
        {"Ana Fri-Mon 9-5", "Ana Ruiz|-|-|09:00-17:00|FREQ=WEEKLY;BYDAY=MO,FR,SA,SU|-|-"},
        {"Ben from Monday to Friday 8 till 4",
         "Ben Okafor|-|-|08:00-16:00|FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR|-|-"},
        {"Ben Saturdays 10-2", "Ben Okafor|-|-|10:00-14:00|FREQ=WEEKLY;BYDAY=SA|-|-"},
        {"Ana daily 6-2 from tomorrow", "Ana Ruiz|-|-|06:00-14:00|FREQ=DAILY|2026-12-16|-"},
        {"Ben every other Monday 9-1",
         "Ben Okafor|-|-|09:00-13:00|FREQ=WEEKLY;INTERVAL=2;BYDAY=MO|-|-"},
        {"Cara every other day 8-8", "Cara Diaz|-|-|08:00-20:00|FREQ=DAILY;INTERVAL=2|-|-"},
        {"Ana every 3 weeks on Thursday 1pm-9pm",
         "Ana Ruiz|-|-|13:00-21:00|FREQ=WEEKLY;INTERVAL=3;BYDAY=TH|-|-"},
        {"Li fortnightly on Wednesdays 9-5",
         "Li Wei|-|-|09:00-17:00|FREQ=WEEKLY;INTERVAL=2;BYDAY=WE|-|-"},
        {"Li every month on the 1st 9-12", "Li Wei|-|-|09:00-12:00|FREQ=MONTHLY;BYMONTHDAY=1|-|-"},
        {"Ana Monday to Thursday 9-5 until 31 January",
         "Ana Ruiz|-|-|09:00-17:00|FREQ=WEEKLY;BYDAY=MO,TU,WE,TH;UNTIL=20270131T235959Z|-|-"},
        {"Ben Tuesdays and Thursdays 9-5, 6 times",
         "Ben Okafor|-|-|09:00-17:00|FREQ=WEEKLY;BYDAY=TU,TH;COUNT=6|-|-"},
        {"Cara every Friday 9-5 for 4 weeks from 8 January",
         "Cara Diaz|-|-|09:00-17:00|FREQ=WEEKLY;BYDAY=FR;UNTIL=20270204T235959Z|2027-01-08|-"},
        // Names and notes.
        {"Mary-Jane Watson tomorrow 9-5", "Mary-Jane Watson|-|-|09:00-17:00|-|2026-12-16|-"},
        {"WATSON tomorrow 9-5", "Mary-Jane Watson|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Ana's shift tomorrow 9-5", "Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Eve tomorrow 9-5", "-|-|-|09:00-17:00|-|2026-12-16|-"},
        {"Ana tomorrow 9-5 note: bring the keys",
         "Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|bring the keys"},
        {"Ana tomorrow 9-5 \"cover for Ben\"",
         "Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|cover for Ben"},
    };
    // The time cases show how hours are completed. "9-5" becomes 09:00-17:00 because the end would
    // otherwise fall before the start. In "1-5pm" the pm applies to both hours, but in "9-5pm"
    // only to the end. "10-2am" pulls the start to 22:00. "6am for 8 hours" adds the length to
    // give 14:00.
    for (const auto& c : cases) {
        // In the repeat cases, a range that wraps, like "Fri-Mon", lists its days in Monday-first
        // order. Repeats without a start phrase carry no date. "for 4 weeks from 8 January" gives
        // UNTIL on 4 February, 27 days after the start, at 23:59:59 UTC. "N times" becomes COUNT.
        auto answer = readRequest(c.text, names(), kToday, AnswerShape::OneShift);
        ASSERT_TRUE(answer.ok()) << c.text << ": " << answer.error();
        // The whole draft is compared in one summary, so a wrong member anywhere names the request
        // text.
        EXPECT_EQ(summary(*answer), c.draft) << c.text;
    }
}

// The Schedule shape drafts one shift per person and time range. A location or day named once
// applies to every draft. In "Ana Monday 9-5 and Wednesday 10-6", each day resolves on its own to
// its next date: Monday becomes 2026-12-21 and Wednesday becomes 2026-12-16, not the Wednesday
// after that Monday.
TEST(RuleModel, draftsOneShiftPerPersonAndTimeRange) {
    const struct {
        const char* text;
        std::vector<std::string> drafts;
    } cases[] = {
        {"split shift Friday 8-12 and 16-20 for Ana",
         {"Ana Ruiz|-|-|08:00-12:00|-|2026-12-18|-", "Ana Ruiz|-|-|16:00-20:00|-|2026-12-18|-"}},
        {"Ana Mon-Fri 9-5 and Ben Saturday 10-4 at Riverside",
         {"Ana Ruiz|Riverside House|-|09:00-17:00|FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR|-|-",
          "Ben Okafor|Riverside House|-|10:00-16:00|-|2026-12-19|-"}},
        {"Ana and Ben tomorrow 9-5",
         {"Ana Ruiz|-|-|09:00-17:00|-|2026-12-16|-", "Ben Okafor|-|-|09:00-17:00|-|2026-12-16|-"}},
        {"Ana 9-5 and Ben 12-8 tomorrow at North Depot",
         {"Ana Ruiz|North Depot|-|09:00-17:00|-|2026-12-16|-",
          "Ben Okafor|North Depot|-|12:00-20:00|-|2026-12-16|-"}},
        {"Ana Monday 9-5 and Wednesday 10-6",
         {"Ana Ruiz|-|-|09:00-17:00|-|2026-12-21|-", "Ana Ruiz|-|-|10:00-18:00|-|2026-12-16|-"}},
        {"Ana today and tomorrow 7-3",
         {"Ana Ruiz|-|-|07:00-15:00|-|2026-12-15|-", "Ana Ruiz|-|-|07:00-15:00|-|2026-12-16|-"}},
        // Two different days given: Cara's is not guessed, so her draft has none.
        {"Ana Monday 9-5, Ben Tuesday 10-6, Cara 8-4",
         {"Ana Ruiz|-|-|09:00-17:00|-|2026-12-21|-", "Ben Okafor|-|-|10:00-18:00|-|2026-12-22|-",
          "Cara Diaz|-|-|08:00-16:00|-|-|-"}},
        {"hello there", {}},
    };
    // Text that reads as nothing ("hello there") gives an empty shift list in this shape, where
    // the OneShift shape refuses it instead.
    for (const auto& c : cases) EXPECT_EQ(schedule(c.text), c.drafts) << c.text;
}

// Ambiguity must fail in both shapes with the same message, naming the candidates instead of
// picking one.
TEST(RuleModel, reportsWordsThatFitSeveralEntriesInsteadOfGuessing) {
    // "Anna Lee" and "anna lee" differ only in case and count as two people with one name. "North"
    // is both a staff surname and a word of a location, and "depot" and "care" each fit two
    // entries.
    const Json twoAnas = {{"staff", {"Ana Ruiz", "Ana Silva", "Anna Lee", "anna lee", "Jo North"}},
                          {"locations", {"North Depot", "South Depot", "Riverside House"}},
                          {"serviceTypes", {"Home Care", "Day Care"}}};
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Ana tomorrow 9-5",
         "\"Ana\" could mean Ana Ruiz or Ana Silva; nothing was drafted. Write the full name."},
        {"Anna Lee tomorrow 9-5",
         "\"Anna Lee\" could mean any of 2 people named Anna Lee; nothing was drafted. Rename one "
         "of them, or leave the name out and choose on the shift itself."},
        {"north tomorrow 9-5",
         "\"north\" could mean Jo North (staff) or North Depot (location); nothing was drafted. "
         "Write the full name."},
        {"Ana Ruiz at the depot tomorrow",
         "\"depot\" could mean North Depot or South Depot; nothing was drafted. Write the full "
         "name."},
        {"Ana Ruiz tomorrow care 9-5",
         "\"care\" could mean Home Care or Day Care; nothing was drafted. Write the full name."},
        {"Ana Ruiz at Riverside and North Depot tomorrow",
         "One shift cannot be at both Riverside House and North Depot; nothing was drafted. Give "
         "each its own person or day."},
    };
    // Both shapes go through the same matching, so every case is checked in each.
    for (const auto& c : cases) {
        for (const AnswerShape shape : {AnswerShape::OneShift, AnswerShape::Schedule}) {
            auto answer = readRequest(c.text, twoAnas, kToday, shape);
            ASSERT_FALSE(answer.ok()) << c.text;
            EXPECT_EQ(answer.error(), c.error) << c.text;
        }
    }
    // The full name settles it; a full name beats the words of longer names.
    EXPECT_EQ(
        schedule("Ana Silva at South Depot tomorrow 9-5 Day Care", twoAnas),
        std::vector<std::string>{"Ana Silva|South Depot|Day Care|09:00-17:00|-|2026-12-16|-"});
}

// The OneShift shape refuses text holding several shifts and points to the schedule screen. Empty
// text, small talk, and "every note:" (a repeat word with an empty note) all count as nothing
// read.
TEST(RuleModel, oneShiftRequestsSayWhatIsWrong) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"Ana and Ben tomorrow 9-5",
         "That request describes 2 shifts. Use \"AI Schedule\" on the schedule screen to draft "
         "several shifts at once."},
        {"split shift Friday 8-12 and 16-20",
         "That request describes 2 shifts. Use \"AI Schedule\" on the schedule screen to draft "
         "several shifts at once."},
        {"hello there, how are you",
         "No day, date, time, person, location or service type could be read from that request. "
         "Try something like \"Ana tomorrow 9-5 at Riverside\"."},
        {"",
         "No day, date, time, person, location or service type could be read from that "
         "request. Try something like \"Ana tomorrow 9-5 at Riverside\"."},
        {"every note:",
         "No day, date, time, person, location or service type could be read from that "
         "request. Try something like \"Ana tomorrow 9-5 at Riverside\"."},
    };
    // The error text is compared exactly because it reaches the user unchanged.
    for (const auto& c : cases) {
        auto answer = readRequest(c.text, names(), kToday, AnswerShape::OneShift);
        ASSERT_FALSE(answer.ok()) << c.text;
        EXPECT_EQ(answer.error(), c.error) << c.text;
    }
}

// The limit is checked at its edge: exactly kRequestCharacterLimit characters pass, and one more
// gives kRequestTooLongMessage.
TEST(RuleModel, limitsTheRequestAndTheAnswer) {
    std::string atLimit = "Ana tomorrow 9-5";
    // Pads with spaces, so the text is exactly the limit long while still reading as one shift.
    atLimit.resize(kRequestCharacterLimit, ' ');
    EXPECT_TRUE(readRequest(atLimit, names(), kToday, AnswerShape::OneShift).ok());
    // A single trailing space is enough to go over.
    EXPECT_EQ(readRequest(atLimit + " ", names(), kToday, AnswerShape::OneShift).error(),
              kRequestTooLongMessage);

    // The limit counts characters, not bytes.
    std::string accented = "Ana tomorrow 9-5 ";
    while (accented.size() < 17 + 2 * (kRequestCharacterLimit - 17)) accented += "\xC3\xA9";
    // "Ana tomorrow 9-5 " is 17 one-byte characters. Each "\xC3\xA9" adds one character in two
    // bytes, and the loop stops at 17 + 2 × (limit − 17) bytes, which is exactly the limit in
    // characters. With a limit of 100, that would be 183 bytes.
    EXPECT_TRUE(readRequest(accented, names(), kToday, AnswerShape::OneShift).ok());
    // One more two-byte character makes limit + 1 characters, so the request is refused.
    EXPECT_FALSE(readRequest(accented + "\xC3\xA9", names(), kToday, AnswerShape::OneShift).ok());

    // Five people by eleven time ranges by four dates is more than a schedule answer holds.
    std::string many = "Ana and Ben and Cara and Li and Watson today, tomorrow, 20 March, 21 May";
    // Adds 11 ranges, "1-2" through "11-12". With 5 people and 4 dates, that gives 5 × 11 × 4 =
    // 220 shifts, above the 200 the schedule answer allows.
    for (int hour = 1; hour <= 11; ++hour)
        many += " " + std::to_string(hour) + "-" + std::to_string(hour + 1);
    // The count check gives its own message rather than a truncated answer.
    EXPECT_EQ(readRequest(many, names(), kToday, AnswerShape::Schedule).error(),
              "That request describes more than 200 shifts; split it into smaller requests.");
}

// Each unit is repeated while the byte size stays within the limit, so a multi-byte unit fills
// fewer characters than the limit allows.
TEST(RuleModel, answersAdversarialTextAtTheLimit) {
    // Long runs of what the rules look for, without the recursion a pattern engine would need.
    for (const std::string unit : {"9-", "mon-", "every ", "\xE2\x80\x93", "the 1st ", "\"", "a'",
                                   "Ana ", "Mary-", "1:1", "from ", "12 "}) {
        std::string text;
        while (text.size() + unit.size() <= kRequestCharacterLimit) text += unit;
        // The only requirement is that reading returns. Success is allowed, and so is refusal.
        auto answer = readRequest(text, names(), kToday, AnswerShape::Schedule);
        // A refusal must still carry a message for the user.
        if (!answer.ok()) {
            EXPECT_FALSE(answer.error().empty()) << unit;
        }
    }
}

// respond depends only on the text, the context and the clock given at construction, so two calls
// with the same input give identical strings.
TEST(RuleModel, isAFunctionOfTextNamesAndToday) {
    RuleModel model([] { return kToday; });
    const Json context = modelContext({});
    auto first = model.respond("tomorrow 9-5", context, AnswerShape::OneShift);
    auto second = model.respond("tomorrow 9-5", context, AnswerShape::OneShift);
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_EQ(*first, *second);
    // The clock moves to 2027-02-28, and 2027 has no 29 February, so "tomorrow" must become
    // 2027-03-01.
    RuleModel later([] { return CivilDate{2027, 2, 28}; });
    auto moved = later.respond("tomorrow 9-5", context, AnswerShape::OneShift);
    ASSERT_TRUE(moved.ok());
    // respond returns serialized JSON text, so the date is found as a substring.
    EXPECT_NE(moved->find("\"date\":\"2027-03-01\""), std::string::npos) << *moved;
}

// The commands over the real dispatcher, as the page calls them, with the shipped model.
struct Host {
    // Held by reference: the model belongs to the test, and the bound commands reach it through
    // model().
    LanguageModel& languageModel;
    LanguageModel& model() { return languageModel; }
};

// Builds a fresh operation table holding the three AI commands, bound to a Host around model. The
// dispatcher uses the key "k", and its capability lets window "main" call only cmd. Both executors
// are inline.
Result<Json> call(LanguageModel& model, const std::string& cmd, const Json& args) {
    Host host{model};
    bridge::OperationTable table;
    table.add(bridge::bindCommand<AiAvailable>(host));
    table.add(bridge::bindCommand<ParseShiftRequest>(host));
    table.add(bridge::bindCommand<ParseScheduleRequest>(host));
    bridge::InlineExecutor inlineExecutor;
    // Passing the same inline executor for both slots is what lets the reply arrive before handle
    // returns.
    bridge::Dispatcher dispatcher("k", bridge::Capability{"main", {cmd}}, table, inlineExecutor,
                                  inlineExecutor);
    std::optional<Result<Json>> outcome;
    // The request's key must equal the dispatcher's "k", or the call would be refused before the
    // command runs.
    dispatcher.handle({{"key", "k"}, {"cmd", cmd}, {"args", args}},
                      [&](Result<Json> r) { outcome.emplace(std::move(r)); });
    // Dereferenced without a check, so this relies on the callback having run synchronously.
    return std::move(*outcome);
}

// The context here is in id-and-name form, with services under "services". The commands copy the
// matched entries' ids into the draft.
TEST(RuleModel, servesTheCommandsWithIdsResolvedFromTheContext) {
    RuleModel model([] { return kToday; });
    // The location is named just "Riverside", which the lowercase "riverside" in the request must
    // match.
    const Json context = {
        {"staff",
         {{{"id", "11111111-1111-4111-8111-111111111111"}, {"name", "Ana Ruiz"}},
          {{"id", "22222222-2222-4222-8222-222222222222"}, {"name", "Ben Okafor"}}}},
        {"locations", {{{"id", "33333333-3333-4333-8333-333333333333"}, {"name", "Riverside"}}}},
        {"services", {{{"id", "44444444-4444-4444-8444-444444444444"}, {"name", "Home Care"}}}}};

    auto available = call(model, "ai_available", Json::object());
    ASSERT_TRUE(available.ok());
    EXPECT_EQ(available.value(), true);

    // Lowercase names and the comma-separated service still resolve.
    auto one = call(model, "parse_shift_request",
                    {{"text", "ana tomorrow 9-5 at riverside, home care"}, {"context", context}});
    ASSERT_TRUE(one.ok()) << one.error();
    // The dump fixes the member order and shows the command's draft shape: ids replace the
    // location and service names, and null members stay present.
    EXPECT_EQ(one->dump(),
              R"({"staffId":"11111111-1111-4111-8111-111111111111","staffName":"Ana Ruiz",)"
              R"("locationId":"33333333-3333-4333-8333-333333333333",)"
              R"("serviceTypeId":"44444444-4444-4444-8444-444444444444","startTime":"09:00",)"
              R"("endTime":"17:00","rrule":null,"date":"2026-12-16","notes":null})");

    auto two = call(model, "parse_schedule_request",
                    {{"text", "Ana Mon-Fri 9-5 and Ben Saturday 10-4"}, {"context", context}});
    ASSERT_TRUE(two.ok()) << two.error();
    // The schedule command returns the drafts as a bare array, indexed below by position in
    // request order.
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[1]["staffId"], "22222222-2222-4222-8222-222222222222");
    EXPECT_EQ((*two)[0]["rrule"], "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");

    // Argument checks come first, with the bridge's own error.
    auto bad = call(model, "parse_shift_request", {{"text", 5}, {"context", context}});
    ASSERT_FALSE(bad.ok());
    // A non-string text fails the bridge's argument check before the model is asked.
    EXPECT_NE(bad.error().find("Invalid argument \"text\""), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace rotaly::ai
