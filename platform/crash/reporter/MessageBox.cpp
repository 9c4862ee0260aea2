/*
 * Delivers one message by a sink file, a GTK dialog or standard error. A named sink rules out the
 * dialog, so a sink that cannot be written leads straight to standard error.
 */
#include "platform/crash/reporter/MessageBox.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace zorv::crash {

namespace {

bool showDialog(const std::string& caption, const std::string& text) {
    // Unlike gtk_init, this returns without a display instead of ending the process, which leaves
    // the caller its fallback.
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s",
                                               text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // No main loop runs after the dialog, so the events left by the destroy are handled here;
    // otherwise the window could stay on screen.
    while (gtk_events_pending())
        gtk_main_iteration();
    return true;
}

}  // namespace

void showMessage(const std::string& caption, const std::string& text) {
    if (const char* sink = std::getenv(kMessageSinkVariable); sink != nullptr && sink[0] != '\0') {
        std::ofstream out(sink, std::ios::app | std::ios::binary);
        out << caption << '\n' << text << '\n';
        // The flush brings a write error to light while the fallback can still be used.
        if (out.flush())
            return;
    } else if (showDialog(caption, text)) {
        return;
    }
    std::cerr << caption << ": " << text << std::endl;
}

}  // namespace zorv::crash
