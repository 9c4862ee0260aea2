#pragma once

#include <filesystem>

namespace webrunlet::webkit {

// "<temp>/ZORV_FX/Log/CefInternal.log": where this process's GLib, GTK and
// engine messages go.
std::filesystem::path engineLogFile();

// Sends every GLib log message of this process (GLib, GTK, the engine) to
// the end of the file, one formatted line each. Once per process, before
// GTK starts. False when the file cannot be opened (the messages then stay
// with GLib's own writer, on standard error, which is /dev/null).
bool sendEngineMessagesTo(const std::filesystem::path& file);

}  // namespace webrunlet::webkit
