/*
 * Drives a real server through real clients, from the socket to the command that runs. A client's
 * text is taken by the server's own thread, posted to the message thread and run there by the
 * editor's dispatch, and the tests read the result from the shared run log, the captured log or
 * the recorded scripts. Since delivery is asynchronous, they wait for a state or send a marker
 * behind the messages. Other cases cover servers that go while events wait, a full queue, an
 * unusable socket folder and a process without a message loop.
 */
#include "src/AudioProcessor/Ipc/QzIPCServer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "src/AudioProcessor/Ipc/QzIPCComm.h"
#include "tests/src/AudioProcessor/Ipc/IpcTestSupport.h"
#include "tests/support/RawSocket.h"
#include "tests/support/TempRuntimeFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"
#include "tests/support/webview/RecordingWebview.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using dispatch_test::logged;
using ipc_test::eventually;
using ipc_test::message;

namespace {

// The client lives for this call only, so each call is a connection of its own and gives the
// server three events: start, message and loss.
bool sendToPipe(const std::string& text, const std::string& name = QzIPCServer::kPipeName) {
    QzIPCClient client(name);
    return client.send(text);
}

// Members go in reverse: servers before the dispatches they call, those
// before the message loop, the runtime folder last.
class ServerTest : public ::testing::Test {
protected:
    // Takes the address of `onCall`, which is read when "Test.Call" runs, so a test can set it
    // after the dispatch has been made.
    ServerTest() : editor(ipc_test::makeEditorDispatch("A", path, runs, &onCall)) {}
    ~ServerTest() override {
        // Everything the servers posted has run or been dropped once they are gone.
        servers.clear();
    }

    // Servers are held by pointer, so the reference stays valid when the vector grows.
    QzIPCServer& serve(NativeCommandDispatch& dispatch) {
        servers.push_back(std::make_unique<QzIPCServer>(dispatch));
        return *servers.back();
    }

    // Sends a marker and waits until it ran: everything sent before it on
    // the same server has been delivered by then.
    bool settle() {
        // Markers start at 1001, above the numbers the tests send, so a test's own message is not
        // taken for one. The marker stays in `runs` and counts there as one more run.
        const Json::Value marker = static_cast<int>(++markers);
        if (!sendToPipe(message("Test.Record", marker)))
            return false;
        return eventually([&] {
            for (const auto& run : runs.runs())
                if (run.parameter == marker)
                    return true;
            return false;
        });
    }

    zorv::test::TempRuntimeFolder runtime;
    zorv::test::LogCapture log;
    zorv::test::MessageLoopThread loop;
    zorv::test::RecordingWebview webview;
    ipc_test::FakeSignalPath path;
    ipc_test::RunLog runs;
    std::function<void()> onCall;
    std::unique_ptr<NativeCommandDispatch> editor;
    std::vector<std::unique_ptr<QzIPCServer>> servers;
    int markers = 1000;
};

// Both dispatches write to the same run log, so five messages must give five runs, whichever
// server took them.
TEST_F(ServerTest, TwoServersOfTheNameInOneProcessGiveEachMessageToExactlyOne) {
    ipc_test::FakeSignalPath otherPath;
    auto other = ipc_test::makeEditorDispatch("B", otherPath, runs);
    EXPECT_TRUE(serve(*editor).isListening());
    EXPECT_TRUE(serve(*other).isListening());
    EXPECT_EQ(log.count("create pipe success."), 2);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(sendToPipe(message("Test.Record", i)));
    ASSERT_TRUE(eventually([&] { return runs.size() >= 5; }));
    std::this_thread::sleep_for(100ms);  // a second delivery would have come by now
    const auto all = runs.runs();
    ASSERT_EQ(all.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(all[i].parameter, Json::Value(i)) << "in arrival order";
    // One server calls `other`, which is local to this test and gone before the fixture's
    // destructor would clear the servers.
    servers.clear();
}

TEST_F(ServerTest, AReceivedCommandOfAnyNamespaceRunsOnTheMessageThreadWithItsParameter) {
    serve(*editor);
    Json::Value parameter;
    parameter["bank_id"] = 3;
    parameter["name"] = "Clean";
    const std::string text = message("Test.Record", parameter);
    {
        // Several messages on one connection arrive in order.
        QzIPCClient client(QzIPCServer::kPipeName);
        ASSERT_TRUE(client.send(text));
        ASSERT_TRUE(client.send(message("Test.Record", 2)));
    }
    ASSERT_TRUE(eventually([&] { return runs.size() == 2; }));
    const auto all = runs.runs();
    EXPECT_EQ(all[0].command, "Record");
    EXPECT_EQ(all[0].parameter, parameter);
    EXPECT_EQ(all[0].thread, loop.threadId());
    // The origin tells a handler that the command came from another instance and not from the
    // page.
    EXPECT_EQ(all[0].origin, CommandOrigin::peer);
    EXPECT_EQ(all[1].parameter, Json::Value(2));
    EXPECT_TRUE(logged(log, "message received: " + text));
}

TEST_F(ServerTest, UpdateOfADesignedPedalNotifiesThePageOnlyOnceThereIsAWebview) {
    serve(*editor);
    ASSERT_TRUE(sendToPipe(message("IPC.onUpdateZorvPedal")));
    // Without this wait the check for no scripts could pass merely because the command had not run
    // yet.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(webview.scripts().empty());
    editor->setWebview(&webview);
    ASSERT_TRUE(sendToPipe(message("IPC.onUpdateZorvPedal")));
    ASSERT_TRUE(eventually([&] { return !webview.scripts().empty(); }));
    // Gives a second notification time to show before the exact comparison.
    ASSERT_TRUE(settle());
    EXPECT_EQ(webview.scripts(), std::vector<std::string>{"Native.onNativeNotify('onUpdateZorvPedal')"});
}

TEST_F(ServerTest, AMessageThatIsNoCommandIsOnlyLogged) {
    serve(*editor);
    const struct {
        const char* what;
        std::string body;
        bool runs;  // "Test.Record" ran with `parameter`
        Json::Value parameter;
    } cases[] = {
        {"not JSON", "not json {", false, {}},
        {"not UTF-8", "{\"cmd\":\"Test.Record\",\"param\":\"\xFF\xFE\"}", false, {}},
        {"an array", "[\"Test.Record\", 1]", false, {}},
        {"a text", "\"Test.Record\"", false, {}},
        {"a number", "42", false, {}},
        {"a cmd that is no text", "{\"cmd\":[\"Test.Record\"],\"param\":1}", false, {}},
        {"an unknown command", "{\"cmd\":\"Nobody.Knows\",\"param\":1}", false, {}},
        {"no param", "{\"cmd\":\"Test.Record\"}", true, Json::Value()},
        {"comments", "// from an older build\n{\"cmd\":\"Test.Record\", /* here */ \"param\":7}", true, 7},
    };
    for (const auto& c : cases) {
        runs.clear();
        ASSERT_TRUE(sendToPipe(c.body)) << c.what;
        ASSERT_TRUE(settle()) << c.what;
        const auto all = runs.runs();
        // The marker from settle() is one run in each case. A body that is a command adds a
        // second, which comes first because it was sent first.
        ASSERT_EQ(all.size(), c.runs ? 2u : 1u) << c.what;
        if (c.runs) {
            EXPECT_EQ(all[0].parameter, c.parameter) << c.what;
        }
    }
    EXPECT_TRUE(log.contains("not UTF-8 text: ignored"));
    EXPECT_TRUE(logged(log, "message received: not json {"));
}

TEST_F(ServerTest, ACommandThatThrowsStopsAtTheDispatch) {
    serve(*editor);
    ASSERT_TRUE(sendToPipe(message("Test.Throw")));
    // The marker runs after the failed command, so the exception ended neither the message loop
    // nor the server.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged(log, "[ERROR] native command Test.Throw failed: broken command"));
}

TEST_F(ServerTest, ConnectionNumbersFollowCreationAndNameTheLogLines) {
    const int server = serve(*editor).connectionNumber();
    EXPECT_GE(server, 1);
    int first = 0;
    int second = 0;
    {
        QzIPCClient client(QzIPCServer::kPipeName);
        first = client.connectionNumber();
        EXPECT_TRUE(logged(log, "connect to pipe: ZORV FX success."));
        EXPECT_TRUE(logged(log, "Connection #" + std::to_string(first) + " - connection started"));
    }
    EXPECT_TRUE(logged(log, "Connection #" + std::to_string(first) + " - connection lost"));
    {
        QzIPCClient client(QzIPCServer::kPipeName);
        second = client.connectionNumber();
    }
    // Servers and clients draw from one sequence, and an accepted peer takes no number: a server
    // with number 5 is followed by clients 6 and 7.
    EXPECT_EQ(first, server + 1);
    EXPECT_EQ(second, server + 2);
    // The server's side, on the message thread: one start and one loss per client.
    const std::string own = "Connection #" + std::to_string(server);
    // The server logs its side under its own number for both clients. The loss is handled on the
    // message thread, so it can come after the client has gone.
    ASSERT_TRUE(eventually([&] { return log.count(own + " - connection lost") == 2; }));
    EXPECT_EQ(log.count(own + " - connection started"), 2);
}

TEST_F(ServerTest, AMessageThatComesUpAfterItsServerHasGoneIsDropped) {
    QzIPCServer& server = serve(*editor);
    // If an assertion leaves the test early, destroying the promise also makes the future ready,
    // so the blocked job ends and the loop can stop.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(loop.post([released] { released.wait(); }));  // the message thread is busy
    ASSERT_TRUE(sendToPipe(message("Test.Record", 1)));
    // Time for the server thread to take it and post it behind the busy job.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(server.isListening());
    // This must return while the message thread is blocked. A destructor that waited for that
    // thread would hang here, since the job is released only further down.
    servers.clear();  // off the message thread, while its post waits
    log.clear();
    release.set_value();
    // This job is queued behind the waiting event, so the event has had its turn when the call
    // returns.
    loop.runAndWait([] {});
    EXPECT_EQ(runs.size(), 0u);
    EXPECT_TRUE(log.lines().empty()) << "not even the connection's start reaches the gone server";
}

// Fills the queue while nothing empties it. With room for 1024 events, 1024 / 3 + 50 gives 391
// messages and 1173 events, of which 149 must be dropped.
TEST_F(ServerTest, WhileTheMessageThreadIsBusyTheWaitingEventsAreBoundedAndTheNewestDropped) {
    const QzIPCServer& server = serve(*editor);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(loop.post([released] { released.wait(); }));
    // Three events each: the start, the message, the loss.
    constexpr int kMessages = static_cast<int>(QzIPCServer::kMaxWaiting) / 3 + 50;
    for (int i = 0; i < kMessages; ++i)
        ASSERT_TRUE(sendToPipe(message("Test.Record", i)));
    // Every event has been queued or dropped before the loop goes on, so none
    // is kept after a drop. (A round of the server may accept several peers
    // before it reads them, so the kept events are not whole triples.)
    const int dropped = 3 * kMessages - static_cast<int>(QzIPCServer::kMaxWaiting);
    ASSERT_TRUE(eventually([&] { return log.count("event dropped: 1024 events") == dropped; }));
    release.set_value();
    // The kept events run before the marker goes, or it would find no room.
    const std::string self = "Connection #" + std::to_string(server.connectionNumber()) + " - connection ";
    // Each kept event writes one line when it is handled, so as many lines as the queue holds mean
    // that it is empty again.
    ASSERT_TRUE(eventually([&] {
        return log.count(self + "started") + log.count(self + "lost") + log.count("] message received: ") ==
               static_cast<int>(QzIPCServer::kMaxWaiting);
    }));
    ASSERT_TRUE(settle());
    const auto all = runs.runs();
    ASSERT_GE(all.size(), 2u);
    // The marker is one of the runs, so this says that at least one of the messages was dropped.
    EXPECT_LT(all.size(), static_cast<std::size_t>(kMessages) + 1);
    // Stops before the last run, which is the marker. The message at place i must be number i: a
    // gap would mean that an older one was dropped for a newer one.
    for (std::size_t i = 0; i + 1 < all.size(); ++i)
        EXPECT_EQ(all[i].parameter, Json::Value(static_cast<int>(i))) << "the oldest are kept, in order";
}

TEST_F(ServerTest, ACommandMayDestroyItsOwnServer) {
    // Runs on the message thread inside the server's own delivery, so the server is destroyed
    // while its call is still on the stack.
    onCall = [this] { servers.clear(); };  // before the server thread starts
    serve(*editor);
    {
        QzIPCClient client(QzIPCServer::kPipeName);
        ASSERT_TRUE(client.send(message("Test.Call", 1)));
        ASSERT_TRUE(client.send(message("Test.Record", 2)));
    }
    ASSERT_TRUE(eventually([&] { return runs.size() == 1; }));
    // "Test.Call" logs its run before it calls `onCall`, so the run can be seen while the servers
    // are still being cleared. This waits for the command to end before `servers` is read from
    // here.
    loop.runAndWait([] {});
    EXPECT_TRUE(servers.empty());
    // Leaves time for a late post of the second message, and the next line lets it run if there is
    // one.
    std::this_thread::sleep_for(50ms);
    loop.runAndWait([] {});
    ASSERT_EQ(runs.size(), 1u) << "nothing is delivered once the server is gone";
    EXPECT_EQ(runs.runs()[0].parameter, Json::Value(1));
}

TEST_F(ServerTest, WithoutAPrivateSocketFolderTheEditorGoesOnWithoutAServer) {
    const fs::path folder = runtime.socketFolder();
    const fs::path elsewhere = runtime.path() / "elsewhere";
    fs::create_directory(elsewhere);
    const struct {
        const char* what;
        std::function<void()> prepare;
        bool needsRoot;
    } cases[] = {
        {"a link", [&] { fs::create_directory_symlink(elsewhere, folder); }, false},
        {"open to others", [&] { fs::create_directory(folder); fs::permissions(folder, fs::perms::all); }, false},
        {"another user's", [&] { fs::create_directory(folder); (void)::chown(folder.c_str(), 65534, 65534); },
         true},
    };
    for (const auto& c : cases) {
        // Giving a folder to another user needs root, so that case is passed over otherwise.
        if (c.needsRoot && ::geteuid() != 0)
            continue;
        // For the link this removes the link itself and not the folder it points to.
        fs::remove_all(folder);
        c.prepare();
        // Each case must find its own failure lines, not those of the case before.
        log.clear();
        QzIPCServer server(*editor);
        EXPECT_FALSE(server.isListening()) << c.what;
        EXPECT_TRUE(logged(log, "create pipe failure!")) << c.what;
        EXPECT_FALSE(sendToPipe(message("Test.Record", 1))) << c.what;
        EXPECT_TRUE(logged(log, "connect to pipe: ZORV FX failure!")) << c.what;
    }
    // The editor's commands still run.
    Json::Value result;
    editor->runNativeCommand("Test.Record", 5, result);
    // One run in all: the failed sends above left nothing behind that ran later.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs.runs()[0].parameter, Json::Value(5));
}

// Stands outside the fixture because the fixture starts a message loop. The server still listens
// and takes the message, but there is no thread to run the command on.
TEST(ServerWithoutMessageLoop, DropsWhatItReceivesAndSaysSo) {
    zorv::test::TempRuntimeFolder runtime;
    zorv::test::LogCapture log;
    ipc_test::FakeSignalPath path;
    ipc_test::RunLog runs;
    const auto editor = ipc_test::makeEditorDispatch("A", path, runs);
    {
        QzIPCServer server(*editor);
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(sendToPipe(message("Test.Record", 1)));
        ASSERT_TRUE(eventually([&] { return log.contains("events dropped: no message loop"); }));
    }
    // Checked after the server has gone, when nothing more can be delivered.
    EXPECT_EQ(runs.size(), 0u);
}

}  // namespace
