// Registration, verification, sign-in and password reset, with their refusals.

#include <chrono>
#include <fstream>
#include <sstream>

#include "support/service_fixture.hpp"
#include "util/time.hpp"

namespace rotaly::testing {
namespace {

using namespace std::chrono_literals;

// Fixture that wraps the inherited post helper, so each test names the auth endpoint it drives
// instead of repeating paths and field names.
class AuthTest : public ServiceTest {
  protected:
    // Registers a new organisation with fixed organisation and full names and leaves the account
    // unverified. The password has a default, so tests that only need an address pass one
    // argument.
    Response register_only(const std::string& email,
                           const std::string& password = "owner-password") {
        return post("/api/auth/register-org", {{"org_name", "Acme Care"},
                                               {"full_name", "Ada Owner"},
                                               {"email", email},
                                               {"password", password}});
    }
    // Sends the credentials exactly as given, with no trimming or case folding, so tests can check
    // that the service normalises the address itself.
    Response login(const std::string& email, const std::string& password) {
        return post("/api/auth/desktop-login", {{"email", email}, {"password", password}});
    }
    // Submits an email verification code. The response comes back unchecked so that refusal tests
    // can inspect its status and error text.
    Response verify(const std::string& email, const std::string& code) {
        return post("/api/auth/verify-email", {{"email", email}, {"code", code}});
    }
    // Returns a six-digit string that always differs from the mailed code: all ones if the code
    // happens to be all zeros, otherwise all zeros.
    static std::string wrong_code(const std::string& code) {
        return code == "000000" ? "111111" : "000000";
    }
};

TEST_F(AuthTest, registration_asks_for_verification_and_mails_a_six_digit_code) {
    // The address is registered in mixed case, while the later lookups use lower case, so this
    // also checks that the address is stored folded.
    auto r = register_only("Ada@Acme.test");
    ASSERT_EQ(r.status, 200) << r;
    EXPECT_EQ(r.data["requires_verification"], true);
    // No token is issued before verification; the account gets one only after the code is
    // confirmed.
    EXPECT_FALSE(r.data.contains("token"));
    EXPECT_EQ(r.data["role"], "owner");
    EXPECT_EQ(r.data["full_name"], "Ada Owner");
    // A six-character code found under the lower-case address shows that the code was stored under
    // the folded form.
    std::string code = last_code("ada@acme.test");
    ASSERT_EQ(code.size(), 6u);

    // Reads the whole mail log but parses only its first line as JSON, so the registration mail
    // must be the first entry written.
    std::ifstream log(mail_log_path());
    std::stringstream text;
    text << log.rdbuf();
    auto line = json::parse(text.str().substr(0, text.str().find('\n')));
    EXPECT_EQ(line["to"], "ada@acme.test");
    EXPECT_EQ(line["code"], code);
    // The subject only has to contain the word, so the wording around it may change.
    EXPECT_NE(line["subject"].get<std::string>().find("verification"), std::string::npos);
}

TEST_F(AuthTest, verification_signs_in_with_a_token_carrying_the_org_id_claim) {
    ASSERT_EQ(register_only("ada@acme.test").status, 200);
    auto v = verify("ada@acme.test", last_code("ada@acme.test"));
    ASSERT_EQ(v.status, 200) << v;
    // The token is split at its first two dots. The segment between them is the claims part, and a
    // missing second dot fails the assertion below.
    std::string token = v.data["token"];
    auto first = token.find('.');
    auto second = token.find('.', first + 1);
    ASSERT_NE(second, std::string::npos);
    // For example, dots at positions 10 and 50 give the 39 characters from 11 to 49.
    std::string payload = token.substr(first + 1, second - first - 1);
    // base64url → JSON, by hand so the test does not trust the service's decoder.
    std::string b64 = payload;
    // Maps the URL-safe characters back to the standard alphabet and pads to a multiple of four.
    // For example, a 22-character payload gains two '=' signs.
    for (auto& c : b64) c = c == '-' ? '+' : c == '_' ? '/' : c;
    while (b64.size() % 4) b64 += '=';
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string decoded;
    // bits starts at -8 so that a byte is emitted only once eight bits are pending. The first
    // character brings it to -2 and the second to 4, which emits the top 8 of those 12 bits and
    // leaves 4 pending.
    int val = 0, bits = -8;
    for (char c : b64) {
        // Padding ends the input; any bits left over after the last full byte are dropped.
        if (c == '=') break;
        // Each character adds its six-bit index at the low end of val.
        val = (val << 6) + static_cast<int>(alphabet.find(c));
        bits += 6;
        if (bits >= 0) {
            // Takes the 8 bits just above the pending remainder, which is bits wide.
            decoded.push_back(static_cast<char>((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    auto claims = json::parse(decoded);
    EXPECT_EQ(claims["org_id"], v.data["org_id"]);
    // An expiry later than the issue time shows that the token carries a lifetime.
    EXPECT_GT(claims["exp"].get<long long>(), claims["iat"].get<long long>());
    // The service itself must accept the token on the session endpoint, beyond its claims merely
    // looking right.
    EXPECT_EQ(get("/api/auth/session", token).status, 200);
}

TEST_F(AuthTest, sign_in_answers_the_sign_in_record) {
    auto owner = register_org("Acme Care", "ada@acme.test", "owner-password", "Ada Owner");
    // Upper case plus a trailing space: sign-in must trim and fold the address to match the
    // registered one.
    auto r = login("ADA@acme.test ", "owner-password");
    ASSERT_EQ(r.status, 200) << r;
    // Every field of the sign-in record, the ids compared below included, must be a JSON string.
    for (const char* key : {"token", "user_id", "full_name", "role", "org_id"})
        EXPECT_TRUE(r.data[key].is_string()) << key;
    EXPECT_EQ(r.data["user_id"], owner.user_id);
    EXPECT_EQ(r.data["org_id"], owner.org_id);
    EXPECT_EQ(r.data["full_name"], "Ada Owner");
}

TEST_F(AuthTest, sign_in_refusals) {
    // Left unverified so that the 403 case below is reached.
    ASSERT_EQ(register_only("new@acme.test").status, 200);  // never verified
    // A verified account in a separate organisation, used by the wrong-password case.
    register_org("Other", "ada@acme.test", "owner-password");
    // Each case pairs a status with a fragment of the error text. The first two cases share one
    // message, so the answer does not reveal whether an account exists.
    struct Case {
        const char* label;
        const char* email;
        const char* password;
        int status;
        const char* text;
    } cases[] = {
        {"wrong password", "ada@acme.test", "not-the-password", 401, "Invalid email or password"},
        {"unknown account", "nobody@acme.test", "owner-password", 401, "Invalid email or password"},
        {"not verified", "new@acme.test", "owner-password", 403, "verify your email"},
    };
    for (const auto& c : cases) {
        auto r = login(c.email, c.password);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        // The text is matched as a substring, so the message may carry more words around it.
        EXPECT_NE(r.error().find(c.text), std::string::npos) << c.label << ": " << r;
    }
}

TEST_F(AuthTest, an_unverified_account_with_a_wrong_password_does_not_learn_it_is_unverified) {
    ASSERT_EQ(register_only("new@acme.test").status, 200);
    // The password is checked before verification: a wrong password gets 401 rather than the 403
    // that would confirm the account exists.
    auto r = login("new@acme.test", "guessing-wrong");
    EXPECT_EQ(r.status, 401) << r;
}

TEST_F(AuthTest, verification_refusals) {
    ASSERT_EQ(register_only("ada@acme.test").status, 200);
    std::string code = last_code("ada@acme.test");
    // The three refusals stay below the five-attempt limit tested further down, so the right code
    // still succeeds at the end.
    struct Case {
        const char* label;
        std::string code;
        int status;
    } cases[] = {
        {"not six digits", "12345", 400},
        {"letters", "12a456", 400},
        {"wrong code", wrong_code(code), 400},
    };
    for (const auto& c : cases) {
        auto r = verify("ada@acme.test", c.code);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_FALSE(r.error().empty()) << c.label;
    }
    // The code succeeds once. On reuse it only has to answer something other than 200, since the
    // account is now verified.
    EXPECT_EQ(verify("ada@acme.test", code).status, 200);
    EXPECT_NE(verify("ada@acme.test", code).status, 200) << "a used code works only once";
}

TEST_F(AuthTest, a_code_expires_after_fifteen_minutes) {
    ASSERT_EQ(register_only("ada@acme.test").status, 200);
    // Just past the lifetime and without a resend, so the original code is the one submitted.
    set_clock_offset_for_tests(15min + 1s);
    auto r = verify("ada@acme.test", last_code("ada@acme.test"));
    EXPECT_EQ(r.status, 400) << r;
    EXPECT_NE(r.error().find("expired"), std::string::npos) << r;
}

TEST_F(AuthTest, five_wrong_codes_use_up_the_code_even_the_right_one_after) {
    ASSERT_EQ(register_only("ada@acme.test").status, 200);
    std::string code = last_code("ada@acme.test");
    // After five wrong guesses, the right code gets 429, which marks the code as spent rather than
    // wrong.
    for (int i = 0; i < 5; ++i) EXPECT_NE(verify("ada@acme.test", wrong_code(code)).status, 200);
    auto r = verify("ada@acme.test", code);
    EXPECT_EQ(r.status, 429) << r;
    EXPECT_NE(r.error().find("Request a new code"), std::string::npos) << r;

    // A new code works again.
    set_clock_offset_for_tests(61s);
    // The offset clears the one-minute resend wait, and the new code replaces the spent one.
    ASSERT_EQ(post("/api/auth/resend-verification", {{"email", "ada@acme.test"}}).status, 204);
    EXPECT_EQ(verify("ada@acme.test", last_code("ada@acme.test")).status, 200);
}

TEST_F(AuthTest, resending_is_allowed_once_a_minute_and_replaces_the_code) {
    ASSERT_EQ(register_only("ada@acme.test").status, 200);
    std::string first = last_code("ada@acme.test");
    // A resend straight after registration falls within the minute and is refused.
    auto soon = post("/api/auth/resend-verification", {{"email", "ada@acme.test"}});
    EXPECT_EQ(soon.status, 429) << soon;
    EXPECT_FALSE(soon.error().empty());

    // Sixty-one seconds clears the one-minute wait.
    set_clock_offset_for_tests(61s);
    EXPECT_EQ(post("/api/auth/resend-verification", {{"email", "ada@acme.test"}}).status, 204);
    std::string second = last_code("ada@acme.test");
    // A new random code can equal the old one by chance, so the old code is checked only when the
    // two differ.
    if (second != first) {
        EXPECT_EQ(verify("ada@acme.test", first).status, 400) << "the old code is retired";
    }
    EXPECT_EQ(verify("ada@acme.test", second).status, 200);
}

TEST_F(AuthTest, resend_for_unknown_or_verified_addresses_answers_the_same_and_sends_nothing) {
    register_org("Acme", "ada@acme.test");
    // Both an unknown address and an already verified one answer 204, so this endpoint cannot be
    // used to learn which addresses hold accounts.
    EXPECT_EQ(post("/api/auth/resend-verification", {{"email", "nobody@acme.test"}}).status, 204);
    EXPECT_EQ(post("/api/auth/resend-verification", {{"email", "ada@acme.test"}}).status, 204);
    // No code was sent to the unknown address.
    EXPECT_EQ(last_code("nobody@acme.test"), "");
}

TEST_F(AuthTest, registration_refusals) {
    // Holds the lower-case address that the upper-case case below collides with.
    register_org("Acme", "taken@acme.test");
    // Each body is valid except for one field, so the asserted text pins which check refused it.
    // The short password has seven characters, while the others have eight.
    struct Case {
        const char* label;
        json body;
        int status;
        const char* text;
    } cases[] = {
        {"short password",
         {{"org_name", "A"}, {"full_name", "B"}, {"email", "b@acme.test"}, {"password", "1234567"}},
         400,
         "at least 8"},
        {"taken address, other case",
         {{"org_name", "A"},
          {"full_name", "B"},
          {"email", "TAKEN@acme.test"},
          {"password", "12345678"}},
         409,
         "already exists"},
        {"bad address",
         {{"org_name", "A"},
          {"full_name", "B"},
          {"email", "not-an-address"},
          {"password", "12345678"}},
         400,
         "valid email"},
        {"blank organisation",
         {{"org_name", "  "},
          {"full_name", "B"},
          {"email", "c@acme.test"},
          {"password", "12345678"}},
         400,
         "org_name"},
    };
    for (const auto& c : cases) {
        auto r = post("/api/auth/register-org", c.body);
        EXPECT_EQ(r.status, c.status) << c.label << ": " << r;
        EXPECT_NE(r.error().find(c.text), std::string::npos) << c.label << ": " << r;
    }
}

TEST_F(AuthTest, password_reset_sets_a_new_password_of_six_characters_and_ends_old_sessions) {
    auto owner = register_org("Acme", "ada@acme.test", "owner-password");
    ASSERT_EQ(post("/api/auth/request-password-reset", {{"email", "ada@acme.test"}}).status, 204);
    std::string code = last_code("ada@acme.test");
    // Five characters is refused and six is accepted below, so the reset minimum is six, below
    // registration's eight.
    auto short_pw = post("/api/auth/reset-password",
                         {{"email", "ada@acme.test"}, {"code", code}, {"new_password", "12345"}});
    EXPECT_EQ(short_pw.status, 400) << short_pw;
    auto r = post("/api/auth/reset-password",
                  {{"email", "ada@acme.test"}, {"code", code}, {"new_password", "123456"}});
    ASSERT_EQ(r.status, 204) << r;
    // The old password stops working and the new one signs in.
    EXPECT_EQ(login("ada@acme.test", "owner-password").status, 401);
    EXPECT_EQ(login("ada@acme.test", "123456").status, 200);
    // owner's token was issued at registration, before the reset.
    EXPECT_EQ(get("/api/auth/session", owner).status, 401) << "the old token ends with the reset";
}

TEST_F(AuthTest, password_reset_for_an_unknown_address_looks_like_success) {
    EXPECT_EQ(post("/api/auth/request-password-reset", {{"email", "nobody@acme.test"}}).status,
              204);
    // No account exists and no code was sent, so the reset itself fails with 400 even though the
    // request answered 204.
    auto r = post("/api/auth/reset-password",
                  {{"email", "nobody@acme.test"}, {"code", "123456"}, {"new_password", "123456"}});
    EXPECT_EQ(r.status, 400) << r;
}

TEST_F(AuthTest, repeated_wrong_passwords_lock_the_account_for_a_while) {
    register_org("Acme", "ada@acme.test", "owner-password");
    // After five wrong passwords in a row, the next attempt is refused as locked even though its
    // password is right.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(login("ada@acme.test", "wrong-password").status, 401);
    auto locked = login("ada@acme.test", "owner-password");
    EXPECT_EQ(locked.status, 429) << locked;
    EXPECT_NE(locked.error().find("Too many"), std::string::npos);
    // Sixteen minutes is past the lock period, after which the right password signs in again.
    set_clock_offset_for_tests(16min);
    EXPECT_EQ(login("ada@acme.test", "owner-password").status, 200);
}

TEST_F(AuthTest, one_address_guessing_many_accounts_is_stopped) {
    register_org("Acme", "ada@acme.test", "owner-password");
    // Twenty wrong guesses at different unregistered addresses, with their answers ignored. The
    // refusal then lands on an account never guessed at, so the limit spans accounts.
    for (int i = 0; i < 20; ++i) login("user" + std::to_string(i) + "@acme.test", "wrong-password");
    EXPECT_EQ(login("ada@acme.test", "owner-password").status, 429);
}

}  // namespace
}  // namespace rotaly::testing
