#include "src/AudioProcessor/CefIntegration/IWebview.h"

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/utility/QzLog.h"

void IWebviewDelegate::onWebviewEvent(IWebview* /*webview*/, const std::string& /*text*/) {}

std::string IWebviewDelegate::handleNativeCommand(const std::string& /*name*/, const std::string& /*argument*/) {
    return {};
}

bool IWebview::evaluateJavaScriptQuietly(const std::string& script) {
    try {
        evaluateJavaScript(script);
        // A script above the frame limit is dropped (and logged) by the host.
        return script.size() <= zorv::pipe::kMaxFrameBytes;
    } catch (const zorv::pipe::CPipeException& e) {
        if (!quietFailureLogged_.exchange(true, std::memory_order_relaxed))
            qzLog(__FILE__, __LINE__, "script not run, the page cannot be reached (%s); further failures are not logged",
                  e.what());
        return false;
    }
}
