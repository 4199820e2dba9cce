// One interface per platform facility the bridge uses. The GTK/WebKit/libsecret/GIO
// backends live in platform/gtk/; another toolkit would add a folder beside it. No toolkit
// header appears here.
#pragma once

#include <string>

#include "lib/result.hpp"

namespace rotaly::platform {

struct Size {
    int width = 0;
    int height = 0;
};

// The main window. Called on the main thread only.
class WindowControl {
  public:
    virtual ~WindowControl() = default;
    virtual Result<void> setFocus() = 0;
    virtual Result<void> startDragging() = 0;
    virtual Result<void> toggleMaximize() = 0;
    virtual Result<void> minimize() = 0;
    virtual Result<void> setTitle(const std::string& title) = 0;
    virtual Result<void> close() = 0;
    virtual bool isMaximized() const = 0;
    virtual bool isFocused() const = 0;
    virtual Size innerSize() const = 0;
};

// Hands an address to the system's default handler (browser, mail, phone).
// Callers check the open rule first; backends only launch.
class ShellOpener {
  public:
    virtual ~ShellOpener() = default;
    virtual Result<void> open(const std::string& address) = 0;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual Result<void> notify(const std::string& title, const std::string& body) = 0;
};

// Ends the run through the window's normal close (so the web view flushes its storage),
// then the process either exits or starts itself again.
class ProcessControl {
  public:
    virtual ~ProcessControl() = default;
    virtual Result<void> restart() = 0;
    virtual Result<void> exit(int code) = 0;
};

}  // namespace rotaly::platform
