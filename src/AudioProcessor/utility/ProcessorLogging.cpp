#include "src/AudioProcessor/utility/ProcessorLogging.h"

#include "platform/crash/CrashHandlerHolder.h"
#include "platform/crash/SignalHandler.h"
#include "src/AudioProcessor/utility/BuildInfo.h"
#include "src/AudioProcessor/utility/InstallFolder.h"
#include "src/AudioProcessor/utility/LogFolder.h"
#include "src/AudioProcessor/utility/LogSink.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace zorv {

std::filesystem::path prepareProcessorLogFolder() {
    qzLog(__FILE__, __LINE__, "get log dir");
    const std::filesystem::path folder = makeLogFolder();
    qzLog(__FILE__, __LINE__, "logDir=%s", folder.c_str());
    return folder;
}

void attachProcessorCrashHandler(const std::filesystem::path& logFolder) {
    // What the handler has to say about its installation reaches our log;
    // the reporter it starts lives in the main folder.
    crash::setCrashNotices([](const std::string& text) { qzLog(__FILE__, __LINE__, "%s", text.c_str()); });
    if (const std::string mainFolder = findPluginPackMainFolder(); !mainFolder.empty())
        crash::setReporterProgram(std::filesystem::path(mainFolder) / crash::kReporterProgramName);
    const auto result = crash::processCrashHandler().attach(logFolder);
    if (result.kind == crash::CrashHandlerHolder::Attach::keptOtherFolder)
        qzLog(__FILE__, __LINE__, "crash handler stays with the dump folder %s, not %s",
              result.dumpFolder.c_str(), logFolder.c_str());
}

void attachProcessorLogFile(const std::filesystem::path& logFolder) {
    const auto result = logSink().attach(logFolder);
    if (result.kind == LogSink::Attach::keptOtherFolder)
        qzLog(__FILE__, __LINE__, "log file stays in %s, not %s", result.folder.c_str(), logFolder.c_str());
    qzLog(__FILE__, __LINE__, "%s", getBuildInfoString().c_str());
}

void detachProcessorLogFile() { logSink().detach(); }

void detachProcessorCrashHandler() { crash::processCrashHandler().detach(); }

}  // namespace zorv
