/*
 * Parses a shift series' repeat rule text into a Rule, expands it to local dates with libical, and
 * rewrites a rule's end. split_parts normalises the text for both parse_rule and cap_rule: it
 * drops an optional RRULE: prefix, upper-cases names and values, and skips empty items. parse_rule
 * keeps UNTIL out of the libical text; occurrence_dates applies it as an inclusive local date,
 * while COUNT is left to libical.
 */
#include "domain/recurrence.hpp"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "domain/timezone_math.hpp"

namespace rotaly::recurrence {

namespace {

struct Part {
    std::string name;
    std::string value;
};

std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

std::vector<Part> split_parts(std::string_view text) {
    std::string body = trim(text);
    // The prefix test is case-insensitive, so "rrule:FREQ=DAILY" also loses its prefix.
    if (upper(body).rfind("RRULE:", 0) == 0) body.erase(0, 6);
    std::vector<Part> parts;
    std::size_t start = 0;
    // Using <= lets the last item be read when no ';' follows it. An empty body or ";;" produces
    // only empty items, which are skipped.
    while (start <= body.size()) {
        auto end = body.find(';', start);
        if (end == std::string::npos) end = body.size();
        std::string item = trim(std::string_view(body).substr(start, end - start));
        if (!item.empty()) {
            auto eq = item.find('=');
            if (eq == std::string::npos) {
                // A part without '=' gets an empty value, which parse_rule refuses, naming the
                // part.
                parts.push_back({upper(item), ""});
            } else {
                parts.push_back(
                    {upper(trim(item.substr(0, eq))), upper(trim(item.substr(eq + 1)))});
            }
        }
        start = end + 1;
    }
    return parts;
}

// Reads the first eight characters as YYYYMMDD; after them only a 'T' may follow, and its time is
// ignored. "20251231T235959Z" and "20251231" both give 2025-12-31, while "20251231Z" is refused.
std::optional<date::year_month_day> until_date(std::string_view value) {
    if (value.size() < 8) return std::nullopt;
    std::string iso = std::string(value.substr(0, 4)) + "-" + std::string(value.substr(4, 2)) +
                      "-" + std::string(value.substr(6, 2));
    if (value.size() > 8 && value[8] != 'T') return std::nullopt;
    return zones::parse_date(iso);
}

icaltimetype to_ical(date::year_month_day d) {
    icaltimetype t = icaltime_null_time();
    t.year = static_cast<int>(d.year());
    t.month = static_cast<int>(static_cast<unsigned>(d.month()));
    t.day = static_cast<int>(static_cast<unsigned>(d.day()));
    t.is_date = 0;
    return t;
}

date::year_month_day from_ical(const icaltimetype& t) {
    return date::year_month_day{date::year{t.year}, date::month{static_cast<unsigned>(t.month)},
                                date::day{static_cast<unsigned>(t.day)}};
}

}  // namespace

std::variant<Rule, std::string> parse_rule(std::string_view text) {
    auto parts = split_parts(text);
    if (parts.empty()) return std::string("Repeat rule is required");
    Rule rule;
    std::string expansion;
    for (const auto& p : parts) {
        if (p.value.empty()) return "Repeat rule part " + p.name + " has no value";
        if (p.name == "FREQ") {
            if (p.value != "DAILY" && p.value != "WEEKLY" && p.value != "MONTHLY")
                return std::string("Repeat rule must repeat daily, weekly or monthly");
            rule.freq = p.value;
        } else if (p.name == "UNTIL") {
            auto d = until_date(p.value);
            if (!d) return std::string("Repeat rule UNTIL must be a date such as 20251231T235959Z");
            rule.until = d;
            continue;  // applied as a local date, not handed to libical
        } else if (p.name == "COUNT") {
            int n = 0;
            try {
                std::size_t used = 0;
                n = std::stoi(p.value, &used);
                // Trailing characters, as in "5x", leave n at 0 and so are refused.
                if (used != p.value.size()) n = 0;
            } catch (const std::exception&) {
                n = 0;
            }
            // Values above 100000 get the same refusal.
            if (n < 1 || n > 100000)
                return std::string("Repeat rule COUNT must be a whole number of 1 or more");
            rule.count = n;
        } else if (p.name == "BYHOUR" || p.name == "BYMINUTE" || p.name == "BYSECOND") {
            return std::string(
                "Repeat rule cannot set times of day; use the shift's start and end times");
        }
        // Every other part, including ones not named above, goes to libical, which decides whether
        // it is valid.
        if (!expansion.empty()) expansion += ';';
        expansion += p.name + "=" + p.value;
    }
    if (rule.freq.empty())
        return std::string("Repeat rule must start with FREQ=DAILY, WEEKLY or MONTHLY");
    // Checked after the loop, so the order of the parts does not matter.
    if (rule.count && rule.until)
        return std::string("Repeat rule cannot have both UNTIL and COUNT");

    // errno is cleared first so that an earlier failure cannot make this rule look invalid. It is
    // cleared again on failure so the next caller starts clean.
    icalerror_clear_errno();
    icalrecurrencetype rec = icalrecurrencetype_from_string(expansion.c_str());
    if (rec.freq == ICAL_NO_RECURRENCE || icalerrno != ICAL_NO_ERROR) {
        icalerror_clear_errno();
        return std::string("Repeat rule is not a valid recurrence rule");
    }
    rule.expansion = expansion;
    return rule;
}

std::vector<date::year_month_day> occurrence_dates(const Rule& rule, date::year_month_day anchor,
                                                   date::year_month_day from,
                                                   date::year_month_day through) {
    std::vector<date::year_month_day> out;
    auto last = through;
    // Example: through 30 June with UNTIL 15 June gives a last date of 15 June.
    if (rule.until && *rule.until < last) last = *rule.until;
    // Nothing is returned when the window ends before the series could start.
    if (last < from || last < anchor) return out;

    icalerror_clear_errno();
    icalrecurrencetype rec = icalrecurrencetype_from_string(rule.expansion.c_str());
    icalrecur_iterator* it = icalrecur_iterator_new(rec, to_ical(anchor));
    if (it == nullptr) {
        icalerror_clear_errno();
        return out;
    }
    // A rule that can never match again (BYMONTHDAY=31;BYMONTH=2) must not spin
    // forever: stop once the expansion has walked well past the window.
    const int max_steps = 200000;
    for (int step = 0; step < max_steps; ++step) {
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) break;
        auto d = from_ical(t);
        // libical yields dates in rising order, so the first date past last ends the walk.
        if (d > last) break;
        if (d < anchor) continue;
        // The walk starts at the anchor, not at from, so dates before from still use up COUNT.
        // Repeated dates are kept once.
        if (d >= from && (out.empty() || out.back() != d)) out.push_back(d);
    }
    icalrecur_iterator_free(it);
    return out;
}

std::string cap_rule(std::string_view text, date::year_month_day last_date) {
    auto parts = split_parts(text);
    std::optional<date::year_month_day> existing;
    std::string out;
    for (const auto& p : parts) {
        // COUNT is dropped because the UNTIL appended below becomes the only end.
        if (p.name == "COUNT") continue;
        if (p.name == "UNTIL") {
            existing = until_date(p.value);
            continue;
        }
        if (!out.empty()) out += ';';
        out += p.name + "=" + p.value;
    }
    // The earlier end wins. Example: an existing UNTIL of 10 June with last_date 20 June keeps 10
    // June.
    auto until = (existing && *existing < last_date) ? *existing : last_date;
    char buf[32];
    // Written as 23:59:59Z, which until_date reads back as the same local date.
    std::snprintf(buf, sizeof buf, ";UNTIL=%04d%02u%02uT235959Z", static_cast<int>(until.year()),
                  static_cast<unsigned>(until.month()), static_cast<unsigned>(until.day()));
    return out + buf;
}

}  // namespace rotaly::recurrence
