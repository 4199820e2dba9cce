/*
 * Holds the fixed list of operation names granted to the window labelled "main" and turns it into
 * a `Capability` whose set `Dispatcher` consults with `allows`. The grant and the operation table
 * are separate lists. The dispatcher looks the name up in the table first, so a granted name with
 * no registered operation is answered "not found". A registered name missing here is answered "not
 * allowed", as happens with `window.minimize`, `window.set_title` and `window.close`. Adding a
 * command therefore needs both a registration and an entry in this list.
 */
#include "bridge/capability.hpp"

#include <array>

namespace rotaly::bridge {
namespace {

// Operation names are "<service>.<operation>"; the program's own commands are bare names.
constexpr std::array kMainWindowGrant = {
    // application
    "app.bundle_type",
    "app.identifier",
    "app.register_listener",
    "app.remove_listener",
    "app.supports_multiple_windows",
    "app.host_framework_version",
    "app.version",
    "app.name",
    // events
    "event.emit",
    "event.emit_to",
    "event.listen",
    "event.unlisten",
    // image
    "image.from_bytes",
    "image.from_path",
    "image.new",
    "image.rgba",
    "image.size",
    // menu
    "menu.append",
    "menu.create_default",
    "menu.insert",
    "menu.is_checked",
    "menu.is_enabled",
    "menu.items",
    "menu.popup",
    "menu.prepend",
    "menu.remove",
    "menu.remove_at",
    "menu.set_accelerator",
    "menu.set_as_app_menu",
    "menu.set_as_help_menu",
    "menu.set_as_window_menu",
    "menu.set_as_windows_menu",
    "menu.set_checked",
    "menu.set_enabled",
    "menu.set_icon",
    "menu.set_text",
    "menu.text",
    // notification: every operation
    "notification.batch",
    "notification.cancel",
    "notification.check_permissions",
    "notification.create_channel",
    "notification.delete_channel",
    "notification.get_active",
    "notification.get_pending",
    "notification.is_permission_granted",
    "notification.list_channels",
    "notification.notify",
    "notification.permission_state",
    "notification.register_action_types",
    "notification.register_listener",
    "notification.remove_active",
    "notification.request_permission",
    "notification.show",
    // path
    "path.basename",
    "path.dirname",
    "path.extname",
    "path.is_absolute",
    "path.join",
    "path.normalize",
    "path.resolve",
    "path.resolve_directory",
    // process
    "process.exit",
    "process.restart",
    // resources
    "resources.close",
    // shell (the open rule still applies)
    "shell.open",
    // tray
    "tray.get_by_id",
    "tray.remove_by_id",
    "tray.set_icon",
    "tray.set_icon_as_template",
    "tray.set_icon_with_as_template",
    "tray.set_menu",
    "tray.set_show_menu_on_left_click",
    "tray.set_temp_dir_path",
    "tray.set_title",
    "tray.set_tooltip",
    "tray.set_visible",
    // updater
    "updater.check",
    "updater.download",
    "updater.download_and_install",
    "updater.install",
    // webview
    "webview.get_all_webviews",
    "webview.internal_toggle_devtools",
    "webview.webview_position",
    "webview.webview_size",
    // window: read-only queries plus focus, dragging and the drag region's maximise toggle
    "window.activity_name",
    "window.available_monitors",
    "window.current_monitor",
    "window.cursor_position",
    "window.get_all_windows",
    "window.inner_position",
    "window.inner_size",
    "window.toggle_maximize",
    "window.is_always_on_top",
    "window.is_closable",
    "window.is_decorated",
    "window.is_enabled",
    "window.is_focused",
    "window.is_fullscreen",
    "window.is_maximizable",
    "window.is_maximized",
    "window.is_minimizable",
    "window.is_minimized",
    "window.is_resizable",
    "window.is_visible",
    "window.monitor_from_point",
    "window.outer_position",
    "window.outer_size",
    "window.primary_monitor",
    "window.scale_factor",
    "window.scene_identifier",
    "window.set_focus",
    "window.start_dragging",
    "window.theme",
    "window.title",
    // the program's own commands
    "ai_available",
    "parse_shift_request",
    "parse_schedule_request",
    // the two token slots of the credential store
    "credential_get",
    "credential_set",
    "credential_erase",
};

}  // namespace

// Builds a fresh `Capability` on each call; the dispatcher keeps its own moved copy for its
// lifetime.
Capability mainWindowCapability() {
    // The label is what `notAllowedMessage` prints as the window name. The set starts empty.
    Capability capability{"main", {}};
    // Entries go into an ordered set, so a name listed twice is stored once and lookups by
    // `string_view` need no copy.
    for (const char* name : kMainWindowGrant) capability.granted.emplace(name);
    return capability;
}

}  // namespace rotaly::bridge
