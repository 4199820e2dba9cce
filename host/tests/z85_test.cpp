/*
 * Checks the Z85 codec against the published test vector, an all-zero and an all-ones word, and
 * its input rules. Encoding takes whole 4-byte groups; decoding takes whole 5-character groups of
 * alphabet characters whose value fits in 32 bits. Launch keys must be 20 characters that decode
 * to 16 bytes, and eight calls must give eight distinct keys.
 */
#include "lib/z85.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "lib/config.hpp"

namespace rotaly {
namespace {

TEST(Z85, encodesThePublishedTestVector) {
    const std::array<std::uint8_t, 8> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(z85Encode(bytes), "HelloWorld");
    EXPECT_EQ(z85Decode("HelloWorld"), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Z85, roundTripsTheExtremes) {
    const std::array<std::uint8_t, 8> bytes = {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    const auto text = z85Encode(bytes);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "00000%nSc0");
    EXPECT_EQ(z85Decode(*text), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

TEST(Z85, refusesLengthsThatAreNotWholeGroupsAndForeignCharacters) {
    const std::array<std::uint8_t, 3> three = {1, 2, 3};
    // Three bytes is not a multiple of four, so encoding yields nothing.
    EXPECT_FALSE(z85Encode(three));
    // Six characters is not a multiple of five.
    EXPECT_FALSE(
        z85Decode("Hello"
                  "W"));
    // '~' is not in the Z85 alphabet.
    EXPECT_FALSE(z85Decode("Hell~"));
    EXPECT_FALSE(z85Decode("%%%%%"));  // above 2^32 - 1
}

TEST(LaunchKey, isTwentyZ85CharactersOfSixteenFreshBytes) {
    std::set<std::string> seen;
    for (int i = 0; i < 8; ++i) {
        auto key = newLaunchKey();
        ASSERT_TRUE(key.ok()) << key.error();
        EXPECT_EQ(key->size(), 20u);
        const auto bytes = z85Decode(*key);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), 16u);
        seen.insert(*key);
    }
    // Any repeated key would shrink the set below eight.
    EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
}  // namespace rotaly
