/*
 * Validates, loads and saves a user's dashboard layout, stored as JSON text. check walks the list
 * and stops at the first bad widget, naming it by its 1-based position. save writes the dump only
 * after check passes. load returns nothing when the stored text is missing, unparsable or not a
 * list.
 */
#include "domain/dashboard_layout.hpp"

#include <set>

#include "store/insight_store.hpp"
#include "util/time.hpp"

namespace rotaly::dashboard_layout {

namespace {

// Fails when the key is missing or not an integer, so 2.0 is refused. A missing hi means no upper
// bound.
bool integer_between(const nlohmann::json& item, const char* key, std::int64_t lo,
                     std::optional<std::int64_t> hi) {
    auto it = item.find(key);
    if (it == item.end() || !it->is_number_integer()) return false;
    auto v = it->get<std::int64_t>();
    return v >= lo && (!hi || v <= *hi);
}

}  // namespace

Status check(const nlohmann::json& layout) {
    if (!layout.is_array()) return invalid("The layout must be a list of widgets");
    if (layout.size() > kMaxItems)
        return invalid("A layout holds at most " + std::to_string(kMaxItems) + " widgets");
    std::set<std::string> ids;
    for (std::size_t n = 0; n < layout.size(); ++n) {
        const auto& item = layout[n];
        // Positions count from 1: the third widget is reported as "Widget 3: ".
        auto where = "Widget " + std::to_string(n + 1) + ": ";
        if (!item.is_object()) return invalid(where + "must be an object");
        auto i = item.find("i");
        if (i == item.end() || !i->is_string() || i->get<std::string>().empty())
            return invalid(where + "i must be a non-empty text");
        // A false second from insert means the same i appeared on an earlier widget.
        if (!ids.insert(i->get<std::string>()).second)
            return invalid(where + "i \"" + i->get<std::string>() + "\" is used twice");
        auto type = item.find("type");
        if (type == item.end() || !type->is_string() || type->get<std::string>().empty())
            return invalid(where + "type must be a non-empty text");
        if (!integer_between(item, "x", 0, 11))
            return invalid(where + "x must be a whole number 0-11");
        if (!integer_between(item, "y", 0, std::nullopt))
            return invalid(where + "y must be a whole number 0 or more");
        if (!integer_between(item, "w", 1, 12))
            return invalid(where + "w must be a whole number 1-12");
        if (!integer_between(item, "h", 1, std::nullopt))
            return invalid(where + "h must be a whole number 1 or more");
    }
    return ok();
}

std::optional<nlohmann::json> load(store::Connection& db, const std::string& org_id,
                                   const std::string& user_id) {
    auto text = store::insight::layout_of(db, org_id, user_id);
    if (!text) return std::nullopt;
    // With exceptions off, bad text yields a discarded value instead of throwing.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
    return parsed;
}

Status save(store::Connection& db, const std::string& org_id, const std::string& user_id,
            const nlohmann::json& layout) {
    if (auto s = check(layout); !s) return s;
    // The layout passed in is dumped whole, so keys check ignores are stored as well.
    store::insight::save_layout(db, org_id, user_id, layout.dump(), now_iso());
    return ok();
}

}  // namespace rotaly::dashboard_layout
