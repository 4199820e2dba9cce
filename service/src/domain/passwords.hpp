#pragma once
// argon2id password hashes (libsodium's crypto_pwhash_str, self-describing strings).

#include <string>

#include "app/config.hpp"

namespace rotaly::passwords {

std::string hash(const std::string& password, PasswordCost cost);
bool verify(const std::string& stored_hash, const std::string& password);

// Six random decimal digits, as text (codes of e-mail verification and reset).
std::string random_code();
// A keyed hash of a one-time code, so the stored value cannot be used as the code.
std::string code_digest(const std::string& key, const std::string& code);

}  // namespace rotaly::passwords
