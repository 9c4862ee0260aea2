/*
 * Answers the engine's events for a set of browsers, of which the first created is the main one. A
 * resource request is tried as a native call, then as a page file, and is otherwise left to the
 * engine. An accepted native call goes over the pipes as one locked write and read. The browsers
 * and the console path share mutex_, which is not recursive, so known() and isMainBrowser() are
 * called without holding it. Browsers must be announced through onBrowserCreated first, or known()
 * turns their events away.
 */
#include "src/AudioProcessor/Webrunlet/ClientHandler.h"

#include <glog/logging.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/WriteAll.h"
#include "platform/shell/SystemOpener.h"
#include "src/AudioProcessor/Webrunlet/PageAddress.h"

namespace webrunlet {

namespace fs = std::filesystem;
using zorv::pipe::CPipeException;
using zorv::pipe::NativeCall;

namespace {

constexpr std::string_view kPageFilePrefix = "file:///";

std::string lowerAscii(std::string_view text) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lowered;
}

// The search goes on behind each match in the source, so inserted text is never searched again.
// `what` must not be empty, or `from` would stop advancing.
std::string replaceAll(std::string_view text, std::string_view what, std::string_view with) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        result.append(text.substr(from, at - from));
        result.append(with);
        from = at + what.size();
    }
    result.append(text.substr(from));
    return result;
}

// The whole file, when it is a regular file that can be read.
std::optional<std::string> readWholeFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on each return below, and also when a resize throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t have = 0;
    for (;;) {
        // A full buffer grows before the next read, because a read of zero bytes would return 0
        // and look like the end of the file. An empty file starts at 0 and grows to 4096; one of
        // 10000 bytes fills the buffer, grows it to 20000, reads 0 and is cut back to 10000.
        if (have == bytes.size())
            bytes.resize(std::max<std::size_t>(bytes.size() * 2, 4096));
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    return bytes;
}

std::string consoleRecord(std::string_view message, std::string_view source, int line) {
    std::string record;
    record.reserve(message.size() + source.size() + 64);
    record.append("Message: ").append(message);
    record.append("\r\nSource: ").append(source);
    record.append("\r\nLine: ").append(std::to_string(line));
    record.append("\r\n-----------------------\r\n");
    return record;
}

}  // namespace

// --- the rules that need no state ---

Resource nativeCallResponse(std::string reply) {
    Resource response;
    response.status = 200;
    response.mimeType = kNativeReplyType;
    response.body = reply.empty() ? std::string(kNoReply) : std::move(reply);
    return response;
}

std::optional<PageFile> pageFileOf(std::string_view address) {
    // Other percent escapes stay as they are. Behind the prefix, "My%20Set/Main.HTML?v=2" ends up
    // as the path "/My Set/Main.HTML", served as text/html.
    const std::string text = replaceAll(address, "%20", " ");
    if (!std::string_view(text).starts_with(kPageFilePrefix))
        return std::nullopt;
    // The path keeps its leading "/": it is absolute.
    std::string path = text.substr(kPageFilePrefix.size() - 1);
    if (const std::size_t query = path.rfind('?'); query != std::string::npos)
        path.resize(query);
    // Only this copy is lower-cased; the returned path keeps its case, which a case-sensitive file
    // system needs. `type` points to literals, so the view outlives the call.
    const std::string lowered = lowerAscii(path);
    std::string_view type;
    if (lowered.ends_with(".js"))
        type = "text/javascript";
    else if (lowered.ends_with(".htm") || lowered.ends_with(".html"))
        type = "text/html";
    else
        return std::nullopt;
    return PageFile{fs::path(std::move(path)), type};
}

std::string escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped.append("&amp;"); break;
            case '<': escaped.append("&lt;"); break;
            case '>': escaped.append("&gt;"); break;
            case '"': escaped.append("&quot;"); break;
            case '\'': escaped.append("&#39;"); break;
            default: escaped.push_back(c);
        }
    }
    return escaped;
}

std::string loadErrorPage(std::string_view failedAddress, std::string_view errorText, int code) {
    return "<html><body><h2>Failed to load URL " + escapeHtml(failedAddress) + " with error " +
           escapeHtml(errorText) + " (" + std::to_string(code) + ").</h2></body></html>";
}

std::string plainDownloadName(std::string_view suggested) {
    // "a/b/song.mid" gives "song.mid", while "a/" leaves an empty name and gives the fallback. The
    // result holds no "/" and is neither "." nor "..", so appended to a folder it names an entry
    // directly in that folder.
    const std::size_t slash = suggested.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::string(kFallbackDownloadName);
    return std::string(name);
}

// --- ClientHandler ---

ClientHandler::ClientHandler(IBrowserEngine& engine, ClientHandlerSettings settings,
                             zorv::process::PipeEnd nativeCalls, zorv::process::PipeEnd replies)
    : engine_(engine),
      settings_(std::move(settings)),
      nativeCalls_(std::move(nativeCalls)),
      replies_(std::move(replies)) {
    // Read from settings_, as the parameter has been moved from. The folder is set even when the
    // "url" switch decides the start-up address, so native calls are still judged by the start-up
    // page; without a page path it stays empty and every native call is refused.
    const std::optional<fs::path> page = pagePathOf(settings_.pageAddress);
    if (page)
        pageFolder_ = page->parent_path();
    if (!settings_.urlSwitch.empty()) {
        startupAddress_ = settings_.urlSwitch;
    } else if (page) {
        // Our own page, not a public one, comes back after a crash.
        startupAddress_ = fileAddressOf(*page);
        reloadAlways_ = true;
    }
}

// Returns a copy made under the lock, so the caller's reference stays valid when onBrowserClosed
// resets the member.
BrowserRef ClientHandler::mainBrowser() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mainBrowser_;
}

// Takes mutex_ itself, so no caller may hold it. A null browser counts as unknown and is logged
// with id 0; the lock is released before the warning is written.
bool ClientHandler::known(const BrowserRef& browser, std::string_view event) const {
    if (browser) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (browsers_.count(browser->identifier()) != 0)
            return true;
    }
    LOG(WARNING) << "ClientHandler::" << event << "() , ignored for a browser that was never created, id= "
                 << (browser ? browser->identifier() : 0);
    return false;
}

bool ClientHandler::isMainBrowser(const BrowserRef& browser) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The id stays set after the main browser has closed, so the pointer must be tested as well.
    return mainBrowser_ && browser && browser->identifier() == mainBrowserId_;
}

// --- native calls and page files ---

std::optional<Resource> ClientHandler::onResourceRequest(const BrowserRef& browser, const Frame& frame,
                                                         std::string_view address) {
    // Native calls need no known() test, since mayCallNative accepts only the main browser. A
    // refused call is answered here with 403 and an empty body instead of being left for the
    // engine to load.
    if (std::optional<NativeCall> call = zorv::pipe::parseNativeCallAddress(address)) {
        if (!mayCallNative(browser, frame, *call))
            return Resource{403, std::string(kNativeReplyType), {}};
        return callNative(*call);
    }
    if (!known(browser, "GetResourceHandler"))
        return std::nullopt;
    const std::optional<PageFile> file = pageFileOf(address);
    if (!file)
        return std::nullopt;
    std::optional<std::string> bytes = readWholeFile(file->path);
    if (!bytes)
        return std::nullopt;
    return Resource{200, std::string(file->mimeType), std::move(*bytes)};
}

bool ClientHandler::mayCallNative(const BrowserRef& browser, const Frame& frame, const NativeCall& call) {
    const auto ours = [this](std::string_view address) {
        const std::optional<fs::path> path = pathOfFileAddress(address);
        return pageFolder_ && path && isBelowFolder(*path, *pageFolder_);
    };
    if (!isMainBrowser(browser)) {
        LOG(WARNING) << "native call refused, not from the main browser: fn=" << call.name;
        return false;
    }
    if (!ours(frame.address)) {
        LOG(WARNING) << "native call refused, the calling frame is no page of the program: fn=" << call.name
                     << ", frame= " << frame.address;
        return false;
    }
    // For the main frame the event's own address is enough; for a subframe the engine is asked,
    // which works from this worker thread too. Testing both keeps a page of the program that is
    // embedded in a foreign page from making calls.
    const std::string mainAddress = frame.isMain ? frame.address : engine_.mainFrameAddress(browser);
    if (!ours(mainAddress)) {
        LOG(WARNING) << "native call refused, the main frame shows no page of the program: fn=" << call.name
                     << ", main frame= " << mainAddress;
        return false;
    }
    return true;
}

Resource ClientHandler::callNative(const NativeCall& call) {
    std::string reply;
    {
        // Held from the write to the end of the read, so two threads cannot take each other's
        // reply. Load notices do not take this lock.
        std::lock_guard<std::mutex> lock(callMutex_);
        try {
            // Tested under the lock: a call that queued behind another while the stop fired gives
            // up here, before it writes a request whose reply nobody would read.
            if (stopCalls_.fired())
                throw CPipeException(zorv::pipe::PipeFailure::stopped);
            nativeCalls_.writeMessage(call.name, call.parameter);
            reply = zorv::pipe::ReadPipeString(replies_, &stopCalls_);
        } catch (const CPipeException&) {
            LOG(ERROR) << "pipe error while executing command at c++ side,fn=" << call.name
                       << ",param=" << call.parameter;
            // A failure ends like an empty reply: the page gets "undefined" with status 200, not
            // an error status.
            reply.clear();
        }
    }
    if (reply.empty())
        LOG(ERROR) << "native call got empty return value from c++ side";
    return nativeCallResponse(std::move(reply));
}

// --- loading ---

void ClientHandler::onLoadingStateChange(const BrowserRef& browser, bool isLoading) {
    if (!known(browser, "OnLoadingStateChange"))
        return;
    LOG(INFO) << "ClientHandler::OnLoadingStateChange() , State: " << (isLoading ? "Loading" : "Done Loading");
    if (isLoading)
        return;
    const std::string address = engine_.mainFrameAddress(browser);
    if (address.empty()) {
        LOG(ERROR) << "ClientHandler::OnLoadingStateChange() , Got Invalid URL!";
        return;
    }
    LOG(INFO) << "ClientHandler::OnLoadingStateChange() , Loaded:URL " << address;
    try {
        nativeCalls_.writeLoadNotice(address);
    } catch (const CPipeException& e) {
        // The host has gone; the command thread ends the process.
        LOG(ERROR) << "ClientHandler::OnLoadingStateChange() , load notice lost: " << e.what();
    }
}

void ClientHandler::onLoadStart(const BrowserRef& browser, const Frame& frame) {
    if (known(browser, "OnLoadStart") && frame.isMain && isMainBrowser(browser))
        LOG(INFO) << "ClientHandler::OnLoadStart() URL= " << frame.address;
}

void ClientHandler::onLoadEnd(const BrowserRef& browser, const Frame& frame) {
    if (known(browser, "OnLoadEnd") && frame.isMain && isMainBrowser(browser))
        LOG(INFO) << "ClientHandler::OnLoadEnd() URL= " << frame.address;
}

void ClientHandler::onLoadError(const BrowserRef& browser, const Frame& frame, const LoadError& error) {
    if (!known(browser, "OnLoadError"))
        return;
    LOG(ERROR) << "ClientHandler::OnLoadEnd() failedURL= " << error.failedAddress << ", errorCode= " << error.code;
    if (error.kind == LoadErrorKind::aborted)
        return;
    // A player link: the system has it, the page stays.
    if (error.kind == LoadErrorKind::unknownScheme && frame.address.starts_with(kHandledProtocol))
        return;
    // There is no test for the main frame: a failed subframe gets the error page in its own place.
    engine_.loadHtml(browser, frame, loadErrorPage(error.failedAddress, error.text, error.code), error.failedAddress);
}

// --- outside links, console, downloads ---

Permission ClientHandler::onOutsideProtocol(const BrowserRef& browser, std::string_view address) {
    if (!known(browser, "OnProtocolExecution") || !address.starts_with(kHandledProtocol))
        return Permission::refused;
    const bool opened = zorv::shell::openWithSystem(address, [](const std::string& reason) {
        LOG(ERROR) << "ClientHandler::OnProtocolExecution() , cannot open the link: " << reason;
    });
    return opened ? Permission::allowed : Permission::refused;
}

bool ClientHandler::onConsoleMessage(const BrowserRef& browser, std::string_view message, std::string_view source,
                                     int line) {
    if (known(browser, "OnConsoleMessage"))
        appendConsoleRecord(consoleRecord(message, source, line));
    return false;  // the engine shows it as usual too
}

void ClientHandler::appendConsoleRecord(const std::string& record) {
    std::string path;
    {
        // The lock covers only the path, which is built on first use and then kept; the file work
        // below uses a copy, so a slow disk does not hold up threads that need the browsers.
        // Without a working directory the path stays empty and the record is dropped.
        std::lock_guard<std::mutex> lock(mutex_);
        if (consolePath_.empty() && !settings_.workingDirectory.empty())
            consolePath_ = settings_.workingDirectory + "/" + std::string(kConsoleLogName);
        path = consolePath_;
    }
    if (path.empty())
        return;
    // Opened and closed per record, appended in one write.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    zorv::files::writeAll(fd, record.data(), record.size());
    ::close(fd);
}

std::optional<DownloadTarget> ClientHandler::onDownloadRequested(const BrowserRef& browser,
                                                                 std::string_view suggestedName) {
    if (!known(browser, "OnBeforeDownload"))
        return std::nullopt;
    DownloadTarget target;
    if (!settings_.documentsFolder.empty()) {
        // With an error code the call does not throw, and a folder that cannot be made still
        // leaves the dialog, where another place can be chosen.
        std::error_code ec;
        fs::create_directories(settings_.documentsFolder, ec);
        target.path = settings_.documentsFolder + "/" + plainDownloadName(suggestedName);
    }
    target.showDialog = true;
    return target;
}

// --- life span ---

void ClientHandler::onBrowserCreated(const BrowserRef& browser) {
    if (!browser)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    LOG(INFO) << "ClientHandler::OnAfterCreated()";
    browsers_.insert(browser->identifier());
    // mainBrowserTaken_ is never cleared: after the first browser has closed, a later one does not
    // become the main browser and mainBrowser() stays empty.
    if (!mainBrowserTaken_) {
        mainBrowser_ = browser;
        mainBrowserId_ = browser->identifier();
        mainBrowserTaken_ = true;
    }
}

Permission ClientHandler::onCloseRequested(const BrowserRef& browser) {
    // An unknown browser may close, since refusing would keep open a window that is not tracked
    // here.
    if (!known(browser, "DoClose"))
        return Permission::allowed;
    return isMainBrowser(browser) ? Permission::refused : Permission::allowed;
}

void ClientHandler::onBrowserClosed(const BrowserRef& browser) {
    if (!known(browser, "OnBeforeClose"))
        return;
    // Worked out before the lock is taken, since isMainBrowser locks the same mutex, and before
    // the reset that would change its answer. The engine is also asked for the address without the
    // lock held.
    const bool main = isMainBrowser(browser);
    if (main)
        LOG(INFO) << "ClientHandler::OnBeforeClose() URL= " << engine_.mainFrameAddress(browser);
    std::lock_guard<std::mutex> lock(mutex_);
    browsers_.erase(browser->identifier());
    if (main)
        mainBrowser_.reset();
}

void ClientHandler::onRendererTerminated(const BrowserRef& browser) {
    if (!known(browser, "OnRenderProcessTerminated") || startupAddress_.empty())
        return;
    const std::string shown = lowerAscii(engine_.mainFrameAddress(browser));
    // reloadAlways_ is tested first, so the program's own page is loaded again even when it is the
    // address already shown; the comparison counts only for an address from the "url" switch.
    if (reloadAlways_ || !shown.starts_with(startupAddress_)) {
        LOG(INFO) << "ClientHandler::OnRenderProcessTerminated() , reload " << startupAddress_;
        engine_.loadAddress(browser, startupAddress_);
    }
}

}  // namespace webrunlet
