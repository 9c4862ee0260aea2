/*
 * Checks a numeric window id against the X server and sets a widget's window class, both through
 * GDK. On a backend other than X11 each returns before making an X request.
 */
#include "src/AudioProcessor/Webrunlet/WebKit/XEmbedding.h"

#include <gdk/gdkx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace webrunlet::webkit {

bool isXWindow(std::uint32_t window) {
    if (window == 0)
        return false;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes attributes{};
    // This call waits for the server's reply, so the error for a stale or made-up id falls inside
    // the trap instead of reaching the default handler, which would end the process.
    const Status status = XGetWindowAttributes(x, static_cast<Window>(window), &attributes);
    const int error = gdk_x11_display_error_trap_pop(display);
    return status != 0 && error == 0;
}

void setWindowClass(GtkWidget* widget, const char* windowClass) {
    GdkWindow* window = gtk_widget_get_window(widget);
    // A widget that is not yet realised has no window, and the call then changes nothing.
    if (window == nullptr || !GDK_IS_X11_WINDOW(window))
        return;
    GdkDisplay* display = gdk_window_get_display(window);
    std::string name(windowClass);
    XClassHint hint{name.data(), name.data()};
    gdk_x11_display_error_trap_push(display);
    XSetClassHint(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), &hint);
    XFlush(GDK_DISPLAY_XDISPLAY(display));
    gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace webrunlet::webkit
