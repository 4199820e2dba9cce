#pragma once
// Secrets at rest (webhook signing secrets, chat addresses): libsodium's secretbox under a
// 32-byte key kept in a file beside the database, created 0600 on first use.

#include <optional>
#include <string>

namespace rotaly {

class SecretBox {
  public:
    explicit SecretBox(std::string key) : key_(std::move(key)) {}
    // Hex of a fresh nonce followed by the sealed text.
    std::string seal(const std::string& plain) const;
    // nullopt when the text was sealed under another key or damaged.
    std::optional<std::string> open(const std::string& sealed) const;

  private:
    std::string key_;
};

}  // namespace rotaly
