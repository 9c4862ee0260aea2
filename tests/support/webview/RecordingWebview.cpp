/*
 * Keeps what its callers pass in plain members under one mutex, so a test can read on one thread
 * what another thread did. The getters hand out copies that later calls do not change. Only
 * evaluateJavaScript is affected by setThrowing.
 */
#include "tests/support/webview/RecordingWebview.h"

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeException.h"

namespace zorv::test {

void RecordingWebview::create(juce::Component* /*parent*/, const std::string& pageAddress, bool /*flag*/) {
    // A second create replaces the address but still adds to the count.
    std::lock_guard<std::mutex> hold(lock_);
    pageAddress_ = pageAddress;
    ++creates_;
}

void RecordingWebview::setSize(int /*width*/, int /*height*/) {}

std::string RecordingWebview::evaluateJavaScript(const std::string& script) {
    std::lock_guard<std::mutex> hold(lock_);
    // Thrown before the script is stored; unwinding releases the lock.
    if (throwing_)
        throw pipe::CPipeException(pipe::PipeFailure::brokenPipe);
    scripts_.push_back(script);
    // Callers get an empty result for every recorded script.
    return {};
}

void RecordingWebview::setDelegate(IWebviewDelegate* delegate) {
    // The pointer is only kept and handed back; nothing here calls through it or deletes it.
    std::lock_guard<std::mutex> hold(lock_);
    delegate_ = delegate;
}

IWebviewDelegate* RecordingWebview::getDelegate() {
    std::lock_guard<std::mutex> hold(lock_);
    return delegate_;
}

void RecordingWebview::Stop() {
    std::lock_guard<std::mutex> hold(lock_);
    ++stops_;
}

void RecordingWebview::setThrowing(bool throwing) {
    std::lock_guard<std::mutex> hold(lock_);
    throwing_ = throwing;
}

std::vector<std::string> RecordingWebview::scripts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return scripts_;
}

// The create and stop counts and the page address stay.
void RecordingWebview::clearScripts() {
    std::lock_guard<std::mutex> hold(lock_);
    scripts_.clear();
}

std::string RecordingWebview::pageAddress() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pageAddress_;
}

int RecordingWebview::createCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return creates_;
}

int RecordingWebview::stopCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return stops_;
}

}  // namespace zorv::test
