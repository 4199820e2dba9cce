/*
 * Defines the host's bridge commands as small structs. Each struct gives a name, the executor it
 * runs on, a static `parse` over an `ArgReader` and a `run` against the shared `HostContext`. The
 * `register*` functions add them to an `OperationTable` through `bindCommand`. At dispatch time
 * `bindCommand` parses the arguments, captures the parsed command by value in the returned work,
 * and later calls `run` with the context. Because `parse` always ends with `finish`, every command
 * refuses unknown members. The `run` methods map platform results to JSON: `null` for plain
 * success, a value for queries, or the platform's error.
 */
#include "bridge/host_commands.hpp"

#include "bridge/open_rule.hpp"

namespace rotaly::bridge {
namespace {

// Maps a `Result<void>` to JSON `null` on success and passes the error through unchanged.
Result<Json> done(Result<void> outcome) {
    if (!outcome) return std::move(outcome).takeError();
    return Json(nullptr);
}

// For commands without arguments, `parse` is just `finish` on a default-constructed command. Any
// member in `args`, even a null one, is then refused as "unknown argument".
template <typename Self>
struct NoArguments {
    static Result<Self> parse(ArgReader& reader) { return reader.finish(Self{}); }
};

// ---- shell -------------------------------------------------------------------------------

struct ShellOpen {
    static constexpr const char* kName = "shell.open";
    static constexpr RunOn kRunOn = RunOn::Main;
    std::string url;
    // A missing or non-string `url` fails at parse time, before anything is posted.
    static Result<ShellOpen> parse(ArgReader& reader) {
        ShellOpen command{reader.string("url")};
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        // The scheme rule is checked in `run`, so a refused link comes back as a failed reply from
        // the work, not as an argument error.
        if (!mayOpenExternally(url)) {
            return fail("Refused to open \"" + url +
                        "\": only http, https, mailto and tel addresses may be opened");
        }
        return done(context.shell.open(url));
    }
};

// ---- notification ------------------------------------------------------------------------

struct NotificationIsPermissionGranted : NoArguments<NotificationIsPermissionGranted> {
    static constexpr const char* kName = "notification.is_permission_granted";
    static constexpr RunOn kRunOn = RunOn::Pool;
    // Always answers true, and the next command always answers "granted", without asking the
    // platform.
    Result<Json> run(HostContext&) const { return Json(true); }
};

struct NotificationRequestPermission : NoArguments<NotificationRequestPermission> {
    static constexpr const char* kName = "notification.request_permission";
    static constexpr RunOn kRunOn = RunOn::Pool;
    Result<Json> run(HostContext&) const { return Json("granted"); }
};

struct NotificationNotify {
    static constexpr const char* kName = "notification.notify";
    static constexpr RunOn kRunOn = RunOn::Main;
    std::string title;
    std::optional<std::string> body;
    static Result<NotificationNotify> parse(ArgReader& reader) {
        NotificationNotify command;
        command.title = reader.string("title");
        // A missing or null body is stored as empty and then sent as an empty string.
        command.body = reader.optionalString("body");
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        return done(context.notifier.notify(title, body.value_or("")));
    }
};

// ---- updater -----------------------------------------------------------------------------

struct UpdaterCheck : NoArguments<UpdaterCheck> {
    static constexpr const char* kName = "updater.check";
    static constexpr RunOn kRunOn = RunOn::Pool;
    // The updater's JSON result is returned as it is.
    Result<Json> run(HostContext& context) const { return context.updater.check(); }
};

struct UpdaterDownloadAndInstall : NoArguments<UpdaterDownloadAndInstall> {
    static constexpr const char* kName = "updater.download_and_install";
    static constexpr RunOn kRunOn = RunOn::Pool;
    Result<Json> run(HostContext& context) const {
        return done(context.updater.downloadAndInstall());
    }
};

// ---- process -----------------------------------------------------------------------------

struct ProcessRestart : NoArguments<ProcessRestart> {
    static constexpr const char* kName = "process.restart";
    static constexpr RunOn kRunOn = RunOn::Main;
    Result<Json> run(HostContext& context) const { return done(context.process.restart()); }
};

struct ProcessExit {
    static constexpr const char* kName = "process.exit";
    static constexpr RunOn kRunOn = RunOn::Main;
    std::int64_t code = 0;
    static Result<ProcessExit> parse(ArgReader& reader) {
        ProcessExit command;
        // The code is optional and defaults to 0. Outside 0 to 255, for example 300, the member is
        // rejected. `finish` then returns that error, so `run` never sees the value and the `int`
        // cast below always gets a value in range.
        const auto requested = reader.optionalInteger("code");
        if (requested && (*requested < 0 || *requested > 255))
            reader.reject("code", "expected 0 to 255");
        command.code = requested.value_or(0);
        return reader.finish(command);
    }
    Result<Json> run(HostContext& context) const {
        return done(context.process.exit(static_cast<int>(code)));
    }
};

// ---- application -------------------------------------------------------------------------

struct AppVersion : NoArguments<AppVersion> {
    static constexpr const char* kName = "app.version";
    static constexpr RunOn kRunOn = RunOn::Pool;
    // This and the next two commands return fields of `context.config` as JSON strings, read at
    // the time of the call.
    Result<Json> run(HostContext& context) const { return Json(context.config.version); }
};

struct AppName : NoArguments<AppName> {
    static constexpr const char* kName = "app.name";
    static constexpr RunOn kRunOn = RunOn::Pool;
    Result<Json> run(HostContext& context) const { return Json(context.config.productName); }
};

struct AppIdentifier : NoArguments<AppIdentifier> {
    static constexpr const char* kName = "app.identifier";
    static constexpr RunOn kRunOn = RunOn::Pool;
    Result<Json> run(HostContext& context) const { return Json(context.config.identifier); }
};

// ---- window ------------------------------------------------------------------------------

Result<platform::WindowControl*> window(HostContext& context) {
    // `context.window` may be null, and every window command checks it through this helper before
    // acting.
    if (context.window == nullptr) return fail("The window is not open");
    return context.window;
}

// Binds a `WindowControl` method taking no arguments at compile time. Each window action is then
// only a struct naming its command, sharing this `run`, and always runs on the main executor.
template <typename Self, Result<void> (platform::WindowControl::*Action)()>
struct WindowAction : NoArguments<Self> {
    static constexpr RunOn kRunOn = RunOn::Main;
    Result<Json> run(HostContext& context) const {
        auto target = window(context);
        if (!target) return std::move(target).takeError();
        return done(((*target)->*Action)());
    }
};

struct WindowSetFocus : WindowAction<WindowSetFocus, &platform::WindowControl::setFocus> {
    static constexpr const char* kName = "window.set_focus";
};
struct WindowStartDragging
    : WindowAction<WindowStartDragging, &platform::WindowControl::startDragging> {
    static constexpr const char* kName = "window.start_dragging";
};
struct WindowToggleMaximize
    : WindowAction<WindowToggleMaximize, &platform::WindowControl::toggleMaximize> {
    static constexpr const char* kName = "window.toggle_maximize";
};
// This action and `window.close` are registered but not in the main window's grant, so the
// dispatcher refuses them before parsing.
struct WindowMinimize : WindowAction<WindowMinimize, &platform::WindowControl::minimize> {
    static constexpr const char* kName = "window.minimize";
};
struct WindowClose : WindowAction<WindowClose, &platform::WindowControl::close> {
    static constexpr const char* kName = "window.close";
};

struct WindowSetTitle {
    static constexpr const char* kName = "window.set_title";
    static constexpr RunOn kRunOn = RunOn::Main;
    std::string title;
    static Result<WindowSetTitle> parse(ArgReader& reader) {
        WindowSetTitle command{reader.string("title")};
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        auto target = window(context);
        if (!target) return std::move(target).takeError();
        return done((*target)->setTitle(title));
    }
};

struct WindowIsMaximized : NoArguments<WindowIsMaximized> {
    static constexpr const char* kName = "window.is_maximized";
    static constexpr RunOn kRunOn = RunOn::Main;
    Result<Json> run(HostContext& context) const {
        auto target = window(context);
        if (!target) return std::move(target).takeError();
        return Json((*target)->isMaximized());
    }
};

struct WindowIsFocused : NoArguments<WindowIsFocused> {
    static constexpr const char* kName = "window.is_focused";
    static constexpr RunOn kRunOn = RunOn::Main;
    Result<Json> run(HostContext& context) const {
        auto target = window(context);
        if (!target) return std::move(target).takeError();
        return Json((*target)->isFocused());
    }
};

struct WindowInnerSize : NoArguments<WindowInnerSize> {
    static constexpr const char* kName = "window.inner_size";
    static constexpr RunOn kRunOn = RunOn::Main;
    Result<Json> run(HostContext& context) const {
        auto target = window(context);
        if (!target) return std::move(target).takeError();
        const platform::Size size = (*target)->innerSize();
        // Answers as an object such as {"width": 1280, "height": 800}, copied from the platform's
        // `Size`.
        return Json{{"width", size.width}, {"height", size.height}};
    }
};

// ---- credential slots --------------------------------------------------------------------

std::string readSlot(ArgReader& reader) {
    // An empty name skips the slot check. A missing or non-string name has already set the first
    // error, so only that problem is reported.
    std::string name = reader.string("name");
    if (!name.empty() && !credentials::isKnownSlot(name)) {
        reader.reject("name", "expected \"rotaly-auth\" or \"rotaly-admin\"");
    }
    return name;
}

void announce(HostContext& context) {
    // The change callback is optional and runs only after a successful set or erase.
    if (context.credentialsChanged) context.credentialsChanged();
}

struct CredentialGet {
    static constexpr const char* kName = "credential_get";
    static constexpr RunOn kRunOn = RunOn::Pool;
    std::string name;
    static Result<CredentialGet> parse(ArgReader& reader) {
        CredentialGet command{readSlot(reader)};
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        auto stored = context.credentials.get(name);
        if (!stored) return std::move(stored).takeError();
        // The store answers with an optional token: a present token becomes a JSON string, an
        // empty slot becomes `null`.
        return *stored ? Json(**stored) : Json(nullptr);
    }
};

struct CredentialSet {
    static constexpr const char* kName = "credential_set";
    static constexpr RunOn kRunOn = RunOn::Pool;
    std::string name;
    std::string token;
    static Result<CredentialSet> parse(ArgReader& reader) {
        CredentialSet command;
        command.name = readSlot(reader);
        command.token = reader.string("token");
        // An empty token is refused at parse time, so `set` is never called with one.
        if (command.token.empty()) reader.reject("token", "expected a non-empty string");
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        auto stored = context.credentials.set(name, token);
        if (!stored) return std::move(stored).takeError();
        announce(context);
        return Json(nullptr);
    }
};

struct CredentialErase {
    static constexpr const char* kName = "credential_erase";
    static constexpr RunOn kRunOn = RunOn::Pool;
    std::string name;
    static Result<CredentialErase> parse(ArgReader& reader) {
        CredentialErase command{readSlot(reader)};
        return reader.finish(std::move(command));
    }
    Result<Json> run(HostContext& context) const {
        auto erased = context.credentials.erase(name);
        if (!erased) return std::move(erased).takeError();
        announce(context);
        return Json(nullptr);
    }
};

}  // namespace

void registerShellService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<ShellOpen>(context));
}

void registerNotificationService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<NotificationIsPermissionGranted>(context));
    table.add(bindCommand<NotificationRequestPermission>(context));
    table.add(bindCommand<NotificationNotify>(context));
}

void registerUpdaterService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<UpdaterCheck>(context));
    table.add(bindCommand<UpdaterDownloadAndInstall>(context));
}

void registerProcessService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<ProcessRestart>(context));
    table.add(bindCommand<ProcessExit>(context));
}

// The program's own commands come from the `ai` namespace but are bound to the same `HostContext`
// as the host services.
void registerOwnCommands(OperationTable& table, HostContext& context) {
    table.add(bindCommand<ai::AiAvailable>(context));
    table.add(bindCommand<ai::ParseShiftRequest>(context));
    table.add(bindCommand<ai::ParseScheduleRequest>(context));
}

void registerApplicationService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<AppVersion>(context));
    table.add(bindCommand<AppName>(context));
    table.add(bindCommand<AppIdentifier>(context));
}

void registerWindowService(OperationTable& table, HostContext& context) {
    table.add(bindCommand<WindowSetFocus>(context));
    table.add(bindCommand<WindowStartDragging>(context));
    table.add(bindCommand<WindowToggleMaximize>(context));
    table.add(bindCommand<WindowIsMaximized>(context));
    table.add(bindCommand<WindowIsFocused>(context));
    table.add(bindCommand<WindowInnerSize>(context));
    // Known to the window service but outside the main window's grant: refused by name.
    table.add(bindCommand<WindowMinimize>(context));
    table.add(bindCommand<WindowSetTitle>(context));
    table.add(bindCommand<WindowClose>(context));
}

void registerCredentialSlots(OperationTable& table, HostContext& context) {
    table.add(bindCommand<CredentialGet>(context));
    table.add(bindCommand<CredentialSet>(context));
    table.add(bindCommand<CredentialErase>(context));
}

// Each bound command holds `context` by reference, so it must outlive the table and any work still
// queued. Registration order becomes the order of `names()`. Running this twice on one table
// throws `std::logic_error` at the first repeated name.
void registerAll(OperationTable& table, HostContext& context) {
    registerShellService(table, context);
    registerNotificationService(table, context);
    registerUpdaterService(table, context);
    registerProcessService(table, context);
    registerOwnCommands(table, context);
    registerApplicationService(table, context);
    registerWindowService(table, context);
    registerCredentialSlots(table, context);
}

}  // namespace rotaly::bridge
