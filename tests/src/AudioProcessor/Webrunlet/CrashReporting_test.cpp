#include "src/AudioProcessor/Webrunlet/CrashReporting.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/crash/SignalHandler.h"
#include "tests/support/webrunlet/LogLines.h"

namespace fs = std::filesystem;

// The handler runs in mode "WebView" with its dump folder under TMPDIR; what
// it notices is a warning, and a second installation is the Part's error.
TEST(CrashReporting, InitCrashHandlerLogsWhatItCannotDo) {
    char pattern[] = "/tmp/zorv-webrunlet-crash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path temp = pattern;
    const char* old = std::getenv("TMPDIR");
    const std::string kept = old != nullptr ? old : "";
    ::setenv("TMPDIR", temp.c_str(), 1);

    webrunlet::test::LogLines log;
    EXPECT_TRUE(webrunlet::InitCrashHandler(temp / "no-reporter"));
    EXPECT_TRUE(zorv::crash::crashHandlerInstalled());
    EXPECT_TRUE(fs::is_directory(temp / "ZORV_FX" / "Log"));
    EXPECT_EQ(log.countStarting(google::GLOG_WARNING, "no crash reporter at " + (temp / "no-reporter").string()), 1u);

    EXPECT_FALSE(webrunlet::InitCrashHandler(temp / "no-reporter"));
    EXPECT_TRUE(log.has(google::GLOG_ERROR, "Init exception handler failure!"));

    zorv::crash::removeCrashHandler();
    zorv::crash::setCrashNotices({});
    if (old != nullptr)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    fs::remove_all(temp);
}
