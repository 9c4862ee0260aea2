#include "platform/ipc/LocalClient.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/uio.h>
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

using Clock = process::PollClock;

// The socket files of a name in the folder, oldest first.
std::vector<std::string> socketFilesOf(const SocketFolder& folder, const std::string& prefix) {
    std::vector<std::string> names;
    const int listing = ::openat(folder.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (dir == nullptr) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (isSocketFileOf(entry->d_name, prefix))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool isSocketFile(const SocketFolder& folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder.fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(info.st_mode);
}

// A blocking connect waits for room in a busy server's queue for at most
// the send time-out; past it the connect fails with EAGAIN.
void setSendTimeout(int fd, std::chrono::milliseconds bound) {
    const auto ms = std::max<long long>(1, bound.count());
    timeval limit{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

}  // namespace

LocalClient LocalClient::connect(std::string_view pipeName, std::chrono::milliseconds bound, std::string& why) {
    why.clear();
    const auto encoded = encodePipeName(pipeName);
    if (!encoded) {
        why = "the pipe name is empty, \".\" or \"..\"";
        return {};
    }
    auto folder = openSocketFolder(false, why);
    if (!folder)
        return {};
    if (!fitsSocketAddress(folder->path, *encoded)) {
        why = "the pipe name is too long for a socket address";
        return {};
    }
    const auto deadline = Clock::now() + bound;
    const uid_t ourUser = ::geteuid();
    for (const std::string& name : socketFilesOf(*folder, socketFilePrefix(*encoded))) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            why = "no server accepted within the time-out";
            return {};
        }
        if (!isSocketFile(*folder, name))
            continue;
        OwnedFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!socket.valid()) {
            why = std::string("no socket (") + std::strerror(errno) + ")";
            return {};
        }
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = folder->path + "/" + name;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        setSendTimeout(socket.get(), left);
        int result;
        do {
            result = ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            // Nobody listens there any more: an instance that ended without
            // removing its file.
            if (errno == ECONNREFUSED)
                ::unlinkat(folder->fd.get(), name.c_str(), 0);
            continue;
        }
        ucred server{};
        socklen_t size = sizeof server;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &server, &size) != 0 || server.uid != ourUser)
            continue;
        ::fcntl(socket.get(), F_SETFL, ::fcntl(socket.get(), F_GETFL) | O_NONBLOCK);
        return LocalClient(std::move(socket));
    }
    why = "no server of that name accepted";
    return {};
}

bool LocalClient::send(std::string_view body, std::chrono::milliseconds bound, std::string& why) {
    why.clear();
    if (!connected()) {
        why = "not connected";
        return false;
    }
    if (body.size() > kMaxMessageBytes) {
        why = "the message is above the size cap";
        return false;
    }
    const auto header = frameHeader(static_cast<std::uint32_t>(body.size()));
    std::size_t headerLeft = header.size();
    std::size_t bodyLeft = body.size();
    const auto deadline = Clock::now() + bound;
    while (headerLeft + bodyLeft > 0) {
        iovec pieces[2] = {
            {const_cast<unsigned char*>(header.data() + header.size() - headerLeft), headerLeft},
            {const_cast<char*>(body.data() + body.size() - bodyLeft), bodyLeft},
        };
        msghdr message{};
        message.msg_iov = headerLeft > 0 ? pieces : pieces + 1;
        message.msg_iovlen = headerLeft > 0 ? 2 : 1;
        const ssize_t sent = ::sendmsg(socket_.get(), &message, MSG_NOSIGNAL);
        if (sent >= 0) {
            auto moved = static_cast<std::size_t>(sent);
            const std::size_t fromHeader = std::min(moved, headerLeft);
            headerLeft -= fromHeader;
            bodyLeft -= moved - fromHeader;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            why = std::string("the write failed (") + std::strerror(errno) + ")";
            disconnect();
            return false;
        }
        pollfd ready{socket_.get(), POLLOUT, 0};
        const int waited = ::poll(&ready, 1, process::millisecondsUntil(deadline));
        if (waited == 0) {
            why = "the write stalled";
            disconnect();
            return false;
        }
        if (waited < 0 && errno != EINTR) {
            why = std::string("the wait failed (") + std::strerror(errno) + ")";
            disconnect();
            return false;
        }
    }
    return true;
}

}  // namespace zorv::ipc
