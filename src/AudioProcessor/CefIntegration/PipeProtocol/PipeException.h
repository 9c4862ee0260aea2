#pragma once

#include <cstdint>
#include <exception>

namespace zorv::pipe {

// Why a read or write on the browser pipes failed.
enum class PipeFailure {
    endOfPipe,      // the other side closed before the whole value or frame arrived
    brokenPipe,     // the system refused the transfer (EPIPE: the reader has gone), or the
                    // stream was left out of step by an earlier failure
    frameTooLarge,  // a count above kMaxFrameBytes, read or about to be written
    writeStalled,   // a bounded write saw the reader take nothing for its whole bound
    stopped,        // an interruptible read was told to give up
};

// The short text of a cause, for the callers' log lines: "end of pipe",
// "broken pipe", "frame too large", "write stalled", "stopped".
const char* pipeFailureText(PipeFailure cause) noexcept;

// Raised by every failed read or write on the browser pipes, on both ends.
// It carries the value 0, as the two ends have always exchanged it, and the
// cause with the system's error number (0 when there is none) for the log.
class CPipeException : public std::exception {
public:
    explicit CPipeException(PipeFailure cause, int systemError = 0) noexcept
        : cause_(cause), systemError_(systemError) {}

    std::uint32_t value() const noexcept { return 0; }
    PipeFailure cause() const noexcept { return cause_; }
    int systemError() const noexcept { return systemError_; }
    const char* what() const noexcept override { return pipeFailureText(cause_); }

private:
    PipeFailure cause_;
    int systemError_;
};

}  // namespace zorv::pipe
