#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "src/AudioProcessor/Webrunlet/BrowserEngine.h"

namespace webrunlet::test {

// One call the rules made on the engine: its name and its arguments as texts.
struct EngineCall {
    std::string what;  // "applySwitches", "setCookieSchemes", "setGlobalText", "loadAddress", "loadHtml",
                       // "mainFrameAddress"
    std::vector<std::string> arguments;

    bool operator==(const EngineCall&) const = default;
};

class FakeBrowser : public Browser {
public:
    explicit FakeBrowser(int id) : id_(id) {}
    int identifier() const override { return id_; }

private:
    int id_;
};

// An engine without a browser: it keeps a main-frame address per browser,
// records every call the rules make and raises every event on the
// application and client it is attached to. Thread-safe.
class FakeBrowserEngine : public IBrowserEngine {
public:
    void attach(IEngineApplication* application) { application_ = application; }
    void attach(IEngineClient* client) { client_ = client; }
    void setCookieManager(bool present) { cookieManager_ = present; }

    // A browser the engine knows, showing the address; created() also
    // raises the created event.
    BrowserRef browser(std::string mainAddress);
    BrowserRef created(std::string mainAddress);
    // A browser that the client never heard of.
    BrowserRef stranger(std::string mainAddress) { return browser(std::move(mainAddress)); }
    void navigate(const BrowserRef& browser, std::string mainAddress);
    Frame mainFrame(const BrowserRef& browser);
    Frame innerFrame(std::string address, std::int64_t identifier = 2);

    // --- raising events ---
    void raiseBeforeEngineStart() { application_->onBeforeEngineStart(); }
    void raiseContextInitialized() { application_->onContextInitialized(); }
    void raiseContextCreated(const BrowserRef& b, const Frame& f) { application_->onContextCreated(b, f); }
    std::vector<std::string> raiseChildLaunch(std::vector<std::string> arguments);

    std::optional<Resource> request(const BrowserRef& b, const Frame& f, std::string_view address) {
        return client_->onResourceRequest(b, f, address);
    }
    // Loading starts and stops, with load start and end of the main frame between.
    void load(const BrowserRef& b);
    void raiseLoadingState(const BrowserRef& b, bool loading) { client_->onLoadingStateChange(b, loading); }
    void raiseLoadStart(const BrowserRef& b, const Frame& f) { client_->onLoadStart(b, f); }
    void raiseLoadEnd(const BrowserRef& b, const Frame& f) { client_->onLoadEnd(b, f); }
    void raiseLoadError(const BrowserRef& b, const Frame& f, const LoadError& e) { client_->onLoadError(b, f, e); }
    Permission raiseOutsideProtocol(const BrowserRef& b, std::string_view address) {
        return client_->onOutsideProtocol(b, address);
    }
    bool raiseConsole(const BrowserRef& b, std::string_view message, std::string_view source, int line) {
        return client_->onConsoleMessage(b, message, source, line);
    }
    std::optional<DownloadTarget> raiseDownload(const BrowserRef& b, std::string_view name) {
        return client_->onDownloadRequested(b, name);
    }
    void raiseCreated(const BrowserRef& b) { client_->onBrowserCreated(b); }
    Permission raiseCloseRequest(const BrowserRef& b) { return client_->onCloseRequested(b); }
    void raiseClosed(const BrowserRef& b) { client_->onBrowserClosed(b); }
    void raiseRendererTerminated(const BrowserRef& b) { client_->onRendererTerminated(b); }

    // --- what the rules did ---
    std::vector<EngineCall> calls() const;
    std::vector<EngineCall> calls(std::string_view what) const;
    void clearCalls();

    // IBrowserEngine
    void applySwitches(std::span<const std::string_view> switches) override;
    bool setCookieSchemes(std::span<const std::string_view> schemes) override;
    void setGlobalText(const BrowserRef& browser, const Frame& frame, std::string_view name,
                       std::string_view value) override;
    void loadAddress(const BrowserRef& browser, std::string_view address) override;
    void loadHtml(const BrowserRef& browser, const Frame& frame, std::string_view html,
                  std::string_view failedAddress) override;
    std::string mainFrameAddress(const BrowserRef& browser) override;

private:
    void record(std::string what, std::vector<std::string> arguments);

    IEngineApplication* application_ = nullptr;
    IEngineClient* client_ = nullptr;
    bool cookieManager_ = true;

    mutable std::mutex mutex_;
    int nextId_ = 1;
    std::map<int, std::string> mainAddresses_;
    std::vector<EngineCall> calls_;
};

}  // namespace webrunlet::test
