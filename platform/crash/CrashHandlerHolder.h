#pragma once

#include <filesystem>
#include <mutex>

#include "platform/crash/CrashHandler.h"

namespace zorv::crash {

// Counts the processors that want a crash handler: the first attach installs
// the handler with its dump folder, the last detach removes it. So one handler
// serves every instance of a host, and it is gone before the library that
// holds it can be unloaded. Logs nothing: callers say what happened.
class CrashHandlerHolder {
public:
    enum class Attach {
        installed,        // first attachment: installed with this folder
        joined,           // already installed with the same folder
        keptOtherFolder,  // already installed with another folder, which stays
    };
    struct AttachResult {
        Attach kind;
        std::filesystem::path dumpFolder;  // the folder of the installation
    };

    explicit CrashHandlerHolder(ICrashHandler& handler) : handler_(handler) {}
    CrashHandlerHolder(const CrashHandlerHolder&) = delete;
    CrashHandlerHolder& operator=(const CrashHandlerHolder&) = delete;

    AttachResult attach(const std::filesystem::path& dumpFolder);
    // A detach without an attachment is ignored.
    void detach();
    int attachments() const;

private:
    ICrashHandler& handler_;
    mutable std::mutex lock_;
    int attachments_ = 0;
    std::filesystem::path dumpFolder_;
};

// The process-wide holder over platformCrashHandler(). Built on first use and
// never destroyed, so a late detach from a static destructor is safe.
CrashHandlerHolder& processCrashHandler();

}  // namespace zorv::crash
