/*
 * Provides platform services through GIO. open hands an address to the desktop's default handler,
 * and GioNotifier sends desktop notifications. The notifier registers its GApplication lazily on
 * the first notify, under a mutex, and tries only once. If that attempt fails, every notification
 * from then on goes to stderr.
 */
#include "platform/gtk/gio_services.hpp"

#include <gio/gio.h>

#include <iostream>

#include "platform/gtk/gobject_ptr.hpp"

namespace rotaly::platform::gtk {

Result<void> GioShellOpener::open(const std::string& address) {
    GError* error = nullptr;
    // The failure text includes the GError message when there is one, and the error is freed
    // before returning.
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        std::string message =
            "Could not open " + address + ": " + (error ? error->message : "no handler");
        if (error) g_error_free(error);
        return fail(std::move(message));
    }
    return {};
}

struct GioNotifier::Impl {
    std::string applicationId;
    std::mutex mutex;
    // Set on the first notify whether or not registration works, so a failed attempt is never
    // retried.
    bool tried = false;
    GObjectPtr<GApplication> application;
    unsigned counter = 0;
};

GioNotifier::GioNotifier(std::string applicationId) : impl_(std::make_unique<Impl>()) {
    impl_->applicationId = std::move(applicationId);
}

GioNotifier::~GioNotifier() = default;

Result<void> GioNotifier::notify(const std::string& title, const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->tried) {
        impl_->tried = true;
        GObjectPtr<GApplication> application(
            g_application_new(impl_->applicationId.c_str(), G_APPLICATION_NON_UNIQUE));
        GError* error = nullptr;
        if (g_application_register(application.get(), nullptr, &error) &&
            g_application_get_dbus_connection(application.get()) != nullptr) {
            impl_->application = std::move(application);
        } else {
            std::cerr << "Desktop notifications are unavailable ("
                      << (error ? error->message : "no session bus")
                      << "); they are written here instead.\n";
            if (error) g_error_free(error);
        }
    }
    if (!impl_->application) {
        std::cerr << "Notification: " << title << (body.empty() ? "" : " — ") << body << '\n';
        return {};
    }
    GObjectPtr<GNotification> notification(g_notification_new(title.c_str()));
    if (!body.empty()) g_notification_set_body(notification.get(), body.c_str());
    // A fresh id is used each time, so one notification does not replace another; a repeated id
    // would replace it.
    const std::string id = "rotaly-" + std::to_string(++impl_->counter);
    g_application_send_notification(impl_->application.get(), id.c_str(), notification.get());
    return {};
}

}  // namespace rotaly::platform::gtk
