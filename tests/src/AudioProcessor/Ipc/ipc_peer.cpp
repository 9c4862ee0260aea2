// Another instance for the interprocess tests: serves "ZORV FX" in a process
// of its own and prints what it receives.
//
//   stdout: "serving <connection number> <listening 1|0>", then one line
//           "received <n>" for every "Test.Record" {"n": n} it runs
//   stdin:  it ends, removing its socket, when this closes
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "src/AudioProcessor/Ipc/QzIPCServer.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeParameter.h"
#include "tests/src/AudioProcessor/NativeCommandHandler/DispatchTestSupport.h"
#include "tests/support/juce/MessageLoopThread.h"

int main() {
    zorv::test::MessageLoopThread loop;
    NativeCommandDispatch dispatch(nullptr, nullptr);
    dispatch.registerHandler("Test", std::make_unique<dispatch_test::ListHandler>(dispatch_test::ListHandler{
                                         {"Record", [](NativeContext& context) {
                                              std::printf("received %d\n",
                                                          zorv::native::readInt(context.parameter, "n"));
                                              std::fflush(stdout);
                                          }}}));
    std::unique_ptr<QzIPCServer> server;
    loop.runAndWait([&] { server = std::make_unique<QzIPCServer>(dispatch); });
    std::printf("serving %d %d\n", server->connectionNumber(), server->isListening() ? 1 : 0);
    std::fflush(stdout);
    char byte = 0;
    while (::read(0, &byte, 1) > 0) {
    }
    loop.runAndWait([&] { server.reset(); });
    return 0;
}
