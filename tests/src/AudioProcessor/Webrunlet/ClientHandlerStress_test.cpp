#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "tests/support/webrunlet/HandlerRig.h"

using namespace webrunlet;
using webrunlet::test::HandlerRig;

// The worker's native calls, the engine thread's notices and browser
// events, and the command thread's main-browser queries, all at once: every
// call gets its own reply, every message arrives whole, nothing races.
TEST(ClientHandlerStress, CallsNoticesAndQueriesOnThreeThreads) {
    constexpr int kCalls = 300;
    constexpr int kRounds = 100;
    HandlerRig rig;
    const BrowserRef main = rig.createMainBrowser();
    const std::string page = rig.pageAddress();
    const std::string popupAddress = "https://example.invalid/popup";

    std::atomic<bool> done{false};
    std::atomic<int> wrongReplies{0};
    std::atomic<int> wrongMain{0};

    std::thread worker([&] {
        const Frame frame = rig.engine.mainFrame(main);
        const std::string big(5000, 'b');
        for (int i = 0; i < kCalls; ++i) {
            const std::string parameter = std::to_string(i) + (i % 10 == 0 ? big : std::string());
            const std::optional<Resource> r = rig.engine.request(main, frame, "http://native/Fn?p=" + parameter);
            if (!r || r->body != "reply:Fn:" + parameter)
                wrongReplies.fetch_add(1);
        }
    });
    std::thread engineThread([&] {
        for (int i = 0; i < kRounds; ++i) {
            const BrowserRef popup = rig.engine.created(popupAddress);
            rig.engine.load(main);
            rig.engine.load(popup);
            rig.engine.raiseConsole(main, "message " + std::to_string(i), page, i);
            rig.engine.raiseLoadError(main, rig.engine.mainFrame(main),
                                      LoadError{LoadErrorKind::aborted, -3, "aborted", popupAddress});
            rig.engine.raiseCloseRequest(main);
            rig.engine.raiseCloseRequest(popup);
            rig.engine.raiseClosed(popup);
        }
    });
    std::thread commandThread([&] {
        while (!done.load()) {
            if (rig.handler->mainBrowser() != main)
                wrongMain.fetch_add(1);
        }
    });
    worker.join();
    engineThread.join();
    done.store(true);
    commandThread.join();

    EXPECT_EQ(wrongReplies.load(), 0);
    EXPECT_EQ(wrongMain.load(), 0);
    ASSERT_TRUE(rig.host.waitForMessages(kCalls + 2 * kRounds));
    const auto messages = rig.host.messages();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(kCalls + 2 * kRounds));
    int calls = 0, mainNotices = 0, popupNotices = 0;
    for (const auto& m : messages) {
        if (m.isLoadNotice()) {
            mainNotices += m.second == page ? 1 : 0;
            popupNotices += m.second == popupAddress ? 1 : 0;
            continue;
        }
        EXPECT_EQ(m.first, "Fn");
        EXPECT_EQ(m.second.substr(0, std::to_string(calls).size()), std::to_string(calls));  // in order
        ++calls;
    }
    EXPECT_EQ(calls, kCalls);
    EXPECT_EQ(mainNotices, kRounds);
    EXPECT_EQ(popupNotices, kRounds);
}
