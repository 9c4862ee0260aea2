#pragma once

#include <json/value.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "src/AudioProcessor/CefIntegration/IWebview.h"

class QzAudioProcessor;
class QzAudioEditor;

// Where a command came from: the editor's page, or another instance of the
// program over the interprocess link.
enum class CommandOrigin { page, peer };

// One command being run: who runs it, what it was asked and where its answer
// goes. Built by the dispatch for each call and handed to the command.
struct NativeContext {
    QzAudioProcessor* processor;  // never null in the program
    QzAudioEditor* editor;        // never null in the program
    IWebview* webview;            // null until the editor has made its web view
    const std::string& command;   // the name after the namespace's dot
    const Json::Value& parameter;
    Json::Value& result;          // starts as null; null answers "null"
    CommandOrigin origin;
};

// The base of every command handler: one namespace of the page's commands,
// as a table from the command name to what it does. A subclass fills the
// table in its constructor and never changes it afterwards, so any number of
// threads may run commands through one handler at once.
class NativeCommandHandler : public IWebviewDelegate {
public:
    using Command = std::function<void(NativeContext&)>;
    using CommandMap = std::map<std::string, Command, std::less<>>;

    // The actions the page's promises take.
    static constexpr std::string_view kResolve = "resolve";
    static constexpr std::string_view kReject = "reject";

    ~NativeCommandHandler() override;

    // Runs the entry of context.command; a name without an entry does nothing
    // (the answer stays null). The table is only looked up, never grown.
    void handle(NativeContext& context) const;

    const CommandMap& commands() const noexcept { return commandMap_; }

    // Tells the page that its promise `id` will be settled later:
    // "Native.keepPromise(<id>)". Logs nothing; no web view, no script.
    static void keepPromise(IWebview* webview, int id);
    // Settles the page's promise `id`:
    // "Native.promiseAction(<id>,'<action>',<styled value>)". The action goes
    // between the quotes as it is: pass kResolve or kReject. The script is
    // logged, but for a value carrying a login token ("token"), whose text is
    // left out of the line.
    static void performPromiseAction(IWebview* webview, std::string_view action, int id, const Json::Value& value);

protected:
    NativeCommandHandler() = default;

    CommandMap commandMap_;
};
