#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/ipc/MessageFrame.h"
#include "platform/ipc/OwnedFd.h"
#include "platform/process/PipeEnd.h"
#include "platform/process/PollTimeout.h"

namespace zorv::ipc {

// What a server tells its owner. Called on the server's thread, one call at
// a time; keep the calls short (hand the work to another thread).
class ServerListener {
public:
    virtual ~ServerListener() = default;
    // A peer of this user was accepted.
    virtual void peerConnected(std::uint64_t peer) = 0;
    // One whole message body (never empty) of an accepted peer.
    virtual void messageArrived(std::uint64_t peer, std::string body) = 0;
    // The peer closed its end between messages.
    virtual void peerLeft(std::uint64_t peer) = 0;
    // The server closed an accepted peer for a fault of its stream (a wrong
    // header, a size above the cap, a message cut short or stalled); what
    // was read of that message is thrown away.
    virtual void peerDropped(std::uint64_t peer, const std::string& why) = 0;
    // A connection closed at once, never counted as a peer: another user's,
    // or one above the limit.
    virtual void peerRefused(const std::string& why) = 0;
};

struct ServerLimits {
    int maxConnections = 16;
    // A message whose bytes stop arriving for this long drops its connection.
    std::chrono::milliseconds stallBound = kTransferBound;
};

// One server of a pipe name: a Unix domain stream socket of its own in the
// user's socket folder (SocketFolder.h), mode 0600, served by one thread that
// polls the listening socket, every open connection and a stop signal. It
// serves one peer after another, several at once, for its whole life, and
// accepts only peers of our own user (SO_PEERCRED). A quiet idle connection
// stays open.
class LocalServer {
public:
    // Makes the folder and the socket and starts the thread. Nothing, and
    // `why`, when the name, the folder or the socket is refused.
    static std::unique_ptr<LocalServer> start(std::string_view pipeName, ServerListener& listener,
                                              std::string& why, ServerLimits limits = {});

    // Stops the thread, closes every socket (no listener call) and removes
    // the socket file.
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    const std::string& socketPath() const noexcept { return socketPath_; }

private:
    struct Connection;

    LocalServer(ServerListener& listener, ServerLimits limits);
    void serve();
    bool readFrom(Connection& connection, short events, process::PollClock::time_point now);
    void acceptPeers(std::vector<Connection>& connections);

    ServerListener& listener_;
    const ServerLimits limits_;
    OwnedFd folder_;
    OwnedFd listening_;
    std::string fileName_;
    std::string socketPath_;
    process::StopSignal stop_;
    // The server thread's own.
    std::uint64_t nextPeer_ = 1;
    std::vector<char> chunk_ = std::vector<char>(64 * 1024);
    std::vector<std::string> bodies_;
    std::thread thread_;
};

}  // namespace zorv::ipc
