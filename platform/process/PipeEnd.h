#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <span>

namespace zorv::process {

// A wake-up that another thread fires to make a waiting read give up (an
// eventfd). Firing is sticky: every read that polls it afterwards gives up
// until clear().
class StopSignal {
public:
    StopSignal() noexcept;
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // False when the eventfd could not be made; fire() and fired() then do nothing.
    bool valid() const noexcept { return fd_ >= 0; }
    void fire() noexcept;
    void clear() noexcept;
    bool fired() const noexcept;
    int fd() const noexcept { return fd_; }

private:
    int fd_ = -1;
};

enum class IoStatus {
    done,       // every byte moved
    endOfFile,  // the writer closed before all bytes arrived
    failed,     // the system refused (error holds errno; EPIPE: the reader has gone)
    stalled,    // a bounded write saw no byte accepted for its whole bound
    stopped,    // the read's stop signal fired
    broken,     // the end was marked broken earlier; nothing was tried
};

struct IoResult {
    IoStatus status = IoStatus::done;
    std::size_t transferred = 0;  // bytes moved before the call ended
    int error = 0;                // errno when status is failed

    bool ok() const noexcept { return status == IoStatus::done; }
};

struct ConstBytes {
    const void* data = nullptr;
    std::size_t size = 0;
};

inline constexpr std::size_t kMaxWritePieces = 8;

// Owns one pipe descriptor and closes it. writeAll and readAll move exactly
// the bytes asked for, looping over interrupted calls and short transfers.
//
// A write never ends the process through SIGPIPE: the signal is blocked in
// the writing thread around the write and a pending one that the write raised
// is discarded, so the process's own signal handling (a plug-in's host) is
// left as it was. A closed reader shows as failed with EPIPE.
//
// Once a transfer was cut short in a way that leaves the stream out of step
// (a bounded write that stalled after part of its bytes, or a caller's
// markBroken), every later transfer fails at once with broken.
class PipeEnd {
public:
    PipeEnd() noexcept = default;
    explicit PipeEnd(int fd) noexcept : fd_(fd) {}
    ~PipeEnd();
    PipeEnd(PipeEnd&& other) noexcept;
    PipeEnd& operator=(PipeEnd&& other) noexcept;
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;

    bool valid() const noexcept { return fd_ >= 0; }
    int fd() const noexcept { return fd_; }
    // Gives the descriptor up without closing it.
    int release() noexcept;
    void close() noexcept;

    // With a progress bound, the write fails as stalled when no byte has been
    // accepted for that long (the descriptor is switched to non-blocking and
    // waits in poll). Without one it waits as long as the reader takes.
    IoResult writeAll(const void* data, std::size_t size,
                      std::optional<std::chrono::milliseconds> progressBound = std::nullopt) noexcept;

    // The same for several pieces in one gathered write (writev): a small
    // message reaches the reader in one piece and wakes it once. At most
    // kMaxWritePieces pieces.
    IoResult writeAll(std::span<const ConstBytes> pieces,
                      std::optional<std::chrono::milliseconds> progressBound = std::nullopt) noexcept;

    // With a stop signal, the read also gives up as stopped when it fires
    // while the read waits.
    IoResult readAll(void* data, std::size_t size, const StopSignal* stop = nullptr) noexcept;

    bool broken() const noexcept { return broken_.load(std::memory_order_relaxed); }
    void markBroken() noexcept { broken_.store(true, std::memory_order_relaxed); }

private:
    bool makeNonBlocking() noexcept;

    int fd_ = -1;
    bool nonBlocking_ = false;
    std::atomic<bool> broken_{false};
};

// The two ends of one pipe, both close-on-exec, so that no child process
// inherits them unless it is given them explicitly (startChild).
struct PipePair {
    PipeEnd readEnd;
    PipeEnd writeEnd;
    int error = 0;  // errno when the pipe could not be made

    bool ok() const noexcept { return readEnd.valid() && writeEnd.valid(); }
};

PipePair makePipe() noexcept;

}  // namespace zorv::process
