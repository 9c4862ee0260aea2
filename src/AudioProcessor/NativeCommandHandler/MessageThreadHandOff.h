#pragma once

#include <functional>
#include <memory>

// Runs a job on the message thread of the application frame and waits for
// it, with a way out: once close() is called every later hand-off is refused
// and every caller still waiting is released at once. The editor closes it
// before it stops the web view, because that stop runs on the message thread
// while the pipe thread may be waiting here for that same thread.
//
// A job is posted with juce::MessageManager::callAsync and owns whatever it
// needs (copy in, copy out): once its caller may have given up, nothing of
// the caller's stack is left to reach. A job that comes up after close()
// does nothing; a job the loop drops unrun releases its caller too. Nothing
// a job throws reaches the message loop.
class MessageThreadHandOff {
public:
    enum class Outcome {
        ran,            // the job ran to its end (also when it threw)
        closed,         // refused or released by close(); the job may never run
        noMessageLoop,  // there is no message manager
        postFailed,     // the message manager took no job (its loop is stopping)
        dropped,        // the loop discarded the job without running it
    };

    MessageThreadHandOff();
    // closeAndWait().
    ~MessageThreadHandOff();
    MessageThreadHandOff(const MessageThreadHandOff&) = delete;
    MessageThreadHandOff& operator=(const MessageThreadHandOff&) = delete;

    // True on the thread that runs the message loop.
    static bool onMessageThread();

    // Runs `job` on the message thread and waits until it has ended or the
    // hand-off is closed. Called on the message thread, it runs the job there
    // and then (closed or not: that is no hand-off). What the job throws is
    // logged and stops at it.
    Outcome run(std::function<void()> job);

    // From now on run() refuses to hand off; every waiting caller returns
    // `closed` now.
    void close();
    bool isClosed() const;
    // Closes, then waits for a job that is running on the message thread
    // (unless this is that thread), so nothing a job uses goes before it ends.
    void closeAndWait();
    // Callers waiting for their job right now.
    int waitingCallers() const;

    static const char* describe(Outcome outcome) noexcept;

private:
    struct Gate;
    struct Call;
    struct Runner;

    std::shared_ptr<Gate> gate_;
};
