#include "platform/process/PipeEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

using namespace std::chrono_literals;
using zorv::process::ConstBytes;
using zorv::process::IoStatus;
using zorv::process::makePipe;
using zorv::process::PipePair;
using zorv::process::StopSignal;

namespace {

std::vector<unsigned char> pattern(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>((i * 131u + 7u) & 0xFFu);
    return bytes;
}

bool sigpipePending() {
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGPIPE) == 1;
}

bool sigpipeBlocked() {
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE) == 1;
}

std::atomic<int> interruptions{0};
void countInterruption(int) { interruptions.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

TEST(Pipes, BothEndsAreCloseOnExec) {
    PipePair pipe = makePipe();
    ASSERT_TRUE(pipe.ok()) << pipe.error;
    EXPECT_NE(fcntl(pipe.readEnd.fd(), F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_NE(fcntl(pipe.writeEnd.fd(), F_GETFD) & FD_CLOEXEC, 0);
}

// Signals without SA_RESTART make blocked reads and writes return EINTR or
// short counts; the loops must still move every byte in order.
TEST(Pipes, TransfersSurviveInterruptionsAndShortPieces) {
    struct sigaction action {};
    action.sa_handler = countInterruption;
    sigemptyset(&action.sa_mask);
    struct sigaction previous {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

    PipePair pipe = makePipe();
    ASSERT_TRUE(pipe.ok());
    const auto sent = pattern(300 * 1024);
    std::vector<unsigned char> received(sent.size());
    zorv::process::IoResult readResult;
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        readResult = pipe.readEnd.readAll(received.data(), received.size());
        pipe.readEnd.close();  // a failed read must not leave the writer waiting
        reading = false;
    });
    std::thread signaller([&, target = reader.native_handle(), writer = pthread_self()] {
        while (reading) {
            pthread_kill(target, SIGUSR1);
            pthread_kill(writer, SIGUSR1);
            std::this_thread::sleep_for(200us);
        }
    });
    // Gathered writes of uneven pieces (an empty one too), more than the pipe
    // holds each time, so short writes end inside any of them.
    for (std::size_t at = 0; at < sent.size();) {
        const std::size_t n = std::min<std::size_t>(70001, sent.size() - at);
        const std::size_t a = std::min<std::size_t>(3, n);
        const std::size_t b = n - a - std::min<std::size_t>(1, n - a);
        const ConstBytes pieces[] = {{sent.data() + at, a}, {sent.data(), 0}, {sent.data() + at + a, b},
                                     {sent.data() + at + a + b, n - a - b}};
        // Let the signals reach the threads while the reader waits.
        const int seen = interruptions.load();
        for (int wait = 0; wait < 10000 && interruptions.load() < seen + 4; ++wait)
            std::this_thread::sleep_for(100us);
        if (!pipe.writeEnd.writeAll(pieces).ok())
            break;
        at += n;
    }
    signaller.join();  // first: it signals the reader until the reader is done
    reader.join();
    sigaction(SIGUSR1, &previous, nullptr);

    EXPECT_TRUE(readResult.ok());
    EXPECT_EQ(readResult.transferred, sent.size());
    EXPECT_TRUE(received == sent);
    EXPECT_GT(interruptions.load(), 0);
}

TEST(Pipes, EndOfFileBeforeAllBytesIsAFailure) {
    PipePair pipe = makePipe();
    ASSERT_TRUE(pipe.writeEnd.writeAll("abc", 3).ok());
    pipe.writeEnd.close();
    char buffer[5];
    const auto r = pipe.readEnd.readAll(buffer, sizeof buffer);
    EXPECT_EQ(r.status, IoStatus::endOfFile);
    EXPECT_EQ(r.transferred, 3u);
}

// The process must live on, and the thread's signal state must be as it was:
// the mask restored and no SIGPIPE left pending for later.
TEST(Pipes, WriteToAGoneReaderFailsWithEpipeAndNoSignal) {
    for (const bool callerBlocks : {false, true}) {
        SCOPED_TRACE(callerBlocks ? "caller blocks SIGPIPE" : "caller leaves SIGPIPE open");
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        sigset_t before;
        pthread_sigmask(callerBlocks ? SIG_BLOCK : SIG_UNBLOCK, &pipeOnly, &before);

        PipePair pipe = makePipe();
        pipe.readEnd.close();
        const auto r = pipe.writeEnd.writeAll("x", 1);
        EXPECT_EQ(r.status, IoStatus::failed);
        EXPECT_EQ(r.error, EPIPE);
        EXPECT_FALSE(sigpipePending());
        EXPECT_EQ(sigpipeBlocked(), callerBlocks);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
}

TEST(Pipes, BoundedWriteStallsAndBreaksTheEndOnlyWhenCut) {
    PipePair pipe = makePipe();
    const int capacity = fcntl(pipe.writeEnd.fd(), F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    const auto fill = pattern(static_cast<std::size_t>(capacity));
    ASSERT_TRUE(pipe.writeEnd.writeAll(fill.data(), fill.size(), 50ms).ok());

    // Nothing of this write fits: it fails, but the stream is still in step.
    const auto start = std::chrono::steady_clock::now();
    auto r = pipe.writeEnd.writeAll("0123456789", 10, 50ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(r.status, IoStatus::stalled);
    EXPECT_EQ(r.transferred, 0u);
    EXPECT_FALSE(pipe.writeEnd.broken());

    std::vector<unsigned char> drained(fill.size());
    ASSERT_TRUE(pipe.readEnd.readAll(drained.data(), drained.size()).ok());
    EXPECT_TRUE(pipe.writeEnd.writeAll("0123456789", 10, 50ms).ok());

    // Cut after a part went out: broken, and every later write fails at once.
    const auto big = pattern(static_cast<std::size_t>(capacity) * 2);
    r = pipe.writeEnd.writeAll(big.data(), big.size(), 30ms);
    EXPECT_EQ(r.status, IoStatus::stalled);
    EXPECT_GT(r.transferred, 0u);
    EXPECT_TRUE(pipe.writeEnd.broken());
    EXPECT_EQ(pipe.writeEnd.writeAll("x", 1).status, IoStatus::broken);
}

TEST(Pipes, StopSignalEndsAWaitingReadAndStaysFiredUntilCleared) {
    PipePair pipe = makePipe();
    StopSignal stop;
    ASSERT_TRUE(stop.valid());
    char buffer[2];

    zorv::process::IoResult waiting;
    std::thread reader([&] { waiting = pipe.readEnd.readAll(buffer, sizeof buffer, &stop); });
    std::this_thread::sleep_for(20ms);
    stop.fire();
    reader.join();
    EXPECT_EQ(waiting.status, IoStatus::stopped);
    EXPECT_EQ(waiting.transferred, 0u);

    ASSERT_TRUE(pipe.writeEnd.writeAll("ab", 2).ok());
    EXPECT_TRUE(stop.fired());
    EXPECT_EQ(pipe.readEnd.readAll(buffer, sizeof buffer, &stop).status, IoStatus::stopped);

    stop.clear();
    EXPECT_FALSE(stop.fired());
    const auto r = pipe.readEnd.readAll(buffer, sizeof buffer, &stop);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(std::memcmp(buffer, "ab", 2), 0);
}
