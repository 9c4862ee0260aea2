// Four threads dispatch calling-thread and message-thread commands while the
// message loop runs; halfway through, the dispatch shuts down. Run under
// ThreadSanitizer: nothing may race, and every caller must return.

#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"

using dispatch_test::ListHandler;
using zorv::test::LogCapture;
using zorv::test::MessageLoopThread;

namespace {

// The main thread waits for half of the calls, starts the shutdown and joins the callers, so a
// call that never came back would hang the test instead of failing an expectation.
TEST(NativeDispatchStress, CallersOnFourThreadsAndAShutdownOnTheWay) {
    LogCapture log;
    MessageLoopThread loop;
    NativeCommandDispatch dispatch(nullptr, nullptr);
    // Atomic because the handlers add to it while the dispatch is running and the test thread
    // reads it at the end.
    std::atomic<int> messageThreadRuns{0};
    auto twice = [](NativeContext& context) { context.result = 2 * zorv::native::readInt(context.parameter, "n"); };
    dispatch.registerHandler("SigPath", std::make_unique<ListHandler>(ListHandler{{"Twice", twice}}));
    dispatch.registerHandler("Window", std::make_unique<ListHandler>(ListHandler{
                                           {"Twice", [&](NativeContext& context) {
                                                ++messageThreadRuns;
                                                twice(context);
                                            }}}));
    dispatch.addOwnCommand("File.Twice", [&](NativeContext& context) {
        ++messageThreadRuns;
        twice(context);
    }, CommandThread::message);

    constexpr int kThreads = 4;
    constexpr int kCalls = 300;
    std::atomic<int> calls{0};
    std::atomic<bool> shutDown{false};
    // Sized before the first thread starts, and thread t appends only to failures[t], so the lists
    // need no lock.
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            const char* names[] = {"SigPath.Twice", "Window.Twice", "File.Twice"};
            for (int i = 0; i < kCalls; ++i) {
                // The offset t staggers the threads: at i = 0 they begin with SigPath, Window,
                // File and SigPath, so different commands overlap.
                const std::string name = names[(i + t) % 3];
                // Must be read before the call. If it is true, beginShutdown had already returned
                // when this call started, so a handed-off command has to be refused; read
                // afterwards, it would prove nothing about this call.
                const bool after = shutDown.load();
                const std::string answer = dispatch.handleNativeCommand(name, "{\"n\":" + std::to_string(i) + "}");
                const std::string expected = std::to_string(2 * i) + "\n";
                const bool handedOff = name != "SigPath.Twice";
                // A hand-off may be refused from the shutdown on; everything else answers.
                if (answer != expected && !(handedOff && answer == "null\n"))
                    failures[t].push_back(name + " -> " + answer);
                if (after && handedOff && answer != "null\n")
                    failures[t].push_back(name + " ran after the shutdown");
                // Counts refused calls too, otherwise the wait below and the final total would
                // depend on when the shutdown falls.
                ++calls;
            }
        });
    }
    // Waits for 600 of the 1200 calls, which leaves callers busy on both sides of the shutdown.
    while (calls.load() < kThreads * kCalls / 2)
        std::this_thread::yield();
    dispatch.beginShutdown();
    // Set only once beginShutdown has returned. Setting it earlier would report hand-offs that
    // were still allowed to run.
    shutDown = true;
    for (auto& caller : callers)
        caller.join();

    // The message after << is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    for (const auto& list : failures)
        EXPECT_TRUE(list.empty()) << list.front();
    EXPECT_EQ(calls.load(), kThreads * kCalls);
    EXPECT_GT(messageThreadRuns.load(), 0);
}

}  // namespace
