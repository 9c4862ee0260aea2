#include "platform/ipc/LocalServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ipc/SocketFolder.h"
#include "platform/process/PollTimeout.h"

namespace zorv::ipc {

namespace {

std::string errorText(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

const char* describe(FrameReader::Fault fault) {
    switch (fault) {
        case FrameReader::Fault::wrongHeader:
            return "wrong header number";
        case FrameReader::Fault::tooLarge:
            return "message above the size cap";
        case FrameReader::Fault::none:
            break;
    }
    return "no fault";
}

}  // namespace

struct LocalServer::Connection {
    OwnedFd fd;
    std::uint64_t peer = 0;
    FrameReader reader;
    process::PollClock::time_point lastBytes;
};

LocalServer::LocalServer(ServerListener& listener, ServerLimits limits) : listener_(listener), limits_(limits) {}

std::unique_ptr<LocalServer> LocalServer::start(std::string_view pipeName, ServerListener& listener,
                                                std::string& why, ServerLimits limits) {
    why.clear();
    const auto encoded = encodePipeName(pipeName);
    if (!encoded) {
        why = "the pipe name is empty, \".\" or \"..\"";
        return nullptr;
    }
    auto folder = openSocketFolder(true, why);
    if (!folder)
        return nullptr;
    if (!fitsSocketAddress(folder->path, *encoded)) {
        why = "the pipe name is too long for a socket address";
        return nullptr;
    }
    std::unique_ptr<LocalServer> server(new LocalServer(listener, limits));
    if (!server->stop_.valid()) {
        why = errorText("no stop signal");
        return nullptr;
    }
    server->fileName_ = newSocketFileName(*encoded);
    const std::string binding = "~" + server->fileName_;
    const std::string bindingPath = folder->path + "/" + binding;

    server->listening_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!server->listening_.valid()) {
        why = errorText("no socket");
        return nullptr;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bindingPath.c_str(), bindingPath.size() + 1);
    // The socket file takes the socket's mode (less the umask) at bind, so it
    // never exists with more than 0600.
    ::fchmod(server->listening_.get(), 0600);
    if (::bind(server->listening_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        why = errorText("the socket cannot be bound");
        return nullptr;
    }
    if (::fchmodat(folder->fd.get(), binding.c_str(), 0600, 0) != 0 ||
        ::listen(server->listening_.get(), SOMAXCONN) != 0 ||
        ::renameat(folder->fd.get(), binding.c_str(), folder->fd.get(), server->fileName_.c_str()) != 0) {
        why = errorText("the socket cannot listen");
        ::unlinkat(folder->fd.get(), binding.c_str(), 0);
        return nullptr;
    }
    server->socketPath_ = folder->path + "/" + server->fileName_;
    server->folder_ = std::move(folder->fd);
    try {
        server->thread_ = std::thread([raw = server.get()] { raw->serve(); });
    } catch (const std::system_error&) {
        why = "no server thread";
        ::unlinkat(server->folder_.get(), server->fileName_.c_str(), 0);
        return nullptr;
    }
    return server;
}

LocalServer::~LocalServer() {
    stop_.fire();
    if (thread_.joinable())
        thread_.join();
    listening_.reset();
    if (folder_.valid())
        ::unlinkat(folder_.get(), fileName_.c_str(), 0);
}

// Reads what the peer has sent, up to a bound per round so that one busy
// peer cannot starve the others; false when the connection is to close. A
// peer that sent its message and left is seen leaving in the same round, so
// its slot is free before the next peer is accepted.
bool LocalServer::readFrom(Connection& connection, short events, process::PollClock::time_point now) {
    if (events == 0) {
        if (connection.reader.inMessage() && now - connection.lastBytes >= limits_.stallBound) {
            listener_.peerDropped(connection.peer, "the message stalled");
            return false;
        }
        return true;
    }
    constexpr int kReadsPerRound = 16;
    for (int read = 0; read < kReadsPerRound; ++read) {
        const ssize_t got = ::recv(connection.fd.get(), chunk_.data(), chunk_.size(), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return true;
        if (got <= 0) {
            if (connection.reader.inMessage())
                listener_.peerDropped(connection.peer, got == 0 ? "the message was cut short"
                                                                : errorText("the connection failed"));
            else
                listener_.peerLeft(connection.peer);
            return false;
        }
        connection.lastBytes = now;
        bodies_.clear();
        const auto fault =
            connection.reader.feed(std::string_view(chunk_.data(), static_cast<std::size_t>(got)), bodies_);
        for (std::string& body : bodies_)
            listener_.messageArrived(connection.peer, std::move(body));
        if (fault != FrameReader::Fault::none) {
            listener_.peerDropped(connection.peer, describe(fault));
            return false;
        }
    }
    return true;
}

// Takes waiting peers while there is room. A peer is refused only when the
// connections that fill the server were open before this round and still
// are: a refused sender may already have written its message, so one that
// merely came in a burst waits in the queue for the next round instead.
void LocalServer::acceptPeers(std::vector<Connection>& connections) {
    const uid_t ourUser = ::geteuid();
    int accepted = 0;
    for (;;) {
        const bool full = static_cast<int>(connections.size()) >= limits_.maxConnections;
        if (full && accepted > 0)
            return;
        OwnedFd peerSocket(::accept4(listening_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!peerSocket.valid())
            return;  // EAGAIN: all taken; anything else: the next round tries again
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(peerSocket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            listener_.peerRefused(errorText("the peer cannot be identified"));
            continue;
        }
        if (peer.uid != ourUser) {
            listener_.peerRefused("a peer of user " + std::to_string(peer.uid) + " (process " +
                                  std::to_string(peer.pid) + ")");
            continue;
        }
        if (full) {
            listener_.peerRefused(std::to_string(connections.size()) + " connections are open already");
            continue;
        }
        Connection connection;
        connection.fd = std::move(peerSocket);
        connection.peer = nextPeer_++;
        connection.lastBytes = process::PollClock::now();
        listener_.peerConnected(connection.peer);
        connections.push_back(std::move(connection));
        ++accepted;
    }
}

void LocalServer::serve() {
    std::vector<Connection> connections;
    std::vector<pollfd> polled;
    for (;;) {
        polled.clear();
        polled.push_back({stop_.fd(), POLLIN, 0});
        polled.push_back({listening_.get(), POLLIN, 0});
        // Only a message under way has a deadline; an idle connection waits.
        int timeout = -1;
        for (const Connection& connection : connections) {
            polled.push_back({connection.fd.get(), POLLIN, 0});
            if (connection.reader.inMessage()) {
                const int left = process::millisecondsUntil(connection.lastBytes + limits_.stallBound);
                timeout = timeout < 0 ? left : std::min(timeout, left);
            }
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            return;  // nothing left to serve with
        }
        if (polled[0].revents != 0)
            return;

        const auto now = process::PollClock::now();
        std::size_t kept = 0;
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (!readFrom(connections[i], polled[i + 2].revents, now))
                continue;
            // Never moved onto itself: that would empty a body half read.
            if (kept != i)
                connections[kept] = std::move(connections[i]);
            ++kept;
        }
        connections.resize(kept);
        if (polled[1].revents != 0)
            acceptPeers(connections);
    }
}

}  // namespace zorv::ipc
