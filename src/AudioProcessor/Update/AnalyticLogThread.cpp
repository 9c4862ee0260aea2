#include "src/AudioProcessor/Update/AnalyticLogThread.h"

#include "platform/crash/SignalHandler.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"

AnalyticLogThread::AnalyticLogThread(int wrapperKind) : TransferThread("AnalyticLogThread"), wrapperKind_(wrapperKind) {}

AnalyticLogThread::~AnalyticLogThread() { stop(); }

void AnalyticLogThread::run() {
    const zorv::crash::ThreadCrashStack crashStack;  // a stack overflow here is reported too
    qzLog(__FILE__, __LINE__, "sending analytic data..");
    // Nobody reads the outcome; failures are not retried.
    postUsageAnalytics(wrapperKind_, transfer_);
}
