/*
 * Loads the iso-codes country and subdivision lists into two maps once and answers name lookups
 * from them. country() gathers every name and code a country answers to and folds each, for
 * matching typed search text; region() names a first-level region only for letter admin codes.
 */
#include "geo/area_names.hpp"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "geo/fold.hpp"

namespace rotaly::geo {

namespace {

std::optional<nlohmann::json> read_json(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    // Parsing without exceptions turns malformed JSON into a discarded value, which is treated the
    // same as a missing file.
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    return doc;
}

std::string text_of(const nlohmann::json& entry, const char* key) {
    auto it = entry.find(key);
    // A missing or non-string field reads as empty, which the callers treat as absent.
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool all_letters(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

}  // namespace

AreaNames AreaNames::load(const std::string& dir) {
    AreaNames names;
    if (auto doc = read_json(dir + "/iso_3166-1.json"); doc && doc->contains("3166-1")) {
        for (const auto& entry : (*doc)["3166-1"]) {
            auto code = text_of(entry, "alpha_2");
            // Entries without an alpha-2 code cannot be looked up and are skipped; if a code
            // repeats, the later entry replaces the earlier one.
            if (code.empty()) continue;
            names.countries_[code] = {text_of(entry, "name"), text_of(entry, "common_name"),
                                      text_of(entry, "official_name"), text_of(entry, "alpha_3")};
        }
    }
    if (auto doc = read_json(dir + "/iso_3166-2.json"); doc && doc->contains("3166-2")) {
        for (const auto& entry : (*doc)["3166-2"]) {
            // Top-level subdivisions only: a department shares its number with no region.
            if (entry.contains("parent")) continue;
            auto code = text_of(entry, "code");
            auto name = text_of(entry, "name");
            if (!code.empty() && !name.empty()) names.regions_[code] = name;
        }
    }
    return names;
}

CountryNames AreaNames::country(std::string_view alpha2) const {
    CountryNames out;
    // The code itself always comes first among the folded names, so a country with no names loaded
    // still matches its code.
    std::vector<std::string> all{std::string(alpha2)};
    // "UK" is what most people type for the United Kingdom, though ISO says GB.
    if (alpha2 == "GB") all.push_back("UK");
    auto it = countries_.find(std::string(alpha2));
    if (it == countries_.end()) {
        out.shown = std::string(alpha2);
    } else {
        const Country& c = it->second;
        // The common name is preferred for display, and the plain name is used only when no common
        // name is set.
        out.shown = !c.common_name.empty() ? c.common_name : c.name;
        for (const auto* name : {&c.name, &c.common_name, &c.official_name, &c.alpha3})
            if (!name->empty()) all.push_back(*name);
    }
    for (const auto& name : all)
        if (auto f = fold(name); f && !f->empty()) out.folded.push_back(std::move(*f));
    return out;
}

std::optional<std::string> AreaNames::region(std::string_view alpha2,
                                             std::string_view admin_code) const {
    // Numeric or empty admin codes are refused here; US with IL looks up "US-IL".
    if (!all_letters(admin_code)) return std::nullopt;
    auto it = regions_.find(std::string(alpha2) + "-" + std::string(admin_code));
    if (it == regions_.end()) return std::nullopt;
    return it->second;
}

}  // namespace rotaly::geo
