/*
 * Sets up a ClientHandler on a fake engine in a new temporary folder that holds a minimal index
 * page, joined to the native-call host through its pipe ends. The destructor takes this down in a
 * fixed order: the handler, then the host, then the files they may have used.
 */
#include "tests/support/webrunlet/HandlerRig.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

#include "src/AudioProcessor/Webrunlet/PageAddress.h"

namespace webrunlet::test {

namespace fs = std::filesystem;

namespace {
fs::path makeRoot() {
    std::string pattern = (fs::temp_directory_path() / "zorv-webrunlet-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    return pattern;
}
}  // namespace

HandlerRig::HandlerRig(const Adjust& adjust, NativeCallHost::Answer answer)
    : root(makeRoot()), html(root / "HTML"), host(std::move(answer)) {
    fs::create_directories(html);
    std::ofstream(html / "index.html") << "<html></html>";
    ClientHandlerSettings settings;
    settings.workingDirectory = root.string();
    settings.pageAddress = (html / "index.html").string();
    settings.documentsFolder = (root / "Documents").string();
    // Runs after the defaults are set and before the handler is built, so a test overrides just
    // the settings it cares about.
    if (adjust)
        adjust(settings);
    handler = std::make_unique<ClientHandler>(engine, std::move(settings), host.takeCallWriteEnd(),
                                              host.takeReplyReadEnd());
    // The handler receives the engine first and is attached afterwards, so no client event can
    // reach it while it is being constructed.
    engine.attach(handler.get());
}

HandlerRig::~HandlerRig() {
    handler.reset();  // closes the child's ends: the host's thread ends
    host.vanish();
    std::error_code ec;
    fs::remove_all(root, ec);
}

std::string HandlerRig::pageAddress(const std::string& name) const { return fileAddressOf(html / name); }

BrowserRef HandlerRig::createMainBrowser() { return engine.created(pageAddress()); }

}  // namespace webrunlet::test
