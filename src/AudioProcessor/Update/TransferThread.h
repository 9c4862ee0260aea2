#pragma once

#include <juce_core/juce_core.h>

// A background thread that runs web transfers. Its exit signal (stop(), the
// frame's stopThread, or a destructor) aborts its transfers at once, so a
// stop never waits for a time-out and the frame never kills the thread
// inside libcurl: the thread always ends by itself.
//
// A derived class calls stop() first thing in its own destructor, while the
// members its run() uses still exist.
class TransferThread : public juce::Thread, private juce::Thread::Listener {
public:
    ~TransferThread() override;

    // Asks the thread to end, aborts its transfers and waits until it has.
    void stop();

protected:
    explicit TransferThread(const juce::String& threadName);

    // Aborts every transfer of the thread (zorv::net::Transfer::abort); any thread.
    virtual void abortTransfers() noexcept = 0;

private:
    void exitSignalSent() override { abortTransfers(); }
};
