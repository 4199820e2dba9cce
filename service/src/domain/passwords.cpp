/*
 * Hashes and checks passwords with libsodium's argon2id string format, and makes six-digit
 * one-time codes along with their keyed HMAC-SHA256 digests.
 */
#include "domain/passwords.hpp"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>

namespace rotaly::passwords {

std::string hash(const std::string& password, PasswordCost cost) {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    // The minimal cost uses libsodium's lowest limits for both work and memory.
    if (cost == PasswordCost::minimal) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    }
    char out[crypto_pwhash_STRBYTES];
    // A non-zero return means the memory limit could not be met, and it is raised as an exception
    // rather than answered as an empty hash.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool verify(const std::string& stored_hash, const std::string& password) {
    // The stored string carries its own algorithm and limits, so the cost used to make it is not
    // needed here.
    return crypto_pwhash_str_verify(stored_hash.c_str(), password.data(), password.size()) == 0;
}

std::string random_code() {
    char buf[8];
    // Picks uniformly from 0 to 999999 and pads to six digits, so 42 becomes "000042". The buffer
    // holds the six digits and the terminator.
    std::snprintf(buf, sizeof buf, "%06u", randombytes_uniform(1000000));
    return buf;
}

std::string code_digest(const std::string& key, const std::string& code) {
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()),
                                key.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(code.data()),
                                  code.size());
    crypto_auth_hmacsha256_final(&st, mac);
    // The 32-byte MAC becomes 64 hex characters plus the terminator.
    char hex[sizeof mac * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return hex;
}

}  // namespace rotaly::passwords
