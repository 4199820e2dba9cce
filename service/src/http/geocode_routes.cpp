// GET /api/geocode/search: the address search of the location editors, served offline from
// the place index (geo/place_index.hpp). Any signed-in member may search.

#include <charconv>

#include "app/app.hpp"
#include "geo/fold.hpp"
#include "geo/place_lookup.hpp"
#include "http/api.hpp"
#include "util/result.hpp"

namespace rotaly::http {

namespace {

// Text bounds are counted in characters via character_count, not bytes.
constexpr std::size_t shortest_text = 3;
constexpr std::size_t longest_text = 200;
constexpr int default_limit = 5;
constexpr int largest_limit = 20;
// How long a search waits for an index still loading before answering 503.
constexpr std::chrono::milliseconds load_patience{2000};

std::string trimmed(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// from_chars must consume the whole value, so "5x" and "+5" are refused; "0", "-1" and "21" fail
// the range check.
int limit_of(const RequestContext& ctx) {
    auto text = ctx.query("limit");
    if (!text) return default_limit;
    int n = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
    if (ec != std::errc{} || end != text->data() + text->size() || n < 1 || n > largest_limit)
        throw Failure(invalid("limit must be a whole number from 1 to 20."));
    return n;
}

json to_json(const geo::PlaceMatch& m) {
    return {{"label", m.label},
            {"context", m.context},
            {"latitude", m.latitude},
            {"longitude", m.longitude},
            {"address", m.address}};
}

}  // namespace

void register_geocode_routes(Api& api) {
    api.get("/api/geocode/search", Access::member, [](RequestContext& ctx) {
        const int limit = limit_of(ctx);
        // A missing q becomes "", which falls under the three-character minimum and gets [].
        const std::string text = trimmed(ctx.query("q").value_or(""));
        // fold serves here only as a UTF-8 check; its result is not used further.
        if (!geo::fold(text)) throw Failure(invalid("The search text is not valid UTF-8."));
        const std::size_t characters = geo::character_count(text);
        if (characters > longest_text)
            throw Failure(invalid("The search text must be at most 200 characters."));
        // Short text answers [] before the index is touched, so it never waits or gets 503.
        if (characters < shortest_text) return Reply::json(json::array());

        auto& places = ctx.app().places();
        // Waits up to two seconds. A ready index proceeds, an unavailable one gives 503 with its
        // problem text, and any other state gives 503 saying lookup is starting.
        switch (places.wait(load_patience)) {
            case geo::PlaceLookup::State::ready:
                break;
            case geo::PlaceLookup::State::unavailable:
                return Reply::json({{"error", places.problem()}}, 503);
            default:
                return Reply::json({{"error", "Address lookup is starting"}}, 503);
        }
        json list = json::array();
        // limit is already 1 to 20, so the cast cannot wrap.
        for (const auto& m : places.index().search(text, static_cast<std::size_t>(limit)))
            list.push_back(to_json(m));
        return Reply::json(list);
    });
}

}  // namespace rotaly::http
