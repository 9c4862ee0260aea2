#include "platform/crash/CrashHandler.h"

#include <new>

namespace zorv::crash {

namespace {

// No crash reporting yet: installing and removing change nothing.
class NoCrashHandler : public ICrashHandler {
public:
    void install(const std::filesystem::path&) override {}
    void remove() override {}
};

}  // namespace

ICrashHandler& platformCrashHandler() {
    // Never destroyed, like the holder that uses it.
    alignas(NoCrashHandler) static unsigned char storage[sizeof(NoCrashHandler)];
    static NoCrashHandler* const handler = new (storage) NoCrashHandler();
    return *handler;
}

}  // namespace zorv::crash
