/*
 * Gives reads an ETag and answers 304 with an empty body when If-None-Match already holds that
 * tag. versioned_read tags by the organisation's stored version and a hash of the caller and the
 * variant, so build() runs only on a miss. hashed_read tags by a hash of the finished body. Both
 * mark the reply private, no-cache so clients always revalidate.
 */
#include "http/conditional.hpp"

#include <cstdint>
#include <cstdio>

#include "store/version_store.hpp"

namespace rotaly::http {

namespace {

// 64-bit FNV-1a; passing one result as the next call's start chains hashes, as the tag builders
// do.
std::uint64_t fnv1a(std::string_view text, std::uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// True when the header lists `tag` (or is "*"); weak and strong forms compare equal.
bool matches(std::string_view header, std::string_view tag) {
    while (!header.empty()) {
        auto comma = header.find(',');
        auto item = header.substr(0, comma);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // The W/ prefix is dropped, so a weak echo of the tag still matches.
        if (item.substr(0, 2) == "W/") item.remove_prefix(2);
        if (item == "*" || item == tag) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace

Reply versioned_read(RequestContext& ctx, std::string_view variant,
                     const std::function<Reply()>& build) {
    const auto& who = ctx.auth();
    auto version = store::org_versions::current(ctx.db(), who.org_id);
    // Chained over user id, then role, then variant; with org version 42 the tag reads "42-"
    // followed by 16 hex digits, in quotes.
    auto h = fnv1a(variant, fnv1a(who.role, fnv1a(who.id)));
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%lld-%016llx\"", static_cast<long long>(version),
                  static_cast<unsigned long long>(h));
    auto if_none_match = ctx.req.get_header_value("If-None-Match");
    // On a match build() is never called, so the list is not read.
    Reply reply =
        (!if_none_match.empty() && matches(if_none_match, tag)) ? Reply{304, {}, {}, {}} : build();
    // Private: the answer is the caller's; no-cache: always asked again, cheaply.
    reply.header("ETag", tag).header("Cache-Control", "private, no-cache");
    return reply;
}

Reply hashed_read(RequestContext& ctx, const nlohmann::json& body) {
    auto text = body.dump();
    char tag[40];
    std::snprintf(tag, sizeof tag, "\"b-%016llx\"",
                  static_cast<unsigned long long>(fnv1a(text, fnv1a(ctx.auth().id))));
    auto if_none_match = ctx.req.get_header_value("If-None-Match");
    Reply reply = (!if_none_match.empty() && matches(if_none_match, tag))
                      ? Reply{304, {}, {}, {}}
                      : Reply::text(std::move(text), "application/json");
    reply.header("ETag", tag).header("Cache-Control", "private, no-cache");
    return reply;
}

}  // namespace rotaly::http
