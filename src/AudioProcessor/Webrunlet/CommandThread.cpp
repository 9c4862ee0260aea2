#include "src/AudioProcessor/Webrunlet/CommandThread.h"

#include <glog/logging.h>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/Webrunlet/WebrunletLog.h"

namespace webrunlet {

void postQuit(IMainLoop& loop) {
    loop.post([&loop] { loop.quit(); });
}

int ReadCommandThread(zorv::process::PipeEnd& commands, const CommandTarget& target, IMainLoop& loop) {
    LOG(INFO) << "ReadCommandThread start";
    try {
        for (;;) {
            std::string command = zorv::pipe::ReadPipeString(commands);
            LOG(INFO) << "Got command:" << command;
            if (zorv::pipe::isQuitCommand(command))
                break;
            BrowserRef browser = target.mainBrowser ? target.mainBrowser() : nullptr;
            if (!browser) {
                LOG(ERROR) << "[ERROR]main browser not ready, skip to executecommand:" << command;
                continue;
            }
            // The script runs when the loop gets to it; nothing waits for it.
            loop.post([run = target.runScript, browser = std::move(browser), script = std::move(command)] {
                if (run)
                    run(browser, script);
            });
        }
    } catch (const zorv::pipe::CPipeException& e) {
        LOG(ERROR) << "Get Pipe exception, terminate CEF";
        LOG(INFO) << "ReadCommandThread, the command pipe ended: " << e.what();
    } catch (const std::bad_alloc&) {
        // No memory for a frame: the stream is lost as after a broken pipe.
        LOG(ERROR) << "Get Pipe exception, terminate CEF";
    }
    postQuit(loop);
    LOG(INFO) << "ReadCommandThread end";
    flushLogs();
    return 0;
}

}  // namespace webrunlet
