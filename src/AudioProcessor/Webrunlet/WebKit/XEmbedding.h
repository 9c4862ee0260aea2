#pragma once

#include <cstdint>

#include <gtk/gtk.h>

// The window side of the sub-process on X11: the check of the parent
// window from the start-up record and the class that the editor finds the
// browser's window by.
namespace webrunlet::webkit {

// The class of the browser's window, as the editor wrapper looks for it.
inline constexpr const char* kBrowserWindowClass = "CefBrowserWindow";

// True when the value names an existing X window of the display (asked
// under an X error trap, so a wrong value costs nothing but the answer).
bool isXWindow(std::uint32_t window);

// Gives the realised widget's X window the class (instance and class name),
// in place of the program's name that GTK gives it.
void setWindowClass(GtkWidget* widget, const char* windowClass);

}  // namespace webrunlet::webkit
