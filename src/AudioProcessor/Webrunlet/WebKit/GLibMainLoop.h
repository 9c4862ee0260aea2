#pragma once

#include <glib.h>

#include "src/AudioProcessor/Webrunlet/CommandThread.h"

namespace webrunlet::webkit {

// The program's main loop: GLib's default context, on the main thread,
// where every GTK and engine call runs. A post from any thread always
// queues an idle source and returns. (g_main_context_invoke would run the
// task at once on a thread that can take the context, which is any thread
// before the loop runs: GTK would then be called off the main thread.)
class GLibMainLoop : public IMainLoop {
public:
    GLibMainLoop();
    ~GLibMainLoop() override;
    GLibMainLoop(const GLibMainLoop&) = delete;
    GLibMainLoop& operator=(const GLibMainLoop&) = delete;

    void post(std::function<void()> task) override;
    void quit() override;
    // Runs until quit(); main thread.
    void run();
    // Runs what is ready, without waiting, at most `rounds` times.
    static void runPending(int rounds);

private:
    GMainLoop* loop_;
};

}  // namespace webrunlet::webkit
