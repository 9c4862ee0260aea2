#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The one thread that answers the page's native calls: one call at a time,
// in the order they came, never on the main loop (a call waits for the
// host's reply). stop() ends it in bounded time even while a call waits:
// the given stop action (the client handler's) makes the waiting reply read
// give up, so that call finishes as failed; calls not yet started are
// finished as failed without touching the pipes.
namespace webrunlet {

class NativeCallWorker {
public:
    // A call: run with stopped == false on the worker, or with stopped ==
    // true (on the worker, or on the caller of submit after the stop) when
    // it is to finish as failed without being made.
    using Task = std::function<void(bool stopped)>;

    explicit NativeCallWorker(std::function<void()> stopOpenCall);
    ~NativeCallWorker();
    NativeCallWorker(const NativeCallWorker&) = delete;
    NativeCallWorker& operator=(const NativeCallWorker&) = delete;

    void submit(Task task);
    // Ends the open call, fails the waiting ones and joins the thread. Once.
    void stop();

private:
    void run();

    std::function<void()> stopOpenCall_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Task> tasks_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace webrunlet
