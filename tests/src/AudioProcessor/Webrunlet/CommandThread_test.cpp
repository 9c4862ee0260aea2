// The threading core: the command thread posts to the main loop and never
// waits; the native-call worker makes one call at a time and stops in
// bounded time, also while a call waits for a reply that never comes.
#include "src/AudioProcessor/Webrunlet/CommandThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/Webrunlet/NativeCallWorker.h"
#include "tests/support/webrunlet/HandlerRig.h"
#include "tests/support/webrunlet/LogLines.h"
#include "tests/support/webrunlet/TaskLoop.h"

using namespace std::chrono_literals;
using webrunlet::BrowserRef;
using webrunlet::CommandTarget;
using webrunlet::NativeCallWorker;
using webrunlet::ReadCommandThread;
using webrunlet::test::FakeBrowser;
using webrunlet::test::HandlerRig;
using webrunlet::test::LogLines;
using webrunlet::test::TaskLoop;

namespace {

// A command pipe, the loop, a target that records the scripts it ran (and
// on which thread), and the command thread on them.
class CommandThreadRig {
public:
    // Both callbacks capture this, and both lock the mutex because the test thread sets the
    // browser and reads the scripts while commands are still being handled.
    CommandThreadRig() {
        zorv::process::PipePair pipe = zorv::process::makePipe();
        reader = std::move(pipe.readEnd);
        writer = std::make_unique<zorv::pipe::PipeWriter>(std::move(pipe.writeEnd));
        target.mainBrowser = [this] {
            std::lock_guard<std::mutex> lock(mutex);
            return browser;
        };
        target.runScript = [this](const BrowserRef&, const std::string& script) {
            std::lock_guard<std::mutex> lock(mutex);
            scripts.push_back(script);
            // The flag is sticky: one script run on another thread turns it false for good, so a
            // single check at the end covers them all.
            onLoopThread = onLoopThread && std::this_thread::get_id() == loop.thread();
        };
    }
    // The writer closes before the join, because a command thread still waiting for input ends
    // only when the pipe does. This matters when a failed ASSERT leaves a test before its "quit".
    // After a normal run the thread is already joined, hence the joinable check, and the pipe may
    // get a second close here.
    ~CommandThreadRig() {
        writer->close();
        if (thread.joinable())
            thread.join();
    }

    // Kept apart from the constructor so that a test can choose whether the browser is there
    // before the first command is read.
    void start() {
        thread = std::thread([this] { result = ReadCommandThread(reader, target, loop); });
    }
    void send(const std::string& command) { writer->writeFrame(command); }
    void setBrowser(BrowserRef b) {
        std::lock_guard<std::mutex> lock(mutex);
        browser = std::move(b);
    }
    std::vector<std::string> ran() {
        std::lock_guard<std::mutex> lock(mutex);
        return scripts;
    }

    zorv::process::PipeEnd reader;
    std::unique_ptr<zorv::pipe::PipeWriter> writer;
    TaskLoop loop;
    CommandTarget target;
    std::thread thread;
    // Stays -1 until ReadCommandThread has returned, so a 0 also proves that it did return.
    std::atomic<int> result{-1};
    // Guards browser, scripts and onLoopThread.
    std::mutex mutex;
    BrowserRef browser;
    std::vector<std::string> scripts;
    bool onLoopThread = true;
};

}  // namespace

TEST(CommandThread, OnlyQuitEndsTheLoopAndEveryOtherTextRunsOnTheLoop) {
    LogLines log;
    CommandThreadRig rig;
    rig.setBrowser(std::make_shared<FakeBrowser>(1));
    rig.start();
    // Near misses of "quit": other case, a space before or after, a semicolon, and the empty text.
    // Each must run as a script, so the match is on the exact text. The last entry is 65536 bytes,
    // as much as a Linux pipe holds by default, so its send may have to wait for the reader; the
    // thread must therefore be started before the sends.
    const std::vector<std::string> scripts = {"Test.a()", "", "Quit", "quit ", "quit;", " quit", std::string(64 << 10, 'x')};
    for (const std::string& s : scripts)
        rig.send(s);
    rig.send("quit");
    ASSERT_TRUE(rig.loop.run());
    rig.thread.join();
    EXPECT_EQ(rig.ran(), scripts);
    // Read without the mutex: the loop ran on this very thread and has ended, and the command
    // thread is joined.
    EXPECT_TRUE(rig.onLoopThread);
    EXPECT_EQ(rig.result, 0);
    EXPECT_TRUE(log.has(google::GLOG_INFO, "ReadCommandThread start"));
    EXPECT_TRUE(log.has(google::GLOG_INFO, "Got command:Quit"));
    EXPECT_TRUE(log.has(google::GLOG_INFO, "ReadCommandThread end"));
}

TEST(CommandThread, CommandsBeforeTheMainBrowserAreDroppedAndABrokenPipeQuits) {
    LogLines log;
    CommandThreadRig rig;
    rig.start();
    rig.send("early()");
    rig.send("");
    // Only once both were read does the browser appear.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The command thread gives no answer, so the log is the only sign that a command was read. The
    // text is matched as a beginning, so the lines for "early()" and for "" both count. Setting
    // the browser before there are two would let one of them run and spoil the list compared
    // below.
    while (log.countStarting(google::GLOG_ERROR, "[ERROR]main browser not ready, skip to executecommand:") < 2) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(1ms);
    }
    rig.setBrowser(std::make_shared<FakeBrowser>(1));
    rig.send("later()");
    // "later()" is already in the pipe when the writer closes, and what was written is still read
    // before the end shows. So the script runs first, and then the broken pipe ends the loop
    // without any "quit".
    rig.writer->close();  // the host has gone
    ASSERT_TRUE(rig.loop.run());
    rig.thread.join();
    EXPECT_EQ(rig.ran(), std::vector<std::string>{"later()"});
    EXPECT_TRUE(log.has(google::GLOG_ERROR, "[ERROR]main browser not ready, skip to executecommand:early()"));
    EXPECT_TRUE(log.has(google::GLOG_ERROR, "[ERROR]main browser not ready, skip to executecommand:"));
    EXPECT_TRUE(log.has(google::GLOG_ERROR, "Get Pipe exception, terminate CEF"));
    EXPECT_EQ(rig.result, 0);
}

TEST(NativeCallWorker, CallsRunOneAtATimeInOrderOffTheCallersThread) {
    // No stop callback is given, yet stop() is called below, so the worker has to manage without
    // one.
    NativeCallWorker worker({});
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> onCaller{false};
    const auto caller = std::this_thread::get_id();
    std::promise<void> done;
    for (int i = 0; i < 50; ++i) {
        worker.submit([&, i](bool stopped) {
            // fetch_add returns the count before the call, which is 0 when no other call is
            // running. A stopped call counts as a failure too, since all 50 must run before the
            // stop. Once the flag is true the count is no longer raised, which changes nothing
            // because the flag never goes back.
            overlapped = overlapped || running.fetch_add(1) != 0 || stopped;
            onCaller = onCaller || std::this_thread::get_id() == caller;
            {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            }
            running.fetch_sub(1);
            if (i == 49)
                done.set_value();
        });
    }
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    // The stop comes before order is read, because that read takes no lock.
    worker.stop();
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
    std::vector<int> expected(50);
    for (int i = 0; i < 50; ++i)
        expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
}

// The host never answers: the stop still ends the waiting call as failed
// ("undefined" for the page) and fails the calls behind it without making them.
TEST(NativeCallWorker, StopEndsACallThatWaitsForEverAndFailsTheRest) {
    std::promise<void> hostMayAnswer;
    std::shared_future<void> answerLater = hostMayAnswer.get_future().share();
    std::promise<void> hostHasTheCall;
    // The promise can be set only once, and a second set_value would throw, so just one call may
    // reach this host. Its wait ends after 5 seconds even if the test leaves early; that is well
    // above the 2 seconds allowed for the stop, so a late answer cannot make the test pass.
    HandlerRig rig({}, [answerLater, &hostHasTheCall](const zorv::pipe::NativeMessage&) {
        hostHasTheCall.set_value();
        answerLater.wait_for(std::chrono::seconds(5));
        return std::string("too late");
    });
    const BrowserRef browser = rig.createMainBrowser();
    NativeCallWorker worker([&rig] { rig.handler->stopNativeCalls(); });

    std::promise<std::string> first;
    std::atomic<bool> secondStopped{false};
    worker.submit([&](bool stopped) {
        ASSERT_FALSE(stopped);
        // Without a response the body is that of an empty Resource, which fails the comparison
        // with "undefined" instead of reading an empty optional.
        first.set_value(rig.engine.request(browser, rig.engine.mainFrame(browser), "http://native/Test.Block?p=1")
                            .value_or(webrunlet::Resource{})
                            .body);
    });
    worker.submit([&](bool stopped) { secondStopped = stopped; });
    // Stopping before the host holds the call could fail the first call unmade, and the wait for a
    // reply would go untested.
    ASSERT_EQ(hostHasTheCall.get_future().wait_for(10s), std::future_status::ready);

    const auto before = std::chrono::steady_clock::now();
    worker.stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(first.get_future().get(), "undefined");
    EXPECT_TRUE(secondStopped);
    // A call after the stop is failed at once, on the caller's thread.
    bool lateStopped = false;
    // A plain bool is enough here, unlike the atomic above, because the callback has to run inside
    // submit.
    worker.submit([&](bool stopped) { lateStopped = stopped; });
    EXPECT_TRUE(lateStopped);
    // Lets the host's function return now, so that taking down the rig need not wait out the 5
    // seconds.
    hostMayAnswer.set_value();
}
