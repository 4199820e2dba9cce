// Where the session tokens live between runs: the user's protected credential storage.
// Only the two slots the interface uses exist; a token is never written anywhere in the
// clear, so when the protected storage is unusable the tokens live in memory only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace rotaly::credentials {

inline constexpr std::string_view kAuthSlot = "rotaly-auth";
inline constexpr std::string_view kAdminSlot = "rotaly-admin";

bool isKnownSlot(std::string_view name);

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;
    // Thread-safe. Callers pass only known slots; the bridge commands check that first.
    virtual Result<std::optional<std::string>> get(std::string_view name) = 0;
    virtual Result<void> set(std::string_view name, std::string_view secret) = 0;
    virtual Result<void> erase(std::string_view name) = 0;
};

class MemoryCredentialStore final : public CredentialStore {
  public:
    Result<std::optional<std::string>> get(std::string_view name) override;
    Result<void> set(std::string_view name, std::string_view secret) override;
    Result<void> erase(std::string_view name) override;

  private:
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> secrets_;
};

// Uses `primary` until it fails once, then says so on `warn` (once) and keeps the tokens
// in memory for the rest of the run. What the primary held before stays readable only
// while it answers.
class FallbackCredentialStore final : public CredentialStore {
  public:
    FallbackCredentialStore(std::unique_ptr<CredentialStore> primary,
                            std::function<void(const std::string&)> warn);
    Result<std::optional<std::string>> get(std::string_view name) override;
    Result<void> set(std::string_view name, std::string_view secret) override;
    Result<void> erase(std::string_view name) override;

    bool degraded() const;

  private:
    void degrade(const std::string& reason);

    std::unique_ptr<CredentialStore> primary_;
    MemoryCredentialStore memory_;
    std::function<void(const std::string&)> warn_;
    mutable std::mutex mutex_;
    bool degraded_ = false;
};

}  // namespace rotaly::credentials
