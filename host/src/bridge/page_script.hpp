// The script injected at document start into the top frame of our own pages: the host's
// globals (launch key, stored tokens, API base, version) and the drag-region handling.
#pragma once

#include <optional>
#include <string>

namespace rotaly::bridge {

struct PageGlobals {
    std::string launchKey;
    std::optional<std::string> authToken;   // "rotaly-auth"
    std::optional<std::string> adminToken;  // "rotaly-admin"
    std::string apiBase;
    std::string version;
};

std::string pageScript(const PageGlobals& globals);

}  // namespace rotaly::bridge
