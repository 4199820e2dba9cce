// Minisign signatures (Ed25519, prehashed "ED" or legacy "Ed") checked with libsodium.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace rotaly::updater {

struct PublicKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 32> key{};
};

// From the text of a public-key file (comment line, then the base64 key line).
Result<PublicKey> parsePublicKey(std::string_view fileText);
// From the build setting: base64 of that file.
Result<PublicKey> parseEncodedPublicKey(std::string_view base64Text);

// Checks `signatureFile` (the text of a .minisig file) over `data`, including the global
// signature that binds the trusted comment.
Result<void> verifySignature(const PublicKey& key, std::string_view data,
                             std::string_view signatureFile);

// libsodium's original-variant base64, ignoring surrounding white space.
Result<std::string> decodeBase64(std::string_view text);

}  // namespace rotaly::updater
