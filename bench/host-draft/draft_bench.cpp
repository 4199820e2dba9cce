// Time per drafting request through the command's own path with the rule-based model, beside
// the same path with a model that hands back the finished answer at once (the cost of
// everything around the reading: context, JSON, name resolution).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "commands/ai/drafting.hpp"
#include "commands/ai/rule_model.hpp"

using namespace rotaly::ai;
using Clock = std::chrono::steady_clock;

// A model that ignores the request and returns whatever is in `answer`, so timing `draftSchedule`
// with it measures only the path around the model's reading.
class CannedModel final : public LanguageModel {
  public:
    // Set before each timing to the rule model's own reply to the same text, so both models feed
    // an identical answer into the rest of the drafting path.
    std::string answer;
    bool available() const override { return true; }
    rotaly::Result<std::string> respond(std::string_view, const Json&, AnswerShape) override {
        return answer;
    }
};

// Builds 200 staff, surname in the outer loop and first name in the inner one. Each id comes from
// a running counter printed as eight zero-padded digits, so ids are distinct: the first is
// "00000000-…", the last "00000199-…".
AiContext context() {
    AiContext out;
    const char* first[] = {"Ana", "Ben", "Cara", "Dev", "Eli", "Fay", "Gus", "Hana", "Ivo", "Jun"};
    const char* last[] = {"Ruiz", "Okafor", "Diaz",     "Patel",   "Stone",  "Moreau",  "Berg",
                          "Kato", "Novak",  "Lind",     "Adeyemi", "Costa",  "Evans",   "Haddad",
                          "Ito",  "Jensen", "Kowalski", "Larsen",  "Murphy", "Nakamura"};
    int n = 0;
    for (const char* l : last)
        for (const char* f : first) {
            char id[40];
            std::snprintf(id, sizeof id, "%08d-0000-4000-8000-000000000000", n++);
            out.staff.push_back({id, std::string(f) + " " + l});
        }
    // `staff[0]` is "Ana Ruiz", the first pairing. Every other "Ana X" then becomes "Anya X" (for
    // "Ana Okafor", `substr(3)` is " Okafor", giving "Anya Okafor"), so exactly one name starts
    // with "Ana ".
    out.staff[0].name = "Ana Unique";  // "Ana" must name one person for the table below
    for (auto& s : out.staff)
        if (s.name.rfind("Ana ", 0) == 0 && s.name != "Ana Unique")
            s.name = "Anya" + s.name.substr(3);
    out.locations = {{"10000000-0000-4000-8000-000000000000", "Riverside House"},
                     {"10000000-0000-4000-8000-000000000001", "Hillcrest Centre"},
                     {"10000000-0000-4000-8000-000000000002", "North Depot"}};
    out.services = {{"20000000-0000-4000-8000-000000000000", "Home Care"},
                    {"20000000-0000-4000-8000-000000000001", "Night Support"}};
    return out;
}

// Times `runs` calls of the whole drafting path and returns the middle of the sorted times. With
// 200 runs this is `times[100]`, the upper of the two middle values. `runs` must be positive.
double medianMicros(const std::string& text, const AiContext& ctx, LanguageModel& model, int runs) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        auto result = draftSchedule(text, ctx, model);
        const auto end = Clock::now();
        // A failure is printed once, on the first run and only for short inputs, so that
        // limit-length texts do not flood stderr.
        if (!result && i == 0 && text.size() < 100)
            std::fprintf(stderr, "%s: %s\n", text.c_str(), result.error().c_str());
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

int main() {
    const AiContext ctx = context();
    // The clock is fixed, so relative words such as "tomorrow" or "next week" resolve to the same
    // dates on every run.
    RuleModel rules([] { return CivilDate{2026, 12, 15}; });
    const std::vector<std::string> table = {
        "Ana every Monday and Wednesday 9-5 at Riverside from next week",
        "Ben Okafor tomorrow 9-5",
        "Cara Diaz today 22-6 at north depot",
        "Dev Patel Friday 8am-4pm",
        "Eli Stone on 20 March 7:30-15:30",
        "Fay Moreau March 3rd 9 to 5",
        "Gus Berg the 14th noon till midnight",
        "Hana Kato Mon-Fri 9-5 Home Care",
        "Ivo Novak weekends 10-4",
        "Jun Lind daily 6-2 from tomorrow",
        "Ben Costa every other Monday 9-1",
        "Cara Evans every 3 weeks on Thursday 1pm-9pm",
        "Dev Haddad Monday to Thursday 9-5 until 31 January",
        "Eli Ito Tuesdays and Thursdays 9-5, 6 times",
        "split shift Friday 8-12 and 16-20 for Ana",
        "Ana Mon-Fri 9-5 and Ben Okafor Saturday 10-4 at Riverside",
        "Ana 9-5 and Ben Okafor 12-8 tomorrow at North Depot",
        "Night Support at Riverside Tuesday 22:00-07:00 note: bring the keys"};
    // The 59-character phrase is appended while the text is more than 60 short of the limit, so
    // the last append leaves it at most two short. `resize` then pads with spaces up to exactly
    // `kRequestCharacterLimit`.
    std::string atLimit;
    while (atLimit.size() < kRequestCharacterLimit - 60)
        atLimit += "Ana Mon-Fri 9-5 and Ben Okafor Saturday 10-4 at Riverside, ";
    atLimit.resize(kRequestCharacterLimit, ' ');
    // "9-" is repeated while two more characters still fit, giving the largest even length not
    // above the limit.
    std::string adversarial;
    while (adversarial.size() + 2 <= kRequestCharacterLimit) adversarial += "9-";

    const int runs = 200;
    double ruleTotal = 0, cannedTotal = 0;
    CannedModel canned;
    // Each phrase is first answered by the rule model. Any failure stops the benchmark with exit
    // code 1, so the averages cover only phrases the rule model accepts.
    for (const auto& text : table) {
        auto answer = rules.respond(text, modelContext(ctx), AnswerShape::Schedule);
        if (!answer) {
            std::fprintf(stderr, "%s: %s\n", text.c_str(), answer.error().c_str());
            return 1;
        }
        canned.answer = *answer;
        // Medians are summed over the table. Below they are divided by the table size for the
        // per-request mean, and the ratio is rule total over canned total.
        ruleTotal += medianMicros(text, ctx, rules, runs);
        cannedTotal += medianMicros(text, ctx, canned, runs);
    }
    std::printf("context: %zu staff, %zu locations, %zu service types; median of %d runs\n",
                ctx.staff.size(), ctx.locations.size(), ctx.services.size(), runs);
    std::printf("%-44s%14s%14s%8s\n", "", "rule model", "canned answer", "ratio");
    std::printf("%-44s%11.1f us%11.1f us%8.2f\n", "per request, mean over the phrasing table",
                ruleTotal / table.size(), cannedTotal / table.size(), ruleTotal / cannedTotal);
    for (const auto& [label, text] : {std::pair{"2,000 characters of requests", atLimit},
                                      std::pair{"2,000 characters of \"9-9-9-\"", adversarial}}) {
        // At the limit the rule model may refuse the text. The canned model then answers an empty
        // shift list, so the path around the model is still timed.
        auto answer = rules.respond(text, modelContext(ctx), AnswerShape::Schedule);
        canned.answer = answer ? *answer : std::string(R"({"shifts": []})");
        const double r = medianMicros(text, ctx, rules, 50);
        const double c = medianMicros(text, ctx, canned, 50);
        std::printf("%-44s%11.1f us%11.1f us%8.2f\n", label, r, c, r / c);
    }
    return 0;
}
