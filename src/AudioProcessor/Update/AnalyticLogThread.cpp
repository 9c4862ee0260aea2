#include "src/AudioProcessor/Update/AnalyticLogThread.h"

#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"

AnalyticLogThread::AnalyticLogThread(int wrapperKind)
    : juce::Thread("AnalyticLogThread"), wrapperKind_(wrapperKind) {
    addListener(this);
}

AnalyticLogThread::~AnalyticLogThread() {
    stop();
    removeListener(this);
}

void AnalyticLogThread::stop() {
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}

void AnalyticLogThread::exitSignalSent() { transfer_.abort(); }

void AnalyticLogThread::run() {
    qzLog(__FILE__, __LINE__, "sending analytic data..");
    // Nobody reads the outcome; failures are not retried.
    postUsageAnalytics(wrapperKind_, transfer_);
}
