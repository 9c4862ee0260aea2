/*
 * Runs the real logging set-up against a fresh TMPDIR and looks at where the lines end up. The
 * first test sets logging up in the test process itself and reads the files back; the second
 * blocks the log folder and runs the set-up in a child process, because glog can be initialised
 * only once per process. TMPDIR has to be set before the set-up call, since the log folder is
 * derived from it.
 */
#include "src/AudioProcessor/Webrunlet/WebrunletLog.h"

#include <glog/logging.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(WebrunletLog, WritesBothSeveritiesUnderTheTemporaryFolder) {
    // mkdtemp replaces the six X in place, so the string must be writable and holds the real
    // folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "zorv-webrunlet-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path temp = pattern;
    ::setenv("TMPDIR", pattern.c_str(), 1);
    const fs::path folder = temp / "ZORV_FX" / "Log";
    EXPECT_EQ(webrunlet::logFilePrefix(), folder / "Webrunlet.");

    webrunlet::setUpLogging("Webrunlet");
    webrunlet::setUpLogging("Webrunlet");  // a second call must not initialise glog again
    LOG(INFO) << "process started";
    LOG(ERROR) << "Init crash handler failure!";
    webrunlet::flushLogs();

    ASSERT_TRUE(fs::is_directory(folder));
    bool found = false;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file() || !entry.path().filename().string().starts_with("Webrunlet."))
            continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        // Both lines must be in one and the same file: glog also writes a message to the files of
        // the lower severities, so the INFO file holds the ERROR line too.
        if (text.str().find("process started") != std::string::npos &&
            text.str().find("Init crash handler failure!") != std::string::npos)
            found = true;
    }
    EXPECT_TRUE(found) << "no Webrunlet.* file in " << folder << " holds both lines";
    fs::remove_all(temp);
}

TEST(WebrunletLogDeathTest, WithoutALogFolderLinesGoToStandardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: glog initialises once
    std::string pattern = (fs::temp_directory_path() / "zorv-webrunlet-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path temp = pattern;
    // A regular file takes the name ZORV_FX, so no folder can be made at or below it.
    std::ofstream(temp / "ZORV_FX") << "a file where the folder should be";
    ::setenv("TMPDIR", pattern.c_str(), 1);
    EXPECT_EXIT(
        {
            webrunlet::setUpLogging("Webrunlet");
            LOG(INFO) << "process started";
            webrunlet::flushLogs();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "process started");
    // The set-up must not remove or replace what stands in the way of its folder.
    EXPECT_TRUE(fs::is_regular_file(temp / "ZORV_FX"));
    fs::remove_all(temp);
}
