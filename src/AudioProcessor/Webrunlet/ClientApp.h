#pragma once

#include <array>
#include <atomic>
#include <string_view>

#include "src/AudioProcessor/Webrunlet/BrowserEngine.h"

namespace webrunlet {

// The browser switches the page was made for, in the order they have always
// been given ("alow-universal-access-from-files" is misspelt, as it always
// was: the engine ignores names it does not know).
inline constexpr std::array<std::string_view, 38> kBrowserSwitches = {
    "default-encoding",
    "enable-encoding-detector",
    "enable-javascript",
    "allow-javascript-open-windows",
    "allow-javascript-close-windows",
    "allow-javascript-access-clipboard",
    "enable-dom-paste",
    "enable-caret-browsing",
    "enable-java",
    "enable-plugins",
    "alow-universal-access-from-files",
    "allow-access-from-files",
    "disable-web-security",
    "disable-xss-auditor",
    "enable-image-load",
    "image-shrink-standalone-to-fit",
    "enable-site-specific-quirks",
    "disable-text-area-resize",
    "enable-page-cache",
    "enable-tab-to-links",
    "enable-hyperlink-auditing",
    "disable-user-style-sheet",
    "user-style-sheet-location",
    "enable-author-and-user-styles",
    "enable-file-cookies",
    "enable-local-storage",
    "enable-databases",
    "enable-application-cache",
    "enable-webgl",
    "enable-accelerated-compositing",
    "enable-accelerated-layers",
    "enable-accelerated-video",
    "enable-accelerated-2d-canvas",
    "disable-accelerated-painting",
    "disable-accelerated-filters",
    "enable-accelerated-plugins",
    "enable-developer-tools",
    "disable-fullscreen",
};

// The schemes whose pages keep cookies, in this order.
inline constexpr std::array<std::string_view, 3> kCookieSchemes = {"http", "https", "file"};

// The switch that tells a child process to declare itself DPI-aware.
inline constexpr std::string_view kDpiAwareSwitch = "--dpiaware";

// Every script context of the page sees `hostType` with this value: the
// page tells by it which host it runs in.
inline constexpr std::string_view kHostTypeProperty = "hostType";
inline constexpr std::string_view kHostType = "WindowsVST";

// The sub-process's application object: it prepares the engine (switches,
// cookie schemes), passes DPI awareness on to the engine's child processes
// and gives every script context its host type.
class ClientApp : public IEngineApplication {
public:
    explicit ClientApp(IBrowserEngine& engine) : engine_(engine) {}

    // Set before the engine starts (the command line holds "--dpiaware"),
    // read by whichever engine thread starts a child.
    void setDpiAware(bool aware) { dpiAware_.store(aware, std::memory_order_relaxed); }
    bool dpiAware() const { return dpiAware_.load(std::memory_order_relaxed); }

    void onBeforeEngineStart() override;
    void onContextInitialized() override;
    void onContextCreated(const BrowserRef& browser, const Frame& frame) override;
    void onBeforeChildProcessLaunch(std::vector<std::string>& arguments) override;

private:
    IBrowserEngine& engine_;
    std::atomic<bool> dpiAware_{false};
};

}  // namespace webrunlet
