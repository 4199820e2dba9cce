// /api/auth/*: sign-in, session, sign-out, registration, e-mail verification, password reset.
// All open (no session needed); a 401 here means wrong credentials or no session.

#include "app/app.hpp"
#include "domain/accounts.hpp"
#include "domain/sessions.hpp"
#include "http/api.hpp"
#include "http/body.hpp"
#include "http/cookies.hpp"
#include "util/time.hpp"

namespace rotaly::http {

namespace {

// Built fresh for each request from the app's signing key, password cost, token lifetime in hours
// and mail log.
accounts::Env env_of(App& app) {
    return {app.signing_key(), app.config().password_cost, app.config().token_lifetime_hours,
            app.mail_log()};
}

// The sign-in record, and the browser's session cookie carrying the same token.
Reply signed_in_reply(const accounts::SignedIn& s) {
    auto reply = Reply::json({{"token", s.token},
                              {"user_id", s.user.id},
                              {"full_name", s.user.full_name},
                              {"role", s.user.role},
                              {"org_id", s.user.org_id}});
    // Seconds left on the token, e.g. expiry 3600 s ahead gives Max-Age=3600; an expiry already
    // past is clamped to 0 so the header never carries a negative age.
    std::int64_t max_age = s.expires_at - unix_seconds(now());
    reply.header("Set-Cookie", session_cookie_header(s.token, max_age > 0 ? max_age : 0));
    // The body carries the token, so no cache may keep it.
    reply.header("Cache-Control", "no-store");
    return reply;
}

// Runs a code check whose attempt count must be kept even when the check fails.
template <typename F>
auto committed_even_on_refusal(store::Connection& db, F&& f) {
    // The commit comes after f returns whatever it returns, and the result is unwrapped by the
    // caller only afterwards, so the counted attempt is stored even for a refusal; an exception
    // thrown inside f skips the commit.
    store::Transaction tx(db);
    auto result = f();
    tx.commit();
    return result;
}

}  // namespace

void register_auth_routes(Api& api) {
    // The result is unwrapped by take() only after sign_in returns; the token is sent both in the
    // JSON body and as the cookie.
    api.post("/api/auth/desktop-login", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto password = body.raw_text("password");
        auto env = env_of(ctx.app());
        // No transaction: each counter change is one atomic statement, and the password
        // check must not hold the write lock while it hashes.
        auto result = accounts::sign_in(ctx.db(), env, ctx.app().login_limiter(), email, password,
                                        ctx.req.remote_addr);
        return signed_in_reply(result.take());
    });

    api.get("/api/auth/session", Access::open, [](RequestContext& ctx) {
        // The route is open, so a missing session is answered with 401 here rather than by the
        // access check.
        if (!ctx.signed_in()) throw Failure(unauthorized("Not signed in."));
        const auto& m = ctx.auth();
        return Reply::json({{"user_id", m.id},
                            {"full_name", m.full_name},
                            {"role", m.role},
                            {"org_id", m.org_id},
                            {"email", m.email}});
    });

    api.post("/api/auth/logout", Access::open, [](RequestContext& ctx) {
        // Works signed in or not: the stored session is ended only when there is one, but the
        // cookie is always cleared.
        if (ctx.signed_in()) sessions::end(ctx.db(), ctx.auth().session_id);
        return Reply::none().header("Set-Cookie", cleared_session_cookie_header());
    });

    api.post("/api/auth/register-org", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto org_name = body.text("org_name");
        auto full_name = body.text("full_name");
        auto email = body.text("email");
        auto password = body.raw_text("password");
        auto env = env_of(ctx.app());
        // The registration is committed only after take() succeeds.
        store::Transaction tx(ctx.db());
        auto user =
            accounts::register_org(ctx.db(), env, org_name, full_name, email, password).take();
        tx.commit();
        // No token is issued; the account signs in only through verify-email.
        return Reply::json({{"requires_verification", true},
                            {"user_id", user.id},
                            {"full_name", user.full_name},
                            {"role", user.role}});
    });

    api.post("/api/auth/verify-email", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto code = body.text("code");
        auto env = env_of(ctx.app());
        // A wrong code still commits its counted attempt before take() can refuse.
        auto result = committed_even_on_refusal(
            ctx.db(), [&] { return accounts::verify_email(ctx.db(), env, email, code); });
        // A verified address signs the user in straight away, with token and cookie.
        return signed_in_reply(result.take());
    });

    api.post("/api/auth/resend-verification", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto env = env_of(ctx.app());
        // Committed only after take() succeeds; the reply has no body.
        store::Transaction tx(ctx.db());
        accounts::resend_verification(ctx.db(), env, email).take();
        tx.commit();
        return Reply::none();
    });

    api.post("/api/auth/request-password-reset", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto env = env_of(ctx.app());
        // Committed only after take() succeeds; the reply has no body.
        store::Transaction tx(ctx.db());
        accounts::request_password_reset(ctx.db(), env, email).take();
        tx.commit();
        return Reply::none();
    });

    api.post("/api/auth/reset-password", Access::open, [](RequestContext& ctx) {
        auto body = Body::parse(ctx.req);
        auto email = body.text("email");
        auto code = body.text("code");
        auto password = body.raw_text("new_password");
        auto env = env_of(ctx.app());
        // As with verify-email, the attempt is kept whatever the outcome; success answers with no
        // body and no sign-in.
        auto result = committed_even_on_refusal(ctx.db(), [&] {
            return accounts::reset_password(ctx.db(), env, email, code, password);
        });
        result.take();
        return Reply::none();
    });
}

}  // namespace rotaly::http
