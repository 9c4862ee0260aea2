#include "src/AudioProcessor/CefIntegration/CefWebview.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/src/AudioProcessor/CefIntegration/WebviewTestSupport.h"
#include "tests/support/TempInstallFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/webview/WebrunletStandin.h"

using webview_test::RecordingDelegate;
using zorv::test::TempInstallFolder;

namespace {
const auto* const installFolder = ::testing::AddGlobalTestEnvironment(new TempInstallFolder);
}

// Scripts from eight threads while the sub-process sends native calls and
// load notices: every frame arrives whole, each thread's in its order, and
// every call gets exactly its own reply.
TEST(WebviewStress, ScriptsFromManyThreadsWhileNativeCallsRunBothWays) {
    constexpr int kThreads = 8;
    constexpr int kScriptsPerThread = 60;
    constexpr int kCalls = 500;

    std::vector<std::string> steps;
    for (int i = 0; i < kCalls; ++i) {
        steps.push_back("call Stress.Call " + std::to_string(i));
        // Calls 0, 5, 10 up to 495 are each followed by a notice, 100 in all; the closing
        // steps-done makes 101 events.
        if (i % 5 == 0)
            steps.push_back("load page-" + std::to_string(i));
    }
    steps.push_back("load steps-done");
    zorv::test::installWebrunletStandin(TempInstallFolder::path(), steps);

    zorv::test::LogCapture log;
    RecordingDelegate delegate;
    // Set before create, because the pipe thread may use it as soon as the sub-process runs.
    delegate.answer = [](const std::string&, const std::string& argument) { return "reply-" + argument; };
    CefWebview webview;
    webview.setDelegate(&delegate);
    webview.create(nullptr, TempInstallFolder::path() + "/HTML/index.html", false);

    auto scriptOf = [](int thread, int i) {
        // Some larger than the pipe's atomic write, so only the host's lock keeps them whole.
        const std::size_t padding = i % 7 == 0 ? 20000 : static_cast<std::size_t>(i * 13);
        // The prefix names thread and index and the fill letter differs per thread, so a mixed
        // frame cannot match.
        return "t" + std::to_string(thread) + "-" + std::to_string(i) + ":" + std::string(padding, 'a' + thread);
    };
    std::vector<std::thread> writers;
    // t is copied because the loop changes it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kScriptsPerThread; ++i)
                EXPECT_EQ(webview.evaluateJavaScript(scriptOf(t, i)), "");
        });
    for (auto& w : writers)
        w.join();
    ASSERT_TRUE(delegate.waitForEvent("steps-done"));
    webview.Stop();

    const auto report = zorv::test::readStandinReport(TempInstallFolder::path());
    ASSERT_EQ(report.replies.size(), static_cast<std::size_t>(kCalls));
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(report.replies[i], "reply-" + std::to_string(i));
    EXPECT_EQ(delegate.events().size(), static_cast<std::size_t>(kCalls / 5 + 1));

    // 8 * 60 scripts and the quit sent by Stop: 481 commands.
    ASSERT_EQ(report.commands.size(), static_cast<std::size_t>(kThreads * kScriptsPerThread + 1));
    EXPECT_EQ(report.commands.back(), "quit");
    std::map<int, int> next;  // per thread: the next script expected
    for (std::size_t k = 0; k + 1 < report.commands.size(); ++k) {
        const std::string& command = report.commands[k];
        // Reads a single digit, which is enough only while kThreads is at most 10.
        const int thread = command[1] - '0';
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        // A thread not seen before starts at 0 in the map.
        ASSERT_EQ(command, scriptOf(thread, next[thread])) << "frame " << k;
        ++next[thread];
    }
    EXPECT_FALSE(log.contains("[ERROR]"));
}
