/*
 * Two stores sit behind one interface. One is a map guarded by its own mutex. The other is a
 * fallback that sends each get, set and erase to the primary store until the first call fails.
 * After that it warns once and serves every later call from its own memory store. The degraded
 * flag is never cleared, so the primary is not asked again during the run.
 */
#include "credentials/credential_store.hpp"

namespace rotaly::credentials {

bool isKnownSlot(std::string_view name) {
    return name == kAuthSlot || name == kAdminSlot;
}

// The std::less<> comparator lets the string_view be looked up without building a string. A
// missing slot is a success holding an empty optional, not an error.
Result<std::optional<std::string>> MemoryCredentialStore::get(std::string_view name) {
    std::lock_guard lock(mutex_);
    const auto found = secrets_.find(name);
    if (found == secrets_.end()) return std::optional<std::string>();
    return std::optional<std::string>(found->second);
}

Result<void> MemoryCredentialStore::set(std::string_view name, std::string_view secret) {
    std::lock_guard lock(mutex_);
    secrets_.insert_or_assign(std::string(name), std::string(secret));
    return {};
}

Result<void> MemoryCredentialStore::erase(std::string_view name) {
    std::lock_guard lock(mutex_);
    // Erasing a name that was never set still succeeds.
    if (const auto found = secrets_.find(name); found != secrets_.end()) secrets_.erase(found);
    return {};
}

FallbackCredentialStore::FallbackCredentialStore(std::unique_ptr<CredentialStore> primary,
                                                 std::function<void(const std::string&)> warn)
    : primary_(std::move(primary)), warn_(std::move(warn)) {}

bool FallbackCredentialStore::degraded() const {
    std::lock_guard lock(mutex_);
    return degraded_;
}

void FallbackCredentialStore::degrade(const std::string& reason) {
    {
        std::lock_guard lock(mutex_);
        if (degraded_) return;
        degraded_ = true;
    }
    if (warn_) {
        warn_("The protected credential storage is unavailable (" + reason +
              "); sign-ins are kept in memory only and end with this run.");
    }
}

Result<std::optional<std::string>> FallbackCredentialStore::get(std::string_view name) {
    if (!degraded()) {
        auto stored = primary_->get(name);
        if (stored) return stored;
        // The primary's error is never returned. The same call is retried on memory, which holds
        // nothing the primary stored earlier.
        degrade(stored.error());
    }
    return memory_.get(name);
}

Result<void> FallbackCredentialStore::set(std::string_view name, std::string_view secret) {
    if (!degraded()) {
        auto stored = primary_->set(name, secret);
        if (stored) return stored;
        degrade(stored.error());
    }
    return memory_.set(name, secret);
}

Result<void> FallbackCredentialStore::erase(std::string_view name) {
    if (!degraded()) {
        auto erased = primary_->erase(name);
        if (erased) return erased;
        degrade(erased.error());
    }
    return memory_.erase(name);
}

}  // namespace rotaly::credentials
