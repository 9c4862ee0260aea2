#pragma once

#include <juce_core/juce_core.h>

#include "platform/http/HttpTransfer.h"
#include "src/AudioProcessor/Update/TransferThread.h"

// Sends the usage record of one editor in the background: logs
// "sending analytic data.." and posts the record once, then ends.
//
// The editor constructs and starts it, and deletes it in its destructor.
// Stopping it (stop(), the destructor, or the frame's own stopThread) aborts
// a send still running, so the thread ends by itself within milliseconds.
class AnalyticLogThread : public TransferThread {
public:
    // The processor's plug-in wrapper kind (zorv::usage::WrapperKind).
    explicit AnalyticLogThread(int wrapperKind);
    ~AnalyticLogThread() override;

    int wrapperKind() const { return wrapperKind_; }

private:
    void run() override;
    void abortTransfers() noexcept override { transfer_.abort(); }

    const int wrapperKind_;
    zorv::net::Transfer transfer_;
};
