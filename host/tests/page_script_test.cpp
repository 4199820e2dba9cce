/*
 * Evaluates the script from pageScript in a bare JavaScriptCore context, inside a small fake page
 * written in JavaScript: a window that records event listeners and captures messages posted to the
 * host handler, a top-frame marker and a location protocol. Tests then read back, as JSON, what
 * the script exposed on the window or posted to the host.
 */
#include "bridge/page_script.hpp"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

namespace rotaly::bridge {
namespace {

// Runs the injected script in a bare JavaScript engine with just enough of a page around it.
class PageScriptTest : public ::testing::Test {
  protected:
    // Each test gets a fresh context, released in the destructor.
    PageScriptTest() : context_(jsc_context_new()) {}
    ~PageScriptTest() override { g_object_unref(context_); }

    // addEventListener keeps the last listener per event type, postMessage pushes each message
    // onto posted, and window.top is window itself for a top frame or a separate object for a
    // subframe; calling it again in the same context redefines these globals, which the frames
    // test relies on.
    void loadPage(const char* protocol, bool topFrame) {
        run(std::string(R"JS(
      var listeners = {};
      var posted = [];
      function Element(attributes) { this.attributes = attributes; }
      Element.prototype.hasAttribute = function (name) { return this.attributes.indexOf(name) >= 0; };
      var window = {
        addEventListener: function (type, listener) { listeners[type] = listener; },
        webkit: { messageHandlers: { host: { postMessage: function (message) {
          posted.push(message); return Promise.resolve(null); } } } },
      };
      window.top = )JS") +
            (topFrame ? "window" : "{}") + ";\nvar location = { protocol: \"" + protocol + "\" };");
    }

    // An exception is reported as a test failure with the first 200 characters of the code and
    // then cleared, so later evaluations in the same context still run.
    std::string run(const std::string& code) {
        JSCValue* value =
            jsc_context_evaluate(context_, code.c_str(), static_cast<gssize>(code.size()));
        if (JSCException* exception = jsc_context_get_exception(context_)) {
            ADD_FAILURE() << jsc_exception_get_message(exception)
                          << "\nin: " << code.substr(0, 200);
            jsc_context_clear_exception(context_);
        }
        char* text = jsc_value_to_string(value);
        std::string out = text ? text : "";
        g_free(text);
        g_object_unref(value);
        return out;
    }

    // The auth token holds a quote, a closing script tag, a line separator and a backslash, all of
    // which must reach the page unchanged; the admin token is absent.
    PageGlobals globals() const {
        return {"0123456789abcdefghij", std::string("a\"b</script>\u2028c\\d"), std::nullopt,
                "http://127.0.0.1:8787", "1.1.7"};
    }

    JSCContext* context_;
};

// In our top frame the globals arrive intact, no helper variable is left in page scope, and
// assigning a new object to the property leaves the original launch key in place.
TEST_F(PageScriptTest, handsTheGlobalsToOurTopFrameIntactWhateverTheTokensHold) {
    loadPage("app:", true);
    run(pageScript(globals()));
    const auto seen = nlohmann::json::parse(run("JSON.stringify(window.__ROTALY_HOST__)"));
    EXPECT_EQ(seen["launchKey"], "0123456789abcdefghij");
    EXPECT_EQ(seen["tokens"]["rotaly-auth"], "a\"b</script>\u2028c\\d");
    EXPECT_TRUE(seen["tokens"]["rotaly-admin"].is_null());
    EXPECT_EQ(seen["apiBase"], "http://127.0.0.1:8787");
    EXPECT_EQ(run("typeof globals"), "undefined") << "nothing else leaks into the page's scope";

    run("window.__ROTALY_HOST__ = { launchKey: 'forged' };");
    EXPECT_EQ(run("window.__ROTALY_HOST__.launchKey"), "0123456789abcdefghij");
}

// Nothing is exposed to an https page or to a subframe.
TEST_F(PageScriptTest, givesNothingToOtherOriginsOrToFrames) {
    loadPage("https:", true);
    run(pageScript(globals()));
    EXPECT_EQ(run("typeof window.__ROTALY_HOST__"), "undefined");

    loadPage("app:", false);
    run(pageScript(globals()));
    EXPECT_EQ(run("typeof window.__ROTALY_HOST__"), "undefined");
}

// A primary-button press on an element with the drag attribute posts start_dragging, a double
// press posts toggle_maximize, and a press on a plain child or with the right button posts
// nothing; each message carries the launch key and empty args.
TEST_F(PageScriptTest, turnsPressesOnADragRegionIntoWindowMoves) {
    loadPage("app:", true);
    run(pageScript(globals()));
    run(R"JS(
    var region = new Element(["data-drag-region"]);
    var child = new Element([]);
    function press(target, button, detail) {
      listeners.mousedown({ target: target, button: button, detail: detail, preventDefault: function () {} });
    }
    press(region, 0, 1);
    press(region, 0, 2);
    press(child, 0, 1);
    press(region, 2, 1);
  )JS");
    const auto posted = nlohmann::json::parse(run("JSON.stringify(posted)"));
    ASSERT_EQ(posted.size(), 2u) << posted.dump();
    EXPECT_EQ(posted[0]["cmd"], "window.start_dragging");
    EXPECT_EQ(posted[1]["cmd"], "window.toggle_maximize");
    EXPECT_EQ(posted[0]["key"], "0123456789abcdefghij");
    EXPECT_EQ(posted[0]["args"], nlohmann::json::object());
}

}  // namespace
}  // namespace rotaly::bridge
