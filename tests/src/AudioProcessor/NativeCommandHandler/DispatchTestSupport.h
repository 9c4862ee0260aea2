#pragma once

// What the dispatch tests share: a handler made from a list of commands, and
// log-line checks.

#include <json/value.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "src/AudioProcessor/NativeCommandHandler/NativeCommandHandler.h"
#include "tests/support/juce/LogCapture.h"

namespace dispatch_test {

// A handler whose table is the given list, filled in its constructor as
// every handler fills its own.
class ListHandler : public NativeCommandHandler {
public:
    ListHandler(std::initializer_list<std::pair<const char*, Command>> entries) {
        for (const auto& [name, command] : entries)
            commandMap_.emplace(name, command);
    }
};

// The command answers with its parameter as it arrived.
inline void echo(NativeContext& context) { context.result = context.parameter; }

// The message of a log line exactly: a line is "[time][pid:tid] message\t[file:line]".
inline bool logged(const zorv::test::LogCapture& log, const std::string& message) {
    return log.contains("] " + message + "\t[");
}

}  // namespace dispatch_test
