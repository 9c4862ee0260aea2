#include "platform/crash/CrashHandler.h"
#include "platform/crash/SignalHandler.h"

#include <new>

namespace zorv::crash {

namespace {

// The processor's handler: mode "PlugIn", the log folder as dump folder,
// and only crashes in our own modules of a release version; every other
// crash goes on to whoever handled it before (the host, in a plug-in).
class ProcessorCrashHandler : public ICrashHandler {
public:
    void install(const std::filesystem::path& dumpFolder) override {
        installCrashHandler({.mode = ReportMode::plugIn, .dumpFolder = dumpFolder, .filter = true,
                             .reporter = reporterProgram()});
    }
    void remove() override { removeCrashHandler(); }
};

}  // namespace

ICrashHandler& platformCrashHandler() {
    // Never destroyed, like the holder that uses it.
    alignas(ProcessorCrashHandler) static unsigned char storage[sizeof(ProcessorCrashHandler)];
    static ProcessorCrashHandler* const handler = new (storage) ProcessorCrashHandler();
    return *handler;
}

}  // namespace zorv::crash
