/*
 * Turns a request path into a decompressed UI file and its content type. serve() calls resolve(),
 * which tries several candidate keys through find() and falls back to the entry page. decompress()
 * then inflates the Brotli data into a buffer sized from the entry's recorded raw size, and
 * contentTypeFor() picks the type from the answering key's extension.
 */
#include "store/store.hpp"

#include <brotli/decode.h>

#include <array>
#include <cstring>
#include <utility>

namespace rotaly::store {

// A linear scan for an exact match, so with duplicate keys the first one wins.
const StoreEntry* Store::find(std::string_view key) const {
    for (std::size_t i = 0; i < table_.count; ++i) {
        if (key == table_.entries[i].key) return &table_.entries[i];
    }
    return nullptr;
}

const StoreEntry* Store::resolve(std::string_view path) const {
    // Only one trailing slash is removed. For example, "docs/" becomes "/docs", and then "/docs",
    // "/docs.html" and "/docs/index.html" are tried. An empty path becomes "/index.html".
    if (path.ends_with('/')) path.remove_suffix(1);
    std::string key(path.empty() ? "index.html" : path);
    if (!key.starts_with('/')) key.insert(0, 1, '/');

    for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
        if (const StoreEntry* entry = find(candidate)) return entry;
    }
    // Any path that matches nothing gets the entry page.
    return find("/index.html");
}

Result<Served> Store::serve(std::string_view path) const {
    const StoreEntry* entry = resolve(path);
    if (entry == nullptr) return fail("not found");
    auto body = decompress(*entry);
    if (!body) return std::move(body).takeError();
    // The type comes from the key that answered, not from the request, so a fallback to the entry
    // page is served as text/html.
    return Served{entry->key, std::string(contentTypeFor(entry->key)), std::move(body).value()};
}

std::string_view contentTypeFor(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kTypes{{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    }};
    // Only a dot after the last slash marks an extension. "/a.b/file" has none and gets
    // application/octet-stream. Matching is case-sensitive and uses the last dot, so "/x.js.map"
    // is JSON and "/x.PNG" is octet-stream.
    const std::size_t slash = key.rfind('/');
    const std::size_t dot = key.rfind('.');
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const std::string_view extension = key.substr(dot);
        for (const auto& [suffix, type] : kTypes) {
            if (extension == suffix) return type;
        }
    }
    return "application/octet-stream";
}

Result<std::string> decompress(const StoreEntry& entry) {
    // The output buffer has exactly the recorded raw size. Brotli fails if the data would overflow
    // it, and the size check below catches output that is too short.
    std::string out(entry.rawSize, '\0');
    std::size_t outSize = out.size();
    const BrotliDecoderResult status = BrotliDecoderDecompress(
        entry.size, entry.data, &outSize, reinterpret_cast<std::uint8_t*>(out.data()));
    if (status != BROTLI_DECODER_RESULT_SUCCESS || outSize != entry.rawSize) {
        return fail(std::string("the stored file ") + entry.key + " is corrupt");
    }
    return out;
}

}  // namespace rotaly::store
