#include "src/AudioProcessor/Webrunlet/CrashReporting.h"

#include <glog/logging.h>

#include "platform/crash/SignalHandler.h"

namespace webrunlet {

bool InitCrashHandler(const std::filesystem::path& reporter) {
    zorv::crash::setCrashNotices([](const std::string& text) { LOG(WARNING) << text; });
    const bool running = zorv::crash::installCrashHandler({
        .mode = zorv::crash::ReportMode::webView,
        .dumpFolder = zorv::crash::webViewDumpFolder(),
        .filter = false,
        .reporter = reporter.empty() ? zorv::crash::reporterBesideExecutable() : reporter,
    });
    if (!running)
        LOG(ERROR) << "Init exception handler failure!";
    return running;
}

}  // namespace webrunlet
