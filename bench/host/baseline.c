/* The baseline for the host benchmarks: a bare WebKitGTK window with one small page, built
 * the same way (persistent data in a temporary home), saying on stderr when it loaded. */
#include <stdio.h>
#include <webkit2/webkit2.h>

static const char* kPage =
    "<!doctype html><html><head><title>baseline</title></head>"
    "<body><h1>Baseline</h1><p>A bare WebKitGTK window.</p></body></html>";

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    (void)view;
    (void)data;
    if (event == WEBKIT_LOAD_FINISHED) {
        fprintf(stderr, "rotaly: page loaded\n");
        fflush(stderr);
    }
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    webkit_web_view_load_html(view, kPage, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
