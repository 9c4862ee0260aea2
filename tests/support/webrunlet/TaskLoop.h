#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "src/AudioProcessor/Webrunlet/CommandThread.h"

namespace webrunlet::test {

// A plain main loop of our own, in place of GLib's: posts queue from any
// thread, run() works them off on its thread until quit().
class TaskLoop : public IMainLoop {
public:
    void post(std::function<void()> task) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        changed_.notify_one();
    }
    void quit() override { quit_ = true; }  // on the loop's own thread

    // Runs until quit(), or for at most `bound` (false then).
    bool run(std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        thread_ = std::this_thread::get_id();
        while (!quit_) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                if (!changed_.wait_until(lock, deadline, [this] { return !tasks_.empty(); }))
                    return false;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
        return true;
    }
    // Works off what is queued, without waiting.
    void runPending() {
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (tasks_.empty())
                    return;
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }
    std::thread::id thread() const { return thread_; }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> tasks_;
    bool quit_ = false;
    std::thread::id thread_;
};

}  // namespace webrunlet::test
