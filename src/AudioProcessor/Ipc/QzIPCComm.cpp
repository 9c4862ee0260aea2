/*
 * Numbers and logs connections, and gives the client its one-command life: the constructor
 * connects, send writes, the destructor disconnects. The transport's connected state decides
 * whether there is anything to send or close, so a loss already logged by a failed send is not
 * logged again on destruction.
 */
#include "src/AudioProcessor/Ipc/QzIPCComm.h"

#include <atomic>

#include "src/AudioProcessor/utility/QzLog.h"

namespace {
std::atomic<int> connectionCount{0};
}  // namespace

// fetch_add gives the count before the addition, hence the + 1. A client whose connect fails has
// used up a number too.
QzIPCComm::QzIPCComm() : number_(connectionCount.fetch_add(1, std::memory_order_relaxed) + 1) {}

QzIPCComm::~QzIPCComm() = default;

void QzIPCComm::connectionMade() { qzLog(__FILE__, __LINE__, "Connection #%d - connection started", number_); }

void QzIPCComm::connectionLost() { qzLog(__FILE__, __LINE__, "Connection #%d - connection lost", number_); }

void QzIPCComm::messageReceived(const std::string& message) {
    qzLog(__FILE__, __LINE__, "Connection #%d - message received: %s", number_, message.c_str());
}

QzIPCClient::QzIPCClient(const std::string& pipeName) : pipeName_(pipeName) {
    std::string why;
    client_ = zorv::ipc::LocalClient::connect(pipeName_, kReceiveTimeout, why);
    if (!client_.connected()) {
        qzLog(__FILE__, __LINE__, "interprocess pipe %s: %s", pipeName_.c_str(), why.c_str());
        qzLog(__FILE__, __LINE__, "connect to pipe: %s failure!", pipeName_.c_str());
        return;
    }
    qzLog(__FILE__, __LINE__, "connect to pipe: %s success.", pipeName_.c_str());
    connectionMade();
}

// Closes here because client_ is already gone when the base destructor runs.
QzIPCClient::~QzIPCClient() { disconnect(); }

bool QzIPCClient::send(const std::string& text) {
    if (!client_.connected())
        return false;
    std::string why;
    if (client_.send(text, kReceiveTimeout, why))
        return true;
    // A failed send need not end the connection: if the transport is still connected, the
    // destructor closes it and logs the loss.
    qzLog(__FILE__, __LINE__, "interprocess pipe %s: %s", pipeName_.c_str(), why.c_str());
    // A write cut short leaves the transport closed: the connection is gone.
    if (!client_.connected())
        connectionLost();
    return false;
}

void QzIPCClient::disconnect() {
    if (!client_.connected())
        return;
    client_.disconnect();
    connectionLost();
}
