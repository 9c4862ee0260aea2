/*
 * Hands out numbered browsers, raises events on the attached application or client and records the
 * calls made on the engine. The mutex guards the ids, the addresses and the call list, and is
 * released before an event is raised, so a handler may call back into the engine without a
 * deadlock. The matching attach() must come before any event, since the stored pointers start as
 * null and are used unchecked.
 */
#include "tests/support/webrunlet/FakeBrowserEngine.h"

#include <memory>

namespace webrunlet::test {

namespace {

std::vector<std::string> texts(std::span<const std::string_view> views) {
    // Copies the views into strings, so a recorded call does not depend on the caller's buffers.
    return {views.begin(), views.end()};
}

// A null browser is recorded as "none" rather than dereferenced.
std::string idOf(const BrowserRef& browser) { return browser ? std::to_string(browser->identifier()) : "none"; }

}  // namespace

BrowserRef FakeBrowserEngine::browser(std::string mainAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int id = nextId_++;
    mainAddresses_[id] = std::move(mainAddress);
    return std::make_shared<FakeBrowser>(id);
}

BrowserRef FakeBrowserEngine::created(std::string mainAddress) {
    BrowserRef b = browser(std::move(mainAddress));
    // The address is stored before the event goes out, so a client that asks for it while handling
    // the event already gets it.
    raiseCreated(b);
    return b;
}

void FakeBrowserEngine::navigate(const BrowserRef& browser, std::string mainAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Changes only the stored address: no event is raised and no call is recorded.
    mainAddresses_[browser->identifier()] = std::move(mainAddress);
}

Frame FakeBrowserEngine::mainFrame(const BrowserRef& browser) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The main frame is always number 1, apart from innerFrame's default of 2.
    return Frame{1, true, mainAddresses_[browser->identifier()]};
}

Frame FakeBrowserEngine::innerFrame(std::string address, std::int64_t identifier) {
    return Frame{identifier, false, std::move(address)};
}

std::vector<std::string> FakeBrowserEngine::raiseChildLaunch(std::vector<std::string> arguments) {
    application_->onBeforeChildProcessLaunch(arguments);
    return arguments;
}

void FakeBrowserEngine::load(const BrowserRef& b) {
    // Taken once, so the start and end events carry the same address even if a handler navigates
    // in between.
    const Frame frame = mainFrame(b);
    raiseLoadingState(b, true);
    raiseLoadStart(b, frame);
    raiseLoadEnd(b, frame);
    raiseLoadingState(b, false);
}

std::vector<EngineCall> FakeBrowserEngine::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A copy, so a test can walk through it while other threads go on recording.
    return calls_;
}

std::vector<EngineCall> FakeBrowserEngine::calls(std::string_view what) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<EngineCall> matching;
    for (const EngineCall& call : calls_)
        if (call.what == what)
            matching.push_back(call);
    return matching;
}

void FakeBrowserEngine::clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

void FakeBrowserEngine::record(std::string what, std::vector<std::string> arguments) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({std::move(what), std::move(arguments)});
}

void FakeBrowserEngine::applySwitches(std::span<const std::string_view> switches) {
    record("applySwitches", texts(switches));
}

bool FakeBrowserEngine::setCookieSchemes(std::span<const std::string_view> schemes) {
    record("setCookieSchemes", texts(schemes));
    // The call is recorded whichever answer setCookieManager chose.
    return cookieManager_;
}

void FakeBrowserEngine::setGlobalText(const BrowserRef& browser, const Frame& frame, std::string_view name,
                                      std::string_view value) {
    record("setGlobalText", {idOf(browser), std::to_string(frame.identifier), std::string(name), std::string(value)});
}

void FakeBrowserEngine::loadAddress(const BrowserRef& browser, std::string_view address) {
    record("loadAddress", {idOf(browser), std::string(address)});
}

void FakeBrowserEngine::loadHtml(const BrowserRef& browser, const Frame& frame, std::string_view html,
                                 std::string_view failedAddress) {
    record("loadHtml",
           {idOf(browser), std::to_string(frame.identifier), std::string(html), std::string(failedAddress)});
}

std::string FakeBrowserEngine::mainFrameAddress(const BrowserRef& browser) {
    std::string address;
    {
        // The lock ends with this block because record() takes the same mutex, which is not
        // recursive. A null or unknown browser gives an empty address, and find(), unlike the
        // lookup in mainFrame, adds no entry for it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (browser) {
            const auto found = mainAddresses_.find(browser->identifier());
            if (found != mainAddresses_.end())
                address = found->second;
        }
    }
    record("mainFrameAddress", {idOf(browser)});
    return address;
}

}  // namespace webrunlet::test
