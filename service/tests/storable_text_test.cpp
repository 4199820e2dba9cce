// Both engines keep the same text: UTF-8 without NUL characters. Other bytes in an address or
// a body are refused with 400 before they reach SQL, where PostgreSQL would fail and cut text.

#include "support/service_fixture.hpp"

namespace rotaly::testing {
namespace {

class StorableTextTest : public ServiceTest {};

TEST_F(StorableTextTest, bytes_that_are_not_utf8_or_hold_a_nul_are_refused_alike) {
    auto owner = register_org("Acme Care", "owner@acme.test");
    struct Case {
        const char* label;
        std::string text;
        bool storable;
    } cases[] = {
        {"plain", "Ana Silva", true},
        {"accents and emoji", "Zoë 🌙 Ñuñez", true},
        {"four-byte edge U+10FFFF", "\xF4\x8F\xBF\xBF", true},
        {"lone continuation byte", "abc\x80", false},
        {"0xFF", "\xFF", false},
        {"overlong slash", "\xC0\xAF", false},
        {"surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"cut short", "caf\xC3", false},
        {"NUL inside", std::string("Ana\0Silva", 9), false},
    };
    for (const auto& c : cases) {
        // A path parameter (percent-encoded bytes) and a stored name.
        std::string encoded;
        for (unsigned char ch : c.text) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", ch);
            encoded += buf;
        }
        auto read = get("/api/clients/" + encoded, owner);
        EXPECT_EQ(read.status, c.storable ? 404 : 400) << c.label << " " << read;

        // The body as a client might send it: the bytes as they are, a NUL escaped.
        std::string body = "{\"full_name\":\"";
        for (char ch : c.text) body += ch == '\0' ? std::string("\\u0000") : std::string(1, ch);
        body += "\"}";
        auto profile =
            raw("PUT", "/api/profile", body,
                {{"Authorization", "Bearer " + owner.token}, {"Content-Type", "application/json"}});
        if (c.storable) {
            EXPECT_EQ(profile.status, 200) << c.label << " " << profile;
            EXPECT_EQ(get("/api/profile", owner).data.value("full_name", ""), c.text) << c.label;
        } else {
            EXPECT_EQ(profile.status, 400) << c.label << " " << profile;
        }
    }
}

}  // namespace
}  // namespace rotaly::testing
