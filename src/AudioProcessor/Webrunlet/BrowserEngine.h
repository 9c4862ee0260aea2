#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The seam between the sub-process's rules (ClientApp, ClientHandler) and
// the browser engine that shows the page. The engine reports what happens
// through IEngineApplication and IEngineClient and the rules answer or act
// through IBrowserEngine. Nothing on this side knows which engine runs: the
// real one translates its own signals into these calls, a fake one in the
// tests raises them directly.
namespace webrunlet {

// One browser (a window with its main frame) as the engine keeps it. The
// engine hands out one object per browser and the same object in every
// event for it; holding a reference keeps the object, not the window.
class Browser {
public:
    virtual ~Browser() = default;
    // The engine's identifier, unique among the browsers of the process.
    virtual int identifier() const = 0;
};

using BrowserRef = std::shared_ptr<Browser>;

// A frame of a browser, as it stood when the engine reported the event.
struct Frame {
    std::int64_t identifier = 0;
    bool isMain = false;
    std::string address;  // the document's address, UTF-8; empty before the first load
};

// The answer to a resource request that the rules serve themselves.
struct Resource {
    int status = 200;
    std::string mimeType;
    std::string body;
};

// Why a load failed. The engine maps its own errors onto these. Every
// navigation the engine stops itself (intercepted, or ignored by policy)
// must be reported as aborted, or it shows an error page.
enum class LoadErrorKind {
    aborted,        // the navigation was stopped, not failed
    unknownScheme,  // an address scheme the engine cannot load
    other,
};

struct LoadError {
    LoadErrorKind kind = LoadErrorKind::other;
    int code = 0;               // the engine's own code, for the log and the error page
    std::string text;           // the engine's description
    std::string failedAddress;  // the address that failed to load
};

enum class Permission { allowed, refused };

// Where a download goes. The engine shows its save dialog, prefilled with
// the path, when showDialog is set. An empty path leaves the choice to the
// dialog.
struct DownloadTarget {
    std::string path;
    bool showDialog = true;
};

// What the rules ask of the engine. Every call may come from the engine's
// own thread; mainFrameAddress also from any other thread, so it answers
// from what the engine last reported without waiting for its thread.
class IBrowserEngine {
public:
    virtual ~IBrowserEngine() = default;

    // Browser switches, names without "--", in order, before the engine starts.
    virtual void applySwitches(std::span<const std::string_view> switches) = 0;
    // The schemes whose pages keep cookies. False when the engine has no
    // cookie manager.
    virtual bool setCookieSchemes(std::span<const std::string_view> schemes) = 0;
    // A plain text property (writable, enumerable, deletable) on the global
    // object of the frame's script context.
    virtual void setGlobalText(const BrowserRef& browser, const Frame& frame, std::string_view name,
                               std::string_view value) = 0;
    // Loads an address into the browser's main frame.
    virtual void loadAddress(const BrowserRef& browser, std::string_view address) = 0;
    // Shows the HTML in the frame as the content of the failed address.
    virtual void loadHtml(const BrowserRef& browser, const Frame& frame, std::string_view html,
                          std::string_view failedAddress) = 0;
    // The address of the browser's main frame, UTF-8; empty when none.
    virtual std::string mainFrameAddress(const BrowserRef& browser) = 0;
};

// What the engine reports to the application object (ClientApp).
class IEngineApplication {
public:
    virtual ~IEngineApplication() = default;

    // Before the engine starts, in the browser process.
    virtual void onBeforeEngineStart() = 0;
    // Once, when the engine's context (cookies, storage) is ready.
    virtual void onContextInitialized() = 0;
    // A new script context: every frame, every load.
    virtual void onContextCreated(const BrowserRef& browser, const Frame& frame) = 0;
    // A child process of the engine is about to start with these arguments
    // (after its program name); the application may add to them.
    virtual void onBeforeChildProcessLaunch(std::vector<std::string>& arguments) = 0;
};

// What the engine reports to the client object (ClientHandler). The
// resource request may come on a worker thread of the engine's side; every
// other event comes on the engine's own thread.
class IEngineClient {
public:
    virtual ~IEngineClient() = default;

    // A request of the frame for the address. None: the engine loads it itself.
    virtual std::optional<Resource> onResourceRequest(const BrowserRef& browser, const Frame& frame,
                                                      std::string_view address) = 0;

    virtual void onLoadingStateChange(const BrowserRef& browser, bool isLoading) = 0;
    virtual void onLoadStart(const BrowserRef& browser, const Frame& frame) = 0;
    virtual void onLoadEnd(const BrowserRef& browser, const Frame& frame) = 0;
    virtual void onLoadError(const BrowserRef& browser, const Frame& frame, const LoadError& error) = 0;

    // An address with a scheme the engine does not load itself. Allowed:
    // the system has taken it. Either way the page stays as it is.
    virtual Permission onOutsideProtocol(const BrowserRef& browser, std::string_view address) = 0;

    // True when the message needs no further handling by the engine.
    virtual bool onConsoleMessage(const BrowserRef& browser, std::string_view message, std::string_view source,
                                  int line) = 0;

    // None: the download is cancelled.
    virtual std::optional<DownloadTarget> onDownloadRequested(const BrowserRef& browser,
                                                              std::string_view suggestedName) = 0;

    virtual void onBrowserCreated(const BrowserRef& browser) = 0;
    // Allowed: the engine closes the browser's window.
    virtual Permission onCloseRequested(const BrowserRef& browser) = 0;
    virtual void onBrowserClosed(const BrowserRef& browser) = 0;
    virtual void onRendererTerminated(const BrowserRef& browser) = 0;
};

}  // namespace webrunlet
