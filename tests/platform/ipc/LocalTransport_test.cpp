/*
 * Tests the local socket server and client with real sockets in a temporary runtime folder. The
 * fixture starts one server, and raw sockets send it whole, broken or slow frames. The server
 * reports what happens to a Recorder, which the tests wait on, because those calls may come from
 * another thread. Further tests cover the connection limit, peers of other users, leftover socket
 * files and the choice among servers of one name.
 */
#include "platform/ipc/LocalClient.h"
#include "platform/ipc/LocalServer.h"
#include "platform/ipc/SocketFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RawSocket.h"
#include "tests/support/TempRuntimeFolder.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using zorv::ipc::LocalClient;
using zorv::ipc::LocalServer;
using zorv::test::frameBytes;
using zorv::test::frameHeaderBytes;
using zorv::test::RawSocket;

namespace {

// Every listener call as a line: "connected", "message <body>", "left",
// "dropped <why>", "refused <why>".
class Recorder : public zorv::ipc::ServerListener {
public:
    // The connection number is left out of the lines, so tests compare the order of events and not
    // which connection caused them.
    void peerConnected(std::uint64_t) override { add("connected"); }
    void messageArrived(std::uint64_t, std::string body) override { add("message " + body); }
    void peerLeft(std::uint64_t) override { add("left"); }
    void peerDropped(std::uint64_t, const std::string& why) override { add("dropped " + why); }
    void peerRefused(const std::string& why) override { add("refused " + why); }

    // Returns a copy, so the caller can compare it without the lock while further events come in.
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(lock_);
        events_.clear();
    }
    int count(const std::string& prefix) const {
        std::lock_guard<std::mutex> hold(lock_);
        int n = 0;
        // rfind with position 0 only tests the start of the text, so "message" counts lines such
        // as "message one".
        for (const std::string& event : events_)
            n += event.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // Waits (at most a bound, so a fault fails instead of hanging) until
    // `prefix` has been seen `times` times.
    bool waitFor(const std::string& prefix, int times = 1) const {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, 10s, [&] {
            // Counted here and not through count(), because the wait holds the lock while it runs
            // this check, and taking the mutex a second time would deadlock.
            int n = 0;
            for (const std::string& event : events_)
                n += event.rfind(prefix, 0) == 0 ? 1 : 0;
            return n >= times;
        });
    }

private:
    void add(std::string event) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            events_.push_back(std::move(event));
        }
        // Notified after the lock is given up, so a woken waiter does not run straight into it.
        changed_.notify_all();
    }

    // Mutable, because the const readers have to lock and wait too.
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

// Long enough for a test to write a frame, short enough that the stall cases end quickly.
constexpr auto kShortStall = 150ms;

class LocalTransport : public ::testing::Test {
protected:
    void SetUp() override {
        // The limits are 16 open connections and the short stall bound; other tests start servers
        // without limits of their own.
        server = LocalServer::start("ZORV FX", recorder, why, {16, kShortStall});
        ASSERT_NE(server, nullptr) << why;
    }

    RawSocket rawPeer() {
        RawSocket peer;
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return nothing.
        EXPECT_TRUE(peer.connect(server->socketPath()));
        return peer;
    }

    std::vector<std::string> socketFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(runtime.socketFolder()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    zorv::test::TempRuntimeFolder runtime;
    Recorder recorder;
    std::string why;
    // Declared last and so destroyed first: the server stops while the recorder it calls and the
    // runtime folder still exist.
    std::unique_ptr<LocalServer> server;
};

TEST_F(LocalTransport, TheSocketIsPrivateAndNamedAfterThePipe) {
    struct stat info {};
    ASSERT_EQ(::lstat(server->socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::path(server->socketPath()).parent_path(), runtime.socketFolder());
    const auto files = socketFiles();
    // Exactly one entry, so a name used only while binding must be gone by now.
    ASSERT_EQ(files.size(), 1u) << "no binding name left behind";
    EXPECT_TRUE(zorv::ipc::isSocketFileOf(files[0], "ZORV FX@"));
}

TEST_F(LocalTransport, StreamsAreCutIntoMessagesAndBrokenOnesDropTheirConnection) {
    const std::string atCap(zorv::ipc::kMaxMessageBytes, 'x');
    // With closeAfter the peer ends the connection itself; otherwise it stays open and the server
    // has to close it. The same 13 bytes are therefore "cut short" in one case and "stalled" in
    // another. The cap is tested at its exact value, which passes, and one above it, which is
    // dropped on the header alone. Good messages before a bad one are still delivered.
    const struct {
        const char* what;
        std::string bytes;
        bool closeAfter;
        std::vector<std::string> expected;
    } cases[] = {
        {"two messages with an empty one between", frameBytes("one") + frameBytes("") + frameBytes("two"), true,
         {"connected", "message one", "message two", "left"}},
        {"a body of exactly the cap", frameBytes(atCap), true, {"connected", "message " + atCap, "left"}},
        {"a wrong header number", frameHeaderBytes(3, 0x2c9eb4f2) + "abc", false,
         {"connected", "dropped wrong header number"}},
        {"a good message, then a wrong one", frameBytes("ok") + frameHeaderBytes(1, 0) + "x", false,
         {"connected", "message ok", "dropped wrong header number"}},
        {"a size above the cap", frameHeaderBytes(zorv::ipc::kMaxMessageBytes + 1) + "abc", false,
         {"connected", "dropped message above the size cap"}},
        {"a body cut short by a disconnect", frameHeaderBytes(10) + "abc", true,
         {"connected", "dropped the message was cut short"}},
        {"a header cut short by a disconnect", frameHeaderBytes(10).substr(0, 5), true,
         {"connected", "dropped the message was cut short"}},
        {"a body that stalls", frameHeaderBytes(10) + "abc", false, {"connected", "dropped the message stalled"}},
    };
    for (const auto& c : cases) {
        // One server and one recorder serve the whole table, so the events of the case before must
        // go first.
        recorder.clear();
        RawSocket peer = rawPeer();
        ASSERT_TRUE(peer.write(c.bytes)) << c.what;
        if (c.closeAfter)
            peer.close();
        const std::string& last = c.expected.back();
        // Waits for the first word of the last expected event, such as "dropped". "left" has no
        // blank, so find gives npos and substr keeps the whole word. As it is the last event, the
        // full list can be compared right after.
        ASSERT_TRUE(recorder.waitFor(last.substr(0, last.find(' ')))) << c.what;
        EXPECT_EQ(recorder.events(), c.expected) << c.what;
        if (!c.closeAfter) {
            // Set by readToEnd when the stream really ended, which tells a closed connection from
            // one that only went quiet.
            bool closed = false;
            peer.readToEnd(closed);
            EXPECT_TRUE(closed) << c.what << ": the server closes a dropped connection";
        }
    }
}

TEST_F(LocalTransport, AMessageArrivesInAnyPiecesAndAQuietConnectionStays) {
    RawSocket peer = rawPeer();
    ASSERT_TRUE(recorder.waitFor("connected"));
    // Idle for several stall bounds: nothing has begun, so nothing is dropped.
    std::this_thread::sleep_for(kShortStall * 3);
    const std::string frame = frameBytes("{\"cmd\":\"IPC.onUpdateZorvPedal\"}");
    // Byte by byte, even the header comes in pieces. The server has to gather them and report a
    // single message.
    for (const char byte : frame) {
        ASSERT_TRUE(peer.write(std::string_view(&byte, 1)));
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(recorder.waitFor("message"));
    EXPECT_EQ(recorder.events(),
              (std::vector<std::string>{"connected", "message {\"cmd\":\"IPC.onUpdateZorvPedal\"}"}));
}

TEST_F(LocalTransport, AtMostSixteenConnectionsAreOpenAndMoreAreRefused) {
    std::vector<RawSocket> peers;
    for (int i = 0; i < 16; ++i)
        peers.push_back(rawPeer());
    // The recorder must have seen the 16 connections first; only then is the next one sure to be
    // over the limit.
    ASSERT_TRUE(recorder.waitFor("connected", 16));
    RawSocket extra = rawPeer();
    ASSERT_TRUE(recorder.waitFor("refused"));
    bool closed = false;
    extra.readToEnd(closed);
    EXPECT_TRUE(closed);
    EXPECT_EQ(recorder.count("refused 16 connections are open already"), 1);
    // A connection that ends makes room for the next.
    peers.front().close();
    // The slot is free only when the server has noticed the end, so the next peer waits for
    // "left".
    ASSERT_TRUE(recorder.waitFor("left"));
    RawSocket next = rawPeer();
    ASSERT_TRUE(next.write(frameBytes("in")));
    ASSERT_TRUE(recorder.waitFor("message in"));
    // The 16 first ones and the one that took the free slot; the refused peer never counted as
    // connected.
    EXPECT_EQ(recorder.count("connected"), 17);
}

TEST_F(LocalTransport, ABurstOfShortConnectionsIsServedWhole) {
    // Senders that connect, write and leave faster than the server turns
    // round pile up in its queue: each waits for a free slot, none is refused.
    constexpr int kThreads = 4;
    // A constexpr local can be used in the lambda below without being captured.
    constexpr int kEach = 50;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([] {
            std::string failure;
            for (int i = 0; i < kEach; ++i) {
                // A client lives for one message and closes at the end of the loop body, so up to
                // four are open at a time.
                LocalClient client = LocalClient::connect("ZORV FX", 2000ms, failure);
                EXPECT_TRUE(client.send("burst", 2000ms, failure)) << failure;
            }
        });
    for (auto& sender : senders)
        sender.join();
    // 4 threads with 50 connections make 200. "left" is the last event of a connection, so the
    // messages have been recorded by then.
    ASSERT_TRUE(recorder.waitFor("left", kThreads * kEach));
    EXPECT_EQ(recorder.count("message burst"), kThreads * kEach);
    EXPECT_EQ(recorder.count("refused"), 0);
}

TEST_F(LocalTransport, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a peer as another user";
    // Open the folder and the socket, so only the peer check stands in the way.
    fs::permissions(runtime.path(), fs::perms::owner_all | fs::perms::others_exec);
    // Other users get the right to pass through the folders but not to list them, which is enough
    // to connect to a known path.
    fs::permissions(runtime.socketFolder(), fs::perms::owner_all | fs::perms::others_exec);
    ::chmod(server->socketPath().c_str(), 0666);
    // Path and frame are built before the fork, so the child does not have to make them.
    const std::string path = server->socketPath();
    const std::string frame = frameBytes("{\"cmd\":\"FileSystem.OpenFile\"}");
    // The child only makes system calls: other threads of ours may hold locks.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user has changed, the process may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        RawSocket peer;
        if (!peer.connect(path))
            ::_exit(3);
        ::send(peer.fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
        // Closed by the server: an end of stream, or a reset for the bytes it never read.
        char byte;
        // Blocks until the server closes. Bytes that arrived instead would be an answer to a
        // refused peer, and end in exit code 4.
        const ssize_t got = ::recv(peer.fd(), &byte, 1, 0);
        ::_exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The exit code names the step that failed: 2 for changing the user, 3 for connecting, 4 for
    // not being closed.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(recorder.waitFor("refused"));
    // The refusal must also be the first event, so nothing was reported for this peer before its
    // user was checked.
    EXPECT_EQ(recorder.events()[0].rfind("refused a peer of user 65534", 0), 0u) << recorder.events()[0];
    EXPECT_EQ(recorder.count("connected"), 0);
    EXPECT_EQ(recorder.count("message"), 0);
}

TEST_F(LocalTransport, AClientTakesTheOldestLiveServerAndRemovesTheFilesOfGoneOnes) {
    // The fixture's own server has to go, or it would be the oldest live one and take the
    // messages.
    server.reset();
    // A server that crashed: its file stays, nobody listens.
    std::string missing;
    const auto folder = zorv::ipc::openSocketFolder(true, missing);
    ASSERT_TRUE(folder) << missing;
    // Made before the two servers below start, so the stale file is the oldest and a client meets
    // it first.
    const std::string stale = zorv::ipc::newSocketFileName("ZORV FX");
    {
        RawSocket crashed;
        ASSERT_TRUE(crashed.listen(folder->path + "/" + stale));
    }
    Recorder second;
    // The order of the two starts decides which one counts as the oldest; their recorders tell
    // them apart.
    const auto oldest = LocalServer::start("ZORV FX", recorder, why);
    const auto newer = LocalServer::start("ZORV FX", second, why);
    ASSERT_TRUE(oldest && newer) << why;
    for (int i = 0; i < 3; ++i) {
        LocalClient client = LocalClient::connect("ZORV FX", 2000ms, why);
        ASSERT_TRUE(client.connected()) << why;
        EXPECT_TRUE(client.send("hello", 2000ms, why)) << why;
    }
    ASSERT_TRUE(recorder.waitFor("message hello", 3));
    EXPECT_EQ(second.count("message"), 0);
    EXPECT_FALSE(fs::exists(folder->path + "/" + stale));
    // Only the files of the two live servers are left.
    EXPECT_EQ(socketFiles().size(), 2u);
}

TEST_F(LocalTransport, AClientWritesTheFrameByteForByte) {
    const auto folder = zorv::ipc::openSocketFolder(true, why);
    ASSERT_TRUE(folder) << why;
    RawSocket listener;
    // A plain listener takes the place of the server, so the test sees the raw bytes and not what
    // LocalServer makes of them.
    ASSERT_TRUE(listener.listen(folder->path + "/" + zorv::ipc::newSocketFileName("Bytes")));
    {
        LocalClient client = LocalClient::connect("Bytes", 2000ms, why);
        ASSERT_TRUE(client.connected()) << why;
        EXPECT_TRUE(client.send("{}", 2000ms, why)) << why;
    }
    // The client has already gone. The system completed its connection and keeps the bytes until
    // they are accepted and read.
    RawSocket accepted = listener.accept();
    bool closed = false;
    // Four bytes of header number, the body size 2 as four bytes with the lowest first, then the
    // body: 10 bytes in all. The length is given because of the null bytes.
    EXPECT_EQ(accepted.readToEnd(closed), std::string("\x2C\x9E\xB4\xF2\x02\x00\x00\x00{}", 10));
    EXPECT_TRUE(closed);
}

TEST_F(LocalTransport, DestroyingTheServerClosesItsConnectionsAndRemovesItsFile) {
    // A peer that is still connected, so stopping the server has something to close.
    RawSocket peer = rawPeer();
    ASSERT_TRUE(recorder.waitFor("connected"));
    const std::string path = server->socketPath();
    server.reset();
    bool closed = false;
    peer.readToEnd(closed);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(fs::exists(path));
    // Closing this peer from the server's side is not reported, neither as "left" nor as
    // "dropped".
    EXPECT_EQ(recorder.events(), std::vector<std::string>{"connected"}) << "no listener call while stopping";
    LocalClient client = LocalClient::connect("ZORV FX", 2000ms, why);
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(why, "no server of that name accepted");
    // A client that never connected can still be asked to send; it answers false.
    EXPECT_FALSE(client.send("lost", 2000ms, why));
}

TEST_F(LocalTransport, PageGivenNamesStayInsideTheFolderOrAreRefused) {
    // Served names may hold slashes, a null byte or UTF-8, as long as the socket file stays
    // directly in the socket folder. Empty names, the two dot names and one of 300 characters are
    // refused.
    const struct {
        std::string name;
        bool served;
    } cases[] = {
        {"", false},
        {".", false},
        {"..", false},
        {"../x", true},
        {"a/b", true},
        {std::string("a\0b", 3), true},
        {std::string(300, 'n'), false},
        {"\xE3\x82\xAE\xE3\x82\xBF\xE3\x83\xBC", true},
    };
    for (const auto& c : cases) {
        // Declared before its server, so it outlives it. The fixture's server keeps running beside
        // it in the same folder.
        Recorder named;
        const auto other = LocalServer::start(c.name, named, why);
        EXPECT_EQ(other != nullptr, c.served) << c.name << ": " << why;
        // The client must come to the same verdict as the server, so a name is either usable on
        // both sides or on neither.
        LocalClient client = LocalClient::connect(c.name, 2000ms, why);
        EXPECT_EQ(client.connected(), c.served) << c.name << ": " << why;
        if (!other)
            continue;
        EXPECT_EQ(fs::path(other->socketPath()).parent_path(), runtime.socketFolder()) << c.name;
        EXPECT_TRUE(client.send("round trip", 2000ms, why));
        EXPECT_TRUE(named.waitFor("message round trip")) << c.name;
    }
    // "../x" would have led to the folder above and "a/b" to a subfolder; neither may have been
    // made.
    EXPECT_FALSE(fs::exists(runtime.path() / "x"));
    EXPECT_FALSE(fs::exists(runtime.socketFolder() / "a"));
}

}  // namespace
