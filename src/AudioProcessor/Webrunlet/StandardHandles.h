#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/process/PipeEnd.h"

// The sub-process's descriptors. The web view host starts it with the
// command pipe on 0, the output pipe on 1, /dev/null on 2 and the two
// native-call ends on 3 and 4. Every process the engine or the crash
// handler starts inherits each descriptor that is not close-on-exec: a pipe
// end held by such a child would outlive this process, and the host would
// see no break when it ends. So the pipes leave the standard descriptors
// at once, for private close-on-exec ones, and /dev/null takes their place.
namespace webrunlet {

enum class HandleState {
    pipe,     // an open pipe: started by the web view host
    notPipe,  // open, but a file or a terminal: started by hand
    notOpen,
};

const char* handleStateText(HandleState state) noexcept;

struct StandardHandles {
    HandleState input = HandleState::notOpen;
    HandleState output = HandleState::notOpen;
    // Private close-on-exec copies of descriptors 0 and 1 when they were
    // pipes. The output end stays open for the process's life and is never
    // written.
    zorv::process::PipeEnd commands;
    zorv::process::PipeEnd outputEnd;

    bool bothPipes() const noexcept { return input == HandleState::pipe && output == HandleState::pipe; }
    bool eitherNotOpen() const noexcept {
        return input == HandleState::notOpen || output == HandleState::notOpen;
    }
};

// The first step of start-up, before anything can start a child: looks at
// descriptors 0 and 1, moves each pipe among them to a private close-on-exec
// descriptor, puts /dev/null on 0 and 1 (also where nothing was open, so no
// later open takes them) and marks 3 and 4 close-on-exec.
StandardHandles takeStandardHandles() noexcept;

enum class PipeDirection { write, read };

// A native-call handle from the start-up record, taken over by the caller.
// Counts as absent (an invalid end, `whyNot` says why) when it is 0, 1 or 2,
// one of the `reserved` descriptors (the private copies), not an open pipe,
// or a pipe end of the other direction. A taken end is made close-on-exec.
zorv::process::PipeEnd takeRecordHandle(std::uint32_t value, PipeDirection direction,
                                        std::span<const int> reserved, std::string& whyNot);

// The current folder, whole however long it is; empty when it cannot be read.
std::string currentWorkingFolder();

// True when the address begins with a URI scheme ("file:", "http:", ...):
// a letter, then letters, digits, "+", "-" or ".", then ":".
bool hasUriScheme(std::string_view address) noexcept;

}  // namespace webrunlet
