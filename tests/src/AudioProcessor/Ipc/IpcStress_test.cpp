// Clients on four threads send to two servers of "ZORV FX" while the oldest
// server (the one the clients reach) is destroyed and made again, on the
// message thread and off it. Under ThreadSanitizer this checks the hand-over
// from the transport's thread to the message thread and the guard that drops
// what comes up after a server has gone.

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/Ipc/QzIPCComm.h"
#include "src/AudioProcessor/Ipc/QzIPCServer.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/Ipc/IpcTestSupport.h"
#include "tests/support/TempRuntimeFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"

using namespace std::chrono_literals;

namespace {

constexpr int kThreads = 4;
constexpr int kMessagesPerThread = 200;

// A body long enough to arrive in pieces now and then, and to show a cut.
std::string payloadOf(int thread, int index) {
    return std::string(200 + (index % 7) * 50, static_cast<char>('a' + thread)) + std::to_string(index);
}

TEST(IpcStress, EveryMessageArrivesAtMostOnceWholeAndOnTheMessageThread) {
    zorv::test::TempRuntimeFolder runtime;
    zorv::test::LogCapture log;
    zorv::test::MessageLoopThread loop;
    ipc_test::FakeSignalPath path;
    ipc_test::RunLog runs;
    const auto editor = ipc_test::makeEditorDispatch("here", path, runs);
    std::deque<std::unique_ptr<QzIPCServer>> servers;
    servers.push_back(std::make_unique<QzIPCServer>(*editor));
    servers.push_back(std::make_unique<QzIPCServer>(*editor));

    std::atomic<int> sending{kThreads};
    std::atomic<int> sent{0};
    std::vector<std::thread> clients;
    for (int t = 0; t < kThreads; ++t) {
        clients.emplace_back([&, t] {
            for (int i = 0; i < kMessagesPerThread; ++i) {
                Json::Value parameter;
                parameter["thread"] = t;
                parameter["index"] = i;
                parameter["payload"] = payloadOf(t, i);
                QzIPCClient client(QzIPCServer::kPipeName);
                if (client.send(ipc_test::message("Test.Record", parameter)))
                    ++sent;
            }
            --sending;
        });
    }
    for (int round = 0; sending > 0; ++round) {
        // The clients reach the oldest: that is the one that goes.
        if (round % 2 == 0) {
            loop.runAndWait([&] { servers.pop_front(); });
        } else {
            servers.pop_front();
        }
        servers.push_back(std::make_unique<QzIPCServer>(*editor));
        std::this_thread::sleep_for(5ms);
    }
    for (auto& client : clients)
        client.join();
    // What the last servers took runs before they go.
    std::size_t before = 0;
    ASSERT_TRUE(ipc_test::eventually([&] {
        const std::size_t now = runs.size();
        const bool still = now == before;
        before = now;
        std::this_thread::sleep_for(50ms);
        return still;
    }));
    loop.runAndWait([&] { servers.clear(); });

    std::map<std::pair<int, int>, int> copies;
    for (const auto& run : runs.runs()) {
        EXPECT_EQ(run.thread, loop.threadId());
        const int t = zorv::native::readInt(run.parameter, "thread");
        const int i = zorv::native::readInt(run.parameter, "index");
        EXPECT_EQ(zorv::native::readText(run.parameter, "payload"), payloadOf(t, i));
        ++copies[{t, i}];
    }
    for (const auto& [message, count] : copies)
        EXPECT_EQ(count, 1) << "thread " << message.first << ", message " << message.second;
    EXPECT_GT(copies.size(), 0u);
    EXPECT_LE(static_cast<int>(copies.size()), sent.load());
}

}  // namespace
