/*
 * Plays the answering side of native calls on a thread of its own. A message goes through calls_
 * to run(), which works out the answer, records the message under the mutex and only then writes
 * the reply. vanish(), which the destructor also uses, fires the stop, joins the thread and closes
 * the host's ends, in that order.
 */
#include "tests/support/webrunlet/NativeCallHost.h"

#include <memory>

namespace webrunlet::test {

using zorv::pipe::CPipeException;
using zorv::pipe::NativeMessage;

NativeCallHost::NativeCallHost(Answer answer) : answer_(std::move(answer)) {
    if (!answer_)
        answer_ = [](const NativeMessage& call) { return "reply:" + call.first + ":" + call.second; };
    zorv::process::PipePair calls = zorv::process::makePipe();
    zorv::process::PipePair replies = zorv::process::makePipe();
    calls_ = std::move(calls.readEnd);
    childCalls_ = std::move(calls.writeEnd);
    childReplies_ = std::move(replies.readEnd);
    replyWriter_ = std::make_unique<zorv::pipe::PipeWriter>(std::move(replies.writeEnd));
    // Started last, since run() uses the pipe ends and the writer at once.
    thread_ = std::thread([this] { run(); });
}

NativeCallHost::~NativeCallHost() { vanish(); }

void NativeCallHost::run() {
    try {
        for (;;) {
            NativeMessage message = zorv::pipe::ReadNativeMessage(calls_, &stop_);
            const bool notice = message.isLoadNotice();
            // The answer runs without the lock, so it may call messages(), which does not hold
            // this message yet.
            const std::string reply = notice ? std::string() : answer_(message);
            {
                // Recorded before the reply goes out, so whoever has the reply also finds its call
                // in messages().
                std::lock_guard<std::mutex> lock(mutex_);
                messages_.push_back(std::move(message));
            }
            arrived_.notify_all();
            if (!notice)
                replyWriter_->writeFrame(reply);
        }
    } catch (const CPipeException& e) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A stop is the normal end and leaves failure_ empty.
        if (e.cause() != zorv::pipe::PipeFailure::stopped)
            failure_ = e.what();
    }
    arrived_.notify_all();
}

std::vector<NativeMessage> NativeCallHost::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

bool NativeCallHost::waitForMessages(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return messages_.size() >= n; });
}

std::string NativeCallHost::failure() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void NativeCallHost::vanish() {
    stop_.fire();
    if (thread_.joinable())
        thread_.join();
    calls_.close();
    replyWriter_->close();
}

}  // namespace webrunlet::test
