/*
 * Table test for mayOpenExternally, which decides whether an address may be handed to the system's
 * default handler. The cases accept only lowercase http, https, mailto and tel addresses with
 * enough after the scheme, and refuse other schemes, capitalised schemes, leading spaces, embedded
 * control characters and empty input.
 */
#include "bridge/open_rule.hpp"

#include <gtest/gtest.h>

namespace rotaly::bridge {
namespace {

struct LinkCase {
    const char* label;
    // A string_view, so the case with an embedded NUL keeps its full length instead of ending at
    // the NUL.
    std::string_view address;
    bool allowed;
};

TEST(OpenRule, letsOnlyWebMailAndPhoneLinksReachTheDefaultHandler) {
    using namespace std::string_view_literals;
    const LinkCase cases[] = {
        {"https page", "https://example.com/path?q=1", true},
        {"http page", "http://example.com", true},
        {"mail", "mailto:someone@example.com", true},
        {"phone alone", "tel:", false},
        {"phone number", "tel:5551234567", true},
        {"international phone", "tel:+15551234567", true},
        {"international phone, one digit", "tel:+1", true},
        {"plus alone", "tel:+", false},
        {"plus before a letter", "tel:+abc", false},
        {"two pluses", "tel:++15551234567", false},
        {"plus after mailto", "mailto:+15551234567", false},
        {"plus after https", "https://+example.com", false},
        {"underscore first", "https://_dmarc.example.com", true},
        {"two characters after the scheme", "http://ab", true},
        {"one character after the scheme", "http://a", false},
        {"http alone", "http://", false},
        {"https alone", "https://", false},
        {"mailto alone", "mailto:", false},
        {"file", "file:///etc/passwd", false},
        {"javascript", "javascript:alert(1)", false},
        {"data", "data:text/html,<script>alert(1)</script>", false},
        {"smb share", "smb://server/share", false},
        {"capital scheme", "HTTPS://example.com", false},
        {"mixed-case scheme", "Mailto:someone@example.com", false},
        {"leading space", " https://example.com", false},
        {"slash after scheme", "https:///example.com", false},
        {"line break inside", "https://example.com/\nX-Injected: 1", false},
        {"nul inside", "https://example.com/\0evil"sv, false},
        {"tab inside", "https://exa\tmple.com", false},
        {"delete character", "https://example.com/\x7f", false},
        {"empty", "", false},
        {"scheme-relative", "//example.com", false},
        {"app page", "app://main/index.html", false},
    };
    for (const LinkCase& c : cases) {
        EXPECT_EQ(mayOpenExternally(c.address), c.allowed) << c.label << ": " << c.address;
    }
}

}  // namespace
}  // namespace rotaly::bridge
