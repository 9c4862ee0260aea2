#pragma once

#include <functional>
#include <string>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/Webrunlet/BrowserEngine.h"

// The sub-process's threading core, without an engine: the command thread
// reads the host's scripts and posts them to the main loop, and ends the
// program by posting the quit. It never touches the engine and never waits
// for the main loop, so neither a busy page nor a silent host stalls the
// other side.
namespace webrunlet {

// The loop that runs the engine (GTK's main loop in the program, a plain
// task loop in the tests). post() may be called from any thread and never
// waits for the task; quit() is called on the loop itself.
class IMainLoop {
public:
    virtual ~IMainLoop() = default;
    virtual void post(std::function<void()> task) = 0;
    virtual void quit() = 0;
};

// What the command thread needs: the main browser (any thread) and a way
// to run a script in its main frame, called on the main loop.
struct CommandTarget {
    std::function<BrowserRef()> mainBrowser;
    std::function<void(const BrowserRef& browser, const std::string& script)> runScript;
};

// Posts the quit to the loop: the loop ends once it gets there.
void postQuit(IMainLoop& loop);

// The command thread. Reads one frame after another from the command pipe:
// "quit" (exactly) leaves the loop, any other text (the empty one too) is
// posted to the main loop as a script of the main browser, or dropped with
// an error line while there is none. A pipe that breaks ends the loop the
// same way. Both ways post the quit, log the end, flush and answer 0.
int ReadCommandThread(zorv::process::PipeEnd& commands, const CommandTarget& target, IMainLoop& loop);

}  // namespace webrunlet
