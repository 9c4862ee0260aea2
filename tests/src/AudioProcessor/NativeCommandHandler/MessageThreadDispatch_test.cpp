#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"

using namespace std::chrono_literals;
using dispatch_test::ListHandler;
using dispatch_test::logged;
using zorv::test::LogCapture;
using zorv::test::MessageLoopThread;

namespace {

// Polls until `done` holds, at most a bound (a fault fails instead of hanging).
template <typename Done>
bool eventually(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Every command records the thread it ran on and answers the parameter's "width".
class HandOff : public ::testing::Test {
protected:
    HandOff() {
        for (const char* nameSpace : {"Window", "Facebook", "SigPath"})
            dispatch.registerHandler(nameSpace, std::make_unique<ListHandler>(ListHandler{
                                                    {"SetSize", [this](NativeContext& c) { record(c); }},
                                                    {"Throw", [](NativeContext&) {
                                                         throw std::invalid_argument("invalid fxid");
                                                     }}}));
        dispatch.addOwnCommand("FileSystem.OpenFileDialog", [this](NativeContext& c) { record(c); },
                               CommandThread::message);
        dispatch.addOwnCommand("AudioProcessorManager.GetBpm", [this](NativeContext& c) { record(c); });
    }

    void record(NativeContext& context) {
        ranOn = std::this_thread::get_id();
        ++runs;
        context.result = zorv::native::readInt(context.parameter, "width");
    }

    LogCapture log;
    std::atomic<std::thread::id> ranOn{};
    std::atomic<int> runs{0};
    NativeCommandDispatch dispatch{nullptr, nullptr};
};

TEST_F(HandOff, WindowFacebookAndMessageEntriesRunOnTheMessageThreadWhileTheCallerWaits) {
    MessageLoopThread loop;
    const struct {
        const char* name;
        bool onMessageThread;
    } cases[] = {
        {"Window.SetSize", true},
        {"Facebook.SetSize", true},
        {"FileSystem.OpenFileDialog", true},
        {"SigPath.SetSize", false},
        {"AudioProcessorManager.GetBpm", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dispatch.handleNativeCommand(c.name, "{\"width\":800}"), "800\n") << c.name;
        EXPECT_EQ(ranOn.load(), c.onMessageThread ? loop.threadId() : std::this_thread::get_id()) << c.name;
    }
    EXPECT_EQ(runs, 5);
}

TEST_F(HandOff, OnTheMessageThreadTheyRunDirectly) {
    MessageLoopThread loop;
    std::string answer;
    loop.runAndWait([&] { answer = dispatch.handleNativeCommand("Window.SetSize", "{\"width\":3}"); });
    EXPECT_EQ(answer, "3\n");
    EXPECT_EQ(ranOn.load(), loop.threadId());
    // The interprocess server's calls come on the message thread too.
    Json::Value result;
    loop.runAndWait([&] {
        dispatch.runNativeCommand("FileSystem.OpenFileDialog", Json::Value(), result,
                                  CommandOrigin::peer);
    });
    EXPECT_EQ(result, Json::Value(0));
    EXPECT_EQ(runs, 2);
}

TEST_F(HandOff, WithoutAMessageLoopNothingIsHandedOff) {
    EXPECT_EQ(dispatch.handleNativeCommand("Window.SetSize", "{\"width\":3}"), "null\n");
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(logged(log, "native command Window.SetSize not run on the message thread: no message loop"));
    EXPECT_EQ(dispatch.handleNativeCommand("SigPath.SetSize", "{\"width\":3}"), "3\n");
}

TEST_F(HandOff, WhatAJobThrowsStopsAtIt) {
    MessageLoopThread loop;
    EXPECT_EQ(dispatch.handleNativeCommand("Window.Throw", "{}"), "null\n");
    EXPECT_TRUE(logged(log, "[ERROR] native command Window.Throw failed: invalid fxid"));
    // The loop lives on.
    EXPECT_EQ(dispatch.handleNativeCommand("Facebook.SetSize", "{\"width\":5}"), "5\n");
}

TEST_F(HandOff, ShutdownReleasesAWaitingCallerAndTheLateJobDoesNothing) {
    MessageLoopThread loop;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    loop.post([released] { released.wait(); });  // the message thread is busy

    auto caller = std::async(std::launch::async,
                             [&] { return dispatch.handleNativeCommand("Window.SetSize", "{\"width\":3}"); });
    ASSERT_TRUE(eventually([&] { return dispatch.waitingHandOffs() == 1; }));
    dispatch.beginShutdown();
    ASSERT_EQ(caller.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(caller.get(), "null\n");
    EXPECT_TRUE(logged(log, "native command Window.SetSize not run on the message thread: shutting down"));

    release.set_value();
    loop.runAndWait([] {});  // the late job has come up by now
    EXPECT_EQ(runs, 0);

    // From now on hand-offs are refused at once; other commands still run.
    EXPECT_EQ(dispatch.handleNativeCommand("FileSystem.OpenFileDialog", "{\"width\":3}"), "null\n");
    EXPECT_EQ(dispatch.handleNativeCommand("SigPath.SetSize", "{\"width\":4}"), "4\n");
    EXPECT_EQ(runs, 1);
}

// A job already running when its caller is released keeps what it uses: the
// dispatch, going away on another thread, waits for it.
TEST(HandOffLifetime, TheDispatchWaitsForARunningJobBeforeItGoes) {
    LogCapture log;
    MessageLoopThread loop;
    std::promise<void> entered;
    std::promise<void> release;
    auto dispatch = std::make_unique<NativeCommandDispatch>(nullptr, nullptr);
    auto handler = std::make_unique<ListHandler>(ListHandler{{"Slow", [&](NativeContext& context) {
                                                                  entered.set_value();
                                                                  release.get_future().wait();
                                                                  context.result = "late";
                                                              }}});
    const auto* table = &handler->commands();
    dispatch->registerHandler("Window", std::move(handler));

    auto caller = std::async(std::launch::async, [&] { return dispatch->handleNativeCommand("Window.Slow", "{}"); });
    entered.get_future().wait();
    dispatch->beginShutdown();
    EXPECT_EQ(caller.get(), "null\n");

    std::atomic<bool> gone{false};
    std::thread destroyer([&] {
        dispatch.reset();
        gone = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(gone);
    EXPECT_EQ(table->size(), 1u);  // the handler is still there
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(gone);
}

}  // namespace
