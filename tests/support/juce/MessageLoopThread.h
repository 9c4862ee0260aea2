#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zorv::test {

// A JUCE message loop on a thread of its own, for one test: while the object
// lives, that thread is the message thread (juce::MessageManager and its
// callAsync work as in the program). Only one may exist at a time, and none
// while something else made a message manager.
//
//   MessageLoopThread loop;
//   loop.runAndWait([&] { EXPECT_TRUE(MessageThreadHandOff::onMessageThread()); });
//
// Stop everything that posts to the loop, and let its posts return, before
// the object goes: it stops the loop and deletes the message manager.
class MessageLoopThread {
public:
    // Returns once the message manager exists and its loop is about to run.
    MessageLoopThread();
    ~MessageLoopThread();
    MessageLoopThread(const MessageLoopThread&) = delete;
    MessageLoopThread& operator=(const MessageLoopThread&) = delete;

    // Runs `job` on the message thread and waits until it has run.
    void runAndWait(const std::function<void()>& job);
    // Posts `job` and returns at once; false when the loop took nothing.
    bool post(std::function<void()> job);

    std::thread::id threadId() const noexcept { return threadId_; }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool ready_ = false;
    bool stopPosted_ = false;
    std::thread thread_;
    std::thread::id threadId_;
};

}  // namespace zorv::test
