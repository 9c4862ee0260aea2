#include "src/AudioProcessor/Update/TransferThread.h"

TransferThread::TransferThread(const juce::String& threadName) : juce::Thread(threadName) { addListener(this); }

TransferThread::~TransferThread() {
    // The derived class has stopped the thread; no later signal may reach
    // abortTransfers() of a class already destroyed.
    removeListener(this);
}

void TransferThread::stop() {
    signalThreadShouldExit();
    waitForThreadToExit(-1);
}
