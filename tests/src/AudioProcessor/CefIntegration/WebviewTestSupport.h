#pragma once

// What the web view host's tests share: a delegate that records what the
// page sends, exact log-line checks and bounded waits.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/AudioProcessor/CefIntegration/IWebview.h"
#include "tests/support/juce/LogCapture.h"

namespace webview_test {

// Records every native call (with the thread it ran on) and page event, and
// answers through `answer` (empty: "").
class RecordingDelegate : public IWebviewDelegate {
public:
    struct Call {
        std::string name;
        std::string argument;
        std::thread::id thread;
    };
    struct Event {
        IWebview* webview;
        std::string text;
    };

    std::function<std::string(const std::string& name, const std::string& argument)> answer;

    std::string handleNativeCommand(const std::string& name, const std::string& argument) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            calls_.push_back({name, argument, std::this_thread::get_id()});
        }
        changed_.notify_all();
        return answer ? answer(name, argument) : std::string();
    }

    void onWebviewEvent(IWebview* webview, const std::string& text) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            events_.push_back({webview, text});
        }
        changed_.notify_all();
    }

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }
    std::vector<Event> events() const {
        std::lock_guard<std::mutex> hold(lock_);
        return events_;
    }

    // Waits (bounded, so a fault fails instead of hanging) for a page event with this text.
    bool waitForEvent(const std::string& text, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, bound, [&] {
            for (const auto& e : events_)
                if (e.text == text)
                    return true;
            return false;
        });
    }
    bool waitForCalls(std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, bound, [&] { return calls_.size() >= count; });
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Call> calls_;
    std::vector<Event> events_;
};

// The message of a log line exactly: a line is "[time][pid:tid] message\t[file:line]".
inline std::string exactly(const std::string& message) { return "] " + message + "\t["; }

inline bool logged(const zorv::test::LogCapture& log, const std::string& message) {
    return log.contains(exactly(message));
}

// Messages that begin with these texts appear in this order (others may come between).
inline void expectLoggedInOrder(const zorv::test::LogCapture& log, const std::vector<std::string>& messages) {
    const auto lines = log.lines();
    std::size_t at = 0;
    for (const auto& message : messages) {
        while (at < lines.size() && lines[at].find("] " + message) == std::string::npos)
            ++at;
        ASSERT_LT(at, lines.size()) << "not logged in order: " << message;
        ++at;
    }
}

// Polls `done` until it holds, at most `bound`.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace webview_test
