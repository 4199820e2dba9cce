// The store of UI files: a read-only table compiled into the executable, one Brotli-
// compressed entry per file of the UI's build output, keyed by "/path".
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace rotaly::store {

struct StoreEntry {
    const char* key;  // "/index.html", "/assets/index-1a2b3c.js", …
    const unsigned char* data;
    std::size_t size;     // compressed bytes
    std::size_t rawSize;  // bytes after decompression
};

struct StoreTable {
    const StoreEntry* entries;
    std::size_t count;
};

struct Served {
    std::string key;  // the entry that answered
    std::string contentType;
    std::string body;  // decompressed
};

class Store {
  public:
    explicit Store(StoreTable table) : table_(table) {}

    const StoreEntry* find(std::string_view key) const;

    // The entry a request path resolves to: the path without one trailing "/" ("" means
    // "index.html"), then that path + ".html", + "/index.html", then "index.html" itself.
    // nullptr only when even index.html is missing.
    const StoreEntry* resolve(std::string_view path) const;

    // resolve() plus decompression; fails only for a missing index or a corrupt entry.
    Result<Served> serve(std::string_view path) const;

    std::size_t size() const { return table_.count; }
    const StoreTable& table() const { return table_; }

  private:
    StoreTable table_;
};

// Content type by the key's extension; unknown extensions are application/octet-stream.
std::string_view contentTypeFor(std::string_view key);

Result<std::string> decompress(const StoreEntry& entry);

}  // namespace rotaly::store
