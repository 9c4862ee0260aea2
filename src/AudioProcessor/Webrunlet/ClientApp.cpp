/*
 * Hands the engine the constants from the header at each stage: switches before it starts, cookie
 * schemes once its context is ready, the host type for each new script context, and the DPI switch
 * for a child process when the flag is set.
 */
#include "src/AudioProcessor/Webrunlet/ClientApp.h"

#include <glog/logging.h>

#include <string>

namespace webrunlet {

void ClientApp::onBeforeEngineStart() {
    LOG(INFO) << "ClientApp::OnBeforeCommandLineProcessing() , Append command-line switch for browser setting.";
    engine_.applySwitches(kBrowserSwitches);
    // Built for the log alone; the engine has already received the array itself.
    std::string commandLine;
    for (std::string_view name : kBrowserSwitches) {
        if (!commandLine.empty())
            commandLine += ' ';
        commandLine += "--";
        commandLine += name;
    }
    LOG(INFO) << "ClientApp::OnBeforeCommandLineProcessing() , command_line: " << commandLine;
}

void ClientApp::onContextInitialized() {
    LOG(INFO) << "ClientApp::OnContextInitialized()";
    if (!engine_.setCookieSchemes(kCookieSchemes))
        LOG(WARNING) << "fail to get the global cookie manager!";
}

void ClientApp::onContextCreated(const BrowserRef& browser, const Frame& frame) {
    engine_.setGlobalText(browser, frame, kHostTypeProperty, kHostType);
}

void ClientApp::onBeforeChildProcessLaunch(std::vector<std::string>& arguments) {
    if (dpiAware())
        arguments.emplace_back(kDpiAwareSwitch);
}

}  // namespace webrunlet
