/*
 * Turns values and texts into framed messages on a pipe end and back again. A writer collects the
 * pieces of a message in a MessageOut and sends them in one call; a reader takes them one after
 * another through a MessageIn. Both count the bytes moved, so a failure in the middle of a message
 * marks the end broken, while one before the first byte leaves the stream in step. PipeWriter adds
 * a lock around the sending, and failures leave as CPipeException.
 */
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

#include <array>
#include <cstring>

namespace zorv::pipe {
namespace {

using process::IoResult;
using process::IoStatus;
using process::PipeEnd;
using process::StopSignal;

// The system's error number is kept only for the broken-pipe cause; end of file, stall and stop
// are told by the cause alone.
CPipeException failureOf(const IoResult& r) {
    switch (r.status) {
        case IoStatus::endOfFile: return CPipeException(PipeFailure::endOfPipe);
        case IoStatus::stalled: return CPipeException(PipeFailure::writeStalled);
        case IoStatus::stopped: return CPipeException(PipeFailure::stopped);
        case IoStatus::failed:
        case IoStatus::broken:
        case IoStatus::done: break;
    }
    return CPipeException(PipeFailure::brokenPipe, r.error);
}

// Shifts instead of a memory copy keep the byte order the same on every machine: 300 is 0x012C and
// goes out as 2C 01 00 00.
std::array<unsigned char, 4> littleEndian(std::uint32_t v) {
    return {static_cast<unsigned char>(v & 0xFFu), static_cast<unsigned char>((v >> 8) & 0xFFu),
            static_cast<unsigned char>((v >> 16) & 0xFFu), static_cast<unsigned char>((v >> 24) & 0xFFu)};
}

// Called before a message is put together, so a refused text sends nothing and the end stays
// usable. A count of exactly kMaxFrameBytes still passes.
void checkFrameSize(std::size_t count) {
    if (count > kMaxFrameBytes)
        throw CPipeException(PipeFailure::frameTooLarge);
}

// One message (a frame, two frames, the start-up record) goes out in one
// gathered write, so a small one wakes the reader once. When the write fails
// after part of it went out, the reader can no longer tell where the next
// message starts: the end is marked broken.
class MessageOut {
public:
    MessageOut() = default;
    // The pieces point into the object itself.
    MessageOut(const MessageOut&) = delete;
    MessageOut& operator=(const MessageOut&) = delete;

    void value(std::uint32_t v) {
        // The bytes are stored in the object because the piece added next only points at them;
        // they must stay in place until send.
        values_[valueCount_] = littleEndian(v);
        add(values_[valueCount_].data(), 4);
        ++valueCount_;
    }

    // The size has been checked by the caller, before the message started.
    void frame(const void* bytes, std::size_t count) {
        // The cast loses nothing, as a checked count fits 32 bits. The text itself is not copied,
        // so the caller's bytes must live until send returns. "quit" becomes 04 00 00 00 and its
        // four letters.
        value(static_cast<std::uint32_t>(count));
        add(bytes, count);
    }

    void send(PipeEnd& end, ProgressBound bound) {
        const IoResult r = end.writeAll(std::span<const process::ConstBytes>(pieces_.data(), pieceCount_), bound);
        if (!r.ok()) {
            // With nothing transferred the reader still stands at the start of a message, so the
            // end is not marked here.
            if (r.transferred > 0)
                end.markBroken();
            throw failureOf(r);
        }
    }

private:
    void add(const void* bytes, std::size_t count) { pieces_[pieceCount_++] = {bytes, count}; }

    // The start-up record is the longest message: three values and a frame.
    std::array<std::array<unsigned char, 4>, 4> values_{};
    // Five pieces suffice for the start-up record: parent window, count and bytes of the address,
    // two handles. A message of two frames takes four.
    std::array<process::ConstBytes, 5> pieces_{};
    std::size_t valueCount_ = 0;
    std::size_t pieceCount_ = 0;
};

// The reads of one message; a failure after part of it arrived leaves the
// stream out of step, so the end is marked broken.
class MessageIn {
public:
    MessageIn(PipeEnd& end, const StopSignal* stop) : end_(end), stop_(stop) {}

    std::uint32_t value() {
        std::array<unsigned char, 4> b{};
        piece(b.data(), b.size());
        return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
               (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    }

    std::string frame() {
        const std::uint32_t count = value();
        // Tested before the string is built, so a damaged count cannot ask for up to 4 GiB of
        // memory.
        if (count > kMaxFrameBytes) {
            end_.markBroken();
            throw CPipeException(PipeFailure::frameTooLarge);
        }
        std::string text(count, '\0');
        piece(text.data(), count);
        // The text ends at a zero byte; the whole frame has been consumed anyway.
        text.resize(std::strlen(text.c_str()));
        return text;
    }

private:
    void piece(void* bytes, std::size_t count) {
        const IoResult r = end_.readAll(bytes, count, stop_);
        // The sum runs over the whole message, not over one piece. If the pipe ends right after a
        // first frame of "abc", the next read brings 0 bytes, but received_ is 7 and the end is
        // marked broken.
        received_ += r.transferred;
        if (!r.ok()) {
            if (received_ > 0)
                end_.markBroken();
            throw failureOf(r);
        }
    }

    PipeEnd& end_;
    const StopSignal* stop_;
    std::size_t received_ = 0;
};

}  // namespace

const char* pipeFailureText(PipeFailure cause) noexcept {
    switch (cause) {
        case PipeFailure::endOfPipe: return "end of pipe";
        case PipeFailure::brokenPipe: return "broken pipe";
        case PipeFailure::frameTooLarge: return "frame too large";
        case PipeFailure::writeStalled: return "write stalled";
        case PipeFailure::stopped: return "stopped";
    }
    return "broken pipe";
}

void WritePipeString(PipeEnd& end, const void* bytes, std::size_t count, ProgressBound bound) {
    checkFrameSize(count);
    MessageOut out;
    out.frame(bytes, count);
    out.send(end, bound);
}

// Each call starts a MessageIn with a count of zero, so a pipe that ends between two frames is
// reported as end of pipe without being marked broken here.
std::string ReadPipeString(PipeEnd& end, const StopSignal* stop) { return MessageIn(end, stop).frame(); }

void WritePipeValue(PipeEnd& end, std::uint32_t value, ProgressBound bound) {
    MessageOut out;
    out.value(value);
    out.send(end, bound);
}

std::uint32_t ReadPipeValue(PipeEnd& end, const StopSignal* stop) { return MessageIn(end, stop).value(); }

NativeMessage ReadNativeMessage(PipeEnd& end, const StopSignal* stop) {
    // One MessageIn serves both frames; with two separate ones, an end between them would look
    // like a clean end between messages.
    MessageIn in(end, stop);
    NativeMessage message;
    message.first = in.frame();
    message.second = in.frame();
    return message;
}

// --- start-up record ---

StartupRecord StartupFields::withDefaults() const {
    StartupRecord record;
    record.parentWindow = parentWindow.value.value_or(0);
    record.pageAddress = pageAddress.value.value_or(std::string());
    record.writeHandle = writeHandle.value.value_or(0);
    record.readHandle = readHandle.value.value_or(0);
    return record;
}

namespace {
// Turns a pipe failure into data, so that the caller can go on to the next field. Other exceptions
// pass through.
template <class T, class Read>
StartupField<T> readField(Read read) {
    StartupField<T> field;
    try {
        field.value = read();
    } catch (const CPipeException& e) {
        field.failure = e;
    }
    return field;
}
}  // namespace

StartupFields readStartupRecord(PipeEnd& in) {
    StartupFields fields;
    // The order of these reads must match writeStartupRecord, since the fields carry no tag on the
    // pipe.
    fields.parentWindow = readField<std::uint32_t>([&] { return ReadPipeValue(in); });
    fields.pageAddress = readField<std::string>([&] { return ReadPipeString(in); });
    fields.writeHandle = readField<std::uint32_t>([&] { return ReadPipeValue(in); });
    fields.readHandle = readField<std::uint32_t>([&] { return ReadPipeValue(in); });
    return fields;
}

// --- PipeWriter ---

PipeWriter::PipeWriter(PipeEnd end, ProgressBound bound) noexcept : end_(std::move(end)), bound_(bound) {}

void PipeWriter::writeFrame(std::string_view text) {
    checkFrameSize(text.size());
    MessageOut out;
    out.frame(text.data(), text.size());
    // The message is put together before the lock is taken, but the whole send runs under it: a
    // slow reader holds up the other writers too.
    std::lock_guard<std::mutex> lock(mutex_);
    out.send(end_, bound_);
}

void PipeWriter::writeMessage(std::string_view first, std::string_view second) {
    checkFrameSize(first.size());
    // Both sizes are checked before anything is sent, so an oversized second frame cannot leave
    // the first one alone on the pipe.
    checkFrameSize(second.size());
    MessageOut out;
    out.frame(first.data(), first.size());
    out.frame(second.data(), second.size());
    std::lock_guard<std::mutex> lock(mutex_);
    out.send(end_, bound_);
}

void PipeWriter::writeStartupRecord(const StartupRecord& record) {
    checkFrameSize(record.pageAddress.size());
    MessageOut out;
    out.value(record.parentWindow);
    out.frame(record.pageAddress.data(), record.pageAddress.size());
    out.value(record.writeHandle);
    out.value(record.readHandle);
    std::lock_guard<std::mutex> lock(mutex_);
    out.send(end_, bound_);
}

void PipeWriter::close() noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    end_.close();
}

// This and markBroken do not take the lock, so neither waits for a write in progress; close and fd
// do.
bool PipeWriter::broken() const noexcept { return end_.broken(); }

void PipeWriter::markBroken() noexcept { end_.markBroken(); }

int PipeWriter::fd() const noexcept {
    std::lock_guard<std::mutex> lock(mutex_);
    return end_.fd();
}

}  // namespace zorv::pipe
