#pragma once
// The offline place search: every place of the place file in memory, searched by name.
//
// Order of the answer: places whose whole name is the text, then names starting with it,
// then names with a later word starting with it ("york" finds "New York"), then names one
// or two typos away (by length, see typo_budget) from the text or from the start of the
// name. Inside each group, the larger population first. Names compare folded (geo/fold.hpp).
// Text after a comma narrows: each comma-separated part must name the place's region or
// country, by the start of its name or by its code ("Springfield, IL", "Paris, France").

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geo/area_names.hpp"
#include "util/result.hpp"

namespace rotaly::geo {

struct PlaceMatch {
    std::string label;    // the place's name
    std::string context;  // "Illinois, United States · pin at the town centre"
    std::string address;  // "Springfield, Illinois, United States"
    double latitude = 0;
    double longitude = 0;
    std::uint64_t population = 0;
};

// Typos allowed for a search text of this many characters: none below 5, one for 5 to 8,
// two above. Short texts would otherwise match half the map.
int typo_budget(std::size_t characters);

class PlaceIndex {
  public:
    // Builds the index from the bytes of a place file; an error when they are damaged.
    static Result<PlaceIndex> build(std::string_view file_bytes, const AreaNames& names);

    std::size_t size() const { return places_.size(); }
    // At most `limit` places for the search text (see the top of this file); the text is
    // taken literally and must be valid UTF-8 (else nothing matches).
    std::vector<PlaceMatch> search(std::string_view text, std::size_t limit) const;

  private:
    struct Place {
        std::uint32_t name_at;
        std::uint32_t folded_at;
        std::uint16_t name_size;
        std::uint16_t folded_size;
        std::uint16_t area;
        bool ascii;  // the folded name is plain ASCII (most are): typos compare bytes
        std::int32_t latitude_e5;
        std::int32_t longitude_e5;
        std::uint32_t population;
    };
    // One (country, region) pair of the file.
    struct Area {
        std::uint16_t country;
        std::string admin_folded;   // the admin code in lower case
        std::string region;         // shown name; empty when unknown
        std::string region_folded;  // empty when unknown
    };
    struct Country {
        std::string shown;
        std::vector<std::string> folded;
    };
    struct WordStart {
        std::uint32_t place;
        std::uint16_t offset;  // where the word starts in the folded name
    };
    struct Candidate;

    std::string_view name(const Place& p) const { return {names_.data() + p.name_at, p.name_size}; }
    std::string_view folded(const Place& p) const {
        return {folded_.data() + p.folded_at, p.folded_size};
    }
    std::vector<bool> areas_named_by(const std::vector<std::string>& terms) const;
    PlaceMatch match_of(const Place& p) const;

    std::vector<Place> places_;
    std::string names_;
    std::string folded_;
    std::vector<Area> areas_;
    std::vector<Country> countries_;
    std::vector<std::uint32_t> by_name_;  // places in folded-name order
    std::vector<WordStart> by_word_;      // later word starts in folded-suffix order
};

}  // namespace rotaly::geo
