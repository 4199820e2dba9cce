/*
 * Builds an in-memory place index from the bytes of the place file and answers name searches
 * against it. build streams records from read_places and stores each country and each (country,
 * admin code) area once. It packs every name and its folded form into two shared strings addressed
 * by offset. It then sorts place numbers by folded name, and every later word start by the folded
 * text that follows it. search splits the text at commas, turns the parts after the first into
 * area filters through areas_named_by, collects candidates in three passes (a binary-searched
 * range of by_name_, a range of by_word_, then a linear scan with prefix_distance), ranks them and
 * converts the best with match_of.
 */
#include "geo/place_index.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_set>

#include "geo/fold.hpp"
#include "geo/places_file.hpp"

namespace rotaly::geo {

namespace {

// How a place matched; lower ranks come first.
enum Rank : int { whole_name = 0, name_prefix = 1, word_prefix = 2, typo = 3 };

// True when no byte has its high bit set, so no byte belongs to a UTF-8 multibyte sequence; an
// empty view counts as ASCII.
bool is_ascii(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return (c & 0x80) == 0; });
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// The length comes from the lead byte alone: below 0x80 one byte, 0xF0 and up four, 0xE0 and up
// three, else two. The lead keeps its low 7 - len bits, e.g. "é" is C3 A9: 0xC3 & 0x1F = 3, (3 <<
// 6) | 0x29 = 0xE9.
void code_points(std::string_view utf8, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        char32_t cp = len == 1 ? b : (b & (0x7F >> len));
        // The i + k bound stops at the end of the input, so a sequence cut off there still yields
        // one code point from the bytes present.
        for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += cp;
        i += len;
    }
}

// The least optimal-string-alignment distance (insertions, deletions, substitutions and
// swaps of neighbours) between `query` and `name` or any start of it, when at most `budget`;
// else budget + 1. Column by column over the name, each only within `budget` of the diagonal
// (cells further away are over budget anyway), stopping once a whole column is over budget.
template <typename Text>
int prefix_distance(const Text& query, const Text& name, int budget, std::vector<int>& buffer) {
    const int m = static_cast<int>(query.size());
    const int n = static_cast<int>(name.size());
    const int over = budget + 1;
    // Even if every name character matched, more than budget query characters would be left over:
    // m = 9, n = 6, budget 2 cannot come within budget.
    if (n + budget < m) return over;
    // Three columns of m + 1 cells: the one before last (for swaps), the last one and the current
    // one. Each cell starts over budget, so cells outside the band read as too far.
    buffer.assign(3 * static_cast<std::size_t>(m + 1), over);
    int* before = buffer.data();
    int* prev = before + (m + 1);
    int* cur = prev + (m + 1);
    // Column 0 is the query's starts against the empty name, i insertions each, filled only as far
    // as the budget reaches.
    for (int i = 0; i <= std::min(m, budget); ++i) prev[i] = i;
    // The empty start of the name already counts: m when m <= budget, else over.
    int best = prev[m];
    for (int j = 1; j <= n; ++j) {
        // The band of rows within budget of the diagonal; for budget 1 and j = 4 that is rows 3 to
        // 5.
        const int lo = std::max(1, j - budget);
        const int hi = std::min(m, j + budget);
        // Once the band begins below the last row, no later column reaches the whole query.
        if (lo > m) break;
        // Row 0 is the empty query against j name characters, cost j. A band that starts lower
        // gets an over-budget cell above it, so it never reads a value left there by a column two
        // turns ago.
        cur[lo - 1] = lo == 1 ? std::min(j, over) : over;
        // The cell below the band is reset for the same reason, since the next column's band
        // reaches one row further.
        if (hi < m) cur[hi + 1] = over;
        int column_min = cur[lo - 1];
        for (int i = lo; i <= hi; ++i) {
            int cost = query[i - 1] == name[j - 1] ? 0 : 1;
            int d = std::min({prev[i] + 1, cur[i - 1] + 1, prev[i - 1] + cost});
            // A swap of neighbours: "ab" against "ba" costs 1, taken from the column two back.
            if (i > 1 && j > 1 && query[i - 1] == name[j - 2] && query[i - 2] == name[j - 1])
                d = std::min(d, before[i - 2] + 1);
            cur[i] = std::min(d, over);
            column_min = std::min(column_min, cur[i]);
        }
        // Row m is the whole query against the first j name characters; keeping the least over all
        // j lets a name's start match. "londn" against "london" is 1 at j = 5 ("londo") and at j =
        // 6.
        if (hi == m) best = std::min(best, cur[m]);
        // No cell of this column is within budget, so no later column can come back within it.
        if (column_min > budget) break;
        // Rotates the three columns by pointer, without copying.
        std::swap(before, prev);
        std::swap(prev, cur);
    }
    return std::min(best, over);
}

// Strips spaces, tabs, CR and LF from both ends; a text of only those becomes empty.
std::string trimmed(std::string_view s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// "paris" (5 characters) gets 1, "springfield" (11) gets 2.
int typo_budget(std::size_t characters) {
    if (characters < 5) return 0;
    if (characters <= 8) return 1;
    return 2;
}

// One search hit: the place's number, its Rank, and its typo distance, which is 0 for the first
// two passes.
struct PlaceIndex::Candidate {
    std::uint32_t place;
    int rank;
    int distance;
};

Result<PlaceIndex> PlaceIndex::build(std::string_view file_bytes, const AreaNames& names) {
    PlaceIndex index;
    // Country code to its index in countries_; std::less<> lets find take the record's string_view
    // without building a string.
    std::map<std::string, std::uint16_t, std::less<>> country_ids;
    std::map<std::pair<std::uint16_t, std::string>, std::uint16_t> area_ids;
    // The callback can only return, so this flag carries the failure out to after the read.
    bool too_many_areas = false;
    auto read = read_places(file_bytes, [&](const PlaceRecord& r) {
        auto folded = fold(r.name);
        // The sizes must fit Place's 16-bit fields. A record failing this is left out while the
        // others still load.
        if (!folded || folded->empty() || r.name.size() > 0xFFFF || folded->size() > 0xFFFF)
            return;  // a name that is not text cannot be searched for
        auto c = country_ids.find(r.country);
        if (c == country_ids.end()) {
            // The first record of a country fixes its shown name and folded names.
            auto shown = names.country(r.country);
            index.countries_.push_back({std::move(shown.shown), std::move(shown.folded)});
            c = country_ids
                    .emplace(std::string(r.country),
                             static_cast<std::uint16_t>(index.countries_.size() - 1))
                    .first;
        }
        auto key = std::make_pair(c->second, std::string(r.admin_code));
        auto a = area_ids.find(key);
        if (a == area_ids.end()) {
            // Area numbers are 16-bit: once 65,535 areas exist, a new one ends the build with an
            // error.
            if (index.areas_.size() >= 0xFFFF) {
                too_many_areas = true;
                return;
            }
            // The admin code is folded (empty if it does not fold); a region name is added only
            // when names knows the pair.
            Area area{c->second, fold(r.admin_code).value_or(""), "", ""};
            if (auto region = names.region(r.country, r.admin_code)) {
                area.region = *region;
                area.region_folded = fold(*region).value_or("");
            }
            index.areas_.push_back(std::move(area));
            a = area_ids.emplace(key, static_cast<std::uint16_t>(index.areas_.size() - 1)).first;
        }
        Place p{};
        // Offsets are taken before the appends below, so the name spans [name_at, name_at +
        // name_size) of names_.
        p.name_at = static_cast<std::uint32_t>(index.names_.size());
        p.name_size = static_cast<std::uint16_t>(r.name.size());
        p.folded_at = static_cast<std::uint32_t>(index.folded_.size());
        p.folded_size = static_cast<std::uint16_t>(folded->size());
        p.area = a->second;
        p.ascii = is_ascii(*folded);
        p.latitude_e5 = static_cast<std::int32_t>(r.latitude_e5);
        p.longitude_e5 = static_cast<std::int32_t>(r.longitude_e5);
        // Populations above 2^32 - 1 are clamped to it.
        p.population = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(r.population, std::numeric_limits<std::uint32_t>::max()));
        index.names_ += r.name;
        index.folded_ += *folded;
        index.places_.push_back(p);
    });
    if (!read) return read.error();
    if (too_many_areas) return invalid("the place file has more regions than the index holds");
    // name_at is 32-bit, so names_ must stay within its range.
    if (index.names_.size() > std::numeric_limits<std::uint32_t>::max())
        return invalid("the place file is too large");

    // Sorting place numbers by folded name puts every name that starts with a given text in one
    // contiguous run.
    const auto count = static_cast<std::uint32_t>(index.places_.size());
    index.by_name_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) index.by_name_[i] = i;
    std::sort(index.by_name_.begin(), index.by_name_.end(), [&](std::uint32_t a, std::uint32_t b) {
        return index.folded(index.places_[a]) < index.folded(index.places_[b]);
    });
    // Each space in a folded name starts a later word: "new york" gives offset 4, at "york".
    for (std::uint32_t i = 0; i < count; ++i) {
        auto f = index.folded(index.places_[i]);
        for (std::size_t at = f.find(' '); at != std::string_view::npos; at = f.find(' ', at + 1))
            index.by_word_.push_back({i, static_cast<std::uint16_t>(at + 1)});
    }
    auto suffix = [&](const WordStart& w) {
        return index.folded(index.places_[w.place]).substr(w.offset);
    };
    // Sorted by the text from each word start to the end of the name, so word prefixes also form
    // one run.
    std::sort(index.by_word_.begin(), index.by_word_.end(),
              [&](const WordStart& a, const WordStart& b) { return suffix(a) < suffix(b); });
    // The index is read-only from here; this drops the slack left by the appends.
    index.by_word_.shrink_to_fit();
    index.names_.shrink_to_fit();
    index.folded_.shrink_to_fit();
    index.places_.shrink_to_fit();
    return index;
}

// One flag per area, cleared by any term that fails to name it, so with two terms an area must
// match both. In "Springfield, IL" the term "il" names each area whose folded admin code is "il".
std::vector<bool> PlaceIndex::areas_named_by(const std::vector<std::string>& terms) const {
    std::vector<bool> named(areas_.size(), true);
    for (const auto& term : terms) {
        std::vector<bool> country_named(countries_.size(), false);
        for (std::size_t c = 0; c < countries_.size(); ++c) {
            const auto& folded = countries_[c].folded;
            // Codes must be whole ("us"), names may be begun ("united st").
            country_named[c] = std::any_of(folded.begin(), folded.end(), [&](const auto& n) {
                return n.size() <= 3 ? n == term : starts_with(n, term);
            });
        }
        for (std::size_t a = 0; a < areas_.size(); ++a) {
            const Area& area = areas_[a];
            // Besides its country, a term names an area by equalling the whole admin code or by
            // starting its region name.
            bool ok = country_named[area.country] || area.admin_folded == term ||
                      (!area.region_folded.empty() && starts_with(area.region_folded, term));
            if (!ok) named[a] = false;
        }
    }
    return named;
}

PlaceMatch PlaceIndex::match_of(const Place& p) const {
    const Area& area = areas_[p.area];
    const std::string& country = countries_[area.country].shown;
    // With no known region, the text is just the country: "Illinois, United States" or "United
    // States".
    std::string where = area.region.empty() ? country : area.region + ", " + country;
    PlaceMatch m;
    m.label = std::string(name(p));
    m.context = where + " · pin at the town centre";
    m.address = m.label + ", " + where;
    // Back to degrees: 4885660 becomes 48.8566.
    m.latitude = static_cast<double>(p.latitude_e5) / 1e5;
    m.longitude = static_cast<double>(p.longitude_e5) / 1e5;
    m.population = p.population;
    return m;
}

std::vector<PlaceMatch> PlaceIndex::search(std::string_view text, std::size_t limit) const {
    std::vector<PlaceMatch> out;
    if (limit == 0) return out;
    // The name, then the narrowing parts after commas.
    std::vector<std::string> parts;
    // "Springfield, IL" gives "Springfield" and "IL". A text without a comma gives one part, so
    // parts is never empty.
    for (std::size_t from = 0;;) {
        auto comma = text.find(',', from);
        parts.push_back(trimmed(text.substr(
            from, comma == std::string_view::npos ? std::string_view::npos : comma - from)));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    auto query = fold(parts.front());
    // A name that does not fold, or folds to nothing, finds nothing.
    if (!query || query->empty()) return out;
    std::vector<std::string> terms;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        auto term = fold(parts[i]);
        // One part that does not fold empties the whole answer; parts folding to nothing, as in
        // "Paris,,France", are dropped.
        if (!term) return out;
        if (!term->empty()) terms.push_back(std::move(*term));
    }
    std::vector<bool> area_ok;
    if (!terms.empty()) area_ok = areas_named_by(terms);
    // area_ok is empty when there are no terms, and then nothing is filtered.
    auto allowed = [&](std::uint32_t place) {
        return area_ok.empty() || area_ok[places_[place].area];
    };

    std::vector<Candidate> found;
    std::unordered_set<std::uint32_t> seen;
    // seen keeps each place at the first pass that found it, which is its best rank; filtered
    // places never enter.
    auto add = [&](std::uint32_t place, int rank, int distance) {
        if (allowed(place) && seen.insert(place).second) found.push_back({place, rank, distance});
    };
    const std::string_view q = *query;

    // Whole names and name starts: one range of the name order.
    auto first = std::lower_bound(
        by_name_.begin(), by_name_.end(), q,
        [&](std::uint32_t p, std::string_view v) { return folded(places_[p]) < v; });
    for (auto it = first; it != by_name_.end() && starts_with(folded(places_[*it]), q); ++it)
        add(*it, folded(places_[*it]).size() == q.size() ? whole_name : name_prefix, 0);

    // Later passes run only while fewer than limit were found. The first pass always completes, so
    // every whole-name match takes part in the sort.
    if (found.size() < limit) {
        auto w = std::lower_bound(by_word_.begin(), by_word_.end(), q,
                                  [&](const WordStart& s, std::string_view v) {
                                      return folded(places_[s.place]).substr(s.offset) < v;
                                  });
        for (; w != by_word_.end() && starts_with(folded(places_[w->place]).substr(w->offset), q);
             ++w)
            add(w->place, word_prefix, 0);
    }

    // The budget counts characters, not bytes: "zürich" is 6 characters in 7 bytes, budget 1.
    const int budget = typo_budget(character_count(q));
    // A name is at most a few dozen characters: a longer text is no typo of one.
    if (found.size() < limit && budget > 0 && q.size() <= 200) {
        // Most names fold to ASCII: those compare byte by byte, the rest by code point.
        const bool ascii_query = is_ascii(q);
        std::u32string qc;
        code_points(q, qc);
        std::vector<int> buffer;
        std::u32string name_cp;
        // Every allowed place is compared, unlike the two sorted ranges above.
        for (std::uint32_t i = 0; i < places_.size(); ++i) {
            if (!allowed(i)) continue;
            const std::string_view f = folded(places_[i]);
            int d = 0;
            // Bytes compare correctly only when both sides are ASCII, where each byte is one
            // character.
            if (ascii_query && places_[i].ascii) {
                d = prefix_distance(q, f, budget, buffer);
            } else {
                code_points(f, name_cp);
                d = prefix_distance(std::u32string_view(qc), std::u32string_view(name_cp), budget,
                                    buffer);
            }
            if (d <= budget) add(i, typo, d);  // places matched above stay where they were
        }
    }

    // Rank, then fewer typos, then larger population, then name, then place number, so equal hits
    // come out in the same order every time.
    auto order = [&](const Candidate& a, const Candidate& b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.distance != b.distance) return a.distance < b.distance;
        const Place& pa = places_[a.place];
        const Place& pb = places_[b.place];
        if (pa.population != pb.population) return pa.population > pb.population;
        if (name(pa) != name(pb)) return name(pa) < name(pb);
        return a.place < b.place;
    };
    // Only the first keep positions need ordering; partial_sort leaves the rest unsorted.
    const std::size_t keep = std::min(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(keep), found.end(),
                      order);
    for (std::size_t i = 0; i < keep; ++i) out.push_back(match_of(places_[found[i].place]));
    return out;
}

}  // namespace rotaly::geo
