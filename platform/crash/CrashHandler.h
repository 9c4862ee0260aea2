#pragma once

#include <filesystem>

namespace zorv::crash {

// What installs and removes the process's crash handler. install is called
// once, by the first processor of the process; remove once, by the last.
class ICrashHandler {
public:
    virtual ~ICrashHandler() = default;
    virtual void install(const std::filesystem::path& dumpFolder) = 0;
    virtual void remove() = 0;
};

// The handler of this build, for the process-wide holder. It does nothing:
// crash reports replace this one definition (DefaultCrashHandler.cpp).
ICrashHandler& platformCrashHandler();

}  // namespace zorv::crash
