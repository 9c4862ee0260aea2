// The dispatch as the delegate of a real web view: the stand-in sub-process
// sends native calls over the real pipes, the web view's pipe thread routes
// them, and a message loop runs the window commands.

#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/CefIntegration/CefWebview.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"
#include "tests/support/webview/WebrunletStandin.h"

using namespace std::chrono_literals;
using dispatch_test::echo;
using dispatch_test::ListHandler;
using zorv::test::installWebrunletStandin;
using zorv::test::LogCapture;
using zorv::test::MessageLoopThread;
using zorv::test::StandinReport;
using zorv::test::TempInstallFolder;
using zorv::test::waitForStandinReport;

namespace {

const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);

// Members go in reverse: the web view (and its pipe thread) before the
// dispatch it calls, the message loop last.
class DispatchOverPipes : public ::testing::Test {
protected:
    DispatchOverPipes() {
        dispatch.registerHandler("Echo", std::make_unique<ListHandler>(ListHandler{{"it", echo}}));
        dispatch.registerHandler("Window", std::make_unique<ListHandler>(ListHandler{
                                               {"SetSize", [this](NativeContext& context) {
                                                    windowThread = std::this_thread::get_id();
                                                    ++windowRuns;
                                                    context.result = zorv::native::readInt(context.parameter, "width");
                                                }}}));
    }

    void start(const std::vector<std::string>& steps) {
        installWebrunletStandin(TempInstallFolder::path(), steps);
        view = std::make_unique<CefWebview>();
        view->setDelegate(&dispatch);
        view->create(nullptr, TempInstallFolder::path() + "/HTML/index.html", false);
        dispatch.setWebview(view.get());
    }

    void TearDown() override {
        if (view && view->subProcessId() != 0)
            ::kill(view->subProcessId(), SIGKILL);
    }

    LogCapture log;
    MessageLoopThread loop;
    std::atomic<std::thread::id> windowThread{};
    std::atomic<int> windowRuns{0};
    NativeCommandDispatch dispatch{nullptr, nullptr};
    std::unique_ptr<CefWebview> view;
};

TEST_F(DispatchOverPipes, EveryCallOfThePageGetsItsStyledAnswer) {
    start({"call Echo.it {\"a\": [1, 2]}", "call Nope.x 1", "call Window.SetSize {\"width\": 640}",
           "call Echo.it {\"bank_id\":3,\"preset_id\":"});
    const StandinReport report = waitForStandinReport(TempInstallFolder::path(),
                                                      [](const StandinReport& r) { return r.replies.size() == 4; });
    EXPECT_EQ(report.replies,
              (std::vector<std::string>{"{\n   \"a\" : [ 1, 2 ]\n}\n", "null\n", "640\n", "null\n"}));
    EXPECT_EQ(windowThread.load(), loop.threadId());
}

// The editor's stop runs on the message thread while the pipe thread waits
// for that same thread: shutting the dispatch down first lets the pipe thread
// answer and end within the stop.
TEST_F(DispatchOverPipes, AStopAfterBeginShutdownEndsAPipeThreadWaitingForTheMessageThread) {
    bool waited = false;
    bool threadEnded = false;
    loop.runAndWait([&] {
        start({"call Window.SetSize {\"width\": 1}"});
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (dispatch.waitingHandOffs() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        waited = dispatch.waitingHandOffs() == 1;
        dispatch.beginShutdown();
        view->StopWebrunlet();
        threadEnded = view->StopTheHandleCefCommandThread();
        dispatch.setWebview(nullptr);
    });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(threadEnded);
    loop.runAndWait([] {});  // the window command's job came up after the stop
    EXPECT_EQ(windowRuns, 0);
}

}  // namespace
