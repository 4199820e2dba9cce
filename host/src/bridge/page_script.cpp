#include "bridge/page_script.hpp"

#include <nlohmann/json.hpp>

namespace rotaly::bridge {
namespace {

// The message shape, documented for the page in host/BRIDGE.md:
//   window.webkit.messageHandlers.host.postMessage({key, cmd, args}) → Promise
// resolving with the command's JSON result or rejecting with an Error carrying its text.
constexpr const char* kScriptBody = R"JS(
(function (globals) {
  "use strict";
  if (window.top !== window || location.protocol !== "app:") return;
  Object.defineProperty(window, "__ROTALY_HOST__", {
    value: globals, writable: false, enumerable: false, configurable: false,
  });

  function call(cmd) {
    var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.host;
    if (!handler) return;
    handler.postMessage({ key: globals.launchKey, cmd: cmd, args: {} }).catch(function (error) {
      console.error("Window " + cmd + " failed:", error);
    });
  }

  // An element marked data-drag-region is a window handle: a primary press directly on it
  // (not on a child) moves the window, a double press toggles maximised size.
  window.addEventListener("mousedown", function (event) {
    var target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute("data-drag-region")) return;
    event.preventDefault();
    call(event.detail === 2 ? "window.toggle_maximize" : "window.start_dragging");
  }, true);
})(
)JS";

}  // namespace

std::string pageScript(const PageGlobals& globals) {
    using Json = nlohmann::ordered_json;
    const auto token = [](const std::optional<std::string>& value) {
        return value ? Json(*value) : Json(nullptr);
    };
    const Json object = {
        {"launchKey", globals.launchKey},
        {"tokens",
         {{"rotaly-auth", token(globals.authToken)}, {"rotaly-admin", token(globals.adminToken)}}},
        {"apiBase", globals.apiBase},
        {"version", globals.version},
    };
    // JSON text is a valid JS expression; ensure_ascii keeps U+2028/2029 out of the source.
    return kScriptBody + object.dump(-1, ' ', true) + ");\n";
}

}  // namespace rotaly::bridge
