#pragma once

#include <string>

namespace zorv::crash {

// The variable that names a file to receive the messages instead of the
// screen (the tests', or a machine's without a desktop).
inline constexpr const char* kMessageSinkVariable = "ZORV_CRASH_MESSAGE_SINK";

// Shows the message to the user and waits for OK: a GTK message dialog
// without owner, kept above other windows, with one OK button. When a
// message sink file is named, or there is no display, the caption and text
// go to that file (appended: the caption, a line break, the text, a line
// break), else to standard error.
void showMessage(const std::string& caption, const std::string& text);

}  // namespace zorv::crash
