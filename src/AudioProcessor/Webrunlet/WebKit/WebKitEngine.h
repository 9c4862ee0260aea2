#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include <webkit2/webkit2.h>

#include "src/AudioProcessor/Webrunlet/BrowserEngine.h"
#include "src/AudioProcessor/Webrunlet/CommandThread.h"
#include "src/AudioProcessor/Webrunlet/NativeCallWorker.h"

// The real engine behind the seam: WebKitGTK. Its signals become the
// seam's events, its web views the seam's browsers. Every call here but
// mainFrameAddress runs on the main loop's thread; native calls go to the
// native-call worker and their answers come back through the main loop.
namespace webrunlet::webkit {

// The title of the window the page gets without a parent window.
inline constexpr const char* kTopLevelTitle = "ZORV FX";
inline constexpr int kViewWidth = 860;
inline constexpr int kViewHeight = 650;
// The file name of the web-process extension, beside the program.
inline constexpr std::string_view kExtensionFileName = "libwebrunlet-extension.so";

struct EngineSetup {
    std::filesystem::path extensionFolder;  // the web-process extension's folder
    std::filesystem::path cacheFolder;      // the website data (cache and storage) of the page
    std::string applicationName = "ZORV FX";
    std::string applicationVersion = "1.0 (Desktop)";
};

// "<temp>/ZORV_FX/Cache".
std::filesystem::path defaultCacheFolder();
// The folder of this process's executable; empty when it cannot be read.
std::filesystem::path programFolder();

// The address the main view loads for the start-up record's page address:
// an absolute path as a file address, an address with a scheme as it is;
// anything else (the empty text too) "about:blank", with an ERROR line.
std::string pageLoadAddress(const std::string& pageAddress);

class WebKitBrowser;

// One engine per process. Nothing is started by the constructor; start()
// makes the context (after gtk_init_check has succeeded) and is the one
// path of the engine set-up, for the program and for the tests.
class WebKitEngine : public IBrowserEngine {
public:
    explicit WebKitEngine(EngineSetup setup);
    ~WebKitEngine() override;
    WebKitEngine(const WebKitEngine&) = delete;
    WebKitEngine& operator=(const WebKitEngine&) = delete;

    // Opens the display (gtk_init_check). False without one.
    static bool openDisplay();

    // Makes the settings, lets the application prepare them (switches),
    // makes the context with the extension's folder, the scheme of the
    // native calls and the website data folders, and tells the
    // application the context is ready (cookie schemes). Once.
    void start(IEngineApplication& application);
    bool started() const noexcept { return context_ != nullptr; }

    // Where events go and native calls are answered. Before the first view.
    void attach(IEngineClient& client, NativeCallWorker& worker, IMainLoop& loop);

    // The main view: a GtkPlug on the parent window (an X window id, 0 for
    // none), else a top-level window that its close button does not end;
    // 860 x 650 at (0, 0), loading the address.
    BrowserRef createMainView(std::uint32_t parentWindow, const std::string& address);

    // Runs the script in the browser's main frame; no result, no wait.
    // Invalid UTF-8 is repaired to U+FFFD first.
    void runScript(const BrowserRef& browser, const std::string& script);

    // Every view and window destroyed (their browsers reported closed).
    void destroyViews();

    // IBrowserEngine
    void applySwitches(std::span<const std::string_view> switches) override;
    bool setCookieSchemes(std::span<const std::string_view> schemes) override;
    void setGlobalText(const BrowserRef& browser, const Frame& frame, std::string_view name,
                       std::string_view value) override;
    void loadAddress(const BrowserRef& browser, std::string_view address) override;
    void loadHtml(const BrowserRef& browser, const Frame& frame, std::string_view html,
                  std::string_view failedAddress) override;
    std::string mainFrameAddress(const BrowserRef& browser) override;

    // For the signal handlers.
    struct Signals;

private:
    std::shared_ptr<WebKitBrowser> addView(WebKitWebView* view, GtkWidget* window, bool isMain);
    std::shared_ptr<WebKitBrowser> browserOf(WebKitWebView* view) const;
    void answerNativeCall(WebKitURISchemeRequest* request);

    EngineSetup setup_;
    WebKitSettings* settings_ = nullptr;
    WebKitWebsiteDataManager* dataManager_ = nullptr;
    WebKitWebContext* context_ = nullptr;
    IEngineClient* client_ = nullptr;
    NativeCallWorker* worker_ = nullptr;
    IMainLoop* loop_ = nullptr;
    int nextBrowserId_ = 1;
    std::map<WebKitWebView*, std::shared_ptr<WebKitBrowser>> browsers_;
};

}  // namespace webrunlet::webkit
