/*
 * Routes GLib's log messages into a file. sendEngineMessagesTo opens the file and then hands
 * writeToFile to GLib, which calls it on whichever thread logs. The descriptor stays open until
 * the process ends.
 */
#include "src/AudioProcessor/Webrunlet/WebKit/EngineLog.h"

#include <glib.h>

#include <cstring>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/WriteAll.h"

namespace webrunlet::webkit {

namespace fs = std::filesystem;

namespace {

int logFd = -1;
std::mutex logMutex;

// A negative length marks a NUL-terminated string; a domain field with an explicit length is
// passed over and the result is null.
const char* domainOf(const GLogField* fields, gsize count) {
    for (gsize i = 0; i < count; ++i)
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            return static_cast<const char*>(fields[i].value);
    return nullptr;
}

GLogWriterOutput writeToFile(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    // Debug messages only as G_MESSAGES_DEBUG asks for them, as GLib's own writer does.
    if (g_log_writer_default_would_drop(level, domainOf(fields, count)))
        return G_LOG_WRITER_HANDLED;
    gchar* line = g_log_writer_format_fields(level, fields, count, FALSE);
    if (line == nullptr)
        return G_LOG_WRITER_UNHANDLED;
    {
        // Line and newline are two writes, so the lock keeps another thread's message from landing
        // between them.
        std::lock_guard<std::mutex> lock(logMutex);
        zorv::files::writeAll(logFd, line, std::strlen(line));
        zorv::files::writeAll(logFd, "\n", 1);
    }
    g_free(line);
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

fs::path engineLogFile() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path() : temp / "ZORV_FX" / "Log" / "CefInternal.log";
}

bool sendEngineMessagesTo(const fs::path& file) {
    // A later call does nothing and returns false, even when the first one succeeded.
    static std::once_flag once;
    bool sent = false;
    std::call_once(once, [&] {
        if (file.empty())
            return;
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        logFd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (logFd < 0)
            return;
        // Installed only once the descriptor is open, since the writer uses logFd unchecked.
        g_log_set_writer_func(writeToFile, nullptr, nullptr);
        sent = true;
    });
    return sent;
}

}  // namespace webrunlet::webkit
