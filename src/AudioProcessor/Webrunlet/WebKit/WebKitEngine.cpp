/*
 * Hosts WebKitGTK views and turns their signals into calls on an IEngineClient. start builds the
 * settings, data manager and context, attach supplies the client, worker and loop, and
 * createMainView opens the first view; pop-ups join through the "create" signal. browsers_ maps
 * each live view to its WebKitBrowser, and the view handlers look the browser up there before they
 * report to the client. Native calls leave the main thread: answerNativeCall submits them to the
 * worker and the reply is posted back to the loop. Destroying a window ends in onViewDestroyed,
 * which takes the view out of the map.
 */
#include "src/AudioProcessor/Webrunlet/WebKit/WebKitEngine.h"

#include <glog/logging.h>

#include <array>
#include <cstring>
#include <system_error>
#include <utility>

#include <gtk/gtkx.h>
#include <unistd.h>

#include "src/AudioProcessor/Webrunlet/ClientApp.h"
#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "src/AudioProcessor/Webrunlet/NativeCallScheme.h"
#include "src/AudioProcessor/Webrunlet/StandardHandles.h"
#include "src/AudioProcessor/Webrunlet/WebKit/XEmbedding.h"

namespace webrunlet::webkit {

namespace fs = std::filesystem;

// One web view and the window that holds it. The address is the engine's
// last report of the main frame's, for readers on any thread.
class WebKitBrowser : public Browser {
public:
    WebKitBrowser(int id, WebKitWebView* view, GtkWidget* window, bool isMain)
        : id_(id), view_(view), window_(window), isMain_(isMain) {}

    int identifier() const override { return id_; }
    WebKitWebView* view() const { return view_; }
    GtkWidget* window() const { return window_; }
    bool isMain() const { return isMain_; }
    // Called once the widget is being destroyed. This object can outlive it, because a queued
    // native call holds a shared pointer; the null pointers then make runScript, loadAddress and
    // loadHtml return without touching a dead view.
    void forgetView() {
        view_ = nullptr;
        window_ = nullptr;
    }

    Frame mainFrame() const {
        Frame frame;
        // The engine's page id serves as the identifier of the main frame, and 0 once the view is
        // gone. This reads view_, so it belongs on the main thread, unlike address().
        frame.identifier = view_ != nullptr ? static_cast<std::int64_t>(webkit_web_view_get_page_id(view_)) : 0;
        frame.isMain = true;
        frame.address = address();
        return frame;
    }

    // The text belongs to the view, so it is copied under the lock. A view without an address yet
    // gives an empty string.
    void noteAddress() {
        const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        address_ = uri != nullptr ? uri : "";
    }
    // Returns a copy made under the lock; a reference would let a reader on another thread see the
    // string while noteAddress replaces it.
    std::string address() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return address_;
    }

private:
    const int id_;
    WebKitWebView* view_;  // main thread only
    GtkWidget* window_;
    const bool isMain_;
    // Guards address_ alone; mutable so that the const reader can lock it.
    mutable std::mutex mutex_;
    std::string address_;
};

namespace {

// Null for an empty reference as well as for a browser of another class, so callers test the
// result before using it.
WebKitBrowser* asWebKit(const BrowserRef& browser) { return dynamic_cast<WebKitBrowser*>(browser.get()); }

// The switches of the client application that have a setting here.
struct SwitchSetting {
    std::string_view name;
    // A plain function pointer is enough because the lambdas below capture nothing, and it lets
    // the table be constexpr.
    void (*apply)(WebKitSettings*);
};

// A switch carries no value: its presence alone applies the entry. Entries named "enable" or
// "allow" turn something on, while "disable-fullscreen" passes FALSE. A switch that is not listed
// changes nothing and is only logged by applySwitches.
constexpr std::array kSwitchSettings = {
    SwitchSetting{"enable-javascript", [](WebKitSettings* s) { webkit_settings_set_enable_javascript(s, TRUE); }},
    SwitchSetting{"allow-javascript-open-windows",
                  [](WebKitSettings* s) { webkit_settings_set_javascript_can_open_windows_automatically(s, TRUE); }},
    SwitchSetting{"allow-javascript-access-clipboard",
                  [](WebKitSettings* s) { webkit_settings_set_javascript_can_access_clipboard(s, TRUE); }},
    SwitchSetting{"enable-caret-browsing", [](WebKitSettings* s) { webkit_settings_set_enable_caret_browsing(s, TRUE); }},
    SwitchSetting{"allow-access-from-files",
                  [](WebKitSettings* s) { webkit_settings_set_allow_file_access_from_file_urls(s, TRUE); }},
    SwitchSetting{"enable-image-load", [](WebKitSettings* s) { webkit_settings_set_auto_load_images(s, TRUE); }},
    SwitchSetting{"enable-site-specific-quirks",
                  [](WebKitSettings* s) { webkit_settings_set_enable_site_specific_quirks(s, TRUE); }},
    SwitchSetting{"enable-page-cache", [](WebKitSettings* s) { webkit_settings_set_enable_page_cache(s, TRUE); }},
    SwitchSetting{"enable-tab-to-links", [](WebKitSettings* s) { webkit_settings_set_enable_tabs_to_links(s, TRUE); }},
    SwitchSetting{"enable-local-storage",
                  [](WebKitSettings* s) { webkit_settings_set_enable_html5_local_storage(s, TRUE); }},
    SwitchSetting{"enable-databases", [](WebKitSettings* s) { webkit_settings_set_enable_html5_database(s, TRUE); }},
    SwitchSetting{"enable-webgl", [](WebKitSettings* s) { webkit_settings_set_enable_webgl(s, TRUE); }},
    SwitchSetting{"enable-accelerated-compositing",
                  [](WebKitSettings* s) {
                      webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
                  }},
    SwitchSetting{"enable-accelerated-2d-canvas",
                  [](WebKitSettings* s) { webkit_settings_set_enable_2d_canvas_acceleration(s, TRUE); }},
    SwitchSetting{"enable-developer-tools",
                  [](WebKitSettings* s) { webkit_settings_set_enable_developer_extras(s, TRUE); }},
    SwitchSetting{"disable-fullscreen", [](WebKitSettings* s) { webkit_settings_set_enable_fullscreen(s, FALSE); }},
};

// The web security of the engine stays on: with it off, a page of any
// origin inside the program's page could script that page and call native
// commands in its name.
constexpr std::string_view kKeptWebSecurity = "disable-web-security";

// Schemes the engine loads itself; a navigation to any other is an outside link.
constexpr std::array<std::string_view, 8> kEngineSchemes = {"http", "https", "file", "about", "data",
                                                            "blob", "javascript", scheme::kScheme};

// True means the navigation is left to the engine, false that onDecidePolicy stops it and offers
// it to the client. "HTTPS" is lowered to "https" and found in the list; "mailto" is not found and
// gives false.
bool engineLoads(const char* uri) {
    char* schemeText = uri != nullptr ? g_uri_parse_scheme(uri) : nullptr;
    if (schemeText == nullptr)
        return true;  // no scheme: the engine's own error
    std::string lowered(schemeText);
    g_free(schemeText);
    // Scheme names are compared without regard to case, and the ASCII version does not depend on
    // the locale.
    for (char& c : lowered)
        c = static_cast<char>(g_ascii_tolower(c));
    for (std::string_view known : kEngineSchemes)
        if (lowered == known)
            return true;
    return false;
}

// Maps a GLib error to the client's terms. A code has a meaning only within its domain, so each
// test compares the domain first; the same number in another domain falls through to other. The
// null case comes first because the later tests read the error.
LoadError loadErrorOf(const char* failingUri, const GError* error) {
    LoadError mapped;
    mapped.failedAddress = failingUri != nullptr ? failingUri : "";
    mapped.code = error != nullptr ? error->code : 0;
    mapped.text = error != nullptr && error->message != nullptr ? error->message : "";
    if (error == nullptr) {
        mapped.kind = LoadErrorKind::other;
    } else if (error->domain == WEBKIT_POLICY_ERROR) {
        // Intercepted or ignored by a policy decision: stopped, not failed.
        mapped.kind = LoadErrorKind::aborted;
    } else if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) {
        // A cancelled load was stopped on purpose, for example by a new navigation that replaced
        // it, so it counts as aborted as well.
        mapped.kind = LoadErrorKind::aborted;
    } else if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL) {
        mapped.kind = LoadErrorKind::unknownScheme;
    } else if (error->domain == WEBKIT_PLUGIN_ERROR && error->code == WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) {
        // The content was handed to a plugin or media player, so the load ends here without having
        // failed.
        mapped.kind = LoadErrorKind::aborted;
    } else {
        mapped.kind = LoadErrorKind::other;
    }
    return mapped;
}

// A JavaScript string literal of the text.
std::string scriptString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string literal = "\"";
    for (const char ch : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and pass the test for
        // control characters. As unsigned it is 195 and is copied through unchanged, which keeps
        // multi-byte characters whole.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            literal.push_back('\\');
            literal.push_back(ch);
        } else if (c < 0x20) {
            literal += "\\u00";
            literal.push_back(kHex[c >> 4]);
            literal.push_back(kHex[c & 0x0F]);
        } else {
            literal.push_back(ch);
        }
    }
    return literal + "\"";
}

// Answers the request with the resource's status, type and body. Runs on the main thread:
// answerNativeCall calls it directly for a refusal and through the loop for a worker's reply.
void finishSchemeRequest(WebKitURISchemeRequest* request, const Resource& resource) {
    // Copies the body, so the stream does not depend on the resource after this function returns.
    GBytes* bytes = g_bytes_new(resource.body.data(), resource.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(resource.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(resource.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, resource.mimeType.c_str());
    // The page's files are another origin than the native address.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    // Each call must reach the native side again; a stored reply would answer a later call with an
    // old result.
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes over the headers, which is why they are not released below with the
    // stream, the bytes and the response itself.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

// An empty path means the system has no usable temporary folder.
fs::path defaultCacheFolder() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    return ec ? fs::path() : temp / "ZORV_FX" / "Cache";
}

// The link names the running executable, so the result depends neither on the working directory
// nor on how the program was started. Empty when the link cannot be read.
fs::path programFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path();
}

// Turns the configured page into something the view can load: an absolute path becomes a file
// address, text that already has a scheme is kept, and the rest falls back to about:blank so that
// the view still has a page.
std::string pageLoadAddress(const std::string& pageAddress) {
    if (!pageAddress.empty() && pageAddress.front() == '/') {
        GError* error = nullptr;
        // Escapes what an address cannot hold, such as a space, which becomes %20. On failure it
        // returns null and fills in the error, which is freed below after it has been logged.
        gchar* uri = g_filename_to_uri(pageAddress.c_str(), nullptr, &error);
        if (uri != nullptr) {
            std::string address(uri);
            g_free(uri);
            return address;
        }
        LOG(ERROR) << "the page address is no usable file path, about:blank is shown: " << pageAddress << " ("
                   << (error != nullptr ? error->message : "") << ")";
        g_clear_error(&error);
        return "about:blank";
    }
    if (hasUriScheme(pageAddress))
        return pageAddress;
    LOG(ERROR) << "the page address is neither an absolute path nor an address, about:blank is shown: \""
               << pageAddress << "\"";
    return "about:blank";
}

// --- the signals ---

struct WebKitEngine::Signals {
    // The engine emits this when it is about to start a web process, the last moment at which the
    // folder and the start data can still reach the extension.
    static void onInitializeExtensions(WebKitWebContext* context, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        webkit_web_context_set_web_extensions_directory(context, engine->setup_.extensionFolder.c_str());
        const std::string name(kHostTypeProperty);
        const std::string value(kHostType);
        // The data is a pair of strings, property name and value, and the extension has to unpack
        // the same "(ss)" shape. The new variant is floating and the context takes it over, so
        // there is nothing to release here.
        webkit_web_context_set_web_extensions_initialization_user_data(
            context, g_variant_new("(ss)", name.c_str(), value.c_str()));
    }

    static void onNativeCall(WebKitURISchemeRequest* request, gpointer data) {
        static_cast<WebKitEngine*>(data)->answerNativeCall(request);
    }

    static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        if (!browser || engine->client_ == nullptr)
            return;
        // Noted before the client is called, so that the frame handed to it already carries the
        // address of this load.
        browser->noteAddress();
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                // The two reports are nested: loading turns true before the start of the load and
                // turns false after its end.
                engine->client_->onLoadingStateChange(browser, true);
                engine->client_->onLoadStart(browser, browser->mainFrame());
                break;
            case WEBKIT_LOAD_FINISHED:
                engine->client_->onLoadEnd(browser, browser->mainFrame());
                engine->client_->onLoadingStateChange(browser, false);
                break;
            // Nothing to report for these two, but the address noted above may have changed.
            case WEBKIT_LOAD_REDIRECTED:
            case WEBKIT_LOAD_COMMITTED:
                break;
        }
    }

    // A page can change its address without a load, by a fragment or through the history API. No
    // load event comes then, so the property itself is watched.
    static void onUriChanged(WebKitWebView* view, GParamSpec*, gpointer data) {
        if (const auto browser = static_cast<WebKitEngine*>(data)->browserOf(view))
            browser->noteAddress();
    }

    // The engine still sends its finished event after this signal, so the client gets onLoadError
    // first and onLoadEnd after it.
    static gboolean onLoadFailed(WebKitWebView* view, WebKitLoadEvent, gchar* failingUri, GError* error,
                                 gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        if (browser && engine->client_ != nullptr)
            engine->client_->onLoadError(browser, browser->mainFrame(), loadErrorOf(failingUri, error));
        return TRUE;  // the client's rules decide what is shown
    }

    // Decides for responses and for navigations. Returning FALSE leaves the decision to the
    // engine's default, TRUE means it has been made here.
    static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
                // Content the view cannot show is turned into a download, which goes on in
                // onDownloadStarted.
                webkit_policy_decision_download(decision);
                return TRUE;
            }
            return FALSE;
        }
        // The remaining types, a navigation and a new window, share this decision class, so the
        // cast holds for both.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = webkit_uri_request_get_uri(request);
        if (engineLoads(uri))
            return FALSE;
        // An outside link: the client may hand it to the system; the page stays.
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        if (browser && engine->client_ != nullptr)
            engine->client_->onOutsideProtocol(browser, uri);
        // Ignored even when there is no browser or client to tell.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Builds the pop-up but leaves it hidden until the engine reports it ready. The view returned
    // must be related to the opener, which the engine requires for a window opened by script.
    static GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction*, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        // A pop-up: a window of its own, sharing the opener's web process.
        GtkWidget* popup = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, nullptr));
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
        gtk_window_set_title(GTK_WINDOW(window), kTopLevelTitle);
        gtk_container_add(GTK_CONTAINER(window), popup);
        // Registered before the engine gets the view back, so that its first load signals already
        // find a browser.
        engine->addView(WEBKIT_WEB_VIEW(popup), window, false);
        g_signal_connect(popup, "ready-to-show", G_CALLBACK(onReadyToShow), engine);
        return popup;
    }

    static void onReadyToShow(WebKitWebView* view, gpointer data) {
        if (const auto browser = static_cast<WebKitEngine*>(data)->browserOf(view))
            gtk_widget_show_all(browser->window());
    }

    // The page asked for its own closing, as window.close() does. This applies to the main view
    // too, whose close button onMainDeleteEvent refuses. Destroying the window runs
    // onViewDestroyed and removes the map entry, so the local shared pointer keeps the browser
    // alive until the end.
    static void onClose(WebKitWebView* view, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        if (!browser || engine->client_ == nullptr)
            return;
        if (engine->client_->onCloseRequested(browser) == Permission::allowed && browser->window() != nullptr)
            gtk_widget_destroy(browser->window());
    }

    // The close button of a window: the main view's window stays; a
    // pop-up's closes as the client allows.
    static gboolean onMainDeleteEvent(GtkWidget*, GdkEvent*, gpointer) { return TRUE; }

    // The signal names the window, not the view, hence the search. FALSE lets GTK go on and
    // destroy the window, TRUE keeps it open; a window with no entry, or no client to ask, closes.
    static gboolean onPopupDeleteEvent(GtkWidget* window, GdkEvent*, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        for (const auto& [view, browser] : engine->browsers_) {
            if (browser->window() == window && engine->client_ != nullptr)
                return engine->client_->onCloseRequested(browser) == Permission::allowed ? FALSE : TRUE;
        }
        return FALSE;
    }

    // The client hears of the closing while the browser is still in the map and still knows its
    // view; only then is the entry erased and the pointers cleared. A view that has no entry is
    // skipped, so a closing is reported once.
    static void onViewDestroyed(GtkWidget* widget, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
        const auto it = engine->browsers_.find(view);
        if (it == engine->browsers_.end())
            return;
        // A copy of the pointer, because erasing the entry would otherwise release the browser
        // before forgetView is called.
        const std::shared_ptr<WebKitBrowser> browser = it->second;
        if (engine->client_ != nullptr)
            engine->client_->onBrowserClosed(browser);
        engine->browsers_.erase(it);
        browser->forgetView();
    }

    // Only the process is gone: the view, its window and its map entry remain, and the client
    // decides what happens next.
    static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                       gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        LOG(WARNING) << "the engine's web process ended, reason= " << static_cast<int>(reason);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        if (browser && engine->client_ != nullptr)
            engine->client_->onRendererTerminated(browser);
    }

    // Takes the console lines that arrive from the web process. Other message names return FALSE
    // and stay with the engine; a console message of the wrong shape is dropped but still counts
    // as handled.
    static gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        if (std::strcmp(webkit_user_message_get_name(message), "console") != 0)
            return FALSE;
        GVariant* parameters = webkit_user_message_get_parameters(message);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(view);
        // The shape is checked before unpacking, because g_variant_get treats a format that does
        // not match as a programming error.
        if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssu)")) || !browser ||
            engine->client_ == nullptr)
            return TRUE;
        const char* text = nullptr;
        const char* source = nullptr;
        guint32 line = 0;
        // The "&s" form lends pointers into the message instead of copies, so they are not freed
        // and hold only while the message lives.
        g_variant_get(parameters, "(&s&su)", &text, &source, &line);
        engine->client_->onConsoleMessage(browser, text, source, static_cast<int>(line));
        return TRUE;
    }

    // The context reports the download, but the question of where to save it comes from the
    // download object, so each one gets its own handler.
    static void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
        g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
    }

    static gboolean onDecideDestination(WebKitDownload* download, gchar* suggested, gpointer data) {
        auto* engine = static_cast<WebKitEngine*>(data);
        const std::shared_ptr<WebKitBrowser> browser = engine->browserOf(webkit_download_get_web_view(download));
        // Stays empty without a browser or client, or when the client declines, and the download
        // is then cancelled. Past that check the browser is therefore known to be set.
        std::optional<DownloadTarget> target;
        if (browser && engine->client_ != nullptr)
            target = engine->client_->onDownloadRequested(browser, suggested != nullptr ? suggested : "");
        if (!target) {
            webkit_download_cancel(download);
            return TRUE;
        }
        if (!target->showDialog) {
            webkit_download_set_destination(download, target->path.c_str());
            return TRUE;
        }
        // The save dialog, prefilled; it runs on the main loop without a
        // loop of its own, so a quit is never held up by it.
        GtkWindow* parent = browser->window() != nullptr && GTK_IS_WINDOW(browser->window())
                                ? GTK_WINDOW(browser->window())
                                : nullptr;
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        const fs::path path(target->path);
        // A target such as /home/u/a.zip opens the dialog in /home/u with the name a.zip filled
        // in. Without a path only the name suggested by the server or page is used.
        if (!target->path.empty()) {
            gtk_file_chooser_set_current_folder(files, path.parent_path().c_str());
            gtk_file_chooser_set_current_name(files, path.filename().c_str());
        } else if (suggested != nullptr) {
            gtk_file_chooser_set_current_name(files, suggested);
        }
        // The dialog holds its own reference to the download until it is released, since the
        // answer arrives long after this handler has returned.
        g_object_set_data_full(G_OBJECT(chooser), "download", g_object_ref(download), g_object_unref);
        g_signal_connect(chooser, "response", G_CALLBACK(onSaveChosen), nullptr);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
        // No destination is set yet: the download waits until onSaveChosen names one or cancels
        // it.
        return TRUE;
    }

    static void onSaveChosen(GtkNativeDialog* dialog, gint response, gpointer) {
        auto* download = static_cast<WebKitDownload*>(g_object_get_data(G_OBJECT(dialog), "download"));
        // Null when the user cancels and also when the choice has no local path; both cancel the
        // download.
        gchar* chosen = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
        if (chosen != nullptr)
            webkit_download_set_destination(download, chosen);
        else
            webkit_download_cancel(download);
        g_free(chosen);
        // Ends the reference from the dialog's creation, and with the dialog goes the reference it
        // held on the download.
        g_object_unref(dialog);
    }
};

// --- WebKitEngine ---

WebKitEngine::WebKitEngine(EngineSetup setup) : setup_(std::move(setup)) {}

WebKitEngine::~WebKitEngine() {
    // The views go first: their destroy handlers still use this object and its client.
    destroyViews();
    if (context_ != nullptr)
        g_object_unref(context_);
    if (dataManager_ != nullptr)
        g_object_unref(dataManager_);
    if (settings_ != nullptr)
        g_object_unref(settings_);
}

// Unlike gtk_init, this reports a missing display to the caller instead of ending the process.
bool WebKitEngine::openDisplay() { return gtk_init_check(nullptr, nullptr) != FALSE; }

void WebKitEngine::start(IEngineApplication& application) {
    // A second call does nothing; the context tells whether the engine has been started.
    if (context_ != nullptr)
        return;
    settings_ = webkit_settings_new();
    // The product part of the identification text: "... ZORV FX/1.0 (Desktop)".
    webkit_settings_set_user_agent_with_application_details(settings_, setup_.applicationName.c_str(),
                                                             setup_.applicationVersion.c_str());
    // Standard output is never read: no console line may go there.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings_, FALSE);
    // The settings already exist here, so applySwitches works when called from this hook. The
    // context does not exist yet.
    application.onBeforeEngineStart();

    const std::string cache = setup_.cacheFolder.string();
    // Cache and lasting site data share one folder.
    dataManager_ = webkit_website_data_manager_new("base-cache-directory", cache.c_str(), "base-data-directory",
                                                   cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
    // The extension's folder is set before the first view exists: the
    // first web process asks for it.
    g_signal_connect(context_, "initialize-web-extensions", G_CALLBACK(Signals::onInitializeExtensions), this);
    webkit_web_context_register_uri_scheme(context_, std::string(scheme::kScheme).c_str(), Signals::onNativeCall, this,
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    // Lets the page's fetch calls, which come from another origin, reach the scheme under the CORS
    // rules; the allow-origin header in finishSchemeRequest then opens the reply to them.
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(scheme::kScheme).c_str());
    g_signal_connect(context_, "download-started", G_CALLBACK(Signals::onDownloadStarted), this);
    // Last, because setCookieSchemes needs the data manager and fails before it exists.
    application.onContextInitialized();
}

// The pointers are borrowed and must stay valid as long as views or native calls exist. Until this
// has run, native calls get a 403, and a view that is created is not announced to the client.
void WebKitEngine::attach(IEngineClient& client, NativeCallWorker& worker, IMainLoop& loop) {
    client_ = &client;
    worker_ = &worker;
    loop_ = &loop;
}

std::shared_ptr<WebKitBrowser> WebKitEngine::addView(WebKitWebView* view, GtkWidget* window, bool isMain) {
    // Identifiers count up and are not given out again, even after a browser has closed.
    auto browser = std::make_shared<WebKitBrowser>(nextBrowserId_++, view, window, isMain);
    // Entered before the signals are connected and the client is told, since the handlers find the
    // browser through this map.
    browsers_[view] = browser;
    g_signal_connect(view, "load-changed", G_CALLBACK(Signals::onLoadChanged), this);
    g_signal_connect(view, "notify::uri", G_CALLBACK(Signals::onUriChanged), this);
    g_signal_connect(view, "load-failed", G_CALLBACK(Signals::onLoadFailed), this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::onDecidePolicy), this);
    g_signal_connect(view, "create", G_CALLBACK(Signals::onCreate), this);
    g_signal_connect(view, "close", G_CALLBACK(Signals::onClose), this);
    g_signal_connect(view, "destroy", G_CALLBACK(Signals::onViewDestroyed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(Signals::onWebProcessTerminated), this);
    g_signal_connect(view, "user-message-received", G_CALLBACK(Signals::onUserMessage), this);
    if (isMain)
        g_signal_connect(window, "delete-event", G_CALLBACK(Signals::onMainDeleteEvent), nullptr);
    else
        g_signal_connect(window, "delete-event", G_CALLBACK(Signals::onPopupDeleteEvent), this);
    if (client_ != nullptr)
        client_->onBrowserCreated(browser);
    return browser;
}

// Hands out a shared pointer, so a handler keeps its browser even if the view is destroyed during
// the call. Null for a view that is not, or no longer, registered.
std::shared_ptr<WebKitBrowser> WebKitEngine::browserOf(WebKitWebView* view) const {
    const auto it = browsers_.find(view);
    return it == browsers_.end() ? nullptr : it->second;
}

// Needs start to have run and returns null otherwise. A parent other than 0 is an X11 window that
// the view is embedded in through a GtkPlug; with 0 the view gets a top-level window of its own.
BrowserRef WebKitEngine::createMainView(std::uint32_t parentWindow, const std::string& address) {
    if (context_ == nullptr)
        return nullptr;
    GtkWidget* window = nullptr;
    if (parentWindow != 0) {
        window = gtk_plug_new(static_cast<Window>(parentWindow));
    } else {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window), kTopLevelTitle);
    }
    gtk_window_set_default_size(GTK_WINDOW(window), kViewWidth, kViewHeight);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings_, nullptr));
    // A minimum, where the default size above is only the window's first size.
    gtk_widget_set_size_request(view, kViewWidth, kViewHeight);
    // The container takes over the floating reference of the new view, so destroying the window
    // destroys the view with it.
    gtk_container_add(GTK_CONTAINER(window), view);
    // Registered before the load begins, so that its first signals are not missed.
    std::shared_ptr<WebKitBrowser> browser = addView(WEBKIT_WEB_VIEW(view), window, true);
    gtk_widget_show_all(window);
    if (parentWindow != 0)
        setWindowClass(window, kBrowserWindowClass);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    // Makes the address readable from other threads at once, before the first load signal arrives.
    browser->noteAddress();
    return browser;
}

// Starts the script and returns; with no callback given, neither its result nor an error comes
// back.
void WebKitEngine::runScript(const BrowserRef& browser, const std::string& script) {
    WebKitBrowser* b = asWebKit(browser);
    if (b == nullptr || b->view() == nullptr)
        return;
    // Broken UTF-8 is replaced, and the length can change: one bad byte becomes the three bytes of
    // U+FFFD. That is why the length passed on is measured again.
    gchar* valid = g_utf8_make_valid(script.data(), static_cast<gssize>(script.size()));
    webkit_web_view_evaluate_javascript(b->view(), valid, static_cast<gssize>(std::strlen(valid)), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    g_free(valid);
}

void WebKitEngine::destroyViews() {
    // Pop-ups first, the main view last.
    std::vector<GtkWidget*> windows;
    GtkWidget* mainWindow = nullptr;
    // The windows are collected first, because each gtk_widget_destroy below runs onViewDestroyed,
    // which erases from browsers_ and would upset a loop over it.
    for (const auto& [view, browser] : browsers_) {
        if (browser->isMain())
            mainWindow = browser->window();
        else if (browser->window() != nullptr)
            windows.push_back(browser->window());
    }
    if (mainWindow != nullptr)
        windows.push_back(mainWindow);
    for (GtkWidget* window : windows)
        gtk_widget_destroy(window);
    browsers_.clear();
}

// Starts on the main thread, makes the call on the worker and finishes the request on the main
// thread again, so a slow native call does not hold up the interface.
void WebKitEngine::answerNativeCall(WebKitURISchemeRequest* request) {
    std::optional<scheme::SchemeCall> call = scheme::parseSchemeAddress(webkit_uri_scheme_request_get_uri(request));
    if (!call || client_ == nullptr || worker_ == nullptr || loop_ == nullptr) {
        LOG(WARNING) << "native call refused, not made by the page's own request: "
                     << webkit_uri_scheme_request_get_uri(request);
        finishSchemeRequest(request, Resource{403, std::string(kNativeReplyType), {}});
        return;
    }
    const std::shared_ptr<WebKitBrowser> browser = browserOf(webkit_uri_scheme_request_get_web_view(request));
    // The request itself names only the view, so the frame is filled in from what the address
    // carries.
    Frame frame;
    frame.identifier = static_cast<std::int64_t>(call->frameId);
    frame.isMain = call->frameIsMain;
    frame.address = std::move(call->frameAddress);
    // Keeps the request alive until the reply is sent, after this handler has returned. The posted
    // task gives the reference back.
    g_object_ref(request);
    // Copied so that the task does not reach into the engine's fields from the worker thread.
    IEngineClient* client = client_;
    IMainLoop* loop = loop_;
    // The task holds the browser by shared pointer; the view may be destroyed before its turn
    // comes. When the client gives no resource, the page gets a 403.
    worker_->submit([client, loop, request, browser, frame = std::move(frame),
                     address = std::move(call->address)](bool stopped) {
        // Stopped: the call is not made, and the page's request fails.
        Resource resource = stopped ? nativeCallResponse({})
                                    : client->onResourceRequest(browser, frame, address)
                                          .value_or(Resource{403, std::string(kNativeReplyType), {}});
        // Even a stopped call comes through here, because the request has to be finished and its
        // reference dropped on the main thread.
        loop->post([request, resource = std::move(resource)] {
            finishSchemeRequest(request, resource);
            g_object_unref(request);
        });
    });
}

// --- IBrowserEngine ---

void WebKitEngine::applySwitches(std::span<const std::string_view> switches) {
    // Settings exist only after start has created them; before that the switches are dropped.
    if (settings_ == nullptr)
        return;
    // Names must match exactly. The first matching entry is applied and ends the search; a name
    // without an entry is only logged.
    for (std::string_view name : switches) {
        bool applied = false;
        for (const SwitchSetting& setting : kSwitchSettings) {
            if (setting.name == name) {
                setting.apply(settings_);
                applied = true;
                break;
            }
        }
        if (applied)
            continue;
        if (name == kKeptWebSecurity)
            LOG(WARNING) << "browser switch " << name << " not applied: the page keeps the engine's web security";
        else
            LOG(INFO) << "browser switch " << name << " has no setting in this engine, not applied";
    }
}

// The policy covers all schemes at once, so the list given serves only the log line. False means
// that there is no data manager yet, or no cookie manager.
bool WebKitEngine::setCookieSchemes(std::span<const std::string_view> schemes) {
    WebKitCookieManager* cookies =
        dataManager_ != nullptr ? webkit_website_data_manager_get_cookie_manager(dataManager_) : nullptr;
    if (cookies == nullptr)
        return false;
    // The engine keeps cookies for every scheme it loads itself; the page's
    // are kept whatever their origin.
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    std::string list;
    for (std::string_view s : schemes)
        list += (list.empty() ? "" : ", ") + std::string(s);
    LOG(INFO) << "cookies kept for: " << list;
    return true;
}

void WebKitEngine::setGlobalText(const BrowserRef& browser, const Frame& frame, std::string_view name,
                                 std::string_view value) {
    // The extension sets the host type in every script context itself; this
    // reaches the main frame only.
    if (!frame.isMain)
        return;
    // Both texts become quoted literals, so name a and value b give window["a"] = "b"; and a quote
    // inside the value cannot end the string early.
    runScript(browser, "window[" + scriptString(name) + "] = " + scriptString(value) + ";");
}

void WebKitEngine::loadAddress(const BrowserRef& browser, std::string_view address) {
    WebKitBrowser* b = asWebKit(browser);
    if (b == nullptr || b->view() == nullptr)
        return;
    // The string copy supplies the terminating NUL that a string_view does not promise.
    webkit_web_view_load_uri(b->view(), std::string(address).c_str());
}

// Shows the given text under the address that failed, so the view keeps reporting that address and
// a reload tries it again. With no base address, relative links in the text do not resolve.
void WebKitEngine::loadHtml(const BrowserRef& browser, const Frame&, std::string_view html,
                            std::string_view failedAddress) {
    WebKitBrowser* b = asWebKit(browser);
    if (b == nullptr || b->view() == nullptr)
        return;
    const std::string content(html);
    const std::string address(failedAddress);
    webkit_web_view_load_alternate_html(b->view(), content.c_str(), address.c_str(), nullptr);
}

// Reads only the locked copy, not the view, so it may be called from any thread and still gives
// the last address after the view has closed. Empty for a browser that is not one of this
// engine's.
std::string WebKitEngine::mainFrameAddress(const BrowserRef& browser) {
    WebKitBrowser* b = asWebKit(browser);
    return b != nullptr ? b->address() : std::string();
}

}  // namespace webrunlet::webkit
