#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeException.h"

// The framing of everything on the browser pipes. A 32-bit value is 4 bytes,
// little-endian, unsigned. A frame is a 32-bit count N and then exactly N bytes
// of UTF-8 text; N counts bytes, 0 is the empty text.
//
// Nothing here may run on the audio thread: a write waits for the reader.

namespace zorv::pipe {

// The largest frame either end accepts. The largest the system sends is the
// reply to a file read: a file of up to 64 MiB as Base64 (4/3 larger, and
// every line break after 72 characters escaped as two bytes in the JSON text)
// is about 88 MiB. A count above this is refused before anything is
// allocated; the stream cannot be resynchronised after it, so the end is
// marked broken.
inline constexpr std::uint32_t kMaxFrameBytes = 128u * 1024u * 1024u;

// The command that ends the sub-process: exactly these four bytes, case and all.
inline constexpr std::string_view kQuitCommand = "quit";
// The first frame of a load notice on the native-call pipe; no native
// function bears this name.
inline constexpr std::string_view kFinishLoading = "FINISHLOADING";

inline bool isQuitCommand(std::string_view command) noexcept { return command == kQuitCommand; }

using ProgressBound = std::optional<std::chrono::milliseconds>;

// Writes the count and then the bytes, in one gathered write (no copy), so
// the reader never wakes to a count without its bytes. A count above
// kMaxFrameBytes is refused before anything is written. With a bound, the
// write fails when the reader takes nothing for that long.
void WritePipeString(process::PipeEnd& end, const void* bytes, std::size_t count,
                     ProgressBound bound = std::nullopt);

// Reads one whole frame and answers its bytes up to the first zero byte (all
// of them when there is none); the rest of the frame is read and dropped, so
// the stream stays in step. With a stop signal the read gives up as stopped
// when it fires; a frame left half-read then marks the end broken.
std::string ReadPipeString(process::PipeEnd& end, const process::StopSignal* stop = nullptr);

void WritePipeValue(process::PipeEnd& end, std::uint32_t value, ProgressBound bound = std::nullopt);
std::uint32_t ReadPipeValue(process::PipeEnd& end, const process::StopSignal* stop = nullptr);

// A message of two frames on the native-call pipe: a native call (function
// name, parameter) or a load notice (kFinishLoading, page address).
struct NativeMessage {
    std::string first;
    std::string second;

    bool isLoadNotice() const noexcept { return first == kFinishLoading; }
};

// Reads both frames; an end between them raises, and leaves the end broken.
NativeMessage ReadNativeMessage(process::PipeEnd& end, const process::StopSignal* stop = nullptr);

// The start-up record that the host writes into the command pipe before the
// child exists, and the child's own descriptor numbers it names. The child
// always sees the command pipe on 0, the output pipe on 1, /dev/null on 2,
// the native-call write end on 3 and the reply read end on 4.
inline constexpr std::uint32_t kChildCommandFd = 0;
inline constexpr std::uint32_t kChildOutputFd = 1;
inline constexpr std::uint32_t kChildNativeCallFd = 3;
inline constexpr std::uint32_t kChildReplyFd = 4;

struct StartupRecord {
    std::uint32_t parentWindow = 0;  // 0: no parent window
    std::string pageAddress;         // the page's full file path, UTF-8
    std::uint32_t writeHandle = 0;   // the child's native-call write end (kChildNativeCallFd)
    std::uint32_t readHandle = 0;    // the child's reply read end (kChildReplyFd)
};

// One field of the record as read: its value, or the failure that kept it.
template <class T>
struct StartupField {
    std::optional<T> value;
    std::optional<CPipeException> failure;

    bool present() const noexcept { return value.has_value(); }
};

struct StartupFields {
    StartupField<std::uint32_t> parentWindow;
    StartupField<std::string> pageAddress;
    StartupField<std::uint32_t> writeHandle;
    StartupField<std::uint32_t> readHandle;

    // Absent fields take their defaults: parent 0, empty address, handle 0.
    // A handle of 0 means none: descriptor 0 is the command pipe, not a
    // native-call end.
    StartupRecord withDefaults() const;
};

// Reads the four fields in order, each on its own, so a record cut short
// answers the fields before the cut and reports the rest as absent. Never throws.
StartupFields readStartupRecord(process::PipeEnd& in);

// One pipe end with the lock that keeps its writers' frames whole: writes
// larger than PIPE_BUF are not atomic between threads, so the lock covers the
// count and the bytes of a frame and both frames of a two-frame message. Each
// message goes out in one gathered write.
// The progress bound, when set, applies to every write.
class PipeWriter {
public:
    explicit PipeWriter(process::PipeEnd end, ProgressBound bound = std::nullopt) noexcept;
    PipeWriter(const PipeWriter&) = delete;
    PipeWriter& operator=(const PipeWriter&) = delete;

    // One frame: a command (script or kQuitCommand) or a reply.
    void writeFrame(std::string_view text);
    // A native call (name, parameter) or a load notice, back to back.
    void writeMessage(std::string_view first, std::string_view second);
    void writeLoadNotice(std::string_view address) { writeMessage(kFinishLoading, address); }
    void writeStartupRecord(const StartupRecord& record);

    // Closes the end, after a write in progress has finished.
    void close() noexcept;
    bool broken() const noexcept;
    // From now on every write fails at once (a caller that gives up on a
    // reader that stopped taking anything, also when none of a message went out).
    void markBroken() noexcept;
    // The descriptor, for logging; -1 once closed.
    int fd() const noexcept;

private:
    mutable std::mutex mutex_;
    process::PipeEnd end_;
    ProgressBound bound_;
};

}  // namespace zorv::pipe
