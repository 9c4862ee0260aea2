#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "src/AudioProcessor/utility/LogInterfaces.h"

namespace juce {
class Time;
}

namespace zorv {

// Where a line's time, process id and thread id come from. Tests give fixed
// ones; the program uses the system's.
struct LogContext {
    juce::Time (*now)();
    std::uint32_t (*processId)();
    std::uint32_t (*threadId)();

    // Local time, getpid() and the kernel's thread id (gettid()).
    static LogContext system();
};

// The part of a source path after its last '/' or '\\': compilers give both
// relative Windows-style and absolute paths.
std::string_view sourceBaseName(const char* path);

// The length of text[0, length) without a UTF-8 sequence left incomplete at
// its end, so that a cut never leaves half a character.
std::size_t withoutSplitSequence(const char* text, std::size_t length);

}  // namespace zorv

// Builds "[time][pid:tid] message\t[file:line]\n". The message and the
// location are each cut at 2047 characters, silently.
class DefaultLogFormatter : public ILogFormatter {
public:
    static constexpr int kBufferSize = 2048;

    explicit DefaultLogFormatter(zorv::LogContext context = zorv::LogContext::system());

    __attribute__((format(printf, 4, 0)))
    std::string format(const char* file, int line, const char* format, va_list args) override;

private:
    zorv::LogContext context_;
};
