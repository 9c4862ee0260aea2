#include "src/AudioProcessor/Update/AnalyticLogThread.h"

#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/usage/UsageAnalytics.h"

AnalyticLogThread::AnalyticLogThread(int wrapperKind) : TransferThread("AnalyticLogThread"), wrapperKind_(wrapperKind) {}

AnalyticLogThread::~AnalyticLogThread() { stop(); }

void AnalyticLogThread::run() {
    qzLog(__FILE__, __LINE__, "sending analytic data..");
    // Nobody reads the outcome; failures are not retried.
    postUsageAnalytics(wrapperKind_, transfer_);
}
