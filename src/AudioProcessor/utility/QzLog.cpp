#include "src/AudioProcessor/utility/QzLog.h"

#include <new>

#include "platform/realtime/AudioThread.h"
#include "src/AudioProcessor/utility/DebugOutputManager.h"

ILogManager& logManager() {
    // Built in static storage on first use and deliberately never destroyed.
    alignas(DebugOutputManager) static unsigned char storage[sizeof(DebugOutputManager)];
    static DebugOutputManager* const manager = new (storage) DebugOutputManager();
    return *manager;
}

void qzLog(const char* file, int line, const char* format, ...) {
    if (zorv::realtime::isAudioThread()) {
        // Formatting allocates and the writer may append to a file: never in
        // the audio callback.
        zorv::realtime::noteSuppressedLog();
        return;
    }
    va_list args;
    va_start(args, format);
    logManager().log(file, line, format, args);
    va_end(args);
}
