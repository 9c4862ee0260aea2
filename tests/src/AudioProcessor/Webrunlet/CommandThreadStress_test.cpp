// The threading core under load: scripts from the host's command pipe and
// native calls of the page arrive together, over a plain loop of our own,
// then "quit". Nothing races, every script runs in order on the loop, every
// call is answered in order until the stop and failed after it, and it
// all ends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/Webrunlet/CommandThread.h"
#include "src/AudioProcessor/Webrunlet/NativeCallWorker.h"
#include "tests/support/webrunlet/HandlerRig.h"
#include "tests/support/webrunlet/TaskLoop.h"

using webrunlet::BrowserRef;
using webrunlet::test::HandlerRig;
using webrunlet::test::TaskLoop;

TEST(CommandThreadStress, CommandsAndNativeCallsTogetherThenQuit) {
    constexpr int kScripts = 300;
    constexpr int kCalls = 300;
    // Each glog time stamp asks the C library for the time zone. Without TZ
    // the library reads it afresh every time, under a lock of its own that
    // the race checker does not see, and every line on two threads at once
    // is reported as a race. With TZ set it is read once, here, before any
    // thread starts.
    ::setenv("TZ", "UTC", 0);
    ::tzset();
    HandlerRig rig;
    const BrowserRef browser = rig.createMainBrowser();
    TaskLoop loop;
    webrunlet::NativeCallWorker worker([&rig] { rig.handler->stopNativeCalls(); });

    zorv::process::PipePair pipe = zorv::process::makePipe();
    zorv::pipe::PipeWriter host(std::move(pipe.writeEnd));
    std::vector<std::string> ran;  // the loop's own
    const webrunlet::CommandTarget target{
        .mainBrowser = [&rig] { return rig.handler->mainBrowser(); },
        .runScript = [&ran](const BrowserRef&, const std::string& script) { ran.push_back(script); },
    };
    std::thread commands([&] { webrunlet::ReadCommandThread(pipe.readEnd, target, loop); });

    std::vector<std::string> replies;  // the loop's own
    std::thread page([&] {
        for (int i = 0; i < kCalls; ++i) {
            worker.submit([&, i](bool stopped) {
                std::string body = "stopped";
                if (!stopped) {
                    const auto answer = rig.engine.request(browser, rig.engine.mainFrame(browser),
                                                           "http://native/Test.N?p=" + std::to_string(i));
                    body = answer ? answer->body : "none";
                }
                loop.post([&replies, body = std::move(body)] { replies.push_back(body); });
            });
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < kScripts; ++i)
            host.writeFrame("script " + std::to_string(i));
    });

    writer.join();
    page.join();
    host.writeFrame("quit");
    ASSERT_TRUE(loop.run());
    commands.join();
    worker.stop();
    loop.runPending();

    ASSERT_EQ(ran.size(), static_cast<std::size_t>(kScripts));
    for (int i = 0; i < kScripts; ++i)
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], "script " + std::to_string(i));
    // Every call finished: answered in order up to the stop, failed from there on.
    ASSERT_EQ(replies.size(), static_cast<std::size_t>(kCalls));
    bool stopped = false;
    for (int i = 0; i < kCalls; ++i) {
        const std::string& reply = replies[static_cast<std::size_t>(i)];
        stopped = stopped || reply == "undefined" || reply == "stopped";
        if (stopped)
            EXPECT_TRUE(reply == "undefined" || reply == "stopped") << i << ": " << reply;
        else
            EXPECT_EQ(reply, "reply:Test.N:" + std::to_string(i));
    }
}
