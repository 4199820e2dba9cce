// Shell-open and notifications through GIO.
#pragma once

#include <memory>
#include <mutex>

#include "platform/platform.hpp"

namespace rotaly::platform::gtk {

class GioShellOpener final : public ShellOpener {
  public:
    Result<void> open(const std::string& address) override;
};

// GNotification needs a registered GApplication; without a session bus the notification
// is written to stderr instead, and that is said once.
class GioNotifier final : public Notifier {
  public:
    explicit GioNotifier(std::string applicationId);
    ~GioNotifier() override;
    Result<void> notify(const std::string& title, const std::string& body) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace rotaly::platform::gtk
