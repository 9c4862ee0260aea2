// The web-process extension of the browser sub-process: the engine loads it
// into each of its web processes. It gives every script context the host
// type, tells the browser side which frame asks for a native call, and
// passes the page's console messages on. Built alone (no library of ours
// but the header-only address format), and never with a sanitizer: the
// engine's web process is no program of ours.
#include <webkit2/webkit-web-extension.h>

#include <sys/random.h>

#include <map>
#include <string>

#include "src/AudioProcessor/Webrunlet/NativeCallScheme.h"

namespace {

namespace scheme = webrunlet::scheme;

std::string hostTypeName = "hostType";
std::string hostTypeValue;

// Each document gets a secret of its own; its requests to the native
// address carry it, so the rewrite knows the asking frame. Documents of
// other frames cannot read it, and a new document of the frame gets a new one.
std::map<std::string, WebKitFrame*> framesBySecret;
std::map<WebKitFrame*, std::string> secretOfFrame;

// Wraps the document's XMLHttpRequest.open and fetch so that an address
// beginning with the native prefix carries the tag. The tag is held by the
// closure, not by any global.
constexpr const char* kTagScript = R"js((function (tag) {
  'use strict';
  var prefix = 'http://native/';
  function tagged(url) {
    var text = String(url);
    return text.lastIndexOf(prefix, 0) === 0 ? tag + text.substring(prefix.length) : url;
  }
  var open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function () {
    var args = Array.prototype.slice.call(arguments);
    if (args.length > 1) args[1] = tagged(args[1]);
    return open.apply(this, args);
  };
  if (typeof window.fetch === 'function') {
    var originalFetch = window.fetch;
    window.fetch = function (input, init) {
      if (typeof input === 'string' || (typeof URL === 'function' && input instanceof URL)) input = tagged(input);
      return originalFetch.call(this, input, init);
    };
  }
}))js";

bool newSecret(std::string& secret) {
    unsigned char bytes[16];
    std::size_t have = 0;
    while (have < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + have, sizeof bytes - have, 0);
        if (got <= 0)
            return false;
        have += static_cast<std::size_t>(got);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    secret.clear();
    for (const unsigned char b : bytes) {
        secret.push_back(kHex[b >> 4]);
        secret.push_back(kHex[b & 0x0F]);
    }
    return true;
}

void forgetFrame(gpointer, GObject* gone) {
    auto* frame = reinterpret_cast<WebKitFrame*>(gone);
    const auto it = secretOfFrame.find(frame);
    if (it == secretOfFrame.end())
        return;
    framesBySecret.erase(it->second);
    secretOfFrame.erase(it);
}

void tagDocument(WebKitFrame* frame, JSCContext* context) {
    std::string secret;
    if (!newSecret(secret))
        return;  // untagged: the document's native calls are refused
    const auto known = secretOfFrame.find(frame);
    if (known == secretOfFrame.end()) {
        g_object_weak_ref(G_OBJECT(frame), forgetFrame, nullptr);
    } else {
        framesBySecret.erase(known->second);
    }
    secretOfFrame[frame] = secret;
    framesBySecret[secret] = frame;

    JSCValue* wrap = jsc_context_evaluate(context, kTagScript, -1);
    if (wrap == nullptr)
        return;
    if (jsc_value_is_function(wrap)) {
        const std::string tag = std::string(scheme::kNativePrefix) + std::string(scheme::kFrameTag) + secret + "/";
        JSCValue* done = jsc_value_function_call(wrap, G_TYPE_STRING, tag.c_str(), G_TYPE_NONE);
        if (done != nullptr)
            g_object_unref(done);
    }
    g_object_unref(wrap);
    if (jsc_context_get_exception(context) != nullptr)
        jsc_context_clear_exception(context);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage*, WebKitFrame* frame, gpointer) {
    if (world != webkit_script_world_get_default())
        return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    if (context == nullptr)
        return;
    // A plain property: writable, enumerable, deletable.
    JSCValue* global = jsc_context_get_global_object(context);
    JSCValue* value = jsc_value_new_string(context, hostTypeValue.c_str());
    jsc_value_object_set_property(global, hostTypeName.c_str(), value);
    g_object_unref(value);
    g_object_unref(global);
    tagDocument(frame, context);
    g_object_unref(context);
}

gboolean onSendRequest(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
    const char* uri = webkit_uri_request_get_uri(request);
    if (uri == nullptr)
        return FALSE;
    const std::string_view address(uri);
    // Only the rewrite below may name the scheme.
    if (address.starts_with(scheme::kSchemePrefix))
        return TRUE;
    if (!address.starts_with(scheme::kNativePrefix))
        return FALSE;
    scheme::SchemeCall call;
    if (std::optional<scheme::TaggedAddress> tagged = scheme::splitFrameTag(address)) {
        call.address = std::move(tagged->address);
        if (const auto it = framesBySecret.find(tagged->secret); it != framesBySecret.end()) {
            WebKitFrame* frame = it->second;
            const char* frameUri = webkit_frame_get_uri(frame);
            call.frameAddress = frameUri != nullptr ? frameUri : "";
            call.frameIsMain = webkit_frame_is_main_frame(frame) != FALSE;
            call.frameId = webkit_frame_get_id(frame);
        }
    } else {
        call.address = std::string(address);
    }
    webkit_uri_request_set_uri(request, scheme::schemeAddressOf(call).c_str());
    return FALSE;
}

void onConsoleMessage(WebKitWebPage* page, WebKitConsoleMessage* message, gpointer) {
    const char* text = webkit_console_message_get_text(message);
    const char* source = webkit_console_message_get_source_id(message);
    GVariant* parameters = g_variant_new("(ssu)", text != nullptr ? text : "", source != nullptr ? source : "",
                                         webkit_console_message_get_line(message));
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("console", parameters), nullptr, nullptr,
                                         nullptr);
}

void onPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "send-request", G_CALLBACK(onSendRequest), nullptr);
    if (g_signal_lookup("console-message-sent", WEBKIT_TYPE_WEB_PAGE) != 0)
        g_signal_connect(page, "console-message-sent", G_CALLBACK(onConsoleMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    if (data != nullptr && g_variant_is_of_type(const_cast<GVariant*>(data), G_VARIANT_TYPE("(ss)"))) {
        const char* name = nullptr;
        const char* value = nullptr;
        g_variant_get(const_cast<GVariant*>(data), "(&s&s)", &name, &value);
        hostTypeName = name;
        hostTypeValue = value;
    }
    g_signal_connect(extension, "page-created", G_CALLBACK(onPageCreated), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(onWindowObjectCleared),
                     nullptr);
}
