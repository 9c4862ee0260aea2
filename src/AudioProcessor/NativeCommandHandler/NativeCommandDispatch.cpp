/*
 * Routes a named command to a registered handler or to one of the dispatch's own entries, and runs
 * it on the thread it needs. Page text enters through handleNativeCommand, which parses it and
 * turns the result back into text; runNativeCommand is the common path, also for callers that
 * already hold JSON. The tables are filled first and stay fixed from the first command on, since
 * lookups take no lock. A command bound to the message thread works on copies there while its
 * caller waits, and what a command throws ends as a logged null result.
 */
#include "src/AudioProcessor/NativeCommandHandler/NativeCommandDispatch.h"

#include <exception>

#include "src/AudioProcessor/NativeCommandHandler/NativeJsonText.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {
// The namespaces whose commands own windows: they run on the message thread.
bool isMessageThreadNamespace(std::string_view nameSpace) {
    // Asked for registered namespaces only, by exact spelling; an own command carries its thread
    // in its entry.
    return nameSpace == "Window" || nameSpace == "Facebook";
}

void logFailure(const std::string& name, const char* why) {
    qzLog(__FILE__, __LINE__, "[ERROR] native command %s failed: %s", name.c_str(), why);
}

// Runs a command's step; whatever it throws is logged and answers null.
template <typename Step>
void runCaught(const std::string& name, Json::Value& result, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // The step may have filled part of the result before it threw; that part must not pass for
        // an answer.
        result = Json::Value();
        logFailure(name, e.what());
    } catch (...) {
        result = Json::Value();
        logFailure(name, "unknown");
    }
}
}  // namespace

NativeCommandDispatch::NativeCommandDispatch(QzAudioProcessor* processor, QzAudioEditor* editor)
    : processor_(processor), editor_(editor) {}

NativeCommandDispatch::~NativeCommandDispatch() {
    // A job running on the message thread uses the tables and handlers through plain pointers, so
    // it has to end before they go. Handlers then go in reverse order of registration.
    handOff_.closeAndWait();
    registry_.clear();
    while (!handlers_.empty())
        handlers_.pop_back();
}

bool NativeCommandDispatch::refuseRegistration(const char* what, const std::string& name) {
    qzLog(__FILE__, __LINE__, "native command registration refused (%s): %s", what, name.c_str());
    return false;
}

bool NativeCommandDispatch::registerHandler(std::string nameSpace, std::unique_ptr<NativeCommandHandler> handler) {
    if (frozen_.load(std::memory_order_relaxed))
        return refuseRegistration("commands are running already", nameSpace);
    if (handler == nullptr)
        return refuseRegistration("no handler", nameSpace);
    // find() cuts at the first dot: "A.b.c" looks up "A", so a handler registered as "A.b" would
    // never be reached.
    if (nameSpace.empty() || nameSpace.find('.') != std::string::npos)
        return refuseRegistration("no namespace can match that name", nameSpace);
    if (registry_.find(nameSpace) != registry_.end())
        return refuseRegistration("namespace taken", nameSpace);
    // The registry only borrows the handler and handlers_ owns it, so the pointer has to be taken
    // before the move below.
    registry_.emplace(std::move(nameSpace), handler.get());
    handlers_.push_back(std::move(handler));
    return true;
}

bool NativeCommandDispatch::addOwnCommand(std::string name, Command command, CommandThread thread) {
    if (frozen_.load(std::memory_order_relaxed))
        return refuseRegistration("commands are running already", name);
    if (!command)
        return refuseRegistration("no command", name);
    if (ownCommands_.find(name) != ownCommands_.end())
        return refuseRegistration("the first entry of that name stays", name);
    ownCommands_.emplace(std::move(name), OwnEntry{std::move(command), thread});
    return true;
}

std::string NativeCommandDispatch::handleNativeCommand(const std::string& name, const std::string& text) {
    // Stands if encoding the result throws. A command that throws is caught inside
    // runNativeCommand already, and its null result is encoded as usual.
    std::string answer = "null\n";
    Json::Value result;
    runCaught(name, result, [&] {
        Json::Value parameter;
        // For this one command the bare text "false" becomes an empty object; under any other name
        // it goes to the parser.
        if (text == "false" && name == "AppModel.deserializeJson")
            parameter = Json::Value(Json::objectValue);
        else if (!zorv::native::parseJsonText(text, parameter))
            qzLog(__FILE__, __LINE__, "native command %s: the parameter is not whole JSON, passed as null",
                  name.c_str());
        runNativeCommand(name, parameter, result, CommandOrigin::page);
        answer = zorv::native::styledJsonText(result);
    });
    return answer;
}

void NativeCommandDispatch::runNativeCommand(const std::string& name, const Json::Value& parameter,
                                             Json::Value& result, CommandOrigin origin) {
    // From the first command on, the tables are read-only.
    if (!frozen_.load(std::memory_order_relaxed))
        frozen_.store(true, std::memory_order_relaxed);
    runCaught(name, result, [&] {
        const Target target = find(name);
        // An unknown name is no error: the result stays as the caller passed it, null for a page
        // call.
        if (target.handler == nullptr && target.own == nullptr)
            return;
        if (target.onMessageThread && !MessageThreadHandOff::onMessageThread())
            handOff(target, name, parameter, result, origin);
        else
            run(target, name, parameter, result, origin);
    });
}

// Closes without waiting, so the message thread can call it while other threads are blocked in a
// hand-off. Commands that need no hand-off still run afterwards.
void NativeCommandDispatch::beginShutdown() { handOff_.close(); }

NativeCommandDispatch::Target NativeCommandDispatch::find(const std::string& name) const {
    Target target;
    // The namespace ends at the first dot: "A.b.c" is command "b.c" of "A".
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string_view nameSpace = std::string_view(name).substr(0, dot);
        const auto handler = registry_.find(nameSpace);
        if (handler != registry_.end()) {
            target.handler = handler->second;
            // For "Window.a.b" the dot is at 6 and the command starts at 7, giving "a.b".
            target.commandStart = dot + 1;
            target.onMessageThread = isMessageThreadNamespace(nameSpace);
            return target;
        }
    }
    // Reached only when no registered namespace matched: a handler for "A" hides an own entry
    // named "A.b", even if that handler does not know "b".
    const auto own = ownCommands_.find(name);
    if (own != ownCommands_.end()) {
        target.own = &own->second;
        target.onMessageThread = own->second.thread == CommandThread::message;
    }
    return target;
}

void NativeCommandDispatch::run(const Target& target, const std::string& name, const Json::Value& parameter,
                                Json::Value& result, CommandOrigin origin) {
    // An own entry sees its full name as the command.
    const std::string command = target.handler != nullptr ? name.substr(target.commandStart) : name;
    NativeContext context{processor_, editor_, webview(), command, parameter, result, origin};
    if (target.handler != nullptr)
        target.handler->handle(context);
    else
        target.own->command(context);
}

void NativeCommandDispatch::handOff(const Target& target, const std::string& name, const Json::Value& parameter,
                                    Json::Value& result, CommandOrigin origin) {
    // The job owns copies of everything it reads and its own result: the
    // caller may be released before it runs, or while it runs.
    struct HandedCall {
        std::string name;
        Json::Value parameter;
        Json::Value result;
    };
    // Shared by caller and job, so whichever lets go last frees it.
    auto call = std::make_shared<HandedCall>(HandedCall{name, parameter, Json::Value()});
    // The target lives in this dispatch's tables, which outlive every job
    // that gets to run (the hand-off waits for a running job before they go).
    const auto outcome = handOff_.run([this, call, target, origin] {
        // Caught here, inside the job, so that a throw clears the result. The hand-off would only
        // log it and still report `ran`, and a half-filled result would be taken over below.
        runCaught(call->name, call->result,
                  [&] { run(target, call->name, call->parameter, call->result, origin); });
    });
    // Only after `ran` may the call's result be touched: on `closed` the job may still be writing
    // it. The caller's result is then left as it was.
    if (outcome == MessageThreadHandOff::Outcome::ran) {
        result = std::move(call->result);
        return;
    }
    qzLog(__FILE__, __LINE__, "native command %s not run on the message thread: %s", name.c_str(),
          MessageThreadHandOff::describe(outcome));
}
