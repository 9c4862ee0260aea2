#include "src/AudioProcessor/Ipc/QzIPCServer.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "src/AudioProcessor/NativeCommandHandler/MessageThreadHandOff.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/TextEncoding.h"

// The way from the transport's thread to the message thread. The transport
// queues; one posted job at a time delivers a batch of the oldest events,
// one after another, then posts the next job, so the message thread serves
// other work between batches and a command that runs a nested loop never
// sees the next event inside it. The
// jobs hold the inbox, never the server: once the server has closed it, a
// job that comes up does nothing.
class QzIPCServer::Inbox final : public zorv::ipc::ServerListener, public std::enable_shared_from_this<Inbox> {
public:
    explicit Inbox(QzIPCServer& owner) : owner_(owner) {}

    void peerConnected(std::uint64_t) override { queue(Event{Kind::made, {}}); }
    void messageArrived(std::uint64_t, std::string body) override { queue(Event{Kind::message, std::move(body)}); }
    void peerLeft(std::uint64_t) override { queue(Event{Kind::lost, {}}); }
    void peerDropped(std::uint64_t, const std::string& why) override {
        qzLog(__FILE__, __LINE__, "Connection #%d - connection dropped: %s", owner_.connectionNumber(), why.c_str());
        queue(Event{Kind::lost, {}});
    }
    void peerRefused(const std::string& why) override {
        qzLog(__FILE__, __LINE__, "Connection #%d - connection refused: %s", owner_.connectionNumber(), why.c_str());
    }

    // No delivery after this returns, and none is running unless this is
    // the message thread (a command that destroys its own server).
    void close() {
        std::unique_lock<std::mutex> hold(lock_);
        open_ = false;
        pending_.clear();
        waitingBytes_ = 0;
        if (!MessageThreadHandOff::onMessageThread())
            idle_.wait(hold, [this] { return !delivering_; });
    }

private:
    // Events delivered by one job of the message loop.
    static constexpr int kBatch = 32;

    enum class Kind { made, message, lost };
    struct Event {
        Kind kind;
        std::string body;
    };

    void queue(Event event) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!open_)
                return;
            if (pending_.size() >= kMaxWaiting || waitingBytes_ + event.body.size() > kMaxWaitingBytes) {
                qzLog(__FILE__, __LINE__,
                      "Connection #%d - event dropped: %d events of %d bytes are waiting for the message thread",
                      owner_.connectionNumber(), static_cast<int>(pending_.size()), static_cast<int>(waitingBytes_));
                return;
            }
            waitingBytes_ += event.body.size();
            pending_.push_back(std::move(event));
            if (posted_ || delivering_)
                return;
            posted_ = true;
        }
        post();
    }

    // Called with posted_ set and the lock free.
    void post() {
        if (juce::MessageManager::callAsync([self = shared_from_this()] { self->deliverSome(); }))
            return;
        std::lock_guard<std::mutex> hold(lock_);
        qzLog(__FILE__, __LINE__, "Connection #%d - %d events dropped: no message loop", owner_.connectionNumber(),
              static_cast<int>(pending_.size()));
        pending_.clear();
        waitingBytes_ = 0;
        posted_ = false;
    }

    // Message thread: a batch of events, oldest first, one after another;
    // what is left goes into the next job, so the loop serves other work
    // between batches.
    void deliverSome() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            posted_ = false;
            // While a delivery is running (a nested loop inside its command),
            // the next waits for it: the running one posts it when it ends.
            if (delivering_)
                return;
            delivering_ = true;
        }
        for (int delivered = 0; delivered < kBatch; ++delivered) {
            Event event;
            {
                std::lock_guard<std::mutex> hold(lock_);
                if (!open_ || pending_.empty())
                    break;
                event = std::move(pending_.front());
                pending_.pop_front();
                waitingBytes_ -= event.body.size();
            }
            try {
                deliver(event);
            } catch (...) {
                // The dispatch catches what commands throw; nothing else may end the loop.
            }
        }
        bool again = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            delivering_ = false;
            again = open_ && !pending_.empty() && !posted_;
            posted_ = posted_ || again;
        }
        idle_.notify_all();
        if (again)
            post();
    }

    // The owner may be destroyed by the command it runs: nothing of it is
    // touched after the call.
    void deliver(const Event& event) {
        switch (event.kind) {
            case Kind::made:
                owner_.connectionMade();
                break;
            case Kind::message:
                owner_.messageReceived(event.body);
                break;
            case Kind::lost:
                owner_.connectionLost();
                break;
        }
    }

    QzIPCServer& owner_;
    std::mutex lock_;
    std::condition_variable idle_;
    std::deque<Event> pending_;
    std::size_t waitingBytes_ = 0;
    bool open_ = true;
    bool posted_ = false;
    bool delivering_ = false;
};

QzIPCServer::QzIPCServer(NativeCommandDispatch& dispatch)
    : dispatch_(dispatch), inbox_(std::make_shared<Inbox>(*this)) {
    std::string why;
    server_ = zorv::ipc::LocalServer::start(kPipeName, *inbox_, why);
    if (server_ == nullptr) {
        qzLog(__FILE__, __LINE__, "interprocess pipe %s: %s", kPipeName, why.c_str());
        qzLog(__FILE__, __LINE__, "create pipe failure!");
        return;
    }
    qzLog(__FILE__, __LINE__, "create pipe success.");
}

QzIPCServer::~QzIPCServer() {
    // The transport's thread ends first, so nothing is queued after the close.
    server_.reset();
    inbox_->close();
}

void QzIPCServer::messageReceived(const std::string& message) {
    qzLog(__FILE__, __LINE__, "message received: %s", message.c_str());
    if (zorv::validUtf8(message) != message) {
        qzLog(__FILE__, __LINE__, "Connection #%d - the message is not UTF-8 text: ignored", connectionNumber());
        return;
    }
    Json::Value root;
    if (!zorv::native::parseJsonText(message, root))
        return;
    const std::string command = zorv::native::readText(root, "cmd");
    Json::Value result;
    dispatch_.runNativeCommand(command, zorv::native::member(root, "param"), result, CommandOrigin::peer);
}
