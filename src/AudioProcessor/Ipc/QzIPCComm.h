#pragma once

#include <chrono>
#include <string>

#include "platform/ipc/LocalClient.h"

// What both ends of a connection between instances share: the connection's
// number, taken from a process-wide count (the first connection of a process
// is 1; numbers are never reused), and the log lines of its events.
//
// The transport (platform/ipc) has no connection object of the application
// frame's kind, so the frame's three callbacks are our own virtual functions.
// A server calls them on the message thread; a client, which has no thread
// of its own and lives for one command, calls them where it connects and
// disconnects.
class QzIPCComm {
public:
    // The receive time-out of both ends, and the bound of a send.
    static constexpr std::chrono::milliseconds kReceiveTimeout{2000};

    virtual ~QzIPCComm();
    QzIPCComm(const QzIPCComm&) = delete;
    QzIPCComm& operator=(const QzIPCComm&) = delete;

    int connectionNumber() const noexcept { return number_; }

protected:
    QzIPCComm();

    // "Connection #<n> - connection started".
    virtual void connectionMade();
    // "Connection #<n> - connection lost".
    virtual void connectionLost();
    // "Connection #<n> - message received: <text>".
    virtual void messageReceived(const std::string& message);

private:
    const int number_;
};

// One outgoing connection to the pipe of a name, for one command: connect,
// send, destroy. It disconnects when it goes, also after a failed send.
class QzIPCClient final : public QzIPCComm {
public:
    // Connects at once and logs "connect to pipe: <name> success." or
    // "connect to pipe: <name> failure!".
    explicit QzIPCClient(const std::string& pipeName);
    ~QzIPCClient() override;

    bool isConnected() const noexcept { return client_.connected(); }

    // Sends the text's bytes as one message (no terminating zero), bounded
    // by kReceiveTimeout. True only when the whole message was written;
    // false at once when not connected.
    bool send(const std::string& text);

private:
    void disconnect();

    std::string pipeName_;
    zorv::ipc::LocalClient client_;
};
