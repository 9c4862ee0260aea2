#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "tests/support/webrunlet/FakeBrowserEngine.h"
#include "tests/support/webrunlet/NativeCallHost.h"

namespace webrunlet::test {

// A client handler as the sub-process sets it up, on a fake engine and a
// host on real pipes, in a temporary install folder:
//   <root>/HTML/index.html  the start-up page (the record's page address)
//   <root>                  the working directory (console.log)
//   <root>/Documents        the documents folder (made by the first download)
class HandlerRig {
public:
    using Adjust = std::function<void(ClientHandlerSettings&)>;

    explicit HandlerRig(const Adjust& adjust = {}, NativeCallHost::Answer answer = {});
    ~HandlerRig();
    HandlerRig(const HandlerRig&) = delete;
    HandlerRig& operator=(const HandlerRig&) = delete;

    // "file://" address of a file below <root>/HTML.
    std::string pageAddress(const std::string& name = "index.html") const;
    // The main browser, created and showing the start-up page.
    BrowserRef createMainBrowser();

    std::filesystem::path root;
    std::filesystem::path html;
    NativeCallHost host;
    FakeBrowserEngine engine;
    std::unique_ptr<ClientHandler> handler;
};

}  // namespace webrunlet::test
