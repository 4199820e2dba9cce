/*
 * Encrypts and authenticates short secrets with libsodium's secretbox under the object's key and
 * carries them as hex text. seal lays out a random nonce, then the MAC and ciphertext. open
 * reverses that layout and rejects anything that fails the length or authentication check.
 */
#include "domain/secret_box.hpp"

#include <sodium.h>

#include <vector>

namespace rotaly {

std::string SecretBox::seal(const std::string& plain) const {
    std::vector<unsigned char> out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   plain.size());
    // A fresh random nonce per call, so sealing the same text twice gives different output.
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          out.data(), reinterpret_cast<const unsigned char*>(key_.data()));
    // One extra byte holds the terminating NUL that sodium_bin2hex writes; pop_back removes it
    // afterwards.
    std::string hex(out.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), out.data(), out.size());
    hex.pop_back();
    return hex;
}

std::optional<std::string> SecretBox::open(const std::string& sealed) const {
    std::vector<unsigned char> bin(sealed.size() / 2 + 1);
    size_t len = 0;
    if (sodium_hex2bin(bin.data(), bin.size(), sealed.c_str(), sealed.size(), nullptr, &len,
                       nullptr) != 0)
        return std::nullopt;
    // Input shorter than nonce plus MAC cannot hold even an empty secret.
    if (len < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    std::string plain(len - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Fails when the MAC does not verify, which rejects a wrong key or any changed byte.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   bin.data() + crypto_secretbox_NONCEBYTES,
                                   len - crypto_secretbox_NONCEBYTES, bin.data(),
                                   reinterpret_cast<const unsigned char*>(key_.data())) != 0)
        return std::nullopt;
    return plain;
}

}  // namespace rotaly
