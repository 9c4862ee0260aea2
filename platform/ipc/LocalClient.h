#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/ipc/MessageFrame.h"
#include "platform/ipc/OwnedFd.h"

namespace zorv::ipc {

// One outgoing connection to a server of a pipe name (LocalServer).
//
// connect() lists the live sockets of the name in the user's socket folder
// and tries them oldest first; the first that accepts, and is served by our
// own user, is the peer. A file whose server has gone (a crashed instance:
// the connection is refused) is removed on the way. A server whose queue is
// full is passed over, not removed.
class LocalClient {
public:
    LocalClient() = default;
    LocalClient(LocalClient&&) noexcept = default;
    LocalClient& operator=(LocalClient&&) noexcept = default;

    // Connects within `bound`; a client that is not connected, and `why`, on
    // failure.
    static LocalClient connect(std::string_view pipeName, std::chrono::milliseconds bound, std::string& why);

    bool connected() const noexcept { return socket_.valid(); }

    // Writes one frame: the header, the size and the body. True only when
    // every byte was written within `bound`; false at once when not
    // connected or the body is above kMaxMessageBytes. A write cut short
    // leaves the stream out of step, so it disconnects.
    bool send(std::string_view body, std::chrono::milliseconds bound, std::string& why);

    void disconnect() noexcept { socket_.reset(); }

private:
    explicit LocalClient(OwnedFd socket) : socket_(std::move(socket)) {}

    OwnedFd socket_;
};

}  // namespace zorv::ipc
