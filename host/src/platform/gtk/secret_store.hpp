// Tokens in the Secret Service (GNOME Keyring, KWallet…) through libsecret.
#pragma once

#include "credentials/credential_store.hpp"

namespace rotaly::platform::gtk {

class SecretServiceStore final : public credentials::CredentialStore {
  public:
    Result<std::optional<std::string>> get(std::string_view name) override;
    Result<void> set(std::string_view name, std::string_view secret) override;
    Result<void> erase(std::string_view name) override;
};

}  // namespace rotaly::platform::gtk
