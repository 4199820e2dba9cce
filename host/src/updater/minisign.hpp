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
// signature that binds the trusted comment; gives back that trusted comment.
Result<std::string> verifySignature(const PublicKey& key, std::string_view data,
                                    std::string_view signatureFile);

// An unencrypted Minisign secret key (made with `minisign -G -W`).
struct SecretKey {
    std::array<std::uint8_t, 8> keyId{};
    std::array<std::uint8_t, 64> key{};  // libsodium's Ed25519 secret key (seed ‖ public)
    PublicKey publicKey() const;
};

// From the text of a secret-key file; an encrypted key is refused with a sentence.
Result<SecretKey> parseSecretKey(std::string_view fileText);

// A prehashed ("ED") signature file over `data` whose trusted comment is `trustedComment`.
Result<std::string> signData(const SecretKey& key, std::string_view data,
                             std::string_view trustedComment);

// The key id as Minisign prints it (16 hex digits).
std::string keyIdText(const std::array<std::uint8_t, 8>& keyId);

std::string encodeBase64(std::string_view bytes);

// libsodium's original-variant base64, ignoring surrounding white space.
Result<std::string> decodeBase64(std::string_view text);

}  // namespace rotaly::updater
