// The real sub-process behind the real web view host, showing our own test
// page under the shared display: load notices, native calls both ways,
// scripts, the ways it ends, its window, and the refusals of native calls
// that do not come from the program's own page.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/CefIntegration/CefWebview.h"
#include "src/AudioProcessor/Webrunlet/PageAddress.h"
#include "tests/src/AudioProcessor/CefIntegration/WebviewTestSupport.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/display/DisplayFixture.h"
#include "tests/support/http/LoopbackHttpServer.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/testpage/TestPageInstall.h"
#include "tests/support/testpage/WebrunletRun.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using webview_test::eventually;
using webview_test::logged;
using webview_test::RecordingDelegate;
using zorv::test::countLogged;
using zorv::test::TempInstallFolder;
using zorv::test::UnusualTempFolder;

namespace {

// First: TMPDIR with a blank and a non-ASCII letter, then the install folder below it.
const auto* const unusualTemp = ::testing::AddGlobalTestEnvironment(new UnusualTempFolder);
// Environments are set up in the order they are added, and objects of one file are initialised
// from top to bottom, so this line must stay below the one that adds the temporary folder.
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

constexpr auto kLoadBound = 20s;  // a broken build fails instead of hanging

// A file that cannot be opened gives an empty string. Callers rely on this, because a process can
// end between the listing of /proc and the read, and a log may not exist yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine's web processes: children of the program named WebKitWebProcess.
std::vector<pid_t> webProcessesOf(pid_t parent) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only the entries of /proc made of digits alone are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = readFile(entry.path() / "stat");
        // The program name stands in parentheses and may itself hold blanks or a ')', so the last
        // ')' is the one that ends it.
        const std::size_t close = stat.rfind(')');
        // The kernel keeps 15 characters of a process name, so the 16 letters of WebKitWebProcess
        // appear without the last "s".
        if (close == std::string::npos || stat.find("(WebKitWebProces") == std::string::npos)
            continue;
        // Skips the ')' and the blank after it. From "812 (WebKitWebProces) S 640 ..." this leaves
        // "S 640 ...", which gives state 'S' and parent 640.
        std::istringstream rest(stat.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

// The real program on the test page, through CefWebview.
class RealPage : public ::testing::Test {
protected:
    // Installed once for all tests of the fixture; each test then starts its own process from that
    // folder.
    static void SetUpTestSuite() { zorv::test::installWebrunletWithTestPage(TempInstallFolder::path()); }

    void SetUp() override {
        if (!zorv::test::useFixtureDisplay())
            GTEST_SKIP() << "no display: the display fixture did not start";
        // The host's side of the test page. Test.Echo wraps its argument unparsed, so {"a":1}
        // becomes {"echo":{"a":1}}. Test.Block holds the calling thread until TearDown releases
        // it, or for 10 seconds at most. Everything else, Test.Report included, gets an empty
        // answer.
        delegate.answer = [this](const std::string& name, const std::string& argument) -> std::string {
            if (name == "Test.Echo")
                return R"({"echo":)" + argument + "}";
            if (name == "Test.Block") {
                std::unique_lock<std::mutex> hold(blockLock);
                blockReleased.wait_for(hold, 10s, [this] { return released; });
            }
            return {};
        };
    }

    void TearDown() override {
        {
            // The flag is set under the lock. Without it the change could fall between the
            // waiter's check and its sleep, and the wake-up would be lost.
            std::lock_guard<std::mutex> hold(blockLock);
            released = true;
        }
        blockReleased.notify_all();
        // The view is null after a skipped SetUp or once a test has reset it. The test for zero
        // matters because kill(0, ...) would signal the test's own process group.
        if (view && view->subProcessId() != 0)
            ::kill(view->subProcessId(), SIGKILL);
    }

    static fs::path folder() { return TempInstallFolder::path(); }
    static std::string page() { return (folder() / "HTML" / "index.html").string(); }
    static std::string pageAddress() { return webrunlet::fileAddressOf(page()); }

    // Starts the program and waits for the page.
    void start(std::uint32_t parentWindow = 0) {
        // The folder and the parent window are handed over as callbacks. A parentWindow of 0 means
        // that the page gets no parent.
        CefWebview::Settings settings;
        settings.mainFolder = [] { return folder().string(); };
        settings.parentWindow = [parentWindow](juce::Component*) { return parentWindow; };
        view = std::make_unique<CefWebview>(std::move(settings));
        view->setDelegate(&delegate);
        view->create(nullptr, page(), false);
        pid = view->subProcessId();
        ASSERT_NE(pid, 0);
        // The load notice arrives as an event whose text is the page's address, so waiting for
        // that text is waiting for the page. Scripts are sent only after this.
        ASSERT_TRUE(delegate.waitForEvent(pageAddress(), kLoadBound)) << "the page did not load";
    }

    void run(const std::string& script) { view->evaluateJavaScript(script); }

    // The arguments of the Test.Report calls in the order they came. The page uses them to tell
    // the test what it saw, so their positions are the numbers that report() takes.
    std::vector<std::string> reports() const {
        std::vector<std::string> texts;
        for (const auto& call : delegate.calls())
            if (call.name == "Test.Report")
                texts.push_back(call.argument);
        return texts;
    }
    // Waits for the n-th report (counting from 1) and answers it.
    std::string report(std::size_t n) {
        EXPECT_TRUE(eventually([&] { return reports().size() >= n; }, kLoadBound)) << "no report " << n;
        const auto all = reports();
        // After a timeout the answer is an empty string, so the caller's comparison fails instead
        // of reading past the end.
        return all.size() >= n ? all[n - 1] : std::string();
    }
    std::size_t calls(const std::string& name) const {
        std::size_t n = 0;
        for (const auto& call : delegate.calls())
            n += call.name == name ? 1 : 0;
        return n;
    }
    // Counts the load notices of the page, one for each finished load, so a reload shows as a
    // second one.
    std::size_t loads() const {
        std::size_t n = 0;
        for (const auto& event : delegate.events())
            n += event.text == pageAddress() ? 1 : 0;
        return n;
    }
    std::string programLog() const { return zorv::test::webrunletLog(UnusualTempFolder::path(), pid); }

    zorv::test::LogCapture log;
    RecordingDelegate delegate;
    // Declared after the delegate whose address it holds, so it is destroyed before the delegate.
    std::unique_ptr<CefWebview> view;
    // Kept apart from the view, so the program's log can still be found after a test has destroyed
    // the view.
    pid_t pid = 0;

    std::mutex blockLock;
    std::condition_variable blockReleased;
    bool released = false;
};

}  // namespace

TEST_F(RealPage, LoadsThePageAndARoundTripComesBackUnchanged) {
    start();
    // The page's file address, its blank and non-ASCII letter percent-encoded.
    EXPECT_NE(pageAddress().find("%20"), std::string::npos);
    EXPECT_NE(pageAddress().find("%C3%BC"), std::string::npos);
    EXPECT_TRUE(logged(log, "FINISHLOADING " + pageAddress()));

    // A plus sign, a blank, an escape and a non-ASCII letter are what one URL encoding or decoding
    // too many would change. The page reports the host's answer, so the text is checked both at
    // the host and after its way back.
    run(R"(Test.echo({"a":"x+y %20 ü"}))");
    EXPECT_EQ(report(1), R"({"echo":{"a":"x+y %20 ü"}})");
    const auto all = delegate.calls();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().name, "Test.Echo");
    EXPECT_EQ(all.front().argument, R"({"a":"x+y %20 ü"})");

    run("Test.report(navigator.userAgent)");
    EXPECT_TRUE(report(2).ends_with("ZORV FX/1.0 (Desktop)")) << report(2);
    run("Test.report(String(window.hostType))");
    EXPECT_EQ(report(3), "WindowsVST");
}

TEST_F(RealPage, ScriptsArriveWholeAndInOrderAndQuitLookalikesAreScripts) {
    start();
    const std::string big(200 * 1024, 'n');
    run("Native.onNativeNotify('first')");
    run("Native.onNativeNotify('big', {\"text\":\"" + big + "\"})");
    run("Native.onNativeNotify('third', 3)");
    // Only the exact text "quit" ends the program. That these four do not shows in the later
    // scripts, which still run.
    for (const char* lookalike : {"Quit", "quit ", "quit;", ""})
        run(lookalike);
    // Text after a zero byte is not run; invalid UTF-8 reaches the page as U+FFFD.
    run(std::string("Test.report('before zero')\0Test.report('after zero')", 52));
    run("Test.report('\xFF')");
    const std::string megabytes(3 * 1024 * 1024, 'm');
    // The page reports only the length, so three megabytes travel to the page and just a few
    // digits come back.
    run("Test.report(String('" + megabytes + "'.length))");
    run("Test.report('alive')");

    EXPECT_EQ(report(1), R"({"notify":"first","length":0,"tail":""})");
    // The page measures the argument as JSON text: {"text":" in front is 9 characters and "}
    // behind is 2, so the length is 204800 + 11 = 204811. The tail shows that the end was not cut
    // off.
    EXPECT_EQ(report(2), R"({"notify":"big","length":)" + std::to_string(big.size() + 11) + R"(,"tail":"nnnnnnnnnnnnnn\"}"})");
    EXPECT_EQ(report(3), R"({"notify":"third","length":1,"tail":"3"})");
    // The length 52 given with that script is 26 bytes, the zero byte and 25 more bytes. It has to
    // be stated, since a string made from the bare literal would already end at the zero.
    EXPECT_EQ(report(4), "before zero");
    EXPECT_EQ(report(5), "\xEF\xBF\xBD");
    EXPECT_EQ(report(6), std::to_string(megabytes.size()));
    EXPECT_EQ(report(7), "alive");
    // The exact count shows that the text after the zero byte and the four lookalikes reported
    // nothing.
    EXPECT_EQ(reports().size(), 7u);
}

TEST_F(RealPage, StopEndsTheProgramWithinTheBoundEvenWithACallUnanswered) {
    start();
    // A call the host does not answer until the end of the test.
    run("Test.call('Test.Block', '{}')");
    // The call must have reached the host before the stop begins; otherwise nothing would be
    // pending and the test would pass without its point.
    ASSERT_TRUE(eventually([&] { return calls("Test.Block") == 1; }, kLoadBound));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(view->StopWebrunlet());
    EXPECT_LT(std::chrono::steady_clock::now() - before, CefWebview::kStopBound);
    EXPECT_TRUE(logged(log, "webrunlet exits"));
    // Ending within the bound is not enough: the program has to leave by itself and not be killed
    // by the host.
    EXPECT_FALSE(log.contains("webrunlet was ended by signal"));
    // The local name hides the method from here on, even within its own initialiser, hence this->.
    const std::string programLog = this->programLog();
    EXPECT_EQ(countLogged(programLog, "Got command:quit"), 1);
    EXPECT_EQ(countLogged(programLog, "pipe error while executing command at c++ side,fn=Test.Block"), 1);
    EXPECT_EQ(countLogged(programLog, "Shut down CEF."), 1);
}

TEST_F(RealPage, ClosingTheCommandPipeEndsTheProgramInOrder) {
    start();
    view.reset();  // closes the command pipe without "quit"
    // The host's view is gone, so the program's own log is the one place left to see an orderly
    // end.
    EXPECT_TRUE(eventually([&] { return countLogged(programLog(), "Shut down CEF.") == 1; }, 5s));
    EXPECT_EQ(countLogged(programLog(), "Get Pipe exception, terminate CEF"), 1);
}

TEST_F(RealPage, KilledItBreaksTheHostsPipeAtOnce) {
    start();
    // SIGKILL leaves the program no chance to say goodbye, so the host can learn of the end only
    // from its pipe.
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // No child of the engine holds a pipe end: the host's read ends at once.
    EXPECT_TRUE(eventually([&] { return !view->pipeThreadRunning(); }, 2s));
    EXPECT_TRUE(logged(log, "HandleCefCommandThread(), Got CPipeException"));
}

TEST_F(RealPage, ThePageSitsInTheParentWindow) {
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Window parent = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 900, 700, 0, 0, 0);
    XMapWindow(x, parent);
    // Xlib buffers requests. The parent must exist at the server before another process, with its
    // own connection, uses its id.
    XSync(x, False);
    start(static_cast<std::uint32_t>(parent));
    // The browser's window is a descendant of the parent, with its class.
    const auto hasBrowserWindow = [&] {
        // Walks the window tree from the parent down with a list of windows still to visit, as the
        // browser's window may sit several levels deep.
        std::vector<Window> pending{parent};
        while (!pending.empty()) {
            const Window w = pending.back();
            pending.pop_back();
            XClassHint hint{};
            // A non-zero result hands over two strings that the caller must free, so the
            // comparison is made first and both are freed before any return.
            if (XGetClassHint(x, w, &hint) != 0) {
                const bool match = hint.res_class != nullptr && std::string(hint.res_class) == "CefBrowserWindow";
                XFree(hint.res_name);
                XFree(hint.res_class);
                if (match && w != parent)
                    return true;
            }
            Window root = 0, up = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (XQueryTree(x, w, &root, &up, &children, &count) != 0) {
                pending.insert(pending.end(), children, children + count);
                XFree(children);
            }
        }
        return false;
    };
    EXPECT_TRUE(eventually(hasBrowserWindow, 5s));
    // The program is stopped first: destroying the parent also destroys its subwindows, which
    // would take the browser's window away from a running program.
    view->Stop();
    XDestroyWindow(x, parent);
    XCloseDisplay(x);
}

TEST_F(RealPage, AParentValueThatIsNoWindowIsLoggedAndThePageStillLoads) {
    // X ids leave the top three bits clear, so no window can have this value. start() itself
    // checks that the page still loads.
    start(0xFFFFFFF0u);
    EXPECT_TRUE(eventually([&] { return countLogged(programLog(), "the HWND which input from pipe was invalid!") == 1; }));
}

TEST_F(RealPage, OnlyTheProgramsOwnPageReachesTheHost) {
    zorv::test::LoopbackHttpServer server(
        {zorv::test::LoopbackRoute{.path = "/probe.html", .body = zorv::test::probePageText(),
                                   .headers = {{"Content-Type", "text/html; charset=utf-8"}}}});
    start();
    // Three sources that are not the program's page: a frame over HTTP, a popup from the page's
    // own folder, and a frame with a file outside the HTML folder. The popup shows that lying next
    // to the page is not enough.
    run("Test.frame('" + server.url("/probe.html") + "')");
    run("Test.popup('" + webrunlet::fileAddressOf(folder() / "HTML" / "popup.html") + "')");
    run("Test.frame('" + webrunlet::fileAddressOf(folder() / "outside.html") + "')");
    // All three probes must have reported before the page's own call, so that its echo is the
    // fourth report.
    ASSERT_TRUE(eventually([&] { return reports().size() >= 3; }, kLoadBound));
    std::vector<std::string> probes = reports();
    for (const std::string& probe : probes)
        EXPECT_NE(probe.find("\"status\":403"), std::string::npos) << probe;
    run(R"(Test.echo({"own":1}))");
    EXPECT_EQ(report(4), R"({"echo":{"own":1}})");
    // Only the page's own call reached the host.
    EXPECT_EQ(calls("Test.Echo"), 1u);
}

TEST_F(RealPage, ConsoleLinesAreKeptAndACrashedWebProcessReloadsThePage) {
    start();
    run("console.log('a line for the file')");
    const fs::path consoleLog = folder() / "console.log";
    EXPECT_TRUE(eventually([&] { return readFile(consoleLog).find("Message: a line for the file") != std::string::npos; },
                           kLoadBound));

    const std::vector<pid_t> webProcesses = webProcessesOf(pid);
    ASSERT_FALSE(webProcesses.empty());
    // The engine may run more than one web process. Killing all of them makes sure that the one
    // showing the page is hit.
    for (const pid_t p : webProcesses)
        ::kill(p, SIGKILL);
    // start() saw the first load, so a second notice means the reload is done. The next script
    // waits for it, as it would otherwise go to a page that no longer runs.
    EXPECT_TRUE(eventually([&] { return loads() >= 2; }, kLoadBound));
    run("Test.report('after the crash')");
    EXPECT_EQ(report(1), "after the crash");
}
