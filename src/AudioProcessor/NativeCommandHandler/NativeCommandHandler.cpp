#include "src/AudioProcessor/NativeCommandHandler/NativeCommandHandler.h"

#include "import/QzModel/ScopeLogger.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"
#include "src/AudioProcessor/utility/QzLog.h"

NativeCommandHandler::~NativeCommandHandler() = default;

void NativeCommandHandler::handle(NativeContext& context) const {
    const auto entry = commandMap_.find(context.command);
    if (entry != commandMap_.end() && entry->second)
        entry->second(context);
}

// Both go through the quiet script path: a page whose process has gone costs
// one log line for the web view, never an exception in the command.
void NativeCommandHandler::keepPromise(IWebview* webview, int id) {
    if (webview != nullptr)
        webview->evaluateJavaScriptQuietly("Native.keepPromise(" + std::to_string(id) + ")");
}

void NativeCommandHandler::performPromiseAction(IWebview* webview, std::string_view action, int id,
                                                const Json::Value& value) {
    QZ_SCOPE_LOG("NativeCommandHandler::performPromiseAction");
    const std::string head = "Native.promiseAction(" + std::to_string(id) + ",'" + std::string(action) + "',";
    const std::string script = head + zorv::native::styledJsonText(value) + ")";
    // The login window answers with the account token; it never goes into a log.
    const bool holdsToken = value.isObject() && value.isMember("token");
    const std::string logged = holdsToken ? head + "<value with a token, not logged>)" : script;
    if (webview == nullptr) {
        qzLog(__FILE__, __LINE__, "no web view, script not run: %s", logged.c_str());
        return;
    }
    qzLog(__FILE__, __LINE__, "execute script: %s", logged.c_str());
    webview->evaluateJavaScriptQuietly(script);
}
