// The set of operations a window may call over the bridge. Fixed for the life of the process.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace rotaly::bridge {

struct Capability {
    std::string window;  // the window label the grant belongs to
    std::set<std::string, std::less<>> granted;

    bool allows(std::string_view operation) const { return granted.contains(operation); }
};

// The grant of the window labelled "main": the platform's read-only set, link opening
// (subject to the open rule), notifications, the updater, process exit/restart, focus and
// dragging, the program's own commands and its two credential slots.
Capability mainWindowCapability();

}  // namespace rotaly::bridge
