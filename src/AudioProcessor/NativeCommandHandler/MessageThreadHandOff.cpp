#include "src/AudioProcessor/NativeCommandHandler/MessageThreadHandOff.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <exception>
#include <mutex>

#include "src/AudioProcessor/utility/QzLog.h"

// What the hand-off shares with its jobs; it outlives the hand-off while
// posted jobs hold it.
struct MessageThreadHandOff::Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool closed = false;
    int running = 0;  // jobs inside their call on the message thread
    int waiting = 0;  // callers waiting for their job
};

// The state of one hand-off, shared by the caller and its job.
struct MessageThreadHandOff::Call {
    bool started = false;
    bool finished = false;
    bool dropped = false;
};

// The job as posted. Every copy of the posted function holds it; when the
// last goes without having run it (the loop discarded the message), its
// caller is told.
struct MessageThreadHandOff::Runner {
    std::shared_ptr<Gate> gate;
    std::shared_ptr<Call> call;
    std::function<void()> job;

    Runner(std::shared_ptr<Gate> g, std::shared_ptr<Call> c, std::function<void()> j)
        : gate(std::move(g)), call(std::move(c)), job(std::move(j)) {}

    ~Runner() {
        {
            std::lock_guard<std::mutex> hold(gate->lock);
            if (call->started)
                return;
            call->dropped = true;
        }
        gate->changed.notify_all();
    }

    void operator()() {
        {
            std::lock_guard<std::mutex> hold(gate->lock);
            if (call->started)
                return;
            call->started = true;
            // A job that comes up after its caller was released does nothing.
            if (gate->closed)
                return;
            ++gate->running;
        }
        runCaught(job);
        {
            std::lock_guard<std::mutex> hold(gate->lock);
            --gate->running;
            call->finished = true;
        }
        gate->changed.notify_all();
    }

    static void runCaught(const std::function<void()>& job) {
        // An exception escaping into the message loop would end the program.
        try {
            job();
        } catch (const std::exception& e) {
            qzLog(__FILE__, __LINE__, "[ERROR] job on the message thread failed: %s", e.what());
        } catch (...) {
            qzLog(__FILE__, __LINE__, "[ERROR] job on the message thread failed: %s", "unknown");
        }
    }
};

MessageThreadHandOff::MessageThreadHandOff() : gate_(std::make_shared<Gate>()) {}

MessageThreadHandOff::~MessageThreadHandOff() { closeAndWait(); }

void MessageThreadHandOff::closeAndWait() {
    close();
    if (onMessageThread())
        return;
    std::unique_lock<std::mutex> hold(gate_->lock);
    gate_->changed.wait(hold, [this] { return gate_->running == 0; });
}

bool MessageThreadHandOff::onMessageThread() {
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

MessageThreadHandOff::Outcome MessageThreadHandOff::run(std::function<void()> job) {
    if (onMessageThread()) {
        Runner::runCaught(job);
        return Outcome::ran;
    }
    if (isClosed())
        return Outcome::closed;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return Outcome::noMessageLoop;

    auto call = std::make_shared<Call>();
    auto runner = std::make_shared<Runner>(gate_, call, std::move(job));
    // A failed post destroys the message, and with it the only runner.
    const bool posted = juce::MessageManager::callAsync([runner] { (*runner)(); });
    runner.reset();
    std::unique_lock<std::mutex> hold(gate_->lock);
    if (!posted)
        return Outcome::postFailed;
    ++gate_->waiting;
    gate_->changed.wait(hold, [&] { return call->finished || call->dropped || gate_->closed; });
    --gate_->waiting;
    if (call->finished)
        return Outcome::ran;
    return call->dropped ? Outcome::dropped : Outcome::closed;
}

void MessageThreadHandOff::close() {
    {
        std::lock_guard<std::mutex> hold(gate_->lock);
        gate_->closed = true;
    }
    gate_->changed.notify_all();
}

bool MessageThreadHandOff::isClosed() const {
    std::lock_guard<std::mutex> hold(gate_->lock);
    return gate_->closed;
}

int MessageThreadHandOff::waitingCallers() const {
    std::lock_guard<std::mutex> hold(gate_->lock);
    return gate_->waiting;
}

const char* MessageThreadHandOff::describe(Outcome outcome) noexcept {
    switch (outcome) {
        case Outcome::ran: return "ran";
        case Outcome::closed: return "shutting down";
        case Outcome::noMessageLoop: return "no message loop";
        case Outcome::postFailed: return "the message loop took no job";
        case Outcome::dropped: return "the message loop dropped the job";
    }
    return "unknown";
}
