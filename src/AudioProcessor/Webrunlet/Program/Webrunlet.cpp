// The browser sub-process: shows the page for the standalone program and the
// plug-in, runs the scripts its host sends and passes the page's native
// calls back. GTK and the engine live on the main thread only; the command
// thread and the native-call worker reach them through the main loop.
#include <glog/logging.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/crash/SignalHandler.h"
#include "platform/documents/DocumentsFolder.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "src/AudioProcessor/Webrunlet/ClientApp.h"
#include "src/AudioProcessor/Webrunlet/ClientHandler.h"
#include "src/AudioProcessor/Webrunlet/CommandThread.h"
#include "src/AudioProcessor/Webrunlet/CrashReporting.h"
#include "src/AudioProcessor/Webrunlet/NativeCallWorker.h"
#include "src/AudioProcessor/Webrunlet/StandardHandles.h"
#include "src/AudioProcessor/Webrunlet/WebKit/EngineLog.h"
#include "src/AudioProcessor/Webrunlet/WebKit/GLibMainLoop.h"
#include "src/AudioProcessor/Webrunlet/WebKit/WebKitEngine.h"
#include "src/AudioProcessor/Webrunlet/WebKit/XEmbedding.h"
#include "src/AudioProcessor/Webrunlet/WebrunletLog.h"

namespace {

using namespace webrunlet;
using zorv::pipe::CPipeException;

constexpr std::string_view kUrlSwitch = "--url=";
constexpr const char* kLaunchedByHand = "You can't directly launch this file.";

std::string joinArguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

std::string urlSwitchOf(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        if (argument.starts_with(kUrlSwitch))
            return std::string(argument.substr(kUrlSwitch.size()));
    }
    return {};
}

bool hasArgument(int argc, char** argv, std::string_view wanted) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == wanted)
            return true;
    return false;
}

void tellLaunchedByHand(bool display) {
    if (!display) {
        std::fprintf(stderr, "%s\n", kLaunchedByHand);
        return;
    }
    GtkWidget* dialog =
        gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", kLaunchedByHand);
    gtk_window_set_title(GTK_WINDOW(dialog), "");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

template <class T>
void logFieldFailure(const zorv::pipe::StartupField<T>& field) {
    if (field.failure)
        LOG(ERROR) << "pipe error! GetLastError= " << field.failure->systemError();
}

zorv::process::PipeEnd recordHandle(std::uint32_t value, PipeDirection direction, std::span<const int> reserved,
                                    const char* what) {
    std::string whyNot;
    zorv::process::PipeEnd end = takeRecordHandle(value, direction, reserved, whyNot);
    if (!end.valid())
        LOG(ERROR) << "the " << what << " handle " << value << " from the pipe is not used: " << whyNot;
    return end;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything can start a child: the pipes leave 0 and 1.
    StandardHandles handles = takeStandardHandles();
    const std::string commandLine = joinArguments(argc, argv);

    // 1-3: logging, crash handler, the first lines.
    setUpLogging(commandLine.empty() ? std::string("Webrunlet") : commandLine);
    if (!InitCrashHandler())
        LOG(ERROR) << "Init crash handler failure!";
    LOG(INFO) << "CmdLine= " << commandLine;
    LOG(INFO) << "hello world";
    LOG(INFO) << "process started";

    // 4-6: the application object, DPI awareness, the main thread. The
    // engine's child processes are its own programs: this process is always
    // the browser process, and no child is launched through it.
    webkit::WebKitEngine engine({.extensionFolder = webkit::programFolder(),
                                 .cacheFolder = webkit::defaultCacheFolder()});
    ClientApp app(engine);
    if (hasArgument(argc, argv, kDpiAwareSwitch))
        app.setDpiAware(true);
    const std::thread::id mainThread = std::this_thread::get_id();

    // 8-10: the working folder and the engine's settings.
    const std::string workingFolder = currentWorkingFolder();
    webkit::sendEngineMessagesTo(webkit::engineLogFile());

    // 11: the engine. Without a display it stays down, and start-up goes on
    // so that "quit" still ends the process.
    LOG(INFO) << "Initialize CEF.";
    const bool display = webkit::WebKitEngine::openDisplay();
    if (display)
        engine.start(app);
    else
        LOG(ERROR) << "the browser engine cannot start: no display could be opened";

    // 12-14: the standard handles.
    LOG(INFO) << "create input/output pipe";
    LOG(INFO) << "hStdInput= 0, hStdOutput= 1";
    if (handles.input == HandleState::notPipe || handles.output == HandleState::notPipe) {
        tellLaunchedByHand(display);
        LOG(ERROR) << "input/output handle is zero. Usually this is caused by user directly launch the Webrunlet.exe";
        flushLogs();
        return 1;
    }
    if (handles.eitherNotOpen()) {
        LOG(ERROR) << "input/output handle is INVALID_HANDLE_VALUE.";
        flushLogs();
        _exit(1);
    }

    // 15-17: the start-up record, field by field, and the client handler.
    flushLogs();
    const zorv::pipe::StartupFields fields = zorv::pipe::readStartupRecord(handles.commands);
    logFieldFailure(fields.parentWindow);
    logFieldFailure(fields.pageAddress);
    logFieldFailure(fields.writeHandle);
    logFieldFailure(fields.readHandle);
    const zorv::pipe::StartupRecord record = fields.withDefaults();
    const std::array<int, 2> reserved = {handles.commands.fd(), handles.outputEnd.fd()};
    zorv::process::PipeEnd nativeCalls = recordHandle(record.writeHandle, PipeDirection::write, reserved, "write");
    zorv::process::PipeEnd replies = recordHandle(record.readHandle, PipeDirection::read, reserved, "read");
    ClientHandler handler(engine,
                          {.workingDirectory = workingFolder,
                           .pageAddress = record.pageAddress,
                           .urlSwitch = urlSwitchOf(argc, argv),
                           .documentsFolder = zorv::documents::documentsFolder()},
                          std::move(nativeCalls), std::move(replies));

    webkit::GLibMainLoop loop;
    NativeCallWorker worker([&handler] { handler.stopNativeCalls(); });
    engine.attach(handler, worker, loop);

    // 18-19: the parent window and the main view.
    std::uint32_t parent = record.parentWindow;
    if (display && parent != 0 && !webkit::isXWindow(parent)) {
        LOG(ERROR) << "the HWND which input from pipe was invalid!";
        parent = 0;
    }
    const std::string pageAddress = webkit::pageLoadAddress(record.pageAddress);
    if (engine.started())
        engine.createMainView(parent, pageAddress);

    // 20: the command thread.
    LOG(INFO) << "create command listener thread";
    const CommandTarget target{
        .mainBrowser = [&handler] { return handler.mainBrowser(); },
        .runScript = [&engine, mainThread](const BrowserRef& browser, const std::string& script) {
            CHECK(std::this_thread::get_id() == mainThread);
            engine.runScript(browser, script);
        },
    };
    std::thread commands([&] { ReadCommandThread(handles.commands, target, loop); });

    // 21: the main loop, until the command thread posts the quit.
    flushLogs();
    loop.run();

    // 22: shut down in bounded time: an unanswered native call is given up.
    LOG(INFO) << "Shut down CEF.";
    flushLogs();
    worker.stop();
    webkit::GLibMainLoop::runPending(64);  // the answers of the stopped calls
    engine.destroyViews();
    flushLogs();
    commands.join();
    zorv::crash::removeCrashHandler();
    return 0;
}
