#include "src/AudioProcessor/Webrunlet/WebrunletLog.h"

#include <glog/logging.h>

#include <mutex>
#include <system_error>

namespace webrunlet {

namespace fs = std::filesystem;

namespace {
// glog keeps the pointer to the program name for the rest of the process.
const std::string* programNameStore = nullptr;

fs::path logFolder(std::error_code& ec) {
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec)
        return {};
    return temp / "ZORV_FX" / "Log";
}
}  // namespace

fs::path logFilePrefix() {
    std::error_code ec;
    const fs::path folder = logFolder(ec);
    return ec ? fs::path() : folder / "Webrunlet.";
}

void setUpLogging(const std::string& programName) {
    static std::once_flag once;
    std::call_once(once, [&] {
        std::error_code ec;
        const fs::path folder = logFolder(ec);
        if (!ec)
            fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) {
            FLAGS_logtostderr = true;
        } else {
            // glog names a file by the prefix, the time and the process id
            // only: four severities under one prefix would race for one name,
            // and all but the first would fail ("could not create log file")
            // on standard error. Every line lands in the INFO file anyway, so
            // that file is the one; the others are not made.
            const std::string prefix = (folder / "Webrunlet.").string();
            google::SetLogDestination(google::GLOG_INFO, prefix.c_str());
            for (google::LogSeverity severity : {google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL})
                google::SetLogDestination(severity, "");
        }
        programNameStore = new std::string(programName);
        if (!google::IsGoogleLoggingInitialized())
            google::InitGoogleLogging(programNameStore->c_str());
    });
}

void flushLogs() { google::FlushLogFiles(google::GLOG_INFO); }

}  // namespace webrunlet
