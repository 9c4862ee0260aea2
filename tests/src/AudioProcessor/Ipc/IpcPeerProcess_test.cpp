// Two instances in two processes: this test's and ipc_peer's, both serving
// "ZORV FX".

#include <gtest/gtest.h>
#include <poll.h>

#include <map>
#include <string>
#include <vector>

#include "platform/process/ChildProcess.h"
#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "src/AudioProcessor/Ipc/QzIPCComm.h"
#include "src/AudioProcessor/Ipc/QzIPCServer.h"
#include "tests/src/AudioProcessor/Ipc/IpcTestSupport.h"
#include "tests/support/TempRuntimeFolder.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/juce/MessageLoopThread.h"

using namespace std::chrono_literals;
using zorv::process::ChildDescriptor;
using zorv::process::makePipe;
using zorv::process::PipePair;

namespace {

// The peer's output, line by line, each within a bound.
class LineReader {
public:
    // Only a reference is kept, so the pipe end must outlive the reader.
    explicit LineReader(zorv::process::PipeEnd& end) : end_(end) {}

    // The next line, or nothing when none came within the bound.
    std::optional<std::string> next(std::chrono::milliseconds bound = 10s) {
        for (;;) {
            // Text already read is looked at before the pipe, since poll knows nothing of it. If
            // one read brings "a\nb\nc", this call answers "a", the next "b", and "c" stays until
            // its newline arrives.
            const auto newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                return line;
            }
            pollfd ready{end_.fd(), POLLIN, 0};
            // A timeout gives 0 and an error -1; both count as no line.
            if (::poll(&ready, 1, static_cast<int>(bound.count())) != 1)
                return std::nullopt;
            char chunk[256];
            const ssize_t got = ::read(end_.fd(), chunk, sizeof chunk);
            // Zero is the end of the stream: the peer has closed its side.
            if (got <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    zorv::process::PipeEnd& end_;
    std::string buffer_;
};

// Sends five numbered messages while both processes serve the name, then counts the copies that
// arrived on either side. Which side gets a message is left open; the sum must be one for each
// number.
TEST(PeerProcess, AServerInAnotherProcessSharesTheNameAndEachMessageReachesExactlyOne) {
    zorv::test::TempRuntimeFolder runtime;  // the peer inherits it
    zorv::test::LogCapture log;
    PipePair input = makePipe();
    PipePair output = makePipe();
    ASSERT_TRUE(input.ok() && output.ok());
    zorv::process::ChildStart start;
    start.executable = IPC_PEER_PATH;
    start.descriptors = {ChildDescriptor::of(input.readEnd.fd()), ChildDescriptor::of(output.writeEnd.fd()),
                         ChildDescriptor::nullDevice()};
    const auto child = zorv::process::startChild(start);
    ASSERT_GT(child.pid, 0) << child.error;
    // The child has its own copies of these ends. If this process kept the write end open, the
    // reader would never see the end of the stream after the child has gone.
    input.readEnd.close();
    output.writeEnd.close();
    LineReader peer(output.readEnd);
    // Its first connection object, so number 1.
    EXPECT_EQ(peer.next(), "serving 1 1");

    {
        // Declared first in this block, so the loop outlives the server that hands its commands to
        // it.
        zorv::test::MessageLoopThread loop;
        ipc_test::FakeSignalPath path;
        ipc_test::RunLog runs;
        const auto editor = ipc_test::makeEditorDispatch("here", path, runs);
        QzIPCServer server(*editor);
        ASSERT_TRUE(server.isListening());

        constexpr int kMessages = 5;
        for (int n = 0; n < kMessages; ++n) {
            Json::Value parameter;
            parameter["n"] = n;
            QzIPCClient client(QzIPCServer::kPipeName);
            ASSERT_TRUE(client.send(ipc_test::message("Test.Record", parameter)));
        }
        // Every copy that arrived, here or there.
        std::map<int, int> received;
        int total = 0;
        // Adds what has arrived on both sides since the last round. Only the first line from the
        // peer is waited for; `wait` then drops to zero, so the rest is what is already there.
        const auto collect = [&](std::chrono::milliseconds wait) {
            for (const auto& run : runs.runs()) {
                ++received[zorv::native::readInt(run.parameter, "n")];
                ++total;
            }
            runs.clear();
            while (const auto line = peer.next(wait)) {
                if (line->rfind("received ", 0) == 0) {
                    // "received " has nine characters, so "received 3" gives 3.
                    ++received[std::stoi(line->substr(9))];
                    ++total;
                }
                wait = 0ms;
            }
        };
        ASSERT_TRUE(ipc_test::eventually([&] {
            collect(10ms);
            // Counts copies, not different messages, so a duplicate ends the wait too and is then
            // caught by the check of each number.
            return total >= kMessages;
        }));
        std::this_thread::sleep_for(200ms);  // a second copy would have come by now
        collect(0ms);
        for (int n = 0; n < kMessages; ++n)
            EXPECT_EQ(received[n], 1) << "message " << n;
    }

    input.writeEnd.close();  // the peer ends
    const auto ended = zorv::process::waitForChild(child.pid, 10s);
    EXPECT_EQ(ended.outcome, zorv::process::WaitOutcome::ended);
    // Exit code 0 shows that the peer ended in an orderly way once its input was closed.
    EXPECT_EQ(ended.exitCode, 0);
}

}  // namespace
