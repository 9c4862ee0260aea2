#include "src/AudioProcessor/CefIntegration/CefWebview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/src/AudioProcessor/CefIntegration/WebviewTestSupport.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/webview/WebrunletStandin.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using webview_test::eventually;
using webview_test::exactly;
using webview_test::expectLoggedInOrder;
using webview_test::logged;
using webview_test::RecordingDelegate;
using zorv::pipe::CPipeException;
using zorv::pipe::PipeFailure;
using zorv::test::frameBytes;
using zorv::test::installWebrunletStandin;
using zorv::test::LogCapture;
using zorv::test::readStandinReport;
using zorv::test::StandinReport;
using zorv::test::TempInstallFolder;
using zorv::test::toHex;
using zorv::test::waitForStandinReport;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

// The iteration holds a descriptor of its own, which is counted too. It adds the same to each
// count, so compare two results rather than reading one as exact.
int openDescriptorCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Signal 0 only asks whether the process exists. A zombie still does, so true means that the child
// has ended and has also been reaped.
bool processGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A web view on the stand-in of the test install folder. Members are
// destroyed in reverse: the web view first, the delegate and the log after it.
class WebviewHost : public ::testing::Test {
protected:
    static fs::path folder() { return TempInstallFolder::path(); }
    static std::string page() { return TempInstallFolder::path() + "/HTML/index.html"; }

    CefWebview& start(const std::vector<std::string>& steps, CefWebview::Settings settings = {}) {
        installWebrunletStandin(settings.mainFolder ? fs::path(settings.mainFolder()) : folder(), steps);
        view = std::make_unique<CefWebview>(std::move(settings));
        view->setDelegate(&delegate);
        view->create(nullptr, page(), false);
        return *view;
    }

    // The stand-in has run its steps up to a final "load steps-done".
    void waitForSteps() { ASSERT_TRUE(delegate.waitForEvent("steps-done")); }

    // A stand-in that hangs or stopped reading would outlive a failed test.
    void TearDown() override {
        // The check for 0 matters: kill with process id 0 would signal the test's whole process
        // group, the test itself included.
        if (view && view->subProcessId() != 0)
            ::kill(view->subProcessId(), SIGKILL);
    }

    // A failed ASSERT returns from this helper only; the test that called it goes on, with the
    // failure recorded.
    void waitForPipeThreadEnd() {
        ASSERT_TRUE(eventually([&] { return !view->pipeThreadRunning(); }));
    }

    LogCapture log;
    RecordingDelegate delegate;
    std::unique_ptr<CefWebview> view;
};

}  // namespace

// --- native calls, load notices and scripts ---

TEST_F(WebviewHost, NativeCallsReachTheDelegateOnThePipeThreadAndEachGetsItsReply) {
    delegate.answer = [](const std::string& name, const std::string&) {
        return name == "AudioProcessorManager.GetBpm" ? std::string("{\"bpm\" : 120}\n") : std::string();
    };
    // Steps run in order and a call waits for its reply, so once steps-done arrives both replies
    // have been read.
    start({"call AudioProcessorManager.GetBpm {}", "call VeskPresets.GetBanksList {\"x\": 1}", "load steps-done"});
    waitForSteps();

    const auto calls = delegate.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "AudioProcessorManager.GetBpm");
    EXPECT_EQ(calls[0].argument, "{}");
    EXPECT_EQ(calls[1].argument, "{\"x\": 1}");
    // The delegate runs on the pipe thread, not on the thread that created the web view, so
    // whatever it shares with the test needs synchronisation.
    EXPECT_NE(calls[0].thread, std::this_thread::get_id());
    EXPECT_EQ(calls[0].thread, calls[1].thread);
    // The empty answer is written too: the stand-in read two replies.
    EXPECT_EQ(readStandinReport(folder()).replies, (std::vector<std::string>{"{\"bpm\" : 120}\n", ""}));
    EXPECT_TRUE(logged(log, "HandleCefCommandThread start"));
}

TEST_F(WebviewHost, WithoutADelegateEveryNativeCallGetsAnEmptyReply) {
    // Built by hand because start would set a delegate. With none to wait on, the test polls the
    // report until both replies are there.
    installWebrunletStandin(folder(), {"call AudioProcessorManager.GetBpm {}", "load steps-done", "call Second.Call x"});
    view = std::make_unique<CefWebview>();
    view->create(nullptr, page(), false);
    const StandinReport report = waitForStandinReport(folder(), [](const StandinReport& r) { return r.replies.size() == 2; });
    EXPECT_EQ(report.replies, (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(logged(log, "FINISHLOADING steps-done"));
    EXPECT_EQ(view->getDelegate(), nullptr);
}

TEST_F(WebviewHost, ADelegateThatThrowsIsAnsweredEmptyAndTheThreadGoesOn) {
    // One exception derives from std::exception and one is a plain int, so both ways of catching
    // are exercised. The third call shows that the thread still answers afterwards.
    delegate.answer = [](const std::string& name, const std::string&) -> std::string {
        if (name == "Throw.Standard")
            throw std::runtime_error("no such preset");
        if (name == "Throw.Other")
            throw 42;
        return "after";
    };
    start({"call Throw.Standard {}", "call Throw.Other {}", "call Next.Call {}", "load steps-done"});
    waitForSteps();
    EXPECT_EQ(readStandinReport(folder()).replies, (std::vector<std::string>{"", "", "after"}));
    EXPECT_TRUE(log.contains("Throw.Standard raised: no such preset"));
    EXPECT_TRUE(log.contains("Throw.Other raised an unknown exception"));
    EXPECT_TRUE(view->pipeThreadRunning());
}

TEST_F(WebviewHost, LoadNoticesReachTheDelegateAndAreNotAnswered) {
    delegate.answer = [](const std::string&, const std::string&) { return std::string("the call's reply"); };
    const std::string address = "file:///opt/zorv fx/HTML/index.html";
    start({"load " + address, "load", "call After.Loads {}", "load steps-done"});
    waitForSteps();

    const auto events = delegate.events();
    // The address, the empty address and steps-done.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].webview, view.get());
    EXPECT_EQ(events[0].text, address);
    EXPECT_EQ(events[1].text, "");  // an empty address is passed on as it is
    EXPECT_TRUE(logged(log, "FINISHLOADING " + address));
    EXPECT_EQ(delegate.calls().size(), 1u);
    // Had a load notice been answered, the call would have read that reply.
    EXPECT_EQ(readStandinReport(folder()).replies, (std::vector<std::string>{"the call's reply"}));
}

TEST_F(WebviewHost, FramesOfZeroBytesAndInvalidUtf8ArePassedOnAsBytes) {
    delegate.answer = [](const std::string& name, const std::string&) { return name == "Next.Call" ? "next" : "ok"; };
    start({"raw " + toHex(frameBytes("Bad\xff\xfeName") + frameBytes(std::string("a\0b", 3))), "reply",
           "call Next.Call {}", "load steps-done"});
    waitForSteps();
    const auto calls = delegate.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "Bad\xff\xfeName");
    EXPECT_EQ(calls[0].argument, "a");  // the text ends at the zero byte; the frame was read whole
    EXPECT_EQ(readStandinReport(folder()).replies, (std::vector<std::string>{"ok", "next"}));
}

TEST_F(WebviewHost, ScriptsArriveWholeAndInOrderAndAnswerEmpty) {
    CefWebview& webview = start({"wait last"});
    const std::vector<std::string> scripts = {
        "Native.onNativeNotify('presetChanged')",
        "",
        "quit ",  // not the quit command
        "QUIT",
        std::string(200 * 1024, 'x'),  // larger than the pipe's buffer
        "line one\nline two\r\n\t{\"ä\": \"✓\"}",
        "last",
    };
    for (const auto& script : scripts)
        EXPECT_EQ(webview.evaluateJavaScript(script), "");
    // evaluateJavaScript returns without waiting for the other side, so the report is polled until
    // all seven have arrived.
    const StandinReport report = waitForStandinReport(folder(), [&](const StandinReport& r) {
        return r.commands.size() == scripts.size();
    });
    EXPECT_EQ(report.commands, scripts);
    EXPECT_TRUE(report.end.empty()) << "none of them ended the stand-in";
}

// --- start-up ---

TEST_F(WebviewHost, TheRecordHoldsTheParentThePageAndTheChildsOwnDescriptors) {
    // A made-up address: the test only compares it with what parentWindow is given, so no window
    // has to exist.
    juce::Component* const editorWindow = reinterpret_cast<juce::Component*>(0x1000);
    juce::Component* asked = nullptr;
    CefWebview::Settings settings;
    settings.parentWindow = [&](juce::Component* c) {
        asked = c;
        return std::uint32_t{0x04a0001fu};
    };
    installWebrunletStandin(folder(), {});
    view = std::make_unique<CefWebview>(std::move(settings));
    // Non-ASCII letters, a blank and a query must all reach the child unchanged.
    const std::string pageAddress = folder().string() + "/HTML/Prés ets/index.html?x=1";
    view->create(editorWindow, pageAddress, true);

    const StandinReport report =
        waitForStandinReport(folder(), [](const StandinReport& r) { return r.readHandle.has_value(); });
    EXPECT_EQ(asked, editorWindow);
    EXPECT_EQ(report.parent, 0x04a0001fu);
    EXPECT_EQ(report.page, pageAddress);
    EXPECT_EQ(report.writeHandle, 3u);
    EXPECT_EQ(report.readHandle, 4u);
    // It inherited its five descriptors and nothing else.
    EXPECT_EQ(report.fds, (std::vector<int>{0, 1, 2, 3, 4}));
    expectLoggedInOrder(log, {"create pipe handling thread", "write init data to output pipe", "create sub process"});
    EXPECT_TRUE(log.contains("] pipe for the child process's STDIN= "));
}

TEST_F(WebviewHost, StartsTheRightExecutableInItsFolderWithDpiAwarenessOnlyWhenSet) {
    struct Case {
        std::string folderName;
        bool dpiAware;
    };
    for (const Case& c : {Case{"plain", false}, Case{"Zorv FX Plüg-ins ✓/with blanks", true}}) {
        SCOPED_TRACE(c.folderName);
        const fs::path installed = fs::path(folder()) / c.folderName;
        CefWebview::Settings settings;
        // Captures the path by value, because the web view keeps these settings after this pass of
        // the loop has ended.
        settings.mainFolder = [installed] { return installed.string(); };
        settings.dpiAware = c.dpiAware;
        // Both cases share one log, so the first one's lines must not satisfy the second one's
        // checks.
        log.clear();
        CefWebview& webview = start({}, std::move(settings));
        const StandinReport report =
            waitForStandinReport(installed, [](const StandinReport& r) { return r.readHandle.has_value(); });
        EXPECT_EQ(report.exe, (installed / "Webrunlet").string());
        EXPECT_EQ(fs::path(report.cwd), installed);
        EXPECT_EQ(report.args, c.dpiAware ? std::vector<std::string>{"--dpiaware"} : std::vector<std::string>{});
        // The path is quoted on the command line, since the second folder name contains blanks.
        const std::string quoted = "\"" + (installed / "Webrunlet").string() + "\"";
        EXPECT_TRUE(logged(log, "cmdLine=" + quoted + (c.dpiAware ? " --dpiaware" : "")));
        webview.Stop();
        EXPECT_EQ(webview.subProcessId(), 0);
    }
}

TEST_F(WebviewHost, ASecondCreateIsRefused) {
    CefWebview& webview = start({});
    webview.create(nullptr, page(), false);
    EXPECT_TRUE(log.contains("CefWebview::create refused"));
    // Matches the whole message and counts it, which shows that the refused create started no
    // second process.
    EXPECT_EQ(log.count(exactly("create sub process")), 1);
    webview.Stop();
    EXPECT_TRUE(logged(log, "webrunlet exits"));
    // This spelling is the one in the logged messages. Changing it only here would leave a check
    // that can never fail.
    EXPECT_FALSE(log.contains("tetimeout"));
}

TEST(WebviewFailedStart, LeavesNoSubProcessAThreadThatEndsAtOnceAndFailingScripts) {
    struct Case {
        const char* name;
        void (*prepare)(const fs::path& folder);
        int error;
    };
    // Each case makes the launch fail in its own way: no file gives ENOENT, while a file written
    // without execute permission and a directory both give EACCES.
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, ENOENT},
        {"not executable", [](const fs::path& f) { std::ofstream(f / "Webrunlet") << "#!/bin/sh\n"; }, EACCES},
        {"a folder", [](const fs::path& f) { fs::create_directories(f / "Webrunlet"); }, EACCES},
    };
    const fs::path root = fs::path(TempInstallFolder::path()) / "failed-start";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const fs::path folder = root / c.name;
        fs::create_directories(folder);
        c.prepare(folder);
        // Taken after the case's files are prepared, so a difference at the end can only come from
        // the web view's own descriptors.
        const int descriptorsBefore = openDescriptorCount();
        {
            CefWebview::Settings settings;
            settings.mainFolder = [folder] { return folder.string(); };
            CefWebview webview(std::move(settings));
            webview.create(nullptr, "index.html", false);

            // The error number of the failed launch must reach the log, as create itself returns
            // nothing.
            EXPECT_TRUE(logged(log, "GetLastError:" + std::to_string(c.error)));
            EXPECT_EQ(webview.subProcessId(), 0);
            // The host closed the child's ends: nothing is left to write to it.
            ASSERT_TRUE(eventually([&] { return !webview.pipeThreadRunning(); }));
            expectLoggedInOrder(log, {"HandleCefCommandThread(), Got CPipeException", "HandleCefCommandThread end"});
            // The same broken channel shows in two ways: evaluateJavaScript throws, while the
            // quiet form returns false.
            EXPECT_THROW(webview.evaluateJavaScript("Native.onNativeNotify('x')"), CPipeException);
            EXPECT_FALSE(webview.evaluateJavaScriptQuietly("Native.onNativeNotify('y')"));
            EXPECT_FALSE(webview.evaluateJavaScriptQuietly("Native.onNativeNotify('z')"));
            // Two quiet attempts failed but only one line was logged, so repeated failures do not
            // fill the log.
            EXPECT_EQ(log.count("script not run"), 1);

            // With no sub-process to wait for, stopping counts as done, even though quit could not
            // be sent.
            EXPECT_TRUE(webview.StopWebrunlet());
            EXPECT_TRUE(logged(log, "unable to send quit msg to webrunlet"));
            EXPECT_TRUE(webview.StopTheHandleCefCommandThread());
        }
        // Counted after the inner scope has destroyed the web view; an equal number means that the
        // failed start left no pipe end open.
        EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
    }
}

// --- stop ---

TEST_F(WebviewHost, TheUsualStopEndsTheSubProcessAndThenThePipeThread) {
    const int descriptorsBefore = openDescriptorCount();
    CefWebview& webview = start({"load steps-done"});
    waitForSteps();
    // Kept now, because subProcessId goes back to 0 once the child is reaped.
    const pid_t child = webview.subProcessId();
    ASSERT_NE(child, 0);

    webview.Stop();
    expectLoggedInOrder(log, {"-->\tCefWebview::Stop", "-->\tCefWebview::StopWebrunlet",
                              "Send quit msg to webrunlet through pipe", "Wait till webrunlet close", "webrunlet exits",
                              "<--\tCefWebview::StopWebrunlet", "-->\tCefWebview::StopTheHandleCefCommandThread",
                              "<--\tCefWebview::StopTheHandleCefCommandThread", "<--\tCefWebview::Stop"});
    // The thread ends through its pipe, or through the stop signal when it
    // had not yet seen the end of the pipe.
    EXPECT_NE(logged(log, "HandleCefCommandThread(), Got CPipeException"),
              logged(log, "HandleCefCommandThread(), receive stop event"));
    EXPECT_TRUE(logged(log, "HandleCefCommandThread end"));
    EXPECT_FALSE(log.contains("[ERROR]"));
    EXPECT_FALSE(log.contains("unable to send quit msg"));
    EXPECT_EQ(webview.subProcessId(), 0);
    EXPECT_TRUE(processGone(child));  // reaped
    EXPECT_FALSE(webview.pipeThreadRunning());
    EXPECT_EQ(readStandinReport(folder()).end, "quit");

    // The destructor logs as well, and the pipes are all closed only after it, so the descriptors
    // are counted last.
    view.reset();
    expectLoggedInOrder(log, {"-->\tCefWebview::~CefWebview", "<--\tCefWebview::~CefWebview"});
    EXPECT_EQ(openDescriptorCount(), descriptorsBefore);
}

TEST_F(WebviewHost, AStandinThatIgnoresQuitIsLeftRunningAndTheStopSignalEndsThePipeThread) {
    // ignore-quit comes before steps-done, so it is already in force when the test sends quit.
    CefWebview& webview = start({"ignore-quit", "load steps-done", "hang"});
    waitForSteps();
    const pid_t child = webview.subProcessId();

    EXPECT_FALSE(webview.StopWebrunlet());
    expectLoggedInOrder(log, {"Send quit msg to webrunlet through pipe", "Wait till webrunlet close",
                              "ERR! wait for webrunlet timeout"});
    EXPECT_EQ(::kill(child, 0), 0) << "left running";
    // The id is kept after the timeout, so a later Stop can try the same process again.
    EXPECT_EQ(webview.subProcessId(), child);

    // Drops the lines of the first attempt, so the order below is that of Stop alone.
    log.clear();
    webview.Stop();
    expectLoggedInOrder(log, {"ERR! wait for webrunlet timeout", "[ERROR] wait for webrunlet terminated tetimeout",
                              "Notify the HandleCefCommandThread to stop.", "The HandleCefCommandThread stop complete."});
    EXPECT_TRUE(log.contains("] The HandleCefCommandThread is running, m_ThreadId= "));
    EXPECT_TRUE(logged(log, "HandleCefCommandThread(), receive stop event"));
    EXPECT_FALSE(log.contains("HandleCefCommandThread terminated tetimeout"));
    // One quit from StopWebrunlet and one from Stop.
    EXPECT_EQ(readStandinReport(folder()).commands, (std::vector<std::string>{"quit", "quit"}));

    // Ends the child from outside. Until someone reaps it, it remains a zombie and processGone
    // stays false.
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    view.reset();
    // The reaper took the child over: it does not stay behind as a zombie.
    EXPECT_TRUE(eventually([&] { return processGone(child); }));
}

TEST_F(WebviewHost, AfterACrashQuitFailsAndTheWaitReapsTheSubProcess) {
    CefWebview& webview = start({"abort"});
    // Its end closed its pipes: the pipe thread saw it.
    waitForPipeThreadEnd();
    EXPECT_TRUE(logged(log, "HandleCefCommandThread(), Got CPipeException"));

    // A quit that cannot be written is no failure of the stop: the wait still runs, finds the
    // crashed child and reaps it.
    EXPECT_TRUE(webview.StopWebrunlet());
    expectLoggedInOrder(log, {"Send quit msg to webrunlet through pipe", "unable to send quit msg to webrunlet",
                              "Wait till webrunlet close", "webrunlet exits"});
    EXPECT_TRUE(logged(log, "webrunlet was ended by signal " + std::to_string(SIGABRT)));
    EXPECT_EQ(webview.subProcessId(), 0);
    // The thread has already ended by itself, so there is nothing to signal and the running
    // message stays out of the log.
    EXPECT_TRUE(webview.StopTheHandleCefCommandThread());
    EXPECT_FALSE(log.contains("The HandleCefCommandThread is running"));
}

TEST_F(WebviewHost, ASubProcessReapedElsewhereIsNotOursToWaitFor) {
    CefWebview& webview = start({"exit 0"});
    const pid_t child = webview.subProcessId();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);  // someone else reaps it

    EXPECT_FALSE(webview.StopWebrunlet());
    EXPECT_TRUE(logged(log, "openProcess failed"));
    EXPECT_EQ(webview.subProcessId(), 0) << "its id may name another process by now";
    EXPECT_TRUE(webview.StopTheHandleCefCommandThread());
}

TEST(WebviewStop, WithoutCreateWritesNothingAndBothStepsSucceed) {
    LogCapture log;
    CefWebview webview;
    EXPECT_TRUE(webview.StopWebrunlet());
    EXPECT_TRUE(webview.StopTheHandleCefCommandThread());
    // Stop also works after both of its steps have been called one by one.
    webview.Stop();
    EXPECT_FALSE(log.contains("unable to send quit msg"));
    EXPECT_FALSE(log.contains("[ERROR]"));
    EXPECT_FALSE(log.contains("HandleCefCommandThread is running"));
    EXPECT_THROW(webview.evaluateJavaScript("x"), CPipeException);
}

// Holds a delegate call open at a gate. Stop gives up waiting for the pipe thread after a bound,
// while the destructor has to wait without one, because the thread still uses the delegate and
// this test's locals.
TEST_F(WebviewHost, ALongDelegateCallTimesTheThreadStopOutAndTheDestructorWaitsForIt) {
    std::mutex gate;
    std::condition_variable opened;
    bool released = false;
    // Atomic because the pipe thread sets them while the test thread reads them.
    std::atomic<bool> inside{false};
    std::atomic<bool> returned{false};
    delegate.answer = [&](const std::string&, const std::string&) {
        inside = true;
        std::unique_lock<std::mutex> hold(gate);
        // The predicate covers a wake-up without cause, and also a release that came before the
        // wait began.
        opened.wait(hold, [&] { return released; });
        returned = true;
        return std::string("too late");
    };
    CefWebview& webview = start({"call Slow.Command {}"});
    // Stop must not run before the call has reached the delegate, or the thread could end normally
    // and nothing would time out.
    ASSERT_TRUE(eventually([&] { return inside.load(); }));

    webview.Stop();
    expectLoggedInOrder(log, {"webrunlet exits", "The HandleCefCommandThread is running, m_ThreadId= ",
                              "Notify the HandleCefCommandThread to stop.",
                              "Wait for the HandleCefCommandThread timeout, stop thread safely.",
                              "[ERROR] wait for HandleCefCommandThread terminated tetimeout"});
    // Not killed: it is still inside the call.
    EXPECT_FALSE(returned);

    std::atomic<bool> destroyed{false};
    // The destructor blocks until the gate opens, so it needs a thread of its own; called here, it
    // would never let the test reach the release.
    std::thread destroyer([&] {
        view.reset();
        destroyed = true;
    });
    // Gives a destructor that does not wait the time to finish and be noticed.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(destroyed) << "the destructor must wait for the delegate";
    {
        // released is changed under the mutex, so the change cannot fall between the waiter's
        // check and its sleep, where the notification would be lost.
        std::lock_guard<std::mutex> hold(gate);
        released = true;
    }
    opened.notify_all();
    // After this the pipe thread has ended, so the locals captured by the delegate are no longer
    // in use.
    destroyer.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(logged(log, "HandleCefCommandThread end"));
    EXPECT_EQ(delegate.calls().size(), 1u);
}

// --- writes that cannot go out ---

TEST_F(WebviewHost, ASubProcessThatStopsReadingBreaksTheCommandChannelAfterTheBound) {
    CefWebview& webview = start({"deaf", "load steps-done"});
    waitForSteps();
    // Stop will not end this child, so its id is kept for the kill at the end.
    const pid_t child = webview.subProcessId();

    // Scripts of one atomic write each, until the pipe is full: the first
    // write that finds no room at all waits out the bound.
    const std::string script(1000, 's');
    int written = 0;
    // Starts as a different cause from the expected one, so the check below passes only if an
    // exception really set it.
    PipeFailure cause = PipeFailure::brokenPipe;
    // A Linux pipe usually holds 64 KiB, filled by fewer than a hundred of these scripts. The
    // limit of 1000 only keeps the test from looping for ever if writes never fail.
    for (; written < 1000; ++written) {
        try {
            webview.evaluateJavaScript(script);
        } catch (const CPipeException& e) {
            cause = e.cause();
            break;
        }
    }
    ASSERT_LT(written, 1000);
    EXPECT_EQ(cause, PipeFailure::writeStalled);
    // From then on the channel counts as broken, with no second wait.
    try {
        webview.evaluateJavaScript("after the stall");
        ADD_FAILURE() << "the broken channel took a script";
    } catch (const CPipeException& e) {
        // The cause changes from writeStalled to brokenPipe: the first names the write that timed
        // out, the second a channel already given up.
        EXPECT_EQ(e.cause(), PipeFailure::brokenPipe);
    }

    // quit fails at once on the broken channel, so the child never hears it and the wait for it
    // runs into its timeout.
    webview.Stop();
    expectLoggedInOrder(log, {"Send quit msg to webrunlet through pipe", "unable to send quit msg to webrunlet",
                              "Wait till webrunlet close", "ERR! wait for webrunlet timeout",
                              "The HandleCefCommandThread stop complete."});
    ASSERT_EQ(::kill(child, SIGKILL), 0);
}

TEST_F(WebviewHost, ScriptsAndRepliesAboveTheFrameLimitAreNotWritten) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "two texts of 128 MiB would take gigabytes of shadow memory; nothing threaded to check here";
#endif
    // One byte above the limit, the smallest text that must be refused.
    const std::string oversized(zorv::pipe::kMaxFrameBytes + 1u, 'o');
    delegate.answer = [&](const std::string& name, const std::string&) {
        return name == "Huge.Reply" ? oversized : std::string("small");
    };
    CefWebview& webview = start({"call Huge.Reply {}", "call Small.Reply {}", "wait after"});
    // An oversized script is dropped without an exception, unlike one sent on a broken channel;
    // only the quiet form tells the caller, by returning false.
    EXPECT_EQ(webview.evaluateJavaScript(oversized), "");
    EXPECT_FALSE(webview.evaluateJavaScriptQuietly(oversized));
    EXPECT_TRUE(log.contains("is above the frame limit, dropped"));
    // Nothing of the dropped scripts went out, not even a length, so this one still arrives as a
    // proper frame.
    webview.evaluateJavaScript("after");

    const StandinReport report = waitForStandinReport(folder(), [](const StandinReport& r) {
        return r.replies.size() == 2 && r.commands.size() == 1;
    });
    EXPECT_EQ(report.replies, (std::vector<std::string>{"", "small"}));
    EXPECT_EQ(report.commands, (std::vector<std::string>{"after"}));
    EXPECT_TRUE(log.contains("the reply to Huge.Reply is above the frame limit"));
}

// --- bad input on the native-call pipe ---

TEST_F(WebviewHost, BrokenNativeCallStreamsEndThePipeThreadAndTheWebviewStaysStoppable) {
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        std::size_t callsSeen;
    };
    // A complete call is two frames, the name and then the argument.
    const std::string aCall = frameBytes("Name.Call") + frameBytes("{}");
    // A frame starts with a four-byte count, lowest byte first. ffffffff is far above the limit,
    // and so is the garbage, whose letters "this" read as 1936287860. The truncated frame promises
    // 10 bytes (0a000000) and brings 3. In the last case alone both frames arrive, so the delegate
    // is asked once before the reply fails.
    const std::vector<Case> cases = {
        {"a count above the limit", {"raw ffffffff"}, 0},
        {"garbage", {"raw " + toHex("this is no frame at all")}, 0},
        {"a truncated frame", {"raw 0a000000616263", "exit 0"}, 0},
        {"an end between the name and the parameter", {"raw " + toHex(frameBytes("Name.Call")), "exit 0"}, 0},
        {"an end in the middle of the reply", {"raw " + toHex(aCall), "exit 3"}, 1},
    };
    // Larger than the reply pipe's buffer: the host is still writing when the stand-in ends.
    delegate.answer = [](const std::string&, const std::string&) { return std::string(1 << 20, 'r'); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // The delegate is shared by all cases and its list keeps growing, so each case looks only
        // at the difference.
        const std::size_t callsBefore = delegate.calls().size();
        CefWebview& webview = start(c.steps);
        // The thread ends without a stop signal: a bad count or the end of the pipe is enough.
        waitForPipeThreadEnd();
        expectLoggedInOrder(log, {"HandleCefCommandThread(), Got CPipeException", "HandleCefCommandThread end"});
        EXPECT_EQ(delegate.calls().size() - callsBefore, c.callsSeen);
        webview.Stop();
        EXPECT_TRUE(logged(log, "webrunlet exits"));
        EXPECT_EQ(webview.subProcessId(), 0);
        // Destroys this case's web view before the next one installs its own steps in the same
        // folder.
        view.reset();
    }
}
