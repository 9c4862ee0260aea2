/*
 * Moves exact byte counts through pipes and lets another thread interrupt a waiting read. writeAll
 * and readAll loop over short transfers and report how far they came in an IoResult; a bounded
 * write that stalls part-way marks the end broken, which both check before they touch the
 * descriptor. StopSignal is an eventfd that readAll polls beside the pipe. SigpipeBlock surrounds
 * the writes, so that a vanished reader shows as an error and not as a signal.
 */
#include "platform/process/PipeEnd.h"
#include "platform/process/PollTimeout.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zorv::process {
namespace {

using Clock = PollClock;

// Keeps a write's SIGPIPE from reaching the process: blocks the signal in
// this thread for the scope and, when the write raised one, takes it off the
// pending set before the old mask comes back. A SIGPIPE that was already
// pending before the write belongs to someone else and is left alone.
class SigpipeBlock {
public:
    SigpipeBlock() noexcept {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        // SIGPIPE does not queue: if one is pending already, the write's own merges with it, and
        // taking it off later would swallow the earlier one. Hence the look before the write.
        pendingBefore_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        masked_ = pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_) == 0;
    }

    ~SigpipeBlock() {
        if (!masked_)
            return;
        if (raised_ && !pendingBefore_) {
            const timespec zero{0, 0};
            // The zero time makes this a take without a wait: if nothing is pending it fails with
            // EAGAIN and the loop ends.
            while (sigtimedwait(&pipeOnly_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

    void noteEpipe() noexcept { raised_ = true; }

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool pendingBefore_ = false;
    bool masked_ = false;
    bool raised_ = false;
};

// Waits until `fd` is ready for `events`; false with errno on a failed poll.
bool waitReady(int fd, short events) noexcept {
    pollfd p{fd, events, 0};
    for (;;) {
        const int r = ::poll(&p, 1, -1);
        // An error or hang-up counts as ready too; the caller's next read then finds out which it
        // is.
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

// --- StopSignal ---

StopSignal::StopSignal() noexcept : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopSignal::~StopSignal() {
    if (fd_ >= 0)
        ::close(fd_);
}

void StopSignal::fire() noexcept {
    if (fd_ < 0)
        return;
    const std::uint64_t one = 1;
    // A full counter (never reached) would refuse with EAGAIN: still fired.
    while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

// One read takes the whole count and sets it to 0, so a single clear() undoes any number of fire()
// calls. The eventfd is non-blocking, so clearing an unfired signal returns at once.
void StopSignal::clear() noexcept {
    if (fd_ < 0)
        return;
    std::uint64_t value = 0;
    while (::read(fd_, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool StopSignal::fired() const noexcept {
    if (fd_ < 0)
        return false;
    // Polls without reading, so asking does not use the signal up.
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// --- PipeEnd ---

PipeEnd::~PipeEnd() { close(); }

// nonBlocking_ has to be taken before release(), which resets it in `other`. The broken mark goes
// along with the stream.
PipeEnd::PipeEnd(PipeEnd&& other) noexcept : broken_(other.broken()) {
    nonBlocking_ = other.nonBlocking_;
    fd_ = other.release();
}

PipeEnd& PipeEnd::operator=(PipeEnd&& other) noexcept {
    // Without this check a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        nonBlocking_ = other.nonBlocking_;
        broken_.store(other.broken(), std::memory_order_relaxed);
        fd_ = other.release();
    }
    return *this;
}

int PipeEnd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    nonBlocking_ = false;
    return fd;
}

void PipeEnd::close() noexcept {
    // No retry on EINTR: Linux has released the descriptor either way.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    nonBlocking_ = false;
}

// O_NONBLOCK stays set after the bounded write that asked for it. Later transfers without a bound
// therefore meet EAGAIN as well and wait in poll instead.
bool PipeEnd::makeNonBlocking() noexcept {
    if (nonBlocking_)
        return true;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    nonBlocking_ = true;
    return true;
}

IoResult PipeEnd::writeAll(const void* data, std::size_t size,
                           std::optional<std::chrono::milliseconds> progressBound) noexcept {
    const ConstBytes piece{data, size};
    return writeAll(std::span<const ConstBytes>(&piece, 1), progressBound);
}

IoResult PipeEnd::writeAll(std::span<const ConstBytes> pieces,
                           std::optional<std::chrono::milliseconds> progressBound) noexcept {
    IoResult result;
    if (broken()) {
        result.status = IoStatus::broken;
        return result;
    }
    // The piece limit is the size of the array below, so it must be checked before the array is
    // filled.
    if (fd_ < 0 || pieces.size() > kMaxWritePieces) {
        result.status = IoStatus::failed;
        result.error = fd_ < 0 ? EBADF : EINVAL;
        return result;
    }
    // What is left to send, as iovecs that advance past each short write.
    iovec left[kMaxWritePieces];
    int count = 0;
    std::size_t size = 0;
    for (const ConstBytes& p : pieces) {
        // Leaves out empty pieces, so each iovec has bytes to send. If nothing remains, the call
        // is done without a write.
        if (p.size == 0)
            continue;
        left[count++] = iovec{const_cast<void*>(p.data), p.size};
        size += p.size;
    }
    if (size == 0)
        return result;
    if (progressBound && !makeNonBlocking()) {
        result.status = IoStatus::failed;
        result.error = errno;
        return result;
    }

    // Lives until the return, so its destructor runs after the errno of a failed write has been
    // saved in `result`.
    SigpipeBlock sigpipe;
    iovec* next = left;
    auto deadline = progressBound ? Clock::now() + *progressBound : Clock::time_point::max();
    while (result.transferred < size) {
        const ssize_t n = ::writev(fd_, next, count);
        if (n > 0) {
            result.transferred += static_cast<std::size_t>(n);
            // Spreads the accepted bytes over the pieces. With pieces of 4 and 10 bytes and 6
            // accepted, the first step uses up the 4 and moves on, the second advances the next
            // piece by 2 and leaves 8.
            for (std::size_t accepted = static_cast<std::size_t>(n); accepted > 0;) {
                const std::size_t step = std::min(accepted, next->iov_len);
                next->iov_base = static_cast<char*>(next->iov_base) + step;
                next->iov_len -= step;
                accepted -= step;
                if (next->iov_len == 0) {
                    ++next;
                    --count;
                }
            }
            // The bound runs anew from each accepted byte count, so it limits the silence and not
            // the whole write: with 500 ms, a reader that takes something every 400 ms never
            // stalls it.
            if (progressBound)
                deadline = Clock::now() + *progressBound;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd_, POLLOUT, 0};
            const int r = ::poll(&p, 1, progressBound ? millisecondsUntil(deadline) : -1);
            if (r < 0 && errno != EINTR) {
                result.status = IoStatus::failed;
                result.error = errno;
                return result;
            }
            // If no byte went out, the end stays usable and the same message may be tried again.
            // If 6 of 14 went out, transferred is 6 and later transfers return broken.
            if (r == 0 && Clock::now() >= deadline) {
                result.status = IoStatus::stalled;
                // Part of the bytes went out: what follows them cannot be told apart.
                if (result.transferred > 0)
                    markBroken();
                return result;
            }
            continue;  // ready (or POLLERR: the next write names the error)
        }
        result.status = IoStatus::failed;
        // A return of 0 with bytes left sets no errno, so EIO stands in for it.
        result.error = n < 0 ? errno : EIO;
        if (result.error == EPIPE)
            sigpipe.noteEpipe();
        return result;
    }
    return result;
}

IoResult PipeEnd::readAll(void* data, std::size_t size, const StopSignal* stop) noexcept {
    IoResult result;
    if (broken()) {
        result.status = IoStatus::broken;
        return result;
    }
    if (fd_ < 0) {
        result.status = IoStatus::failed;
        result.error = EBADF;
        return result;
    }
    // An eventfd that could not be made is treated like no stop signal: the read then simply waits
    // for the pipe.
    const bool stoppable = stop != nullptr && stop->valid();
    auto* bytes = static_cast<unsigned char*>(data);
    while (result.transferred < size) {
        if (stoppable) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {stop->fd(), POLLIN, 0}};
            const int r = ::poll(p, 2, -1);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                result.status = IoStatus::failed;
                result.error = errno;
                return result;
            }
            // Looked at before the pipe, so a fired signal wins over waiting data. Bytes read
            // earlier in this call are gone from the pipe; transferred counts them, and marking
            // the end broken is left to the caller.
            if (p[1].revents != 0) {
                result.status = IoStatus::stopped;
                return result;
            }
        }
        const ssize_t n = ::read(fd_, bytes + result.transferred, size - result.transferred);
        if (n > 0) {
            result.transferred += static_cast<std::size_t>(n);
            continue;
        }
        // A transferred of 0 here means the writer closed before the first byte; more means it
        // closed part-way through.
        if (n == 0) {
            result.status = IoStatus::endOfFile;
            return result;
        }
        if (errno == EINTR)
            continue;
        // A stoppable read goes back to the poll above, which watches the signal too; otherwise
        // waitReady waits here, and if it fails its errno is reported below.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && (stoppable || waitReady(fd_, POLLIN)))
            continue;
        result.status = IoStatus::failed;
        result.error = errno;
        return result;
    }
    return result;
}

PipePair makePipe() noexcept {
    PipePair pair;
    int fds[2];
    // pipe2 sets close-on-exec as it makes the pipe, leaving no moment in which a child started by
    // another thread could inherit the ends.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        pair.error = errno;
        return pair;
    }
    pair.readEnd = PipeEnd(fds[0]);
    pair.writeEnd = PipeEnd(fds[1]);
    return pair;
}

}  // namespace zorv::process
