/*
 * Checks the in-memory credential store and the fallback store that wraps a protected storage.
 * FlakyStore forwards to a MemoryCredentialStore until broken is set, after which every call
 * fails, so the tests can switch the primary store off and on after handing its ownership to
 * FallbackCredentialStore. The fallback tests collect warnings through the callback to check how
 * often a warning is logged and what it says.
 */
#include <gtest/gtest.h>

#include <vector>

#include "credentials/credential_store.hpp"

namespace rotaly::credentials {
namespace {

// A protected storage that works until told to break.
class FlakyStore final : public CredentialStore {
  public:
    // Flipped by tests through a reference taken before the store is moved into the fallback.
    bool broken = false;
    MemoryCredentialStore inner;
    Result<std::optional<std::string>> get(std::string_view name) override {
        if (broken) return fail("no keyring");
        return inner.get(name);
    }
    Result<void> set(std::string_view name, std::string_view secret) override {
        if (broken) return fail("no keyring");
        return inner.set(name, secret);
    }
    Result<void> erase(std::string_view name) override {
        if (broken) return fail("no keyring");
        return inner.erase(name);
    }
};

// Slots are independent: erasing one leaves the other, and erasing an already empty slot still
// succeeds.
TEST(MemoryCredentialStore, keepsEachSlotApart) {
    MemoryCredentialStore store;
    ASSERT_TRUE(store.set(kAuthSlot, "member-token").ok());
    ASSERT_TRUE(store.set(kAdminSlot, "admin-token").ok());
    EXPECT_EQ(*store.get(kAuthSlot), "member-token");
    ASSERT_TRUE(store.erase(kAuthSlot).ok());
    EXPECT_EQ(*store.get(kAuthSlot), std::nullopt);
    EXPECT_EQ(*store.get(kAdminSlot), "admin-token");
    EXPECT_TRUE(store.erase(kAuthSlot).ok()) << "erasing an empty slot is not an error";
}

TEST(FallbackCredentialStore, writesThroughToTheProtectedStorageWhileItWorks) {
    auto primary = std::make_unique<FlakyStore>();
    // The reference is taken before the unique_ptr is moved, so the test can still read inner
    // afterwards.
    FlakyStore& flaky = *primary;
    std::vector<std::string> warnings;
    FallbackCredentialStore store(std::move(primary),
                                  [&](const std::string& w) { warnings.push_back(w); });

    ASSERT_TRUE(store.set(kAuthSlot, "t1").ok());
    EXPECT_EQ(*flaky.inner.get(kAuthSlot), "t1");
    EXPECT_TRUE(warnings.empty());
    // degraded stays false while the primary storage accepts writes.
    EXPECT_FALSE(store.degraded());
}

// With the primary failing, set, get and erase all succeed from memory, and several failed calls
// yield a single warning that says "memory only" and does not contain the token.
TEST(FallbackCredentialStore, keepsTokensInMemoryOnlyAndSaysSoOnceWhenTheStorageFails) {
    auto primary = std::make_unique<FlakyStore>();
    FlakyStore& flaky = *primary;
    flaky.broken = true;
    std::vector<std::string> warnings;
    FallbackCredentialStore store(std::move(primary),
                                  [&](const std::string& w) { warnings.push_back(w); });

    ASSERT_TRUE(store.set(kAuthSlot, "secret-token").ok());
    EXPECT_EQ(*store.get(kAuthSlot), "secret-token");
    ASSERT_TRUE(store.set(kAdminSlot, "admin").ok());
    ASSERT_TRUE(store.erase(kAuthSlot).ok());
    EXPECT_EQ(*store.get(kAuthSlot), std::nullopt);

    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("memory only"), std::string::npos);
    EXPECT_EQ(warnings[0].find("secret-token"), std::string::npos)
        << "a token never reaches the log";
    // Even once the storage answers again, this run stays in memory: no half-and-half state.
    flaky.broken = false;
    // The admin token still comes from memory and never reaches the recovered inner store.
    EXPECT_EQ(*store.get(kAdminSlot), "admin");
    EXPECT_EQ(*flaky.inner.get(kAdminSlot), std::nullopt);
}

}  // namespace
}  // namespace rotaly::credentials
