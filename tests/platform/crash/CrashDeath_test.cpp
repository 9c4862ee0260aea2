// Crashes of real programs (probe/): the record the handler writes, the
// post the reporter sends to the loopback server, the message it leaves in
// the message sink file, the folder it opens through the recording
// xdg-open, and the signal the program ends by. Every probe exits with 97
// if anything allocates while the handler runs, which no case expects.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crash/report/CrashReport.h"
#include "platform/crash/report/DailyLimit.h"
#include "platform/crash/report/Reporter.h"
#include "platform/files/PrivateFolder.h"
#include "platform/process/ChildProcess.h"
#include "tests/support/RecordingXdgOpen.h"
#include "tests/support/http/LoopbackHttpServer.h"

namespace fs = std::filesystem;
using zorv::test::LoopbackHttpServer;
using zorv::test::LoopbackRoute;
using zorv::test::RecordingXdgOpen;

namespace {

const std::string kRelease = ZORV_PROBE_RELEASE;
const std::string kDevelopment = ZORV_PROBE_DEVEL;
const std::string kReporter = ZORV_CRASH_REPORTER;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets an environment variable for its scope; the probes inherit it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct Ending {
    int exitCode = -1;
    int signal = 0;
};

// One crash: the crash-report service, a dump folder for "plugin", TMPDIR
// for "webview", the message sink and the recording opener.
class CrashScene {
public:
    explicit CrashScene(int status = 200)
        : server_({LoopbackRoute{.method = "POST", .path = "/crash/", .prefix = true, .status = status, .body = "id"}}),
          settings_("ZORV_SERVICE_SETTINGS", writeSettings()),
          sink_("ZORV_CRASH_MESSAGE_SINK", (server_.folder() / "messages.txt").string()),
          tmpdir_("TMPDIR", (server_.folder() / "tmp").string()) {
        fs::create_directories(server_.folder() / "tmp");
    }

    fs::path plugInFolder() const { return server_.folder() / "Log"; }
    // As InitCrashHandler forms it, with its trailing "/".
    std::string webViewFolder() const { return (server_.folder() / "tmp").string() + "/ZORV_FX/Log/"; }

    Ending run(const std::string& program, const std::string& mode, const std::string& action, bool earlier = false,
               const std::string& reporter = kReporter, std::optional<fs::path> folder = std::nullopt) {
        zorv::process::ChildStart start;
        start.executable = program;
        start.arguments = {mode, reporter, folder.value_or(plugInFolder()).string(), action};
        if (earlier)
            start.arguments.push_back("earlier");
        start.descriptors = {zorv::process::ChildDescriptor::nullDevice(), zorv::process::ChildDescriptor::nullDevice(),
                             zorv::process::ChildDescriptor::of(2)};
        const auto started = zorv::process::startChild(start);
        EXPECT_NE(started.pid, 0) << program << ": " << started.error;
        const auto ended = zorv::process::waitForChild(started.pid, std::chrono::seconds(60));
        EXPECT_EQ(ended.outcome, zorv::process::WaitOutcome::ended);
        EXPECT_NE(ended.exitCode, 97) << "the crash handler allocated";
        return {ended.signal == 0 ? ended.exitCode : -1, ended.signal};
    }

    static std::vector<fs::path> records(const fs::path& folder) {
        std::vector<fs::path> found;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().extension() == ".dmp")
                found.push_back(entry.path());
        }
        return found;
    }
    std::string messages() const { return fileText(server_.folder() / "messages.txt"); }
    std::vector<zorv::test::LoopbackRequest> posts() const { return server_.requests(); }
    const RecordingXdgOpen& opener() const { return opener_; }
    const fs::path& scratch() const { return server_.folder(); }

    // Counts reports the service took today in a dump folder's checkpoint.
    static void acceptedToday(const fs::path& folder, const std::string& mode, int count) {
        std::string why;
        const auto opened = zorv::files::PrivateFolder::open(folder, why);
        ASSERT_TRUE(opened.isOpen()) << why;
        const zorv::crash::DailyLimit limit(opened, "chkpoint-" + mode);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(limit.countAccepted(std::chrono::system_clock::now()));
    }

private:
    std::string writeSettings() const {
        const fs::path file = server_.folder() / "services.json";
        std::ofstream(file) << R"({"crashReportServiceAddress": ")" << server_.url("/crash") << R"("})";
        return file.string();
    }

    LoopbackHttpServer server_;
    RecordingXdgOpen opener_;
    ScopedVariable settings_;
    ScopedVariable sink_;
    ScopedVariable tmpdir_;
};

std::string message(const std::string& caption, const std::string& text) { return caption + "\n" + text + "\n"; }

}  // namespace

TEST(CrashDeath, AReleaseOfOursReportsANullDereference) {
    CrashScene scene;
    // The earlier handler would exit with 42: a crash of ours ends by its signal.
    const Ending ending = scene.run(kRelease, "plugin", "null", true);
    EXPECT_EQ(ending.signal, SIGSEGV);

    const auto records = CrashScene::records(scene.plugInFolder());
    ASSERT_EQ(records.size(), 1u);
    const std::string name = records[0].filename().string();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.dmp")))
        << name;
    struct stat info {};
    ASSERT_EQ(::lstat(records[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string record = fileText(records[0]);
    const auto parsed = zorv::crash::parseCrashRecord(record);
    EXPECT_EQ(parsed.value("Mode"), "PlugIn");
    EXPECT_EQ(parsed.value("Signal"), "11");
    EXPECT_EQ(parsed.value("ExceptionName"), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_EQ(parsed.value("DumpId") + ".dmp", name);
    EXPECT_FALSE(parsed.backtrace.empty());
    EXPECT_NE(parsed.modules.find(kRelease), std::string::npos);

    const auto posts = scene.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/crash/ZORV%20FX_1.0.2.0!EXCEPTION_ACCESS_VIOLATION/new");
    const std::vector<std::pair<std::string, std::string>> fields = {
        {"Platform", "Linux"},
        {"UserComputerName", zorv::crash::GetUserComputerName()},
        {"ModuleVersion", "1.0.2.0"},
        {"ExceptionName", "EXCEPTION_ACCESS_VIOLATION"},
        {"DAW", "ZORV FX"},
        {"upload_file_minidump", record},
    };
    ASSERT_EQ(posts[0].parts.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        EXPECT_EQ(posts[0].parts[i].name, fields[i].first);
        EXPECT_EQ(posts[0].parts[i].body, fields[i].second);
    }
    EXPECT_EQ(posts[0].parts.back().filename, name);

    EXPECT_EQ(scene.messages(), message("Zorv", zorv::crash::kSentText));
    EXPECT_FALSE(scene.opener().called());
}

// Crashes in a library that is not ours, in a development version of ours,
// and in the C library and C++ runtime (abort, std::terminate) are left to
// the handler that was there before: nothing is written, sent or shown.
TEST(CrashDeath, CrashesOutsideOurReleasesGoToTheEarlierHandler) {
    const struct {
        const std::string& program;
        const char* action;
        bool earlier;
        Ending ending;
    } cases[] = {
        {kRelease, "library", true, {42, 0}},
        {kRelease, "library", false, {-1, SIGSEGV}},
        {kDevelopment, "null", true, {42, 0}},
        {kDevelopment, "null", false, {-1, SIGSEGV}},
        {kRelease, "abort", true, {42, 0}},
        {kRelease, "terminate", true, {42, 0}},
        {kRelease, "terminate", false, {-1, SIGABRT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.earlier ? " with an earlier handler" : "") + " in " + c.program);
        CrashScene scene;
        const Ending ending = scene.run(c.program, "plugin", c.action, c.earlier);
        EXPECT_EQ(ending.exitCode, c.ending.exitCode);
        EXPECT_EQ(ending.signal, c.ending.signal);
        EXPECT_TRUE(CrashScene::records(scene.plugInFolder()).empty());
        EXPECT_TRUE(scene.posts().empty());
        EXPECT_EQ(scene.messages(), "");
        EXPECT_FALSE(scene.opener().called());
    }
}

// A refused report (the service's 500, or the day's sixth): the plug-in
// asks the user to send the folder and opens it; the sub-process says nothing.
TEST(CrashDeath, RefusedReportsAskForTheFolderInThePlugInOnly) {
    for (const bool sixth : {false, true}) {
        for (const std::string& mode : {std::string("plugin"), std::string("webview")}) {
            SCOPED_TRACE(mode + (sixth ? ", sixth of the day" : ", answered 500"));
            CrashScene scene(sixth ? 200 : 500);
            const bool plugIn = mode == "plugin";
            const fs::path folder = plugIn ? scene.plugInFolder() : fs::path(scene.webViewFolder());
            if (sixth)
                CrashScene::acceptedToday(folder, plugIn ? "PlugIn" : "WebView", 5);

            EXPECT_EQ(scene.run(kRelease, mode, "null").signal, SIGSEGV);
            EXPECT_EQ(CrashScene::records(folder).size(), 1u);
            EXPECT_EQ(scene.posts().size(), sixth ? 0u : 1u);
            if (plugIn) {
                EXPECT_EQ(scene.messages(), message("Quorzen", zorv::crash::compressText(folder.string())));
                const auto opened = scene.opener().waitForCall();
                ASSERT_TRUE(opened.has_value());
                EXPECT_EQ(*opened, std::vector<std::string>{folder.string()});
            } else {
                EXPECT_EQ(scene.messages(), "");
                EXPECT_FALSE(scene.opener().waitForCall(std::chrono::milliseconds(300)).has_value());
            }
        }
    }
}

TEST(CrashDeath, TheSubProcessReportsItsOwnCrashes) {
    CrashScene scene;
    EXPECT_EQ(scene.run(kRelease, "webview", "null").signal, SIGSEGV);
    ASSERT_EQ(CrashScene::records(scene.webViewFolder()).size(), 1u);
    const auto posts = scene.posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].path, "/crash/ZORV%20FX_1.0.2.0!EXCEPTION_ACCESS_VIOLATION/new");
    ASSERT_EQ(posts[0].parts.size(), 5u);  // no "DAW"
    EXPECT_EQ(posts[0].parts[3].name, "ExceptionName");
    EXPECT_EQ(scene.messages(), message("Quorzen", zorv::crash::kSentText));
}

// std::terminate is named as the C++ exception it is on Windows; its
// address lies in the C++ runtime, no module of ours, so the user is asked
// for the folder.
TEST(CrashDeath, TerminateInTheSubProcessIsACppException) {
    CrashScene scene;
    EXPECT_EQ(scene.run(kRelease, "webview", "terminate").signal, SIGABRT);
    const auto records = CrashScene::records(scene.webViewFolder());
    ASSERT_EQ(records.size(), 1u);
    const auto record = zorv::crash::parseCrashRecord(fileText(records[0]));
    EXPECT_EQ(record.value("Cause"), "terminate");
    EXPECT_EQ(record.value("ExceptionCode"), "0xE06D7363");
    EXPECT_EQ(record.value("ExceptionName"), "C++ Exception");
    EXPECT_TRUE(scene.posts().empty());
    EXPECT_EQ(scene.messages(), message("Quorzen", zorv::crash::compressText(scene.webViewFolder())));
}

// One record, whatever else happens while the handler runs: a second thread
// crashing at the same time, a stack overflow (on the installing thread's
// signal stack), a second signal during the handler (sent by the reporter),
// a processor gone while another keeps the handler.
TEST(CrashDeath, OneRecordPerCrashedProcess) {
    CrashScene scene;
    const fs::path reentry = scene.scratch() / "reporter-that-signals";
    std::ofstream(reentry) << "#!/bin/sh\nkill -SEGV $PPID\nsleep 1\n";
    fs::permissions(reentry, fs::perms::owner_all);
    const struct {
        const char* mode;
        const char* action;
        std::string reporter;
        int signal;
        const char* recordedSignal;
    } cases[] = {
        {"webview", "two-threads", kReporter, SIGSEGV, "11"},
        {"webview", "overflow", kReporter, SIGSEGV, "11"},
        {"webview", "bus", reentry.string(), SIGSEGV, "7"},
        {"plugin", "two-processors-one-gone", kReporter, SIGSEGV, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        const fs::path folder = scene.scratch() / c.action;
        ScopedVariable tmpdir("TMPDIR", folder.string());
        EXPECT_EQ(scene.run(kRelease, c.mode, c.action, false, c.reporter, folder).signal, c.signal);
        const auto records = CrashScene::records(std::string(c.mode) == "plugin" ? folder : folder / "ZORV_FX" / "Log");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(zorv::crash::parseCrashRecord(fileText(records[0])).value("Signal"), c.recordedSignal);
    }
}

// A dump folder that cannot be made: nothing is written and the program
// still ends by its signal; the plug-in asks for the folder all the same.
TEST(CrashDeath, WithoutADumpFolderNothingIsWritten) {
    CrashScene scene;
    const fs::path blocker = scene.scratch() / "a-file";
    std::ofstream(blocker) << "in the way";
    const fs::path folder = blocker / "Log";
    EXPECT_EQ(scene.run(kRelease, "plugin", "null", false, kReporter, folder).signal, SIGSEGV);
    EXPECT_TRUE(scene.posts().empty());
    EXPECT_EQ(scene.messages(), message("Quorzen", zorv::crash::compressText(folder.string())));
    EXPECT_TRUE(scene.opener().waitForCall().has_value());

    CrashScene quiet;
    ScopedVariable tmpdir("TMPDIR", (blocker / "tmp").string());
    EXPECT_EQ(quiet.run(kRelease, "webview", "null").signal, SIGSEGV);
    EXPECT_TRUE(quiet.posts().empty());
    EXPECT_EQ(quiet.messages(), "");
}
