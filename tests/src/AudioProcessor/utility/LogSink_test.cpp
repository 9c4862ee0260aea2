/*
 * Drives the process-wide log sink through attach, log and detach, then decrypts the file with a
 * test key to see what arrived. Attachments are counted: the first opens the file, later ones join
 * it, and after the last detach lines go to standard error again. Sink and crash handler outlive
 * each test, so the fixture sets the key beforehand and removes leftover attachments afterwards.
 * The last tests run the steps a processor takes: prepare the folder, attach both, detach both.
 */
#include "src/AudioProcessor/utility/LogSink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/crash/CrashHandlerHolder.h"
#include "src/AudioProcessor/utility/BuildInfo.h"
#include "src/AudioProcessor/utility/LogFolder.h"
#include "src/AudioProcessor/utility/ProcessorLogging.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/logfile/LogFileTesting.h"

namespace fs = std::filesystem;
using zorv::LogSink;
using zorv::logSink;
using zorv::test::decryptWithTestKey;
using zorv::test::LogCapture;
using zorv::test::readBytes;

namespace {

// The process's sink with a key this test can read, and the temporary
// folder pointed somewhere private.
class ProcessLog : public ::testing::Test {
protected:
    // The sink refuses a new key while something is attached, so the count must be zero before the
    // key is set. The fixture's members are built by now, so the temporary folder is already the
    // private one.
    void SetUp() override {
        ASSERT_EQ(logSink().attachments(), 0);
        ASSERT_TRUE(logSink().setKey(zorv::test::testLogKey().publicPem));
    }
    // Several tests end without detaching, and a failed ASSERT leaves a test early. This still
    // runs then, and before the fixture's temporary folder goes away.
    void TearDown() override {
        // One detach takes back one attach, hence the loop.
        while (logSink().attachments() > 0)
            logSink().detach();
        while (zorv::crash::processCrashHandler().attachments() > 0)
            zorv::crash::processCrashHandler().detach();
    }

    fs::path folder() const { return zorv::logFolderPath(); }
    fs::path file() const { return folder() / LogSink::kFileName; }
    // Decrypts the whole file anew on each call, so the result holds what has been written up to
    // that moment.
    std::string text() const { return decryptWithTestKey(file()).text; }

    // Must be declared before tmpdir, whose initialiser uses its path. Members are destroyed in
    // reverse order, so the redirection ends before the folder object does.
    zorv::test::TempFolder temp;
    zorv::test::ScopedTmpDir tmpdir{temp.path()};
};

}  // namespace

TEST_F(ProcessLog, LinesReachTheFileWhileAnyProcessorIsAttached) {
    EXPECT_EQ(logSink().attach(zorv::makeLogFolder()).kind, LogSink::Attach::opened);
    EXPECT_EQ(logSink().attach(zorv::makeLogFolder()).kind, LogSink::Attach::joined);
    logSink().detach();
    qzLog(__FILE__, __LINE__, "after one of two detached");
    EXPECT_NE(text().find("] after one of two detached\t[LogSink_test.cpp:"), std::string::npos);
    EXPECT_EQ(zorv::test::countWelcomes(text()), 2);  // one welcome per attach

    logSink().detach();
    // Taken after the last detach, as the size that the later line must leave unchanged.
    const auto size = fs::file_size(file());
    testing::internal::CaptureStderr();
    qzLog(__FILE__, __LINE__, "after both detached");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("] after both detached\t[LogSink_test.cpp:"), std::string::npos);
    // The first line feed belongs to the formatted line, the second is added by the debug output.
    EXPECT_TRUE(err.ends_with("]\n\n")) << err;
    EXPECT_EQ(fs::file_size(file()), size);
}

TEST_F(ProcessLog, TheNextLineFollowsTheWelcome) {
    // file_size throws for a missing file, so absence is turned into 0 first.
    const auto before = fs::exists(file()) ? fs::file_size(file()) : 0;
    EXPECT_EQ(before, 0u);
    logSink().attach(zorv::makeLogFolder());
    qzLog(__FILE__, __LINE__, "first line");
    const auto log = decryptWithTestKey(file());
    EXPECT_TRUE(log.failed.empty());
    const std::size_t welcome = zorv::test::welcomeAt(log.text);
    ASSERT_GT(welcome, 0u) << log.text;
    const auto line = zorv::test::logLineAt(log.text, welcome);
    EXPECT_EQ(line.message, "first line");
    EXPECT_TRUE(line.source.starts_with("LogSink_test.cpp:")) << line.source;
    // The welcome and one line together make up the full text, so nothing stands between them or
    // after them.
    EXPECT_EQ(welcome + line.length, log.text.size()) << log.text;
}

TEST_F(ProcessLog, ACaptureSeesTheLinesBeforeAndAfterTheAttach) {
    {
        // This capture is made before the attach and destroyed while the sink is still attached.
        // Its going must not cut the file off: the line logged afterwards has to reach both the
        // file and the new capture.
        LogCapture before;
        logSink().attach(zorv::makeLogFolder());
        qzLog(__FILE__, __LINE__, "seen by the earlier capture");
        EXPECT_EQ(before.count("seen by the earlier capture"), 1);
    }
    LogCapture after;
    qzLog(__FILE__, __LINE__, "seen by the later capture");
    EXPECT_EQ(after.count("seen by the later capture"), 1);
    EXPECT_NE(text().find("seen by the earlier capture"), std::string::npos);
    EXPECT_NE(text().find("seen by the later capture"), std::string::npos);
}

TEST_F(ProcessLog, AnotherFolderKeepsTheOpenFile) {
    const fs::path first = zorv::makeLogFolder();
    logSink().attach(first);
    zorv::test::TempFolder other;
    const auto result = logSink().attach(other.path());
    EXPECT_EQ(result.kind, LogSink::Attach::keptOtherFolder);
    // The result names the folder in use, not the one asked for, so a caller can report the
    // difference.
    EXPECT_EQ(result.folder, first);
    qzLog(__FILE__, __LINE__, "still in the first folder");
    EXPECT_NE(text().find("still in the first folder"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(other.path()));
}

TEST_F(ProcessLog, ARefusedFolderGetsOneDebugLineAndNoFile) {
    // Which folders are refused is PrivateFolder's test; here, what the sink
    // does with one: a link to a folder elsewhere.
    zorv::test::TempFolder elsewhere;
    const fs::path planted = temp.path() / "planted";
    fs::create_directory_symlink(elsewhere.path(), planted);
    testing::internal::CaptureStderr();
    const auto result = logSink().attach(planted);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.kind, LogSink::Attach::folderRefused);
    EXPECT_NE(err.find(planted.string() + " is a symbolic link"), std::string::npos) << err;
    // One line feed in all the captured output means the refusal was reported once and nothing
    // else was printed.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    testing::internal::CaptureStderr();
    qzLog(__FILE__, __LINE__, "goes nowhere");
    // After a refused attach the line is dropped: it goes neither to standard error nor into the
    // folder behind the link.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));

    // The next attach checks again: a real folder there now gets the file.
    fs::remove(planted);
    // Removing the link left nothing at this path, so the attach has to create the folder itself
    // before it opens the file.
    EXPECT_EQ(logSink().attach(planted).kind, LogSink::Attach::opened);
    qzLog(__FILE__, __LINE__, "arrives");
    EXPECT_NE(decryptWithTestKey(planted / LogSink::kFileName).text.find("arrives"), std::string::npos);
}

TEST_F(ProcessLog, AnUnusableKeyIsSaidOnceAtAttachAndWritesNothing) {
    // setKey accepts text that is no key and returns true; the problem shows up at the attach.
    ASSERT_TRUE(logSink().setKey("not a key"));
    testing::internal::CaptureStderr();
    logSink().attach(zorv::makeLogFolder());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the log key does not give 128-byte RSA blocks"), std::string::npos) << err;
    qzLog(__FILE__, __LINE__, "dropped");
    // The file was created, but not even the welcome was written, since nothing goes out
    // unencrypted.
    EXPECT_EQ(fs::file_size(file()), 0u);
    EXPECT_FALSE(logSink().setKey(zorv::test::testLogKey().publicPem));  // refused while attached
}

TEST_F(ProcessLog, TheFolderIsPrivateAndNamedInTheLog) {
    LogCapture capture;
    const fs::path folder = zorv::prepareProcessorLogFolder();
    EXPECT_EQ(folder, temp.path() / "ZORV_FX" / "Log");
    // Both levels are checked, because the parent folder is created as well and must be just as
    // private. The mask strips the file type bits and leaves the permissions, which must be
    // exactly 0700.
    for (const fs::path& made : {temp.path() / "ZORV_FX", folder}) {
        struct stat info {};
        ASSERT_EQ(::stat(made.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
    }
    const auto lines = capture.lines();
    // Stops the test here if the count differs, as the checks below index both entries.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("] get log dir\t"), std::string::npos);
    EXPECT_NE(lines[1].find("] logDir=" + folder.string() + "\t"), std::string::npos);
}

TEST_F(ProcessLog, ProcessorStepsOpenAndCloseBothSeams) {
    const fs::path folder = zorv::prepareProcessorLogFolder();
    zorv::attachProcessorCrashHandler(folder);
    zorv::attachProcessorLogFile(folder);
    EXPECT_EQ(zorv::crash::processCrashHandler().attachments(), 1);
    EXPECT_EQ(logSink().attachments(), 1);
    // The welcome, then the build text as one line.
    const std::string log = text();
    EXPECT_GT(zorv::test::welcomeAt(log), 0u) << log;
    EXPECT_NE(log.find(getBuildInfoString()), std::string::npos) << log;

    // A second processor that computed another folder keeps the first one's.
    zorv::test::TempFolder other;
    {
        // Made only now, so that the counts cover the second processor's lines and not the first
        // one's.
        LogCapture capture;
        zorv::attachProcessorCrashHandler(other.path());
        zorv::attachProcessorLogFile(other.path());
        EXPECT_EQ(capture.count("crash handler stays with the dump folder " + folder.string() + ", not " +
                                other.path().string()),
                  1);
        EXPECT_EQ(capture.count("log file stays in " + folder.string() + ", not " + other.path().string()), 1);
    }
    // Two processors attached, so two rounds bring both counts to zero, even though the second
    // one's folder was not taken. Each round lets go of the log file first, the reverse of the
    // attach order.
    for (int i = 0; i < 2; ++i) {
        zorv::detachProcessorLogFile();
        zorv::detachProcessorCrashHandler();
    }
    EXPECT_EQ(zorv::crash::processCrashHandler().attachments(), 0);
    EXPECT_EQ(logSink().attachments(), 0);
}
