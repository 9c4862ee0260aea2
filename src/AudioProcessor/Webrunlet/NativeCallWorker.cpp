#include "src/AudioProcessor/Webrunlet/NativeCallWorker.h"

#include <utility>

namespace webrunlet {

NativeCallWorker::NativeCallWorker(std::function<void()> stopOpenCall)
    : stopOpenCall_(std::move(stopOpenCall)), thread_([this] { run(); }) {}

NativeCallWorker::~NativeCallWorker() { stop(); }

void NativeCallWorker::submit(Task task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!stopping_) {
            tasks_.push_back(std::move(task));
            changed_.notify_one();
            return;
        }
    }
    task(true);
}

void NativeCallWorker::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        stopping_ = true;
    }
    changed_.notify_one();
    if (stopOpenCall_)
        stopOpenCall_();
    if (thread_.joinable())
        thread_.join();
}

void NativeCallWorker::run() {
    for (;;) {
        Task task;
        bool stopped = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty())
                return;
            task = std::move(tasks_.front());
            tasks_.pop_front();
            stopped = stopping_;
        }
        task(stopped);
    }
}

}  // namespace webrunlet
