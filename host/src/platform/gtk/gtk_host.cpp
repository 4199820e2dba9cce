#include "platform/gtk/gtk_host.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "bridge/open_rule.hpp"
#include "downloads/download_names.hpp"
#include "lib/icon_art.hpp"
#include "platform/gtk/gobject_ptr.hpp"

namespace rotaly::platform::gtk {
namespace {

// Own pages live under kPagePrefix, and isOwnPage and the navigation filter compare against these
// strings. kMessageChannel must match the "::host" signal detail connected in build.
constexpr const char* kScheme = "app";
constexpr const char* kOrigin = "app://main";
constexpr const char* kPagePrefix = "app://main/";
constexpr const char* kMessageChannel = "host";

// A prefix test, so a null address, as when no page has loaded yet, is never an own page.
bool isOwnPage(const char* uri) {
    return uri != nullptr && g_str_has_prefix(uri, kPagePrefix);
}

// A pending bridge reply: one WebKit reply object and the JS context to build the value in.
struct PendingReply {
    WebKitScriptMessageReply* reply;
    JSCContext* context;
    // Takes its own references to both objects and releases them in the destructor, so the reply
    // can be answered after the signal handler has returned.
    PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
        : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
    ~PendingReply() {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
};

// An error goes back as a rejected message carrying the error text. A value is serialised to JSON
// text and rebuilt as a JS value in the page's context.
void answer(PendingReply& pending, const Result<bridge::Json>& outcome) {
    if (!outcome) {
        webkit_script_message_reply_return_error_message(pending.reply, outcome.error().c_str());
        return;
    }
    const std::string text = outcome.value().dump();
    GObjectPtr<JSCValue> value(jsc_value_new_from_json(pending.context, text.c_str()));
    webkit_script_message_reply_return_value(pending.reply, value.get());
}

// The window icon, drawn once into raw RGBA pixels (the launcher icons are the same art).
GdkPixbuf* windowIcon() {
    constexpr int kSize = 64;
    // Kept static because gdk_pixbuf_new_from_data does not copy, so the pixbuf reads these pixels
    // for as long as it lives. Each row is kSize * 4 bytes, one RGBA pixel per 4 bytes.
    static std::vector<std::uint8_t> pixels = iconPixels(kSize);
    return gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, kSize, kSize,
                                    kSize * 4, nullptr, nullptr);
}

std::filesystem::path downloadsDirectory() {
    // An unset or empty download directory falls back to ~/Downloads.
    const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (special != nullptr && *special != '\0') return special;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

}  // namespace

// State shared by every callback. Each signal is connected with this Impl as user data, so the
// handlers read and change the same fields.
struct GtkHost::Impl {
    const AppConfig& config;
    const store::Store& store;
    ShellOpener& shell;
    Notifier& notifier;
    // Receives each accepted page message together with a Reply to answer it with, either at once
    // or later.
    std::function<void(const bridge::Json&, bridge::Reply)> onMessage;
    HostOptions options;
    bool loadReported = false;

    GtkWidget* window = nullptr;    // owned by GTK's toplevel list until destroyed
    WebKitWebView* view = nullptr;  // owned by the window
    // Created in build. Each wrapper releases its reference when Impl is destroyed.
    GObjectPtr<WebKitWebsiteDataManager> dataManager;
    GObjectPtr<WebKitWebContext> context;
    GObjectPtr<WebKitUserContentManager> contentManager;
    GObjectPtr<WebKitSettings> settings;

    Impl(const HostParts& parts, const HostOptions& hostOptions)
        : config(parts.config),
          store(parts.store),
          shell(parts.shell),
          notifier(parts.notifier),
          onMessage(parts.onMessage),
          options(hostOptions) {}

    void setPageGlobals(const bridge::PageGlobals& globals) {
        const std::string source = bridge::pageScript(globals);
        const char* const allowList[] = {"app://main/*", nullptr};
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
        webkit_user_content_manager_remove_all_scripts(contentManager.get());
        webkit_user_content_manager_add_script(contentManager.get(), script);
        // The content manager holds its own reference, so the local one is dropped.
        webkit_user_script_unref(script);
    }

    // ---- app:// ----------------------------------------------------------------------------

    static void serveRequest(WebKitURISchemeRequest* request, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // The ENCODED flag keeps escapes in the path until g_uri_unescape_string runs. A request
        // that fails to parse, or that names another host, stays 404.
        GUri* uri =
            g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
        const bool ownHost = uri != nullptr && g_strcmp0(g_uri_get_host(uri), "main") == 0;
        std::unique_ptr<char, GFreeDeleter> path(
            uri ? g_uri_unescape_string(g_uri_get_path(uri), nullptr) : nullptr);
        if (uri) g_uri_unref(uri);

        int status = 404;
        std::string contentType = "text/plain; charset=utf-8";
        std::string body = "Not found";
        if (ownHost && path) {
            auto served = self->store.serve(path.get());
            if (served) {
                status = 200;
                contentType = std::move(served->contentType);
                body = std::move(served->body);
            } else if (served.error() != "not found") {
                status = 500;
                body = served.error();
                std::cerr << "Serving " << path.get() << " failed: " << served.error() << '\n';
            }
        }
        finish(request, status, contentType, std::move(body));
    }

    static void finish(WebKitURISchemeRequest* request, int status, const std::string& contentType,
                       std::string body) {
        // The body moves to the heap, and GBytes frees it when its last reference goes. The stream
        // can therefore read it after this function returns, without a copy.
        auto* owned = new std::string(std::move(body));
        GBytes* bytes = g_bytes_new_with_free_func(
            owned->data(), owned->size(), [](gpointer p) { delete static_cast<std::string*>(p); },
            owned);
        GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
        // The stream holds its own reference to the bytes.
        g_bytes_unref(bytes);
        GObjectPtr<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream.get(), length));
        webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
        webkit_uri_scheme_response_set_content_type(response.get(), contentType.c_str());
        webkit_uri_scheme_request_finish_with_response(request, response.get());
    }

    // ---- bridge ----------------------------------------------------------------------------

    static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer data) {
        // Every message gets a reply. The PendingReply is shared because the Reply callback may
        // run later, possibly after this handler returns, and the last copy releases the WebKit
        // objects.
        auto* self = static_cast<Impl*>(data);
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        if (!isOwnPage(webkit_web_view_get_uri(self->view))) {
            answer(*pending, fail("Refused: the bridge answers only the program's own pages"));
            return TRUE;
        }
        std::unique_ptr<char, GFreeDeleter> text(jsc_value_to_json(value, 0));
        bridge::Json message;
        try {
            // A missing JSON text is parsed as null. Only text that fails to parse is refused
            // here.
            message = bridge::Json::parse(text ? text.get() : "null");
        } catch (const bridge::Json::exception&) {
            answer(*pending, fail("The message is not a JSON object"));
            return TRUE;
        }
        self->onMessage(message,
                        [pending](Result<bridge::Json> outcome) { answer(*pending, outcome); });
        // TRUE tells WebKit the message is taken and will be answered through the reply.
        return TRUE;
    }

    // ---- navigation, new windows, downloads --------------------------------------------------

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Returning TRUE means the decision was made here; FALSE leaves it to WebKit's default.
        switch (type) {
            case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
                WebKitNavigationAction* action =
                    webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri =
                    webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                if (isOwnPage(uri) || g_strcmp0(uri, kOrigin) == 0 ||
                    g_strcmp0(uri, "about:blank") == 0 ||
                    g_str_has_prefix(uri, "blob:app://main/")) {
                    webkit_policy_decision_use(decision);
                } else {
                    std::cerr << "Refused a navigation away from the program: " << (uri ? uri : "")
                              << '\n';
                    webkit_policy_decision_ignore(decision);
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
                WebKitNavigationAction* action =
                    webkit_navigation_policy_decision_get_navigation_action(
                        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
                const char* uri =
                    webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
                // New windows are never opened in the program. An address that
                // bridge::mayOpenExternally accepts goes to the desktop's handler instead.
                webkit_policy_decision_ignore(decision);
                if (uri != nullptr && bridge::mayOpenExternally(uri)) {
                    if (auto opened = self->shell.open(uri); !opened)
                        std::cerr << opened.error() << '\n';
                } else {
                    std::cerr << "Refused to open a new window for " << (uri ? uri : "") << '\n';
                }
                return TRUE;
            }
            case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
                auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
                // Content the view cannot show becomes a download; types it can show keep WebKit's
                // default handling.
                if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                    webkit_policy_decision_download(decision);
                    return TRUE;
                }
                return FALSE;
            }
            default:
                return FALSE;
        }
    }

    // Connects the per-download handlers with the same Impl. The failed flag set in
    // onDownloadFailed is read in onDownloadFinished.
    static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
        g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), data);
        g_signal_connect(download, "finished", G_CALLBACK(onDownloadFinished), data);
    }

    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer) {
        const std::filesystem::path directory = downloadsDirectory();
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        // A candidate counts as taken when either the file or the same path with .wkdownload
        // appended exists. This test is what uniqueDestination receives.
        const auto exists = [](const std::filesystem::path& candidate) {
            std::error_code ignored;
            return std::filesystem::exists(candidate, ignored) ||
                   std::filesystem::exists(candidate.string() + ".wkdownload", ignored);
        };
        const std::filesystem::path destination =
            downloads::uniqueDestination(directory, suggested ? suggested : "", exists);
        // Overwriting is refused as well, and returning TRUE tells WebKit the destination is set.
        webkit_download_set_allow_overwrite(download, FALSE);
        webkit_download_set_destination(download, destination.c_str());
        return TRUE;
    }

    static void onDownloadFailed(WebKitDownload* download, GError* error, gpointer) {
        // WebKit still emits finished after a failure, and this flag keeps that download from
        // being reported as saved.
        g_object_set_data(G_OBJECT(download), "rotaly-failed", GINT_TO_POINTER(1));
        std::cerr << "Download failed: " << (error ? error->message : "unknown error") << '\n';
    }

    static void onDownloadFinished(WebKitDownload* download, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (g_object_get_data(G_OBJECT(download), "rotaly-failed") != nullptr) return;
        const char* destination = webkit_download_get_destination(download);
        std::string path = destination ? destination : "";
        if (g_str_has_prefix(path.c_str(), "file://")) {
            std::unique_ptr<char, GFreeDeleter> local(
                g_filename_from_uri(path.c_str(), nullptr, nullptr));
            if (local) path = local.get();
        }
        std::cerr << "Saved download to " << path << '\n';
        // Only the file name goes into the notification text, for example "Saved report.pdf to
        // Downloads".
        const std::string name = std::filesystem::path(path).filename().string();
        if (auto shown =
                self->notifier.notify("Download complete", "Saved " + name + " to Downloads");
            !shown) {
            std::cerr << shown.error() << '\n';
        }
    }

    // ---- notifications -------------------------------------------------------------------------

    static gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                                        gpointer) {
        // Only notification permission, and only for an own page, is granted. Every other request,
        // such as camera or location, is denied.
        if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) &&
            isOwnPage(webkit_web_view_get_uri(view))) {
            webkit_permission_request_allow(request);
        } else {
            webkit_permission_request_deny(request);
        }
        return TRUE;
    }

    static gboolean onShowNotification(WebKitWebView*, WebKitNotification* notification,
                                       gpointer data) {
        auto* self = static_cast<Impl*>(data);
        const char* title = webkit_notification_get_title(notification);
        const char* body = webkit_notification_get_body(notification);
        // TRUE keeps WebKit from showing its own notification, so page notifications go through
        // the same Notifier as downloads.
        if (auto shown = self->notifier.notify(title ? title : "", body ? body : ""); !shown) {
            std::cerr << shown.error() << '\n';
        }
        return TRUE;
    }

    // ---- automation (test builds) ---------------------------------------------------------------

    static void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
        auto* self = static_cast<Impl*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, self->config.productName.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        // Missing parts stay 0, so version "2.7" gives 2, 7, 0.
        std::sscanf(self->config.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, static_cast<guint64>(major),
                                            static_cast<guint64>(minor),
                                            static_cast<guint64>(micro));
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The automation session drives the existing view rather than a new one.
        g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateAutomationView), data);
    }

    static WebKitWebView* onCreateAutomationView(WebKitAutomationSession*, gpointer data) {
        return static_cast<Impl*>(data)->view;
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Only the first finished load is reported; later loads, such as reloads, print nothing.
        if (event != WEBKIT_LOAD_FINISHED || self->loadReported) return;
        self->loadReported = true;
        std::cerr << "rotaly: page loaded" << std::endl;
    }

    // A page closing itself with window.close() destroys the whole window.
    static void onViewClose(WebKitWebView*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        if (self->window != nullptr) gtk_widget_destroy(self->window);
    }

    static void onWindowDestroyed(GtkWidget*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        // Cleared so that every later GtkHost call sees a closed window. gtk_main is quit only
        // while it is running, which lets run() return.
        self->window = nullptr;
        self->view = nullptr;
        if (gtk_main_level() > 0) gtk_main_quit();
    }

    void build(const bridge::PageGlobals& globals) {
        // Gives web storage and the cache their own directories, taken from HostOptions.
        dataManager = GObjectPtr<WebKitWebsiteDataManager>(webkit_website_data_manager_new(
            "base-data-directory", options.dataDirectory.c_str(), "base-cache-directory",
            options.cacheDirectory.c_str(), nullptr));
        context = GObjectPtr<WebKitWebContext>(
            webkit_web_context_new_with_website_data_manager(dataManager.get()));
        webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        // The scheme is served by serveRequest with this Impl as data, and it is marked secure so
        // its pages are treated like https pages.
        webkit_web_context_register_uri_scheme(context.get(), kScheme, serveRequest, this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(
            webkit_web_context_get_security_manager(context.get()), kScheme);

        WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(kPagePrefix);
        GList* allowed = g_list_append(nullptr, origin);
        // Pre-grants notifications for the program's origin, so its pages get no permission
        // prompt.
        webkit_web_context_initialize_notification_permissions(context.get(), allowed, nullptr);
        g_list_free(allowed);
        webkit_security_origin_unref(origin);

        g_signal_connect(context.get(), "download-started", G_CALLBACK(onDownloadStarted), this);
        // Automation is allowed only when the options ask for it, and the same holds for developer
        // extras below.
        if (options.automation) {
            webkit_web_context_set_automation_allowed(context.get(), TRUE);
            g_signal_connect(context.get(), "automation-started", G_CALLBACK(onAutomationStarted),
                             this);
        }

        contentManager = GObjectPtr<WebKitUserContentManager>(webkit_user_content_manager_new());
        // The handler name and the ::host signal detail must both equal kMessageChannel for
        // messages to arrive.
        webkit_user_content_manager_register_script_message_handler_with_reply(
            contentManager.get(), kMessageChannel, nullptr);
        g_signal_connect(contentManager.get(), "script-message-with-reply-received::host",
                         G_CALLBACK(onScriptMessage), this);
        // Needs contentManager, so it comes after contentManager is created.
        setPageGlobals(globals);

        settings = GObjectPtr<WebKitSettings>(webkit_settings_new());
        webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
        // Scripts cannot open windows unasked, and requested ones still go through onDecidePolicy.
        webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
        webkit_settings_set_enable_developer_extras(settings.get(), options.automation);
        // Memory: the interface is one page that routes within itself, so a back/forward
        // cache of whole pages only holds memory.
        webkit_settings_set_enable_page_cache(settings.get(), FALSE);
        // Its drawing is flat boxes and text: painted without compositing, the web process
        // keeps no GL context, layer tiles or textures: about half the memory at sign-in and
        // with a 2,000-shift week open (figures in host/README.md).
        webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

        // The view takes the context, content manager and settings built above. It is floating and
        // becomes owned by the window once added.
        view = WEBKIT_WEB_VIEW(g_object_new(
            WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(), "user-content-manager",
            contentManager.get(), "settings", settings.get(), "is-controlled-by-automation",
            options.automation ? TRUE : FALSE, nullptr));
        g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), this);
        g_signal_connect(view, "show-notification", G_CALLBACK(onShowNotification), this);
        g_signal_connect(view, "close", G_CALLBACK(onViewClose), this);
        if (options.reportLoad)
            g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), this);

        const WindowConfig& shape = config.window;
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), shape.title.c_str());
        gtk_window_set_default_size(GTK_WINDOW(window), shape.width, shape.height);
        GdkGeometry hints{};
        hints.min_width = shape.minWidth;
        hints.min_height = shape.minHeight;
        // These hints constrain only the minimum size.
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_resizable(GTK_WINDOW(window), shape.resizable);
        gtk_window_set_decorated(GTK_WINDOW(window), shape.decorated);
        gtk_window_set_role(GTK_WINDOW(window), shape.label.c_str());
        if (GdkPixbuf* icon = windowIcon()) {
            gtk_window_set_icon(GTK_WINDOW(window), icon);
            // The window keeps its own reference to the icon, so this one is released.
            g_object_unref(icon);
        }
        // destroy leads to onWindowDestroyed, which ends run().
        g_signal_connect(window, "destroy", G_CALLBACK(onWindowDestroyed), this);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

        // The entry page is what the store answers for "/": loading it by that address keeps
        // "/index.html" out of the location the interface's router reads.
        webkit_web_view_load_uri(view, kPagePrefix);
        // Shown last, after the first load has been requested.
        gtk_widget_show_all(window);
    }
};

GtkHost::GtkHost(const HostParts& parts, const HostOptions& options,
                 const bridge::PageGlobals& globals)
    : impl_(std::make_unique<Impl>(parts, options)) {
    // build runs before the constructor returns, so the window and view exist for every later call
    // until the window is closed.
    impl_->build(globals);
}

GtkHost::~GtkHost() {
    // Destroying here runs onWindowDestroyed while impl_ is still alive.
    if (impl_->window != nullptr) gtk_widget_destroy(impl_->window);
}

void GtkHost::setPageGlobals(const bridge::PageGlobals& globals) {
    impl_->setPageGlobals(globals);
}

void GtkHost::run() {
    // Blocks until onWindowDestroyed quits the loop, and returns at once if the window is already
    // gone.
    if (impl_->window != nullptr) gtk_main();
}

Result<void> GtkHost::setFocus() {
    // Every window operation checks this first: after destruction window is null and the call
    // fails.
    if (impl_->window == nullptr) return fail("The window is not open");
    gtk_window_present(GTK_WINDOW(impl_->window));
    return {};
}

Result<void> GtkHost::startDragging() {
    if (impl_->window == nullptr) return fail("The window is not open");
    GdkDisplay* display = gtk_widget_get_display(impl_->window);
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    if (pointer == nullptr) return fail("No pointer to drag the window with");
    gint x = 0, y = 0;
    // The drag starts from the pointer's current position, using the primary button.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(impl_->window), GDK_BUTTON_PRIMARY, x, y,
                               GDK_CURRENT_TIME);
    return {};
}

Result<void> GtkHost::toggleMaximize() {
    if (impl_->window == nullptr) return fail("The window is not open");
    if (gtk_window_is_maximized(GTK_WINDOW(impl_->window))) {
        gtk_window_unmaximize(GTK_WINDOW(impl_->window));
    } else {
        gtk_window_maximize(GTK_WINDOW(impl_->window));
    }
    return {};
}

Result<void> GtkHost::minimize() {
    if (impl_->window == nullptr) return fail("The window is not open");
    gtk_window_iconify(GTK_WINDOW(impl_->window));
    return {};
}

Result<void> GtkHost::setTitle(const std::string& title) {
    if (impl_->window == nullptr) return fail("The window is not open");
    gtk_window_set_title(GTK_WINDOW(impl_->window), title.c_str());
    return {};
}

Result<void> GtkHost::close() {
    if (impl_->window == nullptr) return fail("The window is not open");
    // Closes the way a user's close would; destruction follows and quits the loop.
    gtk_window_close(GTK_WINDOW(impl_->window));
    return {};
}

bool GtkHost::isMaximized() const {
    return impl_->window != nullptr && gtk_window_is_maximized(GTK_WINDOW(impl_->window));
}

bool GtkHost::isFocused() const {
    return impl_->window != nullptr && gtk_window_is_active(GTK_WINDOW(impl_->window));
}

Size GtkHost::innerSize() const {
    Size size;
    // Left at Size's default when the window is gone.
    if (impl_->window != nullptr)
        gtk_window_get_size(GTK_WINDOW(impl_->window), &size.width, &size.height);
    return size;
}

void MainLoopExecutor::post(std::function<void()> task) {
    // The task is moved to the heap and run once from an idle source on the main loop. The destroy
    // function deletes it after it runs, or if the source is removed. g_idle_add_full may be
    // called from any thread, so pool threads use this to reach the main thread.
    auto* heap = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace rotaly::platform::gtk
