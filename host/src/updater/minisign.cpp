/*
 * Reads and writes Minisign public keys, secret keys and signature files with libsodium. Each text
 * format goes through lines(), and decodeBase64 turns its key or signature line into a blob. The
 * blob's size and two-byte algorithm tag are checked before any byte is copied out of it.
 * verifySignature and signData mirror each other: an Ed25519 signature over the data, or over its
 * 64-byte BLAKE2b hash for "ED", and then a global signature over that signature followed by the
 * trusted comment.
 */
#include "updater/minisign.hpp"

#include <sodium.h>

#include <cctype>
#include <cstring>
#include <vector>

namespace rotaly::updater {
namespace {

// sodium_init runs once, on the first call, through the function-local static; a negative result
// is kept, so every later call reports false without retrying.
bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Splits on '\n' and trims one trailing '\r' per line, so CRLF files read like LF ones; only
// trailing empty lines are dropped. Example: "a\r\nb\n\n" gives {"a", "b"}, and empty text gives
// an empty vector. A blank line in the middle stays and fails the line-count checks below.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

constexpr std::string_view kTrustedPrefix = "trusted comment: ";

}  // namespace

Result<std::string> decodeBase64(std::string_view text) {
    if (!sodiumReady()) return fail("the cryptography library could not start");
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    // Upper bound on the decoded length: 4 characters give at most 3 bytes, plus 3 for a short
    // final group. Example: a 100-character signature line leaves room for 78 bytes, and length
    // then reports the real 74.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // With no ignore set, white space inside the text makes decoding fail; only the two ends were
    // trimmed above.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return fail("not valid base64");
    }
    out.resize(length);
    return out;
}

Result<PublicKey> parsePublicKey(std::string_view fileText) {
    const auto text = lines(fileText);
    if (text.size() != 2 || !text[0].starts_with("untrusted comment:")) {
        return fail("expected a comment line and a key line");
    }
    auto blob = decodeBase64(text[1]);
    if (!blob) return fail("the key line is " + blob.error());
    // A public-key blob is the tag "Ed", an 8-byte key id and the 32-byte key, 42 bytes in all;
    // the id and key are copied from offsets 2 and 10.
    if (blob->size() != 42 || blob->compare(0, 2, "Ed") != 0)
        return fail("not an Ed25519 Minisign key");
    PublicKey key;
    std::memcpy(key.keyId.data(), blob->data() + 2, 8);
    std::memcpy(key.key.data(), blob->data() + 10, 32);
    return key;
}

Result<PublicKey> parseEncodedPublicKey(std::string_view base64Text) {
    auto file = decodeBase64(base64Text);
    if (!file) return fail("the public key is " + file.error());
    return parsePublicKey(*file);
}

Result<std::string> verifySignature(const PublicKey& key, std::string_view data,
                                    std::string_view signatureFile) {
    if (!sodiumReady()) return fail("the cryptography library could not start");
    const auto text = lines(signatureFile);
    // Four lines: untrusted comment, signature blob, trusted comment, global signature; the
    // untrusted comment is checked only for its prefix.
    if (text.size() != 4 || !text[0].starts_with("untrusted comment:") ||
        !text[2].starts_with(kTrustedPrefix)) {
        return fail("the signature file is malformed");
    }
    auto blob = decodeBase64(text[1]);
    if (!blob || blob->size() != 74) return fail("the signature line is malformed");
    auto global = decodeBase64(text[3]);
    if (!global || global->size() != crypto_sign_BYTES)
        return fail("the global signature line is malformed");

    const std::string_view algorithm(blob->data(), 2);
    if (algorithm != "ED" && algorithm != "Ed") return fail("unknown signature algorithm");
    // Key ids are compared before any cryptography, so a file made with another key gets its own
    // message rather than a failed match.
    if (std::memcmp(blob->data() + 2, key.keyId.data(), key.keyId.size()) != 0) {
        return fail("signed with a different key");
    }
    const auto* signature = reinterpret_cast<const unsigned char*>(blob->data() + 10);

    int verified = -1;
    // For "ED" the signed message is the 64-byte unkeyed BLAKE2b hash of the data; for "Ed" it is
    // the data itself.
    if (algorithm == "ED") {
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest,
                           reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                           nullptr, 0);
        verified = crypto_sign_verify_detached(signature, digest, sizeof digest, key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature,
                                               reinterpret_cast<const unsigned char*>(data.data()),
                                               data.size(), key.key.data());
    }
    if (verified != 0) return fail("the signature does not match the file");

    // The global signature covers the 64-byte file signature followed by the comment text, so the
    // comment cannot be edited or moved onto another signature; it is returned only after both
    // checks pass.
    const std::string_view trusted = text[2].substr(kTrustedPrefix.size());
    std::string signedComment(reinterpret_cast<const char*>(signature), crypto_sign_BYTES);
    signedComment.append(trusted);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                    reinterpret_cast<const unsigned char*>(signedComment.data()),
                                    signedComment.size(), key.key.data()) != 0) {
        return fail("the trusted comment was altered");
    }
    return std::string(trusted);
}

std::string encodeBase64(std::string_view bytes) {
    // ENCODED_LEN counts the terminating NUL, so the string is cut back with strlen after
    // encoding; 74 bytes give 100 characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string keyIdText(const std::array<std::uint8_t, 8>& keyId) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    // Walks from the last byte to the first, high nibble before low, so the stored little-endian
    // id prints most significant first. Example: bytes 01 02 … 08 print as 0807060504030201.
    for (std::size_t i = keyId.size(); i-- > 0;) {  // little-endian in the blob
        out += kHex[keyId[i] >> 4];
        out += kHex[keyId[i] & 15];
    }
    return out;
}

PublicKey SecretKey::publicKey() const {
    PublicKey out;
    out.keyId = keyId;
    // libsodium's 64-byte secret key ends with the 32-byte public key, so it is copied rather than
    // derived.
    std::memcpy(out.key.data(), key.data() + 32, 32);
    return out;
}

Result<SecretKey> parseSecretKey(std::string_view fileText) {
    if (!sodiumReady()) return fail("the cryptography library could not start");
    const auto text = lines(fileText);
    if (text.size() != 2 || !text[0].starts_with("untrusted comment:"))
        return fail("expected a comment line and a key line");
    auto blob = decodeBase64(text[1]);
    if (!blob) return fail("the key line is " + blob.error());
    // "Ed", KDF, checksum kind, salt (32), ops (8), memory (8), key id (8), key (64), sum (32)
    if (blob->size() != 158 || blob->compare(0, 2, "Ed") != 0)
        return fail("not an Ed25519 Minisign secret key");
    // The two bytes after "Ed" must both be zero; anything else is treated as an encrypted key and
    // refused.
    if (blob->compare(2, 2, std::string("\0\0", 2)) != 0) {
        return fail(
            "the secret key is encrypted; release signing reads an unencrypted key "
            "(minisign -G -W) kept off shared machines");
    }
    SecretKey key;
    // Offsets follow the layout listed above: 2+2+2+32+8+8 = 54 for the key id and 54+8 = 62 for
    // the 64-byte key; the trailing 32 bytes are not read.
    std::memcpy(key.keyId.data(), blob->data() + 54, 8);
    std::memcpy(key.key.data(), blob->data() + 62, 64);
    unsigned char derived[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(derived, key.key.data());
    if (std::memcmp(derived, key.key.data() + 32, sizeof derived) != 0)
        return fail("the secret key is damaged");
    return key;
}

Result<std::string> signData(const SecretKey& key, std::string_view data,
                             std::string_view trustedComment) {
    if (!sodiumReady()) return fail("the cryptography library could not start");
    // The file is line-based and lines() splits on '\n' and trims '\r', so a comment containing
    // either would not read back intact.
    if (trustedComment.find('\n') != std::string_view::npos ||
        trustedComment.find('\r') != std::string_view::npos)
        return fail("a trusted comment is one line");
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    // Same blob layout that verifySignature reads: "ED", key id, 64-byte signature, 74 bytes in
    // all.
    std::string blob = "ED";
    blob.append(reinterpret_cast<const char*>(key.keyId.data()), key.keyId.size());
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, digest, sizeof digest, key.key.data());
    blob.append(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string signedComment(reinterpret_cast<const char*>(signature), sizeof signature);
    signedComment.append(trustedComment);
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(signedComment.data()),
                         signedComment.size(), key.key.data());
    return "untrusted comment: signature from rotaly-release secret key " + keyIdText(key.keyId) +
           "\n" + encodeBase64(blob) + "\ntrusted comment: " + std::string(trustedComment) + "\n" +
           encodeBase64(std::string_view(reinterpret_cast<const char*>(global), sizeof global)) +
           "\n";
}

}  // namespace rotaly::updater
