#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace zorv::test {

// A bare Unix domain stream socket for the interprocess tests: a peer that
// writes exactly the bytes a test gives (a broken frame, a stalled one), or
// a listener that reads exactly what a client sent.
class RawSocket {
public:
    RawSocket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    explicit RawSocket(int fd) : fd_(fd) {}
    ~RawSocket() { close(); }
    RawSocket(RawSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    int fd() const { return fd_; }
    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool connect(const std::string& path) { return ::connect(fd_, address(path), sizeof(sockaddr_un)) == 0; }
    bool listen(const std::string& path) {
        return ::bind(fd_, address(path), sizeof(sockaddr_un)) == 0 && ::listen(fd_, 8) == 0;
    }
    // The next connection of a listener, within the time.
    RawSocket accept(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        pollfd ready{fd_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(within.count())) != 1)
            return RawSocket(-1);
        return RawSocket(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    }

    bool write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Everything until the other end closes; `closed` says whether it did
    // within the time.
    std::string readToEnd(bool& closed, std::chrono::milliseconds within = std::chrono::seconds(10)) {
        std::string bytes;
        closed = false;
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd ready{fd_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1)
                return bytes;
            char chunk[4096];
            const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
            if (got <= 0) {
                closed = true;
                return bytes;
            }
            bytes.append(chunk, static_cast<std::size_t>(got));
        }
    }

private:
    const sockaddr* address(const std::string& path) {
        std::memset(&address_, 0, sizeof address_);
        address_.sun_family = AF_UNIX;
        std::strncpy(address_.sun_path, path.c_str(), sizeof address_.sun_path - 1);
        return reinterpret_cast<const sockaddr*>(&address_);
    }

    int fd_;
    sockaddr_un address_{};
};

// The 8 bytes in front of a body: header number, then size, both little-endian.
inline std::string frameHeaderBytes(std::uint32_t size, std::uint32_t header = 0xf2b49e2cU) {
    std::string bytes;
    for (const std::uint32_t value : {header, size})
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// One whole frame of the body.
inline std::string frameBytes(std::string_view body) {
    return frameHeaderBytes(static_cast<std::uint32_t>(body.size())) + std::string(body);
}

}  // namespace zorv::test
