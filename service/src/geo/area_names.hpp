#pragma once
// Country and region names of the place index, from Debian's iso-codes (ISO 3166-1 and the
// top-level subdivisions of ISO 3166-2, /usr/share/iso-codes/json).
//
// The place file names a place's first-level region by its GeoNames admin code. Those agree
// with ISO 3166-2 only where GeoNames uses letters (US states, the UK's nations, Swiss
// cantons, Belgian regions); its numeric codes follow other lists (Tokyo is 40 there and
// JP-13 in ISO 3166-2), so a numeric code is never given a region name.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rotaly::geo {

struct CountryNames {
    std::string shown;                // "United States", "Bolivia"
    std::vector<std::string> folded;  // every name and code it answers to, folded
};

class AreaNames {
  public:
    // Reads iso_3166-1.json and iso_3166-2.json from `dir`. Missing or unreadable files leave
    // the names empty: places then show their country code, and narrowing knows only codes.
    static AreaNames load(const std::string& dir);

    // The country of an ISO 3166 alpha-2 code; its code as the name when unknown.
    CountryNames country(std::string_view alpha2) const;
    // The region's name, when the admin code is one of the letters codes ISO 3166-2 shares.
    std::optional<std::string> region(std::string_view alpha2, std::string_view admin_code) const;

  private:
    struct Country {
        std::string name;
        std::string common_name;
        std::string official_name;
        std::string alpha3;
    };
    std::unordered_map<std::string, Country> countries_;
    std::unordered_map<std::string, std::string> regions_;  // "US-IL" → "Illinois"
};

}  // namespace rotaly::geo
