#pragma once

#include <json/value.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/AudioProcessor/CefIntegration/IWebview.h"
#include "src/AudioProcessor/NativeCommandHandler/MessageThreadHandOff.h"
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandHandler.h"

// Where a command of the editor's own table runs.
enum class CommandThread { calling, message };

// The routing between the page and its native commands, owned by the editor.
//
// A command is "Namespace.Command" with one JSON parameter. The text before
// the first dot picks a registered handler, which runs the rest; a name of no
// registered namespace runs the editor's own table entry of that full name.
// Commands run on the calling thread (the web view's pipe thread), but the
// "Window" and "Facebook" namespaces and the own entries that ask for it run
// on the message thread while the caller waits.
//
//   dispatch.registerHandler("VeskPresets", std::make_unique<VeskPresetsNativeCommandHandler>(…));
//   dispatch.addOwnCommand("AudioProcessorManager.GetBpm", getBpm);
//   dispatch.addOwnCommand("FileSystem.OpenFileDialog", openDialog, CommandThread::message);
//   webview.setDelegate(&dispatch);
//
// Nothing a command does ends the program: every exception stops at the
// routing, is logged, and the command answers null. The tables are filled
// before the first command and only read afterwards, so the routing takes no
// lock.
class NativeCommandDispatch : public IWebviewDelegate {
public:
    using Command = NativeCommandHandler::Command;

    // The two pointers go into every command's context as they are.
    NativeCommandDispatch(QzAudioProcessor* processor, QzAudioEditor* editor);
    // Shuts the hand-off down, then deletes the handlers, last registered first.
    ~NativeCommandDispatch() override;
    NativeCommandDispatch(const NativeCommandDispatch&) = delete;
    NativeCommandDispatch& operator=(const NativeCommandDispatch&) = delete;

    // Registration, only before the first command: later it is refused and
    // logged, as are an empty namespace, one with a dot, a namespace taken
    // already and a null handler. A refused handler is deleted at once.
    bool registerHandler(std::string nameSpace, std::unique_ptr<NativeCommandHandler> handler);
    // An entry of the editor's own table, matched by the full name exactly.
    // Of two entries with one name the first stays (the second is refused and
    // logged). Names of a registered namespace never reach the table.
    bool addOwnCommand(std::string name, Command command, CommandThread thread = CommandThread::calling);

    // The web view that commands find in their context (null until the
    // editor has made it). Any thread.
    void setWebview(IWebview* webview) noexcept { webview_.store(webview, std::memory_order_release); }
    IWebview* webview() const noexcept { return webview_.load(std::memory_order_acquire); }

    // One call of the page: the parameter text made a JSON value ("false"
    // for "AppModel.deserializeJson" is {}; a text that does not parse whole
    // is null), routed, and the result answered as styled text ("null\n" when
    // no command set it). Any thread.
    std::string handleNativeCommand(const std::string& name, const std::string& text) override;

    // Routes one command; `result` gets its answer, or stays null when no
    // command takes the name. The interprocess server calls it with
    // CommandOrigin::peer. Any thread.
    void runNativeCommand(const std::string& name, const Json::Value& parameter, Json::Value& result,
                          CommandOrigin origin = CommandOrigin::page);

    // From now on no command is handed to the message thread (its answer is
    // null), and every caller waiting for one returns at once. The editor
    // calls it before it stops the web view.
    void beginShutdown();

    // Callers waiting for the message thread right now.
    int waitingHandOffs() const { return handOff_.waitingCallers(); }

    std::size_t handlerCount() const noexcept { return registry_.size(); }
    std::size_t ownCommandCount() const noexcept { return ownCommands_.size(); }

private:
    struct OwnEntry {
        Command command;
        CommandThread thread;
    };
    // What a name routes to: a handler, or an own entry, or nothing.
    struct Target {
        const NativeCommandHandler* handler = nullptr;
        const OwnEntry* own = nullptr;
        std::size_t commandStart = 0;  // where the handler's command begins in the name
        bool onMessageThread = false;
    };

    bool refuseRegistration(const char* what, const std::string& name);
    Target find(const std::string& name) const;
    void run(const Target& target, const std::string& name, const Json::Value& parameter, Json::Value& result,
             CommandOrigin origin);
    void handOff(const Target& target, const std::string& name, const Json::Value& parameter, Json::Value& result,
                 CommandOrigin origin);

    QzAudioProcessor* const processor_;
    QzAudioEditor* const editor_;
    std::atomic<IWebview*> webview_{nullptr};
    std::atomic<bool> frozen_{false};

    std::vector<std::unique_ptr<NativeCommandHandler>> handlers_;  // in registration order
    std::map<std::string, const NativeCommandHandler*, std::less<>> registry_;
    std::map<std::string, OwnEntry, std::less<>> ownCommands_;
    MessageThreadHandOff handOff_;
};
