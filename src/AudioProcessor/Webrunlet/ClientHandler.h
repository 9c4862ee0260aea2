#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/NativeCallAddress.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/Webrunlet/BrowserEngine.h"

namespace webrunlet {

// What the handler is told at start-up.
struct ClientHandlerSettings {
    std::string workingDirectory;  // the current folder at start-up; empty when it could not be read
    std::string pageAddress;       // the start-up record's page address: the page's file path
    std::string urlSwitch;         // the "url" switch's value; empty when absent
    std::string documentsFolder;   // the user's documents folder; empty when there is none
};

inline constexpr std::string_view kNativeReplyType = "text/x-json";
// What the page receives for a native call that got no answer.
inline constexpr std::string_view kNoReply = "undefined";
inline constexpr std::string_view kConsoleLogName = "console.log";
// The one outside protocol handed to the system; its links open the player.
inline constexpr std::string_view kHandledProtocol = "spotify:";
// What a download is called when its suggested name is no plain file name.
inline constexpr std::string_view kFallbackDownloadName = "download";

// The response to a native call: the host's reply, or "undefined" when it
// was empty, as JSON text with status 200. The reply is moved, not copied.
Resource nativeCallResponse(std::string reply);

// The file a page-file address names and the type it is served as:
// "%20" read as a blank, then a "file:///" address cut at its last "?";
// ".js" is script, ".htm" and ".html" are pages, in any case. None for any
// other address, which the engine loads itself.
struct PageFile {
    std::filesystem::path path;
    std::string_view mimeType;
};
std::optional<PageFile> pageFileOf(std::string_view address);

// The page shown for a failed load, both texts HTML-escaped.
std::string loadErrorPage(std::string_view failedAddress, std::string_view errorText, int code);
std::string escapeHtml(std::string_view text);

// A server's suggested download name reduced to a plain file name: its last
// "/" component; "download" when that is empty, "." or "..", or holds a "\"
// or a zero byte.
std::string plainDownloadName(std::string_view suggested);

// The sub-process's client: it keeps the main browser for the command
// thread, passes the page's native calls to the host over the native-call
// pipes, serves the page's script and page files, tells the host when a
// browser has finished loading, keeps the page's console in "console.log",
// and handles downloads, load errors, outside links and renderer crashes.
//
// Native calls are answered only for the program's own page: from the main
// browser, with both the requesting frame and the main frame showing files
// below the folder of the start-up page. Anything else gets 403.
class ClientHandler : public IEngineClient {
public:
    // The pipes are the child's native-call write end and reply read end
    // from the start-up record (an invalid end makes every native call fail).
    ClientHandler(IBrowserEngine& engine, ClientHandlerSettings settings, zorv::process::PipeEnd nativeCalls,
                  zorv::process::PipeEnd replies);

    // The first browser created, until it closes; none before and after.
    // Any thread.
    BrowserRef mainBrowser() const;

    // Makes a native call that waits for its reply give up as failed (the
    // page gets "undefined"), and every later call fail at once: the
    // shutdown's step, so no unanswered call holds the process. Any thread.
    void stopNativeCalls() noexcept { stopCalls_.fire(); }

    // What a renderer crash reloads: the "url" switch, else the start-up page.
    const std::string& startupAddress() const { return startupAddress_; }

    std::optional<Resource> onResourceRequest(const BrowserRef& browser, const Frame& frame,
                                              std::string_view address) override;
    void onLoadingStateChange(const BrowserRef& browser, bool isLoading) override;
    void onLoadStart(const BrowserRef& browser, const Frame& frame) override;
    void onLoadEnd(const BrowserRef& browser, const Frame& frame) override;
    void onLoadError(const BrowserRef& browser, const Frame& frame, const LoadError& error) override;
    Permission onOutsideProtocol(const BrowserRef& browser, std::string_view address) override;
    bool onConsoleMessage(const BrowserRef& browser, std::string_view message, std::string_view source,
                          int line) override;
    std::optional<DownloadTarget> onDownloadRequested(const BrowserRef& browser,
                                                      std::string_view suggestedName) override;
    void onBrowserCreated(const BrowserRef& browser) override;
    Permission onCloseRequested(const BrowserRef& browser) override;
    void onBrowserClosed(const BrowserRef& browser) override;
    void onRendererTerminated(const BrowserRef& browser) override;

private:
    bool known(const BrowserRef& browser, std::string_view event) const;
    bool isMainBrowser(const BrowserRef& browser) const;
    bool mayCallNative(const BrowserRef& browser, const Frame& frame, const zorv::pipe::NativeCall& call);
    Resource callNative(const zorv::pipe::NativeCall& call);
    void appendConsoleRecord(const std::string& record);

    IBrowserEngine& engine_;
    const ClientHandlerSettings settings_;
    std::string startupAddress_;
    bool reloadAlways_ = false;  // the start-up page is ours: a crash always reloads it
    std::optional<std::filesystem::path> pageFolder_;

    // Native calls and load notices share the write end; the writer keeps
    // each message's two frames together. A call's write and its reply read
    // are one step: replies come in the order of the calls.
    zorv::pipe::PipeWriter nativeCalls_;
    std::mutex callMutex_;
    zorv::process::PipeEnd replies_;
    zorv::process::StopSignal stopCalls_;

    // Guards the browsers and the console path.
    mutable std::mutex mutex_;
    BrowserRef mainBrowser_;
    int mainBrowserId_ = 0;
    bool mainBrowserTaken_ = false;
    std::set<int> browsers_;  // every browser created and not yet closed
    std::string consolePath_;
};

}  // namespace webrunlet
