/*
 * Parses a release manifest from JSON into a Release for one target. parseManifest checks the
 * version, which may carry a leading "v" and must pass parseVersion, and the optional notes and
 * pub_date. The date is validated by a hand-written RFC 3339 check. It then picks the platforms
 * entry whose key equals the target, or else the first key starting with the target plus "-", and
 * requires that entry's signature and url. The field helpers turn a missing or wrongly typed value
 * into a failure with a message.
 */
#include "updater/manifest.hpp"

#include <nlohmann/json.hpp>

namespace rotaly::updater {
namespace {

using Json = nlohmann::json;

// Reads exactly count decimal digits starting at at. It returns false if the text is too short or
// holds a non-digit, and value may then be partly written. For example, "0915" at 0 with count 2
// gives 9.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Uses the Gregorian leap rule, so a century year gets 29 February days only when it divides by
// 400. The month must already be in 1..12.
int daysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// A null value counts as missing, the same as an absent field.
Result<std::string> requiredString(const Json& object, const char* name,
                                   const std::string& missing) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return fail(missing);
    if (!found->is_string())
        return fail(std::string("invalid type for `") + name + "`: expected a string");
    return found->get<std::string>();
}

Result<std::optional<std::string>> optionalString(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return std::optional<std::string>();
    if (!found->is_string())
        return fail(std::string("invalid type for `") + name + "`: expected a string");
    return std::optional<std::string>(found->get<std::string>());
}

}  // namespace

std::string_view currentTarget() {
#if defined(__x86_64__)
    return "linux-x86_64";
#elif defined(__aarch64__)
    return "linux-aarch64";
#else
    return "linux-unknown";
#endif
}

// Only validates the text and converts nothing. It requires the fixed 19-character prefix
// YYYY-MM-DD, a T, t or space separator, then HH:MM:SS. The first digits() call checks its own
// bounds, and once the size is at least 19, indices up to 18 are safe.
Result<void> checkRfc3339(std::string_view text) {
    int year, month, day, hour, minute, second;
    if (!digits(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
        !digits(text, 5, 2, month) || text[7] != '-' || !digits(text, 8, 2, day) ||
        (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(text, 11, 2, hour) ||
        text[13] != ':' || !digits(text, 14, 2, minute) || text[16] != ':' ||
        !digits(text, 17, 2, second)) {
        return fail("premature end of input or invalid character");
    }
    // The month is checked first, so the short-circuit keeps daysIn's table index in range.
    if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month))
        return fail("input is out of range");
    // A second of 60 is allowed for a leap second.
    if (hour > 23 || minute > 59 || second > 60) return fail("input is out of range");
    std::size_t at = 19;
    // A fraction may have any number of digits, but it needs at least one.
    if (at < text.size() && text[at] == '.') {
        const std::size_t start = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return fail("invalid fraction of a second");
    }
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int offsetHour, offsetMinute;
        // An offset is ±HH:MM. The at + 3 check runs before indexing, and "+05:30" advances at by
        // 6.
        if (!digits(text, at + 1, 2, offsetHour) || at + 3 >= text.size() || text[at + 3] != ':' ||
            !digits(text, at + 4, 2, offsetMinute)) {
            return fail("invalid offset");
        }
        if (offsetHour > 23 || offsetMinute > 59) return fail("input is out of range");
        at += 6;
    } else {
        return fail("missing time zone offset");
    }
    // Anything after the offset is rejected.
    if (at != text.size()) return fail("trailing input");
    return {};
}

Result<Release> parseManifest(std::string_view text, std::string_view target) {
    Json manifest;
    try {
        manifest = Json::parse(text);
    } catch (const Json::exception& error) {
        // nlohmann::json throws on malformed input, and the exception becomes a failure here.
        return fail(std::string("the release manifest is not JSON: ") + error.what());
    }
    if (!manifest.is_object()) return fail("the release manifest is not a JSON object");

    Release release;
    auto version = requiredString(manifest, "version",
                                  "the `version` field was not set on the updater response");
    if (!version) return std::move(version).takeError();
    // A leading "v" is a common way of writing a tag; the version itself follows it.
    std::string_view versionText = *version;
    // For example, "v1.2.3" is stored as "1.2.3", while the error message quotes the original
    // text.
    if (versionText.starts_with('v')) versionText.remove_prefix(1);
    const auto parsed = parseVersion(versionText);
    if (!parsed)
        return fail("invalid value for `version`: \"" + *version + "\" is not a semantic version");
    release.versionText = std::string(versionText);
    release.version = *parsed;

    auto notes = optionalString(manifest, "notes");
    if (!notes) return std::move(notes).takeError();
    release.notes = *notes;
    auto pubDate = optionalString(manifest, "pub_date");
    if (!pubDate) return std::move(pubDate).takeError();
    // pub_date is checked only when present and is kept in its original form.
    if (*pubDate) {
        if (auto valid = checkRfc3339(**pubDate); !valid)
            return fail("invalid value for `pub_date`: " + valid.error());
        release.pubDate = *pubDate;
    }

    const auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object()) {
        return fail("the `platforms` field was not set on the updater response");
    }
    const Json* entry = nullptr;
    // An exact key is preferred. Otherwise, for the target "linux-x86_64", a key such as
    // "linux-x86_64-appimage" matches, and a bare "linux-x86_64-" is rejected by the size test.
    // Among several matches the first in the object's key order wins, which for nlohmann::json's
    // default map is sorted order.
    if (const auto exact = platforms->find(std::string(target)); exact != platforms->end()) {
        entry = &*exact;
        release.key = std::string(target);
    } else {
        const std::string prefix = std::string(target) + "-";
        for (const auto& [key, value] : platforms->items()) {
            if (key.starts_with(prefix) && key.size() > prefix.size()) {
                entry = &value;
                release.key = key;
                break;
            }
        }
    }
    // A matching entry that is not an object fails with the same message as no entry at all.
    if (entry == nullptr || !entry->is_object()) {
        return fail("the release manifest has no entry for " + std::string(target));
    }
    // Signature and url are both required, and they are stored without being checked here.
    auto signature = requiredString(*entry, "signature",
                                    "the `signature` field was not set on the updater response");
    if (!signature) return std::move(signature).takeError();
    auto url = requiredString(*entry, "url", "the `url` field was not set on the updater response");
    if (!url) return std::move(url).takeError();
    release.signature = std::move(signature).value();
    release.url = std::move(url).value();
    return release;
}

}  // namespace rotaly::updater
