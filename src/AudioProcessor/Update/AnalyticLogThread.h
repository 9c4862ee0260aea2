#pragma once

#include <juce_core/juce_core.h>

#include "platform/http/HttpTransfer.h"

// Sends the usage record of one editor in the background: logs
// "sending analytic data.." and posts the record once, then ends.
//
// The editor constructs and starts it, and deletes it in its destructor.
// Stopping it (stop(), the destructor, or the frame's own stopThread) aborts
// a send still running, so the thread always ends by itself within
// milliseconds and is never killed.
class AnalyticLogThread : public juce::Thread, private juce::Thread::Listener {
public:
    // The processor's plug-in wrapper kind (zorv::usage::WrapperKind).
    explicit AnalyticLogThread(int wrapperKind);
    ~AnalyticLogThread() override;

    int wrapperKind() const { return wrapperKind_; }

    // Asks the thread to end, aborts its transfer and waits until it has.
    void stop();

private:
    void run() override;
    void exitSignalSent() override;

    const int wrapperKind_;
    zorv::net::Transfer transfer_;
};
