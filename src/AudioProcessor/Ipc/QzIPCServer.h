#pragma once

#include <memory>
#include <string>

#include "platform/ipc/LocalServer.h"
#include "src/AudioProcessor/Ipc/QzIPCComm.h"

class NativeCommandDispatch;

// The pipe server of one editor. Every editor serves "ZORV FX", so another
// instance (the standalone program or any plug-in instance, in this process
// or another) can send it a command: one JSON message {"cmd", "param"}. The
// command runs through the editor's dispatch on the message thread, as if
// the editor's own page had called it, with the origin "peer"; its result is
// dropped and nothing is sent back.
//
// Only this user's instances reach it (see platform/ipc). Without a server
// (the pipe cannot be made) the editor goes on; senders then find no pipe.
//
// The transport's thread hands each event to the message thread
// (juce::MessageManager::callAsync) through a queue that runs one at a
// time, in arrival order, and drops what comes up after the server has gone.
class QzIPCServer final : public QzIPCComm {
public:
    static constexpr const char* kPipeName = "ZORV FX";
    // Events waiting for the message thread beyond these are dropped (logged).
    static constexpr std::size_t kMaxWaiting = 1024;
    static constexpr std::size_t kMaxWaitingBytes = std::size_t{16} << 20;

    // Creates the server and logs "create pipe success." or
    // "create pipe failure!". The dispatch must outlive the server.
    explicit QzIPCServer(NativeCommandDispatch& dispatch);
    // Stops the transport, then drops every event not yet delivered; off the
    // message thread it first waits for the delivery running there.
    ~QzIPCServer() override;

    bool isListening() const noexcept { return server_ != nullptr; }

protected:
    // Runs one received message (message thread): logs it, parses it
    // (comments allowed) and runs "cmd" with "param" through the dispatch.
    void messageReceived(const std::string& message) override;

private:
    class Inbox;

    NativeCommandDispatch& dispatch_;
    std::shared_ptr<Inbox> inbox_;
    std::unique_ptr<zorv::ipc::LocalServer> server_;
};
