/*
 * Reads a scheduling request with fixed rules and answers with the same JSON text a language model
 * would give. tokenise splits the text into words, numbers, clock times and marks. Reader walks
 * those tokens once, matching context names through Names as well as dates, weekdays, repetition,
 * bounds and time ranges, and turns them into a list of items. Drafter gathers the items into
 * groups per person, fills gaps from values the whole request shares, and expands each group into
 * drafts with ISO dates, HH:MM times and recurrence rules. Dates are day numbers counted from
 * 1970-01-01, and readRequest fixes "today" once, so every relative word in a request agrees.
 */
#include "commands/ai/rule_model.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace rotaly::ai {
namespace {

// ---- calendar arithmetic on day numbers (0 = 1970-01-01) ---------------------------------

long dayNumber(long y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the previous year and a
    // leap day falls at the year's end. For 1970-01-01 the year becomes 1969, day-of-year is 306,
    // and the result is 719468 - 719468 = 0.
    y -= m <= 2 ? 1 : 0;
    // An era is 400 Gregorian years, 146097 days. The adjustment floors the division for negative
    // years.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count of days from 0000-03-01 to 1970-01-01, which moves day 0 to 1970-01-01.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// The inverse of dayNumber: civil(0) is {1970, 1, 1} and civil(dayNumber(y, m, d)) gives back the
// same date for real days.
CivilDate civil(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2 ? 1 : 0)), m, d};
}

// Day 0 was a Thursday, hence the +3; the second modulo keeps days before 1970 in 0..6. Day 4
// (1970-01-05) gives 0, Monday.
int weekdayOfDay(long day) {  // 0 = Monday … 6 = Sunday
    return static_cast<int>(((day + 3) % 7 + 7) % 7);
}

// month must be 1..12 because it indexes kDays. Gregorian leap rule: 2000 has 29 February days,
// 1900 has 28.
unsigned daysInMonth(long year, unsigned month) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Guards every date built from text: month 13, day 0 and 2027-02-29 are rejected. Years stay
// within four digits, so formatted dates keep their YYYY-MM-DD width.
bool realDay(long year, unsigned month, unsigned day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month);
}

std::string isoDate(long day) {
    return formatIsoDate(civil(day));
}

// The next date on or after `from` that falls on day `dayOfMonth` of `month` (any month
// when 0); nothing when no such date exists within eight years.
std::optional<long> nextDate(long from, unsigned month, unsigned dayOfMonth) {
    const CivilDate start = civil(from);
    long year = start.year;
    unsigned m = month == 0 ? start.month : month;
    // At most 96 steps. With month 0 it walks month by month and skips months without that day:
    // from 2027-01-31, day 30 skips February and gives 2027-03-30. With a fixed month it walks
    // year by year, so 29 February finds the next leap year.
    for (int step = 0; step < 8 * 12; ++step) {
        if (realDay(year, m, dayOfMonth)) {
            const long candidate = dayNumber(year, m, dayOfMonth);
            if (candidate >= from) return candidate;
        }
        if (month == 0) {
            if (++m > 12) m = 1, ++year;
        } else {
            ++year;
        }
    }
    return std::nullopt;
}

// Not inclusive means strictly after: asked on a Monday for Monday, it gives the following Monday.
// The loop ends within seven steps.
long nextWeekday(long after, int weekday, bool inclusive) {
    long day = inclusive ? after : after + 1;
    while (weekdayOfDay(day) != weekday) ++day;
    return day;
}

// On a Wednesday (weekday 2) this is today - 2 + 7. On a Sunday it is tomorrow.
long mondayOfNextWeek(long today) {
    return today - weekdayOfDay(today) + 7;
}

// The day is clamped to the target month's length: 2027-01-31 plus one month is 2027-02-28, and
// plus two months is 2027-03-31.
long addMonths(long day, int months) {
    const CivilDate date = civil(day);
    long index = static_cast<long>(date.year) * 12 + (date.month - 1) + months;
    const long year = index / 12;
    const auto month = static_cast<unsigned>(index % 12 + 1);
    return dayNumber(year, month, std::min(date.day, daysInMonth(year, month)));
}

// ---- tokens -----------------------------------------------------------------------------

enum class Kind { Word, Number, Clock, Dash, Comma, Stop, Colon, Slash, Quote };

// begin and end are byte offsets into the request, used to cut notes and the written form of a
// name out of the original text.
struct Token {
    Kind kind;
    std::string text;                // a word in lower case (ASCII), a number's digits
    // The value stops growing once it reaches 100000000, so a long run of digits cannot overflow
    // int; text keeps every digit.
    int value = 0;                   // a number's value (capped), a clock's hour
    int minute = 0;                  // a clock's minutes
    // Lets readers tell "09" from "9" (24-hour hours) and find four-digit years.
    int digits = 0;                  // how many digits a number or a clock's hour was written with
    std::size_t begin = 0, end = 0;  // where it lies in the request
};

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Multi-byte marks read as punctuation: dashes, quotes, apostrophes, a no-break space.
enum class Mark { None, Dash, Quote, Apostrophe, Space };

// length receives how many bytes the mark spans, so tokenise steps over the whole sequence. Plain
// ASCII and unrecognised bytes give None with length 1. byte() returns 0 past the end, so a
// sequence cut off at the end of the text is never read out of range.
Mark markAt(std::string_view text, std::size_t i, std::size_t& length) {
    const auto byte = [&](std::size_t k) {
        return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
    };
    if (byte(0) == 0xC2 && byte(1) == 0xA0) return length = 2, Mark::Space;
    if (byte(0) == 0xE2 && byte(1) == 0x80) {
        length = 3;
        switch (byte(2)) {
            case 0x90:
            case 0x91:
            case 0x92:
            case 0x93:
            case 0x94:
            case 0x95:
                return Mark::Dash;
            case 0x98:
            case 0x99:
                return Mark::Apostrophe;
            case 0x9C:
            case 0x9D:
                return Mark::Quote;
            default:
                break;
        }
    }
    if (byte(0) == 0xE2 && byte(1) == 0x88 && byte(2) == 0x92) return length = 3, Mark::Dash;
    length = 1;
    return Mark::None;
}

// Any byte from 0x80 up that does not begin one of markAt's marks counts as a letter. The bytes of
// accented letters therefore stay inside words unchanged; only ASCII letters are lower-cased
// later.
bool isLetterAt(std::string_view text, std::size_t i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    if (static_cast<unsigned char>(c) < 0x80) return false;
    std::size_t length = 0;
    return markAt(text, i, length) == Mark::None;
}

// One pass over the request; every byte is looked at a bounded number of times.
std::vector<Token> tokenise(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        std::size_t length = 1;
        const Mark mark = markAt(text, i, length);
        // Words are tried before digits, so "a1" is the word "a" followed by the number 1.
        if (isLetterAt(text, i)) {
            Token word{Kind::Word, {}, 0, 0, 0, i, i};
            while (i < text.size()) {
                if (isLetterAt(text, i)) {
                    word.text += lowerAscii(text[i]);
                    ++i;
                    continue;
                }
                // An apostrophe inside a word (O'Brien, Ana's) belongs to it.
                std::size_t markLength = 1;
                // An apostrophe joins the word only when a letter follows it: "O'Brien" becomes
                // "o'brien", while a trailing apostrophe ends the word and is then dropped as a
                // mark.
                const bool apostrophe =
                    text[i] == '\'' || markAt(text, i, markLength) == Mark::Apostrophe;
                if (apostrophe && i + markLength < text.size() &&
                    isLetterAt(text, i + markLength)) {
                    word.text += '\'';
                    i += markLength;
                    continue;
                }
                break;
            }
            // "a.m." and "p.m." are one word.
            if ((word.text == "a" || word.text == "p") && i + 1 < text.size() && text[i] == '.' &&
                lowerAscii(text[i + 1]) == 'm') {
                word.text += 'm';
                i += 2;
                // The final dot is optional, so "p.m" and "p.m." both become "pm". Without it the
                // dot would be read as a full stop.
                if (i < text.size() && text[i] == '.') ++i;
            }
            // Drops a possessive, so "Ana's" matches the name "ana". Words of two characters or
            // fewer are left alone.
            if (word.text.size() > 2 && word.text.ends_with("'s"))
                word.text.resize(word.text.size() - 2);
            word.end = i;
            tokens.push_back(std::move(word));
            continue;
        }
        if (isDigit(c)) {
            Token number{Kind::Number, {}, 0, 0, 0, i, i};
            while (i < text.size() && isDigit(text[i])) {
                number.text += text[i];
                if (number.value < 100000000) number.value = number.value * 10 + (text[i] - '0');
                ++i;
            }
            number.digits = static_cast<int>(number.text.size());
            // A clock needs a one- or two-digit hour, ':' or '.', and exactly two minute digits
            // with no third after them. "9:30" and "09.30" are clocks; "9:305" and "123:45" stay a
            // number followed by punctuation.
            if (i + 2 < text.size() && (text[i] == ':' || text[i] == '.') && isDigit(text[i + 1]) &&
                isDigit(text[i + 2]) && (i + 3 >= text.size() || !isDigit(text[i + 3])) &&
                number.digits <= 2) {
                // A clock keeps its hour in value and its minutes in minute, and its text includes
                // the separator and minutes, e.g. "9:30".
                number.kind = Kind::Clock;
                number.minute = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
                number.text += text.substr(i, 3);
                i += 3;
            }
            number.end = i;
            tokens.push_back(std::move(number));
            continue;
        }
        // The kind starts as Stop and the switch below overwrites it; cases that produce no token
        // skip past the bytes with continue instead.
        Token mark1{Kind::Stop, {}, 0, 0, 0, i, i + length};
        switch (mark) {
            case Mark::Dash:
                mark1.kind = Kind::Dash;
                break;
            case Mark::Quote:
                mark1.kind = Kind::Quote;
                break;
            case Mark::Apostrophe:
            // Apostrophes between words and no-break spaces make no token, so they only separate
            // words.
            case Mark::Space:
                i += length;
                continue;
            case Mark::None:
                switch (c) {
                    case '-':
                        mark1.kind = Kind::Dash;
                        break;
                    case ',':
                        mark1.kind = Kind::Comma;
                        break;
                    case '.':
                    case ';':
                    case '!':
                    case '?':
                    case '\n':
                        mark1.kind = Kind::Stop;
                        break;
                    case ':':
                        mark1.kind = Kind::Colon;
                        break;
                    case '/':
                        mark1.kind = Kind::Slash;
                        break;
                    case '"':
                        mark1.kind = Kind::Quote;
                        break;
                    case '&':
                    case '+':
                        // "&" and "+" become the word "and", so "Mon & Wed" lists days the same
                        // way "Mon and Wed" does.
                        mark1.kind = Kind::Word, mark1.text = "and";
                        break;
                    // Any other byte, such as a plain space or a bracket, is skipped without a
                    // token.
                    default:
                        i += length;
                        continue;
                }
        }
        i += length;
        tokens.push_back(std::move(mark1));
    }
    return tokens;
}

// ---- vocabulary -------------------------------------------------------------------------

constexpr std::array<const char*, 7> kByDay = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The weekday a word names (0 = Monday) and whether it is a plural ("Mondays").
std::optional<int> weekdayWord(const std::string& word, bool& plural) {
    static const std::unordered_map<std::string, int> kNames = {
        {"monday", 0}, {"mon", 0},  {"tuesday", 1},  {"tue", 1}, {"tues", 1},   {"wednesday", 2},
        {"wed", 2},    {"weds", 2}, {"thursday", 3}, {"thu", 3}, {"thur", 3},   {"thurs", 3},
        {"friday", 4}, {"fri", 4},  {"saturday", 5}, {"sat", 5}, {"sunday", 6}, {"sun", 6}};
    // plural is reset first, so callers may reuse one flag across calls.
    plural = false;
    if (const auto found = kNames.find(word); found != kNames.end()) return found->second;
    // Plurals count only for full day names: "fridays" gives Friday with plural set. The length
    // test and the "day" ending keep "mons" or "fris" from counting.
    if (word.size() > 6 && word.back() == 's') {
        const auto found = kNames.find(word.substr(0, word.size() - 1));
        if (found != kNames.end() && found->first.ends_with("day")) {
            plural = true;
            return found->second;
        }
    }
    return std::nullopt;
}

// Returns 1..12. "may" is a month word here too, but dateAt takes a month word only when a day
// number follows it.
std::optional<unsigned> monthWord(const std::string& word) {
    static const std::unordered_map<std::string, unsigned> kMonths = {
        {"january", 1},   {"jan", 1},   {"february", 2},  {"feb", 2},      {"march", 3},
        {"mar", 3},       {"april", 4}, {"apr", 4},       {"may", 5},      {"june", 6},
        {"jun", 6},       {"july", 7},  {"jul", 7},       {"august", 8},   {"aug", 8},
        {"september", 9}, {"sep", 9},   {"sept", 9},      {"october", 10}, {"oct", 10},
        {"november", 11}, {"nov", 11},  {"december", 12}, {"dec", 12}};
    const auto found = kMonths.find(word);
    if (found == kMonths.end()) return std::nullopt;
    return found->second;
}

// "15th" is tokenised as the number 15 followed by the word "th", so suffixes are recognised as
// separate words.
bool isOrdinalSuffix(const std::string& word) {
    return word == "st" || word == "nd" || word == "rd" || word == "th";
}

// Words a place or a service type is never recognised by on their own.
bool isFiller(const std::string& word) {
    // These words never index an entity and never match one on their own. They still match inside
    // a full multi-word name through fullNames.
    static const std::unordered_set<std::string> kFiller = {
        "the",   "a",      "an",      "of",    "and",  "or",     "at",
        "on",    "in",     "to",      "for",   "from", "with",   "by",
        "shift", "shifts", "split",   "every", "each", "please", "schedule",
        "work",  "works",  "working", "new",   "is",   "be",     "st"};
    return kFiller.contains(word);
}

// ---- what the request says, item by item ------------------------------------------------

enum class Unit { None, Day, Week, Month };

// Minutes after midnight, 0..1439. An end below the start means the shift runs past midnight, and
// either end may be missing.
struct TimeRange {
    std::optional<int> start, end;  // minutes after midnight
    bool operator==(const TimeRange&) const = default;
};

// Items are what Reader produces and Drafter consumes. Day values are day numbers, and entity is
// an index into Names.
struct EntityItem {
    int entity;
};
struct DaysItem {
    std::array<bool, 7> days{};
    bool recurring = false;
};
struct DateItem {
    long day;
};
struct MonthDayItem {
    unsigned day;
};
// unit is None when the request named no unit ("every Monday"); the days read next then give the
// pattern.
struct EveryItem {
    int interval;
    Unit unit;
};
struct StartItem {
    long day;
};
struct UntilItem {
    long day;
};
struct CountItem {
    int count;
};
// "for 4 weeks" gives amount 4 and unit Week; occasionsOf turns it into an end date.
struct ForItem {
    int amount;
    Unit unit;
};
struct RangeItem {
    TimeRange range;
};
struct NotesItem {
    std::string text;
};

using Item = std::variant<EntityItem, DaysItem, DateItem, MonthDayItem, EveryItem, StartItem,
                          UntilItem, CountItem, ForItem, RangeItem, NotesItem>;

enum class EntityKind { Staff, Location, Service };

// words holds the name's word and number tokens, lower-cased, which are compared with the
// request's tokens.
struct Entity {
    EntityKind kind;
    std::string name;  // exactly as the context gives it
    std::vector<std::string> words;
};

const char* kindName(EntityKind kind) {
    switch (kind) {
        case EntityKind::Staff:
            return "staff";
        case EntityKind::Location:
            return "location";
        case EntityKind::Service:
            return "service type";
    }
    return "";
}

// Entities are stored staff first, then locations, then service types, and an index into entities_
// is the number every EntityItem carries. Entries that are not strings, or that tokenise to no
// words, are skipped, so indices do not follow positions in the context lists.
class Names {
  public:
    explicit Names(const Json& context) {
        add(context, "staff", EntityKind::Staff);
        add(context, "locations", EntityKind::Location);
        add(context, "serviceTypes", EntityKind::Service);
    }

    const Entity& entity(int index) const { return entities_[static_cast<std::size_t>(index)]; }

    // Entities whose whole name starts at `at`; `length` receives the tokens used by the
    // longest such name.
    std::vector<int> fullNames(const std::vector<Token>& tokens, std::size_t at,
                               std::size_t& length) const {
        std::vector<int> best;
        length = 0;
        const auto found = byFirstWord_.find(key(tokens[at]));
        // A mark's key is empty, which matches no first word, so only word and number tokens can
        // start a name.
        if (tokens[at].kind != Kind::Word || found == byFirstWord_.end()) return best;
        for (const int index : found->second) {
            const auto& words = entity(index).words;
            std::size_t t = at, w = 0;
            while (w < words.size() && t < tokens.size()) {
                // A dash between words is skipped, so "Mary-Jane" and "Mary Jane" both match the
                // words {mary, jane}; length counts the dash token too.
                if (w > 0 && tokens[t].kind == Kind::Dash) ++t;  // Mary-Jane, Mary Jane
                if (t >= tokens.size() || key(tokens[t]) != words[w]) break;
                ++t, ++w;
            }
            if (w != words.size()) continue;
            // Only the longest matches are kept. With "Ana" and "Ana Lima" in the context, the
            // text "Ana Lima" keeps only "Ana Lima". Names of equal length accumulate, which is
            // how entities sharing a name come out as ambiguous.
            if (t - at > length) best.clear(), length = t - at;
            if (t - at == length) best.push_back(index);
        }
        return best;
    }

    // Entities a single word points to: a person's first or last name, a word of a
    // location's or service type's name.
    std::vector<int> byWord(const std::string& word) const {
        const auto found = byWord_.find(word);
        return found == byWord_.end() ? std::vector<int>{} : found->second;
    }

  private:
    // A mark gives an empty key, which never equals a name word.
    static std::string key(const Token& token) {
        return token.kind == Kind::Word || token.kind == Kind::Number ? token.text : "";
    }

    void add(const Json& context, const char* list, EntityKind kind) {
        const auto found = context.find(list);
        if (found == context.end() || !found->is_array()) return;
        for (const Json& name : *found) {
            if (!name.is_string()) continue;
            Entity entity{kind, name.get<std::string>(), {}};
            for (const Token& token : tokenise(entity.name)) {
                if (token.kind == Kind::Word || token.kind == Kind::Number)
                    entity.words.push_back(token.text);
            }
            if (entity.words.empty()) continue;
            const int index = static_cast<int>(entities_.size());
            // The first word is indexed even when it is a filler word, so a name such as "The
            // Annex" is still found whole.
            byFirstWord_[entity.words.front()].push_back(index);
            const auto index_word = [&](const std::string& word) {
                if (isFiller(word)) return;
                auto& list_ = byWord_[word];
                // A word repeated in one name, as in "Day to Day Care", lists the entity once, so
                // it is never counted as ambiguous with itself.
                if (list_.empty() || list_.back() != index) list_.push_back(index);
            };
            // Staff are found by first or last name only: "Ana Maria Lima" answers to "ana" and
            // "lima" but not "maria". Locations and service types answer to each non-filler word
            // of their name.
            if (kind == EntityKind::Staff) {
                index_word(entity.words.front());
                index_word(entity.words.back());
            } else {
                for (const std::string& word : entity.words) index_word(word);
            }
            entities_.push_back(std::move(entity));
        }
    }

    std::vector<Entity> entities_;
    std::unordered_map<std::string, std::vector<int>> byFirstWord_;
    std::unordered_map<std::string, std::vector<int>> byWord_;
};

// ---- reading the tokens into items ------------------------------------------------------

struct TimeAtom {
    int hour = 0, minute = 0;
    int suffix = 0;             // 0 none, 1 am, 2 pm
    // The hour is used as written and never moved by twelve hours when a range is resolved.
    bool asWritten = false;     // 24-hour (13:00, 09:00, 0), noon or midnight
    bool explicitTime = false;  // a clock, a suffix or a word: a time even on its own
    // Index of the first token after the time, including any "am", "pm" or "o'clock".
    std::size_t next = 0;
};

// Without a suffix the hour is kept and 24 becomes 0. With am, 12am is 00:00; with pm, 12pm is
// 12:00 and 5pm is 17:00.
int minutesOf(const TimeAtom& atom, int suffix) {
    int hour = atom.hour % 24;
    if (suffix == 1) hour = atom.hour % 12;
    if (suffix == 2) hour = atom.hour % 12 + 12;
    return hour * 60 + atom.minute;
}

// 09:00 to 17:00 qualifies; 22:00 to 06:00 does not, because end is below start.
bool dayShift(int start, int end) {  // ends after the start, within 12 hours, same day
    return end > start && end - start <= 12 * 60;
}

// Measures forward around the clock: 22:00 to 06:00 is 480 minutes and qualifies. Equal start and
// end give 0 and fail.
bool within12Hours(int start, int end) {  // may run past midnight
    const int length = ((end - start) % 1440 + 1440) % 1440;
    return length > 0 && length <= 12 * 60;
}

TimeRange resolveRange(const TimeAtom& a, const TimeAtom& b) {
    if (a.suffix && b.suffix) return {minutesOf(a, a.suffix), minutesOf(b, b.suffix)};
    if (b.suffix) {
        const int end = minutesOf(b, b.suffix);
        // A start written in 24-hour form keeps its hour: "14-6pm" gives 14:00-18:00.
        if (a.asWritten) return {minutesOf(a, 0), end};
        // The end's own half of the day is tried first. "10-2pm" has its end at 14:00; 22:00 to
        // 14:00 would be 960 minutes, so the next try, 10:00, is taken.
        for (const int suffix : {b.suffix, 3 - b.suffix}) {
            if (within12Hours(minutesOf(a, suffix), end)) return {minutesOf(a, suffix), end};
        }
        return {minutesOf(a, b.suffix), end};
    }
    if (a.suffix) {
        const int start = minutesOf(a, a.suffix);
        // An end written as 24-hour or from 12 up is kept; otherwise am, then pm, is tried.
        // "9am-5" rejects 05:00 (1200 minutes later) and gives 09:00-17:00.
        if (b.asWritten || b.hour >= 12) return {start, minutesOf(b, 0)};
        for (const int suffix : {1, 2}) {
            if (within12Hours(start, minutesOf(b, suffix))) return {start, minutesOf(b, suffix)};
        }
        return {start, minutesOf(b, 0)};
    }
    // Bare hours: a day shift when one reading ends within 12 hours after the start (9-5 is
    // 09:00-17:00), else as written (22-6 runs overnight).
    const int start = minutesOf(a, 0);
    const int written = minutesOf(b, 0);
    // An end written as 24-hour or from 12 up is taken as given, so "10-14" is 10:00-14:00 and
    // "22-06" runs overnight.
    if (dayShift(start, written) || b.asWritten || b.hour >= 12) return {start, written};
    const int afternoon = written + 12 * 60;
    if (dayShift(start, afternoon)) return {start, afternoon};
    return {start, written};
}

// Walks the tokens once from left to right. At each position it tries the readers in a fixed
// order, and the first that accepts pushes items and moves pos_; a token no reader accepts is
// skipped. The first ambiguity stops the whole read with its message.
class Reader {
  public:
    Reader(std::string_view text, const Names& names, long today)
        : text_(text), tokens_(tokenise(text)), names_(names), today_(today) {}

    Result<std::vector<Item>> read() {
        while (pos_ < tokens_.size()) {
            // Order matters. Notes come first, so quoted text is never mined for names or times.
            // Multi-word names come before dates, so a full name wins over a month or weekday word
            // inside it. readBounds comes before readTime, so "from Monday" is a start date, while
            // "from 9 to 5", where readBounds finds no day, falls through to readTime.
            if (readNotes() || readMultiWordName() || readDate() || readDays() || readEvery() ||
                readBounds() || readTime()) {
                if (!error_.empty()) return fail(error_);
                continue;
            }
            // Single names are tried last, so a word that is both a name word and a day, month or
            // keyword is read as the keyword.
            if (readSingleName()) {
                if (!error_.empty()) return fail(error_);
                continue;
            }
            ++pos_;
        }
        return std::move(items_);
    }

  private:
    // Returns null past the end, so the lookahead helpers below need no bounds checks of their
    // own.
    const Token* at(std::size_t i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }
    bool isWord(std::size_t i, std::string_view word) const {
        const Token* t = at(i);
        return t && t->kind == Kind::Word && t->text == word;
    }
    bool isKind(std::size_t i, Kind kind) const {
        const Token* t = at(i);
        return t && t->kind == kind;
    }
    std::string wordAt(std::size_t i) const {
        const Token* t = at(i);
        return t && t->kind == Kind::Word ? t->text : std::string();
    }

    // "note: …", "notes: …" (the rest of the request) or text in quotes.
    bool readNotes() {
        if ((isWord(pos_, "note") || isWord(pos_, "notes")) && isKind(pos_ + 1, Kind::Colon)) {
            // The note is cut from the original text, keeping its case and spacing. Everything
            // after the colon is the note, and reading ends there.
            const std::string_view rest = trimmed(text_.substr(tokens_[pos_ + 1].end));
            if (!rest.empty()) items_.push_back(NotesItem{std::string(rest)});
            pos_ = tokens_.size();
            return true;
        }
        // An unclosed quote runs to the end of the text. Empty quotes add no note but are still
        // consumed.
        if (isKind(pos_, Kind::Quote)) {
            std::size_t close = pos_ + 1;
            while (close < tokens_.size() && tokens_[close].kind != Kind::Quote) ++close;
            const std::size_t from = tokens_[pos_].end;
            const std::size_t to = close < tokens_.size() ? tokens_[close].begin : text_.size();
            const std::string_view inside = trimmed(text_.substr(from, to - from));
            if (!inside.empty()) items_.push_back(NotesItem{std::string(inside)});
            pos_ = close + 1;
            return true;
        }
        return false;
    }

    // Trims only space, tab, newline and carriage return.
    static std::string_view trimmed(std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t' ||
                                 text.front() == '\n' || text.front() == '\r'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' ||
                                 text.back() == '\r'))
            text.remove_suffix(1);
        return text;
    }

    // Needs at least two tokens; one-word names wait for readSingleName so the keyword readers see
    // them first.
    bool readMultiWordName() {
        std::size_t length = 0;
        auto found = names_.fullNames(tokens_, pos_, length);
        if (found.empty() || length < 2) return false;
        return take(found, pos_ + length);
    }

    bool readSingleName() {
        const Token& token = tokens_[pos_];
        if (token.kind != Kind::Word || isFiller(token.text)) return false;
        std::size_t length = 0;
        auto found = names_.fullNames(tokens_, pos_, length);
        // A whole one-word name wins over partial matches. With a staff member "Ana" and a
        // location "Casa Ana", "ana" finds only the staff member; without the staff member it
        // would find the location.
        if (found.empty()) found = names_.byWord(token.text);
        if (found.empty()) return false;
        return take(found, pos_ + 1);
    }

    // written is the request's own spelling, used in the message. With several matches the first
    // is still pushed, but error_ makes read fail straight after.
    bool take(const std::vector<int>& found, std::size_t next) {
        const std::string_view written =
            text_.substr(tokens_[pos_].begin, tokens_[next - 1].end - tokens_[pos_].begin);
        if (found.size() > 1) error_ = ambiguity(written, found);
        items_.push_back(EntityItem{found.front()});
        pos_ = next;
        return true;
    }

    // Matches that share the same words and kind get the "any of N" message: three staff named Ana
    // Lima give "\"Ana\" could mean any of 3 people named Ana Lima; …". Otherwise up to five names
    // are listed, with each kind added when the kinds differ.
    std::string ambiguity(std::string_view written, const std::vector<int>& found) const {
        const Entity& first = names_.entity(found.front());
        bool sameName = true, sameKind = true;
        for (const int index : found) {
            const Entity& other = names_.entity(index);
            sameName = sameName && other.words == first.words;
            sameKind = sameKind && other.kind == first.kind;
        }
        std::string message = "\"" + std::string(written) + "\" could mean ";
        if (sameName && sameKind) {
            return message + "any of " + std::to_string(found.size()) + " " +
                   (first.kind == EntityKind::Staff ? "people"
                                                    : std::string(kindName(first.kind)) + "s") +
                   " named " + first.name +
                   "; nothing was drafted. Rename one of them, or leave the name out and choose "
                   "on the shift itself.";
        }
        constexpr std::size_t kShown = 5;
        for (std::size_t i = 0; i < found.size() && i < kShown; ++i) {
            const Entity& entity = names_.entity(found[i]);
            // The last separator before the final shown name is " or ": seven matches give "A, B,
            // C, D or E (and 2 more)", three give "A, B or C".
            if (i > 0) message += (i + 1 == found.size() || i + 1 == kShown) ? " or " : ", ";
            message += entity.name;
            if (!sameKind) message += std::string(" (") + kindName(entity.kind) + ")";
        }
        if (found.size() > kShown)
            message += " (and " + std::to_string(found.size() - kShown) + " more)";
        return message + "; nothing was drafted. Write the full name.";
    }

    // ---- dates ----

    // A date written out: today, tomorrow, 2027-03-20, 20 March (2027), March 20th, the 15th.
    // `monthDay` receives a bare day of the month ("the 15th"), which a monthly rule uses.
    std::optional<long> dateAt(std::size_t& q, std::optional<unsigned>* monthDay = nullptr) {
        const std::string word = wordAt(q);
        // q moves only when a date is read, so a failed attempt leaves the position for other
        // readers.
        if (word == "today" || word == "tonight") return ++q, today_;
        if (word == "tomorrow") return ++q, today_ + 1;
        if (word == "day" && isWord(q + 1, "after") && isWord(q + 2, "tomorrow"))
            return q += 3, today_ + 2;
        if (word == "next" && (isWord(q + 1, "week") || isWord(q + 1, "weeks")))
            return q += 2, mondayOfNextWeek(today_);
        const Token* t = at(q);
        // A year-month-day date with a four-digit year. An impossible one such as 2027-02-30 gives
        // nothing rather than being read another way.
        if (t && t->kind == Kind::Number && t->digits == 4 && isKind(q + 1, Kind::Dash) &&
            isKind(q + 2, Kind::Number) && isKind(q + 3, Kind::Dash) &&
            isKind(q + 4, Kind::Number)) {
            const int year = t->value;
            const auto month = static_cast<unsigned>(tokens_[q + 2].value);
            const auto day = static_cast<unsigned>(tokens_[q + 4].value);
            if (realDay(year, month, day)) return q += 5, dayNumber(year, month, day);
            return std::nullopt;
        }
        // Month first: March 20, Mar 20th, March the 20th, 2027.
        if (const auto month = monthWord(word)) {
            std::size_t r = q + 1;
            if (isWord(r, "the")) ++r;
            const Token* d = at(r);
            if (!d || d->kind != Kind::Number || d->digits > 2) return std::nullopt;
            ++r;
            if (isOrdinalSuffix(wordAt(r))) ++r;
            return dayOfMonthIn(q, r, *month, static_cast<unsigned>(d->value));
        }
        // Day first: 20 March, the 20th of March, 15th, the 15th.
        std::size_t r = q;
        const bool the = isWord(r, "the");
        if (the) ++r;
        const Token* d = at(r);
        if (!d || d->kind != Kind::Number || d->digits > 2) return std::nullopt;
        ++r;
        const bool ordinal = isOrdinalSuffix(wordAt(r));
        if (ordinal) ++r;
        std::size_t m = r;
        if (isWord(m, "of")) ++m;
        if (const auto month = monthWord(wordAt(m)))
            return dayOfMonthIn(q, m + 1, *month, d->value);
        // A bare number needs "the" or an ordinal to be a date, so a lone "9" is left for times.
        if (!ordinal && !the) return std::nullopt;
        if (!ordinal && nextIsTimeConnector(r)) return std::nullopt;  // "the 9-5 shift"
        if (d->value < 1 || d->value > 31) return std::nullopt;
        // The next such day of any month, on or after today: on 2027-01-31, "the 30th" gives
        // 2027-03-30. monthDay lets a monthly rule keep the bare day.
        const auto next = nextDate(today_, 0, static_cast<unsigned>(d->value));
        if (!next) return std::nullopt;
        if (monthDay) *monthDay = static_cast<unsigned>(d->value);
        q = r;
        return next;
    }

    bool nextIsTimeConnector(std::size_t i) const {
        return isKind(i, Kind::Dash) || isKind(i, Kind::Colon) || isWord(i, "to") ||
               isWord(i, "am") || isWord(i, "pm");
    }

    std::optional<long> dayOfMonthIn(std::size_t& q, std::size_t after, unsigned month, int day) {
        if (day < 1 || day > 31) return std::nullopt;
        std::size_t r = after;
        // The comma is skipped only when a four-digit year follows it: "March 20, 2027" takes the
        // year, "March 20, Ana" leaves the comma.
        if (isKind(r, Kind::Comma) && at(r + 1) && at(r + 1)->kind == Kind::Number &&
            at(r + 1)->digits == 4)
            ++r;
        if (const Token* y = at(r); y && y->kind == Kind::Number && y->digits == 4) {
            // With a year the date must exist: "February 29 2027" gives nothing.
            if (!realDay(y->value, month, static_cast<unsigned>(day))) return std::nullopt;
            q = r + 1;
            return dayNumber(y->value, month, static_cast<unsigned>(day));
        }
        // Without a year, the next such date on or after today: asked on 2027-03-21, "20 March"
        // gives 2028-03-20.
        const auto next = nextDate(today_, month, static_cast<unsigned>(day));
        if (!next) return std::nullopt;
        q = after;
        return next;
    }

    bool readDate() {
        std::size_t q = pos_;
        if (isWord(q, "on")) ++q;
        std::optional<unsigned> monthDay;
        // "next week" is a start bound at next week's Monday, not a single date.
        if (isWord(q, "next") && (isWord(q + 1, "week") || isWord(q + 1, "weeks"))) {
            items_.push_back(StartItem{mondayOfNextWeek(today_)});
            pos_ = q + 2;
            return true;
        }
        const auto day = dateAt(q, &monthDay);
        if (!day) return false;
        // A bare day of the month becomes a MonthDayItem so that "every month on the 15th" can
        // become a monthly rule; otherwise dateAt has already chosen the date.
        if (monthDay)
            items_.push_back(MonthDayItem{*monthDay});
        else
            items_.push_back(DateItem{*day});
        pos_ = q;
        return true;
    }

    // ---- weekdays ----

    bool isRangeWord(std::size_t i) const {
        return isKind(i, Kind::Dash) || isWord(i, "to") || isWord(i, "till") || isWord(i, "til") ||
               isWord(i, "until") || isWord(i, "through") || isWord(i, "thru");
    }
    std::optional<int> weekdayAt(std::size_t i, bool& plural) const {
        return weekdayWord(wordAt(i), plural);
    }

    // Monday; Mon-Fri; Monday to Friday; Mon, Wed and Fri; Mondays; weekdays; weekends.
    bool readDays() {
        std::size_t q = pos_;
        // "on", "next" and "this" are skipped. "from" and "between" are consumed only when a day
        // range follows, so "from 9 to 5" is left for readTime.
        if (isWord(q, "on") || isWord(q, "next") || isWord(q, "this") ||
            ((isWord(q, "from") || isWord(q, "between")) && isRangeDaysAt(q + 1)))
            ++q;
        const std::string word = wordAt(q);
        if (word == "weekdays" || word == "weekday") {
            // Weekdays and weekends are recurring sets, which always produce a weekly rule.
            DaysItem item{{true, true, true, true, true, false, false}, true};
            items_.push_back(item);
            pos_ = q + 1;
            return true;
        }
        if (word == "weekends" || word == "weekend") {
            items_.push_back(DaysItem{{false, false, false, false, false, true, true}, true});
            pos_ = q + 1;
            return true;
        }
        bool plural = false;
        auto first = weekdayAt(q, plural);
        if (!first) return false;
        DaysItem item;
        item.days[static_cast<std::size_t>(*first)] = true;
        item.recurring = plural;
        ++q;
        int count = 1;
        while (true) {
            bool more = false;
            // Ranges are inclusive and wrap around the week: "Fri-Mon" marks Friday, Saturday,
            // Sunday and Monday.
            if (isRangeWord(q) && weekdayAt(q + 1, more)) {
                const int to = *weekdayAt(q + 1, more);
                for (int d = *first;; d = (d + 1) % 7) {
                    item.days[static_cast<std::size_t>(d)] = true;
                    if (d == to) break;
                }
                first = to;
                q += 2;
                count += 2;
                continue;
            }
            std::size_t r = q;
            // Lists may use commas, slashes, "and" or "or", with an optional "and"/"or" after a
            // comma and an optional "on": "Mon, and on Wed".
            if (isKind(r, Kind::Comma) || isKind(r, Kind::Slash) || isWord(r, "and") ||
                isWord(r, "or")) {
                ++r;
                if (isWord(r, "and") || isWord(r, "or")) ++r;
                if (isWord(r, "on")) ++r;
                if (const auto next = weekdayAt(r, more)) {
                    item.days[static_cast<std::size_t>(*next)] = true;
                    item.recurring = item.recurring || more;
                    first = next;
                    q = r + 1;
                    ++count;
                    continue;
                }
            }
            break;
        }
        // Naming more than one day makes a weekly pattern, so "Mon and Wed" recurs while a lone
        // "Monday" is one shift unless written "Mondays".
        if (count > 1) item.recurring = true;
        items_.push_back(item);
        pos_ = q;
        return true;
    }

    bool isRangeDaysAt(std::size_t i) const {
        bool plural = false;
        return weekdayAt(i, plural) && isRangeWord(i + 1) && weekdayAt(i + 2, plural);
    }

    // ---- repetition ----

    std::optional<int> countWord(std::size_t i) const {
        static const std::unordered_map<std::string, int> kCounts = {
            {"other", 2}, {"second", 2}, {"third", 3}, {"fourth", 4}, {"two", 2},
            {"three", 3}, {"four", 4},   {"five", 5},  {"six", 6}};
        // A number of one or two digits, from 1 up, or one of the words listed above, e.g. "other"
        // and "second" both give 2.
        if (const Token* t = at(i); t && t->kind == Kind::Number && t->digits <= 2 && t->value >= 1)
            return t->value;
        const auto found = kCounts.find(wordAt(i));
        if (found == kCounts.end()) return std::nullopt;
        return found->second;
    }

    static Unit unitWord(const std::string& word) {
        if (word == "day" || word == "days") return Unit::Day;
        if (word == "week" || word == "weeks") return Unit::Week;
        if (word == "month" || word == "months") return Unit::Month;
        return Unit::None;
    }

    bool readEvery() {
        const std::string word = wordAt(pos_);
        if (word == "daily") return push(EveryItem{1, Unit::Day}, pos_ + 1);
        if (word == "weekly") return push(EveryItem{1, Unit::Week}, pos_ + 1);
        if (word == "fortnightly" || word == "biweekly")
            return push(EveryItem{2, Unit::Week}, pos_ + 1);
        if (word == "monthly") return push(EveryItem{1, Unit::Month}, pos_ + 1);
        if (word != "every" && word != "each" && word != "alternate") return false;
        std::size_t q = pos_ + 1;
        int interval = word == "alternate" ? 2 : 1;
        // A count is taken only before a unit or as an ordinal word. "every 2 weeks" gives 2 weeks
        // and "every other Monday" gives 2 with Monday read next, but in "every 9-5" the 9 is left
        // for readTime.
        if (const auto n = countWord(q);
            n && (unitWord(wordAt(q + 1)) != Unit::None || wordAt(q) == "other" ||
                  wordAt(q) == "second" || wordAt(q) == "third" || wordAt(q) == "fourth")) {
            interval = *n;
            ++q;
        }
        const std::string unit = wordAt(q);
        // A fortnight doubles the count: "every other fortnight" is every 4 weeks.
        if (unit == "fortnight") return push(EveryItem{interval * 2, Unit::Week}, q + 1);
        if (const Unit u = unitWord(unit); u != Unit::None)
            return push(EveryItem{interval, u}, q + 1);
        // With no unit the item only sets recurrence and interval; pos_ stays on the next word so
        // readDays reads the days.
        items_.push_back(EveryItem{interval, Unit::None});
        pos_ = q;  // the days that follow are read next
        return true;
    }

    bool push(Item item, std::size_t next) {
        items_.push_back(std::move(item));
        pos_ = next;
        return true;
    }

    // ---- bounds: from …, until …, N times, for N weeks ----

    bool readBounds() {
        const std::string word = wordAt(pos_);
        std::size_t q = pos_ + 1;
        if (word == "from" || word == "starting" || word == "beginning" || word == "commencing" ||
            word == "effective" || (word == "as" && isWord(q, "of"))) {
            if (word == "as") ++q;
            if (isWord(q, "from") || isWord(q, "on")) ++q;
            // "from Mon to Fri" is not a start date; readDays reads it as a range.
            if (isRangeDaysAt(q)) return false;
            bool plural = false;
            std::optional<long> day;
            // A weekday bound is the next one strictly after today, whether it starts or ends the
            // run.
            if (const auto weekday = weekdayAt(q, plural)) {
                day = nextWeekday(today_, *weekday, false);
                ++q;
            } else {
                day = dateAt(q);
            }
            if (!day) return false;
            return push(StartItem{*day}, q);
        }
        if (word == "until" || word == "till" || word == "til" || word == "through" ||
            word == "thru" || word == "ending" || (word == "up" && isWord(q, "to"))) {
            // "up to" and "and including" are consumed, so "up to and including Friday" ends on
            // Friday.
            if (word == "up") ++q;
            if (isWord(q, "and") && isWord(q + 1, "including")) q += 2;
            bool plural = false;
            std::optional<long> day;
            if (const auto weekday = weekdayAt(q, plural)) {
                day = nextWeekday(today_, *weekday, false);
                ++q;
            } else {
                day = dateAt(q);
            }
            if (!day) return false;
            return push(UntilItem{*day}, q);
        }
        // "6 times" or "6 occurrences" gives a count of one to three digits; the drafter then
        // writes COUNT instead of UNTIL.
        if (const Token* t = at(pos_);
            t && t->kind == Kind::Number && t->digits <= 3 && t->value >= 1 &&
            (isWord(pos_ + 1, "times") || isWord(pos_ + 1, "occurrences")))
            return push(CountItem{t->value}, pos_ + 2);
        // Only day, week or month units count; "for 8 hours" is left for readTime, which reads it
        // after a start time.
        if (word == "for") {
            if (const auto n = countWord(q)) {
                const Unit unit = unitWord(wordAt(q + 1));
                if (unit != Unit::None) return push(ForItem{*n, unit}, q + 2);
            }
        }
        return false;
    }

    // ---- times ----

    std::optional<TimeAtom> timeAt(std::size_t i) const {
        const Token* t = at(i);
        if (!t) return std::nullopt;
        TimeAtom atom;
        if (t->kind == Kind::Word) {
            if (t->text == "noon" || t->text == "midday")
                atom.hour = 12;
            else if (t->text == "midnight")
                atom.hour = 0;
            else
                return std::nullopt;
            // Noon and midnight are exact times, never shifted by twelve hours.
            atom.asWritten = atom.explicitTime = true;
            atom.next = i + 1;
            return atom;
        }
        if (t->kind == Kind::Clock) {
            // Clocks run up to 24:00; "25:00", "9:75" and "24:30" are not times.
            if (t->value > 24 || t->minute > 59 || (t->value == 24 && t->minute != 0))
                return std::nullopt;
            atom.hour = t->value;
            atom.minute = t->minute;
            // "09:00", "13:00" and "0:30" are taken as written; "9:00" may still move to the
            // afternoon in a range.
            atom.asWritten = t->digits == 2 || t->value > 12 || t->value == 0;
            atom.explicitTime = true;
        } else if (t->kind == Kind::Number && t->digits <= 2 && t->value <= 24) {
            const std::string after = wordAt(i + 1);
            // "4 weeks", "6 times", "the 15th", "20 March" are not times; "5 Day Care" is.
            if (isOrdinalSuffix(after) || monthWord(after) || after == "days" || after == "weeks" ||
                after == "months" || after == "times" || after == "hours" || after == "hour" ||
                isWord(i - 1, "the"))
                return std::nullopt;
            atom.hour = t->value;
            // "09", "13" and "0" are taken as written; a plain "9" may still become 21:00 in a
            // range.
            atom.asWritten = (t->digits == 2 && t->value < 10) || t->value > 12 || t->value == 0;
        } else {
            return std::nullopt;
        }
        atom.next = i + 1;
        const std::string suffix = wordAt(i + 1);
        if (suffix == "am" || suffix == "pm") {
            // am and pm apply only to hours 1-12, so "13pm" is not a time.
            if (atom.hour < 1 || atom.hour > 12) return std::nullopt;
            atom.suffix = suffix == "am" ? 1 : 2;
            atom.asWritten = false;
            atom.explicitTime = true;
            atom.next = i + 2;
        } else if (isWord(i + 1, "o'clock")) {
            atom.explicitTime = true;
            atom.next = i + 2;
        }
        return atom;
    }

    bool readTime() {
        std::size_t q = pos_;
        const std::string lead = wordAt(q);
        const bool between = lead == "between";
        const bool introduced = lead == "at" || lead == "from" || lead == "starting" || between;
        if (introduced) ++q;
        const auto a = timeAt(q);
        if (!a) return false;
        q = a->next;
        const bool connector = isKind(q, Kind::Dash) || isWord(q, "to") || isWord(q, "till") ||
                               isWord(q, "til") || isWord(q, "until") || isWord(q, "through") ||
                               (between && isWord(q, "and"));
        if (connector) {
            // Any connector followed by a second time makes a range; resolveRange picks the halves
            // of the day.
            if (const auto b = timeAt(q + 1)) return push(RangeItem{resolveRange(*a, *b)}, b->next);
        }
        // A lone number needs "at", "from", "starting" or "between", or a clock, suffix or word
        // form, to be a start time: "Ana 5" is skipped but "at 5" and "5pm" count.
        if (!introduced && !a->explicitTime) return false;
        TimeRange range{minutesOf(*a, a->suffix), std::nullopt};
        if (isWord(q, "for")) {
            if (const auto n = countWord(q + 1);
                n && *n <= 24 && (isWord(q + 2, "hours") || isWord(q + 2, "hour"))) {
                // The end wraps past midnight: "at 20 for 8 hours" gives 20:00-04:00. Counts above
                // 24 hours are not taken.
                range.end = (*range.start + *n * 60) % 1440;
                q += 3;
            }
        }
        return push(RangeItem{range}, q);
    }

    std::string_view text_;
    std::vector<Token> tokens_;
    const Names& names_;
    long today_;
    std::size_t pos_ = 0;
    std::vector<Item> items_;
    // Set only by take on an ambiguous name; read returns it as soon as it appears.
    std::string error_;
};

// ---- items into drafts ------------------------------------------------------------------

struct DaySpec {
    std::vector<long> dates;
    std::array<bool, 7> days{};
    std::vector<unsigned> monthDays;
    bool recurring = false;
    int interval = 1;
    Unit unit = Unit::None;
    // Set once any day information reaches the spec; finish uses it to tell slots that named days
    // from slots that did not.
    bool any = false;

    // A text fingerprint of everything but any, used by finish to compare specs for equality.
    std::string key() const {
        std::string out;
        for (const long d : dates) out += std::to_string(d) + ",";
        out += "|";
        for (const bool d : days) out += d ? '1' : '0';
        for (const unsigned d : monthDays) out += std::to_string(d) + ",";
        out += "|" + std::to_string(recurring) + std::to_string(interval) +
               std::to_string(static_cast<int>(unit));
        return out;
    }
};

// Days with their times. Several ranges give one draft per range for each occasion.
struct Slot {
    DaySpec spec;
    std::vector<TimeRange> ranges;
};

struct Bounds {
    std::optional<long> start, until;
    std::optional<int> count;
    std::optional<ForItem> span;
};

struct Group {
    std::vector<int> people;
    std::optional<int> location, service;
    std::vector<Slot> slots;
    Bounds bounds;
    std::optional<std::string> notes;
    // Lets a later staff name start a new group: "Ana Mon 9-5, Ben Tue" gives Ana and Ben one
    // group each, while "Ana and Ben Mon 9-5" keeps both in one.
    bool attributes = false;  // anything besides people seen since the group began
};

std::string clock(int minutes) {
    char text[8];
    // The hour is reduced modulo 24, so 1020 gives "17:00" and 1440 gives "00:00".
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60 % 24, minutes % 60);
    return text;
}

// Fills what a group left out from the one value the whole request gives for it, if the
// request gives exactly one; otherwise it stays missing.
template <typename Get>
void inheritUnique(std::vector<Group>& groups, Get get) {
    using Value = std::remove_reference_t<decltype(*get(groups.front()))>;
    // Uses the one value the groups that set it agree on. In "Ana Mon at Riverside, Ben Tue",
    // Ben's group also gets Riverside; if Ben had named another place, neither value would be
    // copied.
    std::optional<Value> only;
    for (Group& group : groups) {
        auto& value = get(group);
        if (!value) continue;
        if (only && !(*only == *value)) return;
        only = *value;
    }
    if (!only) return;
    for (Group& group : groups) {
        auto& value = get(group);
        if (!value) value = only;
    }
}

class Drafter {
  public:
    Drafter(const Names& names, long today) : names_(names), today_(today) {}

    Result<Json> draft(const std::vector<Item>& items) {
        // Begins with one empty group, so items before any name have a group to land in.
        std::vector<Group> groups(1);
        for (const Item& item : items) {
            if (auto error = add(groups, item); !error.empty()) return fail(error);
        }
        finish(groups);
        Json drafts = Json::array();
        for (const Group& group : groups) {
            std::vector<std::optional<int>> people(group.people.begin(), group.people.end());
            // A group without people still gives drafts, with null staff.
            if (people.empty()) people.push_back(std::nullopt);
            for (const auto& person : people) {
                for (const Slot& slot : group.slots) {
                    const auto occasions = occasionsOf(slot.spec, group.bounds);
                    const std::vector<TimeRange> ranges =
                        slot.ranges.empty() ? std::vector<TimeRange>{TimeRange{}} : slot.ranges;
                    for (const auto& [date, rrule] : occasions) {
                        for (const TimeRange& range : ranges) {
                            // The limit is checked before each draft, so an oversized request
                            // fails as a whole rather than being cut short.
                            if (drafts.size() >= kDraftLimit) {
                                return fail("That request describes more than " +
                                            std::to_string(kDraftLimit) +
                                            " shifts; split it into smaller requests.");
                            }
                            Json draft = draftJson(person, group, range, date, rrule);
                            // A lone "every" or an empty note says nothing worth a draft.
                            const bool empty =
                                std::all_of(draft.begin(), draft.end(),
                                            [](const Json& member) { return member.is_null(); });
                            if (!empty) drafts.push_back(std::move(draft));
                        }
                    }
                }
            }
        }
        return drafts;
    }

  private:
    std::string add(std::vector<Group>& groups, const Item& item) {
        Group* group = &groups.back();
        if (const auto* entity = std::get_if<EntityItem>(&item)) {
            const Entity& found = names_.entity(entity->entity);
            if (found.kind == EntityKind::Staff) {
                // A staff name opens a new group only when the current group has people and has
                // seen something else since they were named.
                if (group->attributes && !group->people.empty()) {
                    groups.emplace_back();
                    group = &groups.back();
                }
                if (std::find(group->people.begin(), group->people.end(), entity->entity) ==
                    group->people.end())
                    group->people.push_back(entity->entity);
                return {};
            }
            auto& slot = found.kind == EntityKind::Location ? group->location : group->service;
            // Naming the same place twice is allowed; two different ones in one group fail the
            // whole request.
            if (slot && *slot != entity->entity) {
                return std::string("One shift cannot be at both ") + names_.entity(*slot).name +
                       " and " + found.name +
                       "; nothing was drafted. Give each its own person or day.";
            }
            slot = entity->entity;
            group->attributes = true;
            return {};
        }
        group->attributes = true;
        if (const auto* notes = std::get_if<NotesItem>(&item)) {
            // Several notes in one group are joined with a space.
            group->notes = group->notes ? *group->notes + " " + notes->text : notes->text;
            return {};
        }
        if (const auto* start = std::get_if<StartItem>(&item)) {
            group->bounds.start = start->day;
            return {};
        }
        if (const auto* until = std::get_if<UntilItem>(&item)) {
            group->bounds.until = until->day;
            return {};
        }
        if (const auto* count = std::get_if<CountItem>(&item)) {
            group->bounds.count = count->count;
            return {};
        }
        if (const auto* span = std::get_if<ForItem>(&item)) {
            group->bounds.span = *span;
            return {};
        }
        if (const auto* range = std::get_if<RangeItem>(&item)) {
            // Times seen before any day information open a slot, so "9-5 Mon" keeps both in one
            // slot.
            if (group->slots.empty()) group->slots.emplace_back();
            group->slots.back().ranges.push_back(range->range);
            return {};
        }
        // Something about days: a new slot when the current one already has days and times.
        if (group->slots.empty() ||
            (group->slots.back().spec.any && !group->slots.back().ranges.empty()))
            group->slots.emplace_back();
        // Day information joins the current slot unless it already has days and times, so "Mon 9-5
        // Tue 10-6" makes two slots.
        DaySpec& spec = group->slots.back().spec;
        spec.any = true;
        if (const auto* days = std::get_if<DaysItem>(&item)) {
            // Days accumulate across items, so "Mon" then "Wed" in one slot marks both.
            for (std::size_t d = 0; d < 7; ++d) spec.days[d] = spec.days[d] || days->days[d];
            spec.recurring = spec.recurring || days->recurring;
        } else if (const auto* date = std::get_if<DateItem>(&item)) {
            spec.dates.push_back(date->day);
        } else if (const auto* monthDay = std::get_if<MonthDayItem>(&item)) {
            spec.monthDays.push_back(monthDay->day);
        } else if (const auto* every = std::get_if<EveryItem>(&item)) {
            spec.recurring = true;
            // The larger interval wins when several repetition words appear in one slot.
            spec.interval = std::max(spec.interval, every->interval);
            if (every->unit != Unit::None) spec.unit = every->unit;
        }
        return {};
    }

    static void finish(std::vector<Group>& groups) {
        for (Group& group : groups) {
            // Each group gets at least one slot, so every group yields at least one draft.
            if (group.slots.empty()) group.slots.emplace_back();
        }
        inheritUnique(groups, [](Group& g) -> std::optional<int>& { return g.location; });
        inheritUnique(groups, [](Group& g) -> std::optional<int>& { return g.service; });
        inheritUnique(groups, [](Group& g) -> std::optional<std::string>& { return g.notes; });
        inheritUnique(groups, [](Group& g) -> std::optional<long>& { return g.bounds.start; });
        inheritUnique(groups, [](Group& g) -> std::optional<long>& { return g.bounds.until; });
        inheritUnique(groups, [](Group& g) -> std::optional<int>& { return g.bounds.count; });
        // Days and times: a slot without them takes the request's only value, if it has one.
        std::optional<std::string> onlySpec;
        const DaySpec* spec = nullptr;
        bool specsDiffer = false;
        std::optional<std::vector<TimeRange>> onlyRanges;
        bool rangesDiffer = false;
        for (const Group& group : groups) {
            for (const Slot& slot : group.slots) {
                if (slot.spec.any) {
                    if (onlySpec && *onlySpec != slot.spec.key()) specsDiffer = true;
                    onlySpec = slot.spec.key();
                    spec = &slot.spec;
                }
                if (!slot.ranges.empty()) {
                    if (onlyRanges && *onlyRanges != slot.ranges) rangesDiffer = true;
                    onlyRanges = slot.ranges;
                }
            }
        }
        // Slots without days take the one day spec the request gives, if all the specs it gives
        // are equal by key; times are shared the same way. "Ana Mon 9-5, Ben" gives Ben Monday
        // 9-5, but with Cy added after "Ben Tue 10-6" nothing is shared.
        const DaySpec shared = spec ? *spec : DaySpec{};
        for (Group& group : groups) {
            for (Slot& slot : group.slots) {
                if (!slot.spec.any && spec && !specsDiffer) slot.spec = shared;
                if (slot.ranges.empty() && onlyRanges && !rangesDiffer) slot.ranges = *onlyRanges;
            }
        }
    }

    // The (date, rule) pairs a slot stands for: one per date of single shifts, one for a rule.
    std::vector<std::pair<std::optional<long>, std::optional<std::string>>> occasionsOf(
        const DaySpec& spec, const Bounds& bounds) const {
        int dayCount = 0;
        for (const bool d : spec.days) dayCount += d ? 1 : 0;
        // A rule is made when a unit was named, or when the spec recurs and names weekdays or days
        // of the month. "Mondays" gives a weekly rule; "Monday" gives one dated shift.
        const bool rule = spec.unit != Unit::None ||
                          (spec.recurring && (dayCount > 0 || !spec.monthDays.empty()));
        if (rule) {
            std::string text;
            Unit unit = spec.unit;
            // Without a unit, weekdays mean weekly and days of the month mean monthly.
            if (unit == Unit::None) unit = dayCount > 0 ? Unit::Week : Unit::Month;
            // Days of the month with no weekdays move a weekly rule to monthly: "weekly on the
            // 15th" gives FREQ=MONTHLY;BYMONTHDAY=15.
            if (unit == Unit::Week && dayCount == 0 && !spec.monthDays.empty()) unit = Unit::Month;
            text = unit == Unit::Day    ? "FREQ=DAILY"
                   : unit == Unit::Week ? "FREQ=WEEKLY"
                                        : "FREQ=MONTHLY";
            if (spec.interval > 1) text += ";INTERVAL=" + std::to_string(spec.interval);
            // Daily rules get no BYDAY. "every other week on Mon and Wed" gives
            // "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE".
            if (dayCount > 0 && unit != Unit::Day) {
                text += ";BYDAY=";
                bool first = true;
                for (std::size_t d = 0; d < 7; ++d) {
                    if (!spec.days[d]) continue;
                    if (!first) text += ",";
                    text += kByDay[d];
                    first = false;
                }
            }
            if (unit == Unit::Month && !spec.monthDays.empty() && dayCount == 0) {
                text += ";BYMONTHDAY=";
                for (std::size_t i = 0; i < spec.monthDays.size(); ++i)
                    text += (i ? "," : "") + std::to_string(spec.monthDays[i]);
            }
            std::optional<long> start = bounds.start;
            // Without a start bound, the first explicit date starts the rule.
            if (!start && !spec.dates.empty()) start = spec.dates.front();
            std::optional<long> until = bounds.until;
            if (!until && bounds.span) {
                // The span's last day is inclusive: "for 4 weeks" from day S ends on S + 27, and
                // months use addMonths then step back one day. With no start the span counts from
                // today.
                const long from = start.value_or(today_);
                until = bounds.span->unit == Unit::Day ? from + bounds.span->amount - 1
                        : bounds.span->unit == Unit::Week
                            ? from + 7L * bounds.span->amount - 1
                            : addMonths(from, bounds.span->amount) - 1;
            }
            // COUNT takes priority over UNTIL. UNTIL is written as the last day's end in the
            // literal form shown: 2027-03-20 gives ";UNTIL=20270320T235959Z".
            if (bounds.count) {
                text += ";COUNT=" + std::to_string(*bounds.count);
            } else if (until) {
                const CivilDate last = civil(*until);
                char end[32];
                std::snprintf(end, sizeof end, ";UNTIL=%04d%02u%02uT235959Z", last.year, last.month,
                              last.day);
                text += end;
            }
            // The rule's date is its start, which is null when the request gave no start or date.
            std::optional<long> date = start;
            return {{date, text}};
        }
        std::vector<std::pair<std::optional<long>, std::optional<std::string>>> out;
        for (const long date : spec.dates) out.emplace_back(date, std::nullopt);
        // Weekdays fall strictly after today when there is no start, and on or after the start
        // when there is one: asked on a Monday, "Monday" is next week's.
        const long from = bounds.start.value_or(today_);
        for (std::size_t d = 0; d < 7; ++d) {
            if (spec.days[d])
                out.emplace_back(nextWeekday(from, static_cast<int>(d), bounds.start.has_value()),
                                 std::nullopt);
        }
        for (const unsigned day : spec.monthDays) {
            // Days of the month that never occur within eight years are dropped.
            if (const auto date = nextDate(from, 0, day)) out.emplace_back(*date, std::nullopt);
        }
        // With no day information there is one occasion at the start date, or with no date at all.
        if (out.empty()) out.emplace_back(bounds.start, std::nullopt);
        return out;
    }

    // Produces the same eight members, in the same order, that drafting.cpp reads back. Names are
    // given exactly as in the context, so they resolve back to ids there.
    Json draftJson(const std::optional<int>& person, const Group& group, const TimeRange& range,
                   const std::optional<long>& date, const std::optional<std::string>& rrule) const {
        const auto name = [&](const std::optional<int>& entity) -> Json {
            return entity ? Json(names_.entity(*entity).name) : Json(nullptr);
        };
        Json out = Json::object();
        out["staffName"] = name(person);
        out["locationName"] = name(group.location);
        out["serviceTypeName"] = name(group.service);
        out["startTime"] = range.start ? Json(clock(*range.start)) : Json(nullptr);
        out["endTime"] = range.end ? Json(clock(*range.end)) : Json(nullptr);
        out["rrule"] = rrule ? Json(*rrule) : Json(nullptr);
        out["date"] = date ? Json(isoDate(*date)) : Json(nullptr);
        out["notes"] = group.notes ? Json(*group.notes) : Json(nullptr);
        return out;
    }

    const Names& names_;
    long today_;
};

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so a two-byte accented
    // letter counts once.
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

CivilDate localToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r is the POSIX re-entrant form; the result is the calendar date in the process's
    // local time zone.
    localtime_r(&now, &local);
    return {local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday)};
}

std::optional<CivilDate> parseIsoDate(std::string_view text) {
    // Exactly YYYY-MM-DD in digits: "2027-2-3" is rejected, and so is the impossible "2027-02-29".
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    int parts[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (std::size_t i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            if (!isDigit(text[i])) return std::nullopt;
            parts[p] = parts[p] * 10 + (text[i] - '0');
        }
    }
    if (!realDay(parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2])))
        return std::nullopt;
    return CivilDate{parts[0], static_cast<unsigned>(parts[1]), static_cast<unsigned>(parts[2])};
}

std::string formatIsoDate(const CivilDate& date) {
    char text[16];
    // Zero-padded to four, two and two digits, the form parseIsoDate reads back.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", date.year, date.month, date.day);
    return text;
}

Result<Json> readRequest(std::string_view text, const Json& modelContext, CivilDate today,
                         AnswerShape shape) {
    // The limit is measured in characters, not bytes, so non-ASCII text is not penalised.
    if (characterCount(text) > kRequestCharacterLimit) return fail(kRequestTooLongMessage);
    const Names names(modelContext);
    // Today becomes a day number once, and both Reader and Drafter share it.
    const long day = dayNumber(today.year, today.month, today.day);
    Reader reader(text, names, day);
    auto items = reader.read();
    if (!items) return std::move(items).takeError();
    Drafter drafter(names, day);
    // A request with nothing readable skips the drafter and gives an empty list.
    auto drafts = items->empty() ? Result<Json>(Json::array()) : drafter.draft(*items);
    if (!drafts) return std::move(drafts).takeError();
    // A single-shift answer must hold exactly one draft: none gives the hint message, more than
    // one points to the schedule command.
    if (shape == AnswerShape::OneShift && drafts->empty()) {
        return fail(
            "No day, date, time, person, location or service type could be read from that "
            "request. Try something like \"Ana tomorrow 9-5 at Riverside\".");
    }
    // The schedule form wraps the list as {"shifts": [...]}, the shape draftSchedule checks for.
    if (shape == AnswerShape::Schedule) return Json{{"shifts", std::move(drafts).value()}};
    if (drafts->size() > 1) {
        return fail("That request describes " + std::to_string(drafts->size()) +
                    " shifts. Use \"AI Schedule\" on the schedule screen to draft several shifts "
                    "at once.");
    }
    return std::move((*drafts)[0]);
}

Result<std::string> RuleModel::respond(std::string_view request, const Json& modelContext,
                                       AnswerShape shape) {
    auto answer = readRequest(request, modelContext, today_(), shape);
    if (!answer) return std::move(answer).takeError();
    // The answer leaves as JSON text, the same as a model's answer, and askModel parses it again.
    return answer->dump();
}

}  // namespace rotaly::ai
