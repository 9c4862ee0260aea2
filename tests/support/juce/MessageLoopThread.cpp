#include "tests/support/juce/MessageLoopThread.h"

#include <juce_events/juce_events.h>

#include <future>
#include <stdexcept>

namespace zorv::test {

MessageLoopThread::MessageLoopThread() {
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        throw std::logic_error("a message manager exists already");
    thread_ = std::thread([this] {
        // The thread that makes the manager is its message thread.
        juce::MessageManager* manager = juce::MessageManager::getInstance();
        {
            std::lock_guard<std::mutex> hold(lock_);
            ready_ = true;
        }
        changed_.notify_all();
        manager->runDispatchLoop();
        // A post still returns after its message has run (JUCE's queue takes
        // its lock once more): the manager goes only once the stop's post is back.
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return stopPosted_; });
        juce::MessageManager::deleteInstance();
    });
    threadId_ = thread_.get_id();
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [this] { return ready_; });
}

MessageLoopThread::~MessageLoopThread() {
    // Stopped from inside the loop: stopDispatchLoop posts the quit message
    // before it marks the manager as quitting, so called from here the loop
    // could end in between.
    if (!post([] { juce::MessageManager::getInstance()->stopDispatchLoop(); }))
        juce::MessageManager::getInstanceWithoutCreating()->stopDispatchLoop();
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopPosted_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void MessageLoopThread::runAndWait(const std::function<void()>& job) {
    std::promise<void> done;
    auto finished = done.get_future();
    if (!post([&] {
            try {
                job();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        }))
        throw std::runtime_error("the message loop took no job");
    finished.get();
}

bool MessageLoopThread::post(std::function<void()> job) { return juce::MessageManager::callAsync(std::move(job)); }

}  // namespace zorv::test
