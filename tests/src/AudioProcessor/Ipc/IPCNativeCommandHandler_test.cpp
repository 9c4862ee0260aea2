/*
 * Runs "IPC.UnlinkPedal" from both ends: as the page's call, which sends the command to a named
 * pipe and removes the pedal here only if the send succeeds, and as a command from another
 * instance, which removes and does not send. The fake signal path shows what was removed, and the
 * log shows which connections were tried. One test puts a raw socket in the server's place to
 * compare the bytes sent.
 */
#include "src/AudioProcessor/Ipc/IPCNativeCommandHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ipc/SocketFolder.h"
#include "src/AudioProcessor/Ipc/QzIPCServer.h"
#include "tests/src/AudioProcessor/Ipc/IpcTestSupport.h"
#include "tests/support/RawSocket.h"
#include "tests/support/TempRuntimeFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"

using namespace std::chrono_literals;
using dispatch_test::logged;
using ipc_test::eventually;
using ipc_test::FakeSignalPath;

namespace {

// The page of this editor calls "IPC.UnlinkPedal" (as the web view's pipe
// thread does, here the test's thread); a designed pedal "p" stands twice in
// its signal path.
class UnlinkPedal : public ::testing::Test {
protected:
    // The dispatch keeps references to `path` and `runs`, so `editor` is declared last: it is
    // built after them and destroyed before them.
    UnlinkPedal() : editor(ipc_test::makeEditorDispatch("here", path, runs)) {}

    std::string fromPage(const std::string& parameter) {
        return editor->handleNativeCommand("IPC.UnlinkPedal", parameter);
    }

    zorv::test::TempRuntimeFolder runtime;
    zorv::test::LogCapture log;
    FakeSignalPath path{{"x", "p", "amp", "p"}};
    ipc_test::RunLog runs;
    std::unique_ptr<NativeCommandDispatch> editor;
};

TEST_F(UnlinkPedal, WithoutATargetPipeNothingIsSentOrRemoved) {
    // In turn: no target, a null target, an array, a plain text and text that is no JSON. None of
    // them names a pipe.
    for (const char* parameter : {"{\"pedalId\":\"p\"}", "{\"notifyToPlugin\":null,\"pedalId\":\"p\"}", "[]",
                                  "\"ZORV FX\"", "not json"}) {
        EXPECT_EQ(fromPage(parameter), "null\n") << parameter;
    }
    EXPECT_FALSE(log.contains("connect to pipe:"));
    EXPECT_EQ(path.rows(), (std::vector<std::string>{"x", "p", "amp", "p"}));
}

TEST_F(UnlinkPedal, ToAPipeNobodyServesItAnswersFalseAndRemovesNothing) {
    EXPECT_EQ(fromPage("{\"notifyToPlugin\":\"Nobody\",\"pedalId\":\"p\"}"), "false\n");
    const auto lines = log.lines();
    const auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        // -1 marks a text that was not logged, so the assertions below also guard the use of
        // `send` as an index.
        return -1;
    };
    const int connect = at("] connect to pipe: Nobody failure!\t[");
    const int send = at("to plugin: Nobody failure!\t[");
    ASSERT_GE(connect, 0);
    ASSERT_GT(send, connect);
    EXPECT_NE(lines[send].find("] send the message: {\n   \"cmd\" : \"IPC.UnlinkPedal\""), std::string::npos);
    EXPECT_EQ(path.rows(), (std::vector<std::string>{"x", "p", "amp", "p"}));
    // A name given as a number reads as its text.
    EXPECT_EQ(fromPage("{\"notifyToPlugin\":42}"), "false\n");
    EXPECT_TRUE(logged(log, "connect to pipe: 42 failure!"));
}

TEST_F(UnlinkPedal, AfterASuccessfulSendEveryCopyGoesHereAndTheReceiverRemovesItsOwnWithoutSendingOn) {
    zorv::test::MessageLoopThread loop;
    FakeSignalPath otherPath{{"p", "cab", "p"}};
    auto other = ipc_test::makeEditorDispatch("there", otherPath, runs);
    {
        // The receiver serves "ZORV FX", as every instance does: passing the
        // command on would send it to itself for ever.
        QzIPCServer server(*other);
        ASSERT_TRUE(server.isListening());
        // The page's answer comes after the local removals: "p" goes from row 1, then from row 2
        // of what is left, leaving "x" and "amp".
        EXPECT_EQ(fromPage("{\"notifyToPlugin\":\"ZORV FX\",\"pedalId\":\"p\"}"), "true\n");
        EXPECT_EQ(path.rows(), (std::vector<std::string>{"x", "amp"}));
        EXPECT_TRUE(log.contains("to plugin: ZORV FX success."));
        // The receiver works on the message thread, so its removals may still be under way when
        // the page has its answer.
        ASSERT_TRUE(eventually([&] { return otherPath.rows() == std::vector<std::string>{"cab"}; }));
        // The rows can match before the command has written its last log line. An empty job queued
        // behind it returns only when the command is over.
        loop.runAndWait([] {});
    }
    EXPECT_EQ(log.count("connect to pipe:"), 1) << "only the page's send";
    EXPECT_TRUE(log.contains("UnlinkPedal from another instance: removed here, not sent on"));
}

TEST_F(UnlinkPedal, TheMessageIsOneFrameOfStyledTextWithCmdBeforeParam) {
    std::string why;
    const auto folder = zorv::ipc::openSocketFolder(true, why);
    ASSERT_TRUE(folder) << why;
    zorv::test::RawSocket listener;
    ASSERT_TRUE(listener.listen(folder->path + "/" +
                                zorv::ipc::newSocketFileName(*zorv::ipc::encodePipeName("Other Instance"))));
    // The members are given in the other order than in the expected text, because the JSON library
    // writes them sorted by name.
    EXPECT_EQ(fromPage("{\"pedalId\":\"p\",\"notifyToPlugin\":\"Other Instance\"}"), "true\n");
    const std::string text =
        "{\n"
        "   \"cmd\" : \"IPC.UnlinkPedal\",\n"
        "   \"param\" : {\n"
        "      \"notifyToPlugin\" : \"Other Instance\",\n"
        "      \"pedalId\" : \"p\"\n"
        "   }\n"
        "}\n";
    // Accepting this late works because the listening socket's queue holds the connection and the
    // bytes already written to it.
    zorv::test::RawSocket peer = listener.accept();
    bool closed = false;
    const std::string bytes = peer.readToEnd(closed);
    EXPECT_TRUE(closed) << "the client disconnects when the command ends";
    // The frame is four fixed bytes, the length in four bytes with the lowest first, then the
    // text. Here the text has 119 bytes, so the length is 119, 0, 0, 0.
    ASSERT_EQ(bytes.size(), 8 + text.size());
    EXPECT_EQ(bytes.substr(0, 4), "\x2C\x9E\xB4\xF2");
    EXPECT_EQ(bytes.substr(4, 4), std::string({static_cast<char>(text.size()), 0, 0, 0}));
    EXPECT_EQ(bytes.substr(8), text);
}

TEST_F(UnlinkPedal, ARemovalThatDoesNotTakeStopsAtTheBound) {
    path.setRemovalTakes(false);
    Json::Value parameter;
    parameter["notifyToPlugin"] = "ZORV FX";
    parameter["pedalId"] = "p";
    Json::Value result;
    // The peer origin keeps the command from being sent on, so this needs no server. "p" stays at
    // row 1 and is found at (0, 1) again after each removal; without a bound the loop would not
    // end.
    editor->runNativeCommand("IPC.UnlinkPedal", parameter, result, CommandOrigin::peer);
    // Four effects before the first removal: no more than four removals.
    EXPECT_EQ(path.removals(), 4);
    EXPECT_TRUE(logged(log, "[ERROR] UnlinkPedal: pedal p still found at (0, 1) after 4 removals; "
                            "stopped removing"));
}

}  // namespace
