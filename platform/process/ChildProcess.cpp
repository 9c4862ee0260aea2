/*
 * Starts child processes with posix_spawn and waits for them within a time limit. startChild first
 * copies the wanted descriptors to high numbers, then records what the child does before exec, and
 * spawns; a failure comes back as an errno value with pid 0. waitForChild reaps through a pidfd
 * and hands over to waitForChildPolling when the kernel or the descriptor limit gives it none.
 * Reporting a child as ended also reaps it, so a pid must not be waited for again after that. The
 * functions share no state between calls.
 */
#include "platform/process/ChildProcess.h"
#include "platform/process/PollTimeout.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorv::process {
namespace {

using Clock = PollClock;

// Descriptors opened for one start, closed when it is over.
class DescriptorList {
public:
    DescriptorList() = default;
    ~DescriptorList() {
        for (int fd : fds_)
            ::close(fd);
    }
    // A copy would close the same descriptors a second time, by then perhaps reused by another
    // thread.
    DescriptorList(const DescriptorList&) = delete;
    DescriptorList& operator=(const DescriptorList&) = delete;

    void add(int fd) { fds_.push_back(fd); }

private:
    std::vector<int> fds_;
};

// Owns the file actions of one spawn. The child carries them out in the order they were added, so
// the order of the calls here is part of the result.
class SpawnActions {
public:
    SpawnActions() {
        error_ = posix_spawn_file_actions_init(&actions_);
        // Kept apart from error_: a later step can fail and set error_ while the actions still
        // have to be destroyed.
        initialised_ = error_ == 0;
    }
    ~SpawnActions() {
        if (initialised_)
            posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    // Each step keeps the first failure; later steps then do nothing.
    void dup2(int from, int to) {
        if (error_ == 0)
            error_ = posix_spawn_file_actions_adddup2(&actions_, from, to);
    }
    void closeFrom(int from) {
        if (error_ == 0)
            error_ = posix_spawn_file_actions_addclosefrom_np(&actions_, from);
    }
    void chdir(const std::string& folder) {
        if (error_ == 0)
            error_ = posix_spawn_file_actions_addchdir_np(&actions_, folder.c_str());
    }
    int error() const { return error_; }
    const posix_spawn_file_actions_t* get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
    int error_ = 0;
    bool initialised_ = false;
};

// Owns the signal settings of one spawn. The constructor does all the work and stops at the first
// failure, which startChild reads through error() before it spawns.
class SpawnAttributes {
public:
    SpawnAttributes() {
        error_ = posix_spawnattr_init(&attributes_);
        if (error_ != 0)
            return;
        initialised_ = true;
        sigset_t none;
        sigemptyset(&none);
        sigset_t pipeOnly;
        sigemptyset(&pipeOnly);
        sigaddset(&pipeOnly, SIGPIPE);
        error_ = posix_spawnattr_setsigmask(&attributes_, &none);
        if (error_ == 0)
            error_ = posix_spawnattr_setsigdefault(&attributes_, &pipeOnly);
        // The flags make posix_spawn apply the two sets; without them the child would inherit the
        // calling thread's mask, and an ignored SIGPIPE would stay ignored across exec.
        if (error_ == 0)
            error_ = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnAttributes() {
        if (initialised_)
            posix_spawnattr_destroy(&attributes_);
    }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    int error() const { return error_; }
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
    int error_ = 0;
    bool initialised_ = false;
};

// For waitid: si_status is the exit code after CLD_EXITED and the signal number otherwise. A child
// that calls exit(3) gives exitCode 3 and signal 0; one killed by SIGKILL gives exitCode 0 and
// signal 9.
WaitResult endedWith(const siginfo_t& info) {
    WaitResult result;
    result.outcome = WaitOutcome::ended;
    if (info.si_code == CLD_EXITED)
        result.exitCode = info.si_status;
    else
        result.signal = info.si_status;
    return result;
}

// The same result from waitpid's packed status, which must be taken apart with the macros: exit(3)
// arrives as 0x0300, not as 3.
WaitResult endedWithStatus(int status) {
    WaitResult result;
    result.outcome = WaitOutcome::ended;
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

WaitResult outcome(WaitOutcome o) {
    WaitResult result;
    result.outcome = o;
    return result;
}

// A negative timeout counts as 0, which still gives the waits below one look at the child.
Clock::time_point deadlineAfter(std::chrono::milliseconds timeout) {
    return Clock::now() + std::max(timeout, std::chrono::milliseconds(0));
}

// Reaps the child behind `pidfd` if it has ended. nullopt: still running.
// notOurs: no child of ours (reaped elsewhere meanwhile). An errno of EINVAL
// means the kernel does not know P_PIDFD.
struct ReapAttempt {
    bool reaped = false;
    bool notOurs = false;
    bool unsupported = false;
    siginfo_t info{};
};

ReapAttempt tryReap(int pidfd) {
    ReapAttempt attempt;
    for (;;) {
        attempt.info = siginfo_t{};
        if (::waitid(P_PIDFD, static_cast<id_t>(pidfd), &attempt.info, WEXITED | WNOHANG) == 0) {
            // With WNOHANG, waitid returns 0 for a running child too; si_pid tells the two apart,
            // hence the cleared info before each call.
            attempt.reaped = attempt.info.si_pid != 0;
            return attempt;
        }
        if (errno == EINTR)
            continue;
        attempt.unsupported = errno == EINVAL;
        attempt.notOurs = !attempt.unsupported;
        return attempt;
    }
}

}  // namespace

StartResult startChild(const ChildStart& start) {
    if (start.executable.empty() || start.descriptors.size() > kMaxChildDescriptors)
        return {0, EINVAL};

    // Copy every source above the child's numbers first: a source that sits
    // at 3 in this process would otherwise be overwritten by the child's
    // descriptor 3 before it is copied to its own place. The copies are
    // close-on-exec here; in the child dup2 clears the flag on the target.
    DescriptorList opened;      // every descriptor made here, closed on return
    std::vector<int> sourceOf;  // the high copy for each child descriptor
    // F_DUPFD_CLOEXEC takes the lowest free number from 10 up, while the child's own numbers end
    // at 9, so no dup2 below can overwrite a source still needed.
    const int lowestCopy = static_cast<int>(kMaxChildDescriptors);
    int nullDevice = -1;
    for (const ChildDescriptor& d : start.descriptors) {
        int source = d.hostFd;
        if (source < 0) {
            // Opened at the first entry that needs it and shared by the later ones. It may get a
            // low number itself, so it is copied up like the others.
            if (nullDevice < 0) {
                nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
                if (nullDevice < 0)
                    return {0, errno};
                opened.add(nullDevice);
            }
            source = nullDevice;
        }
        const int copy = ::fcntl(source, F_DUPFD_CLOEXEC, lowestCopy);
        if (copy < 0)
            return {0, errno};
        opened.add(copy);
        sourceOf.push_back(copy);
    }

    SpawnActions actions;
    for (std::size_t i = 0; i < sourceOf.size(); ++i)
        actions.dup2(sourceOf[i], static_cast<int>(i));
    // Must follow the dup2 steps, since it closes the high copies as well: with three descriptors
    // the child keeps 0 to 2 and loses everything from 3 on.
    actions.closeFrom(static_cast<int>(start.descriptors.size()));
    if (!start.workingFolder.empty())
        actions.chdir(start.workingFolder);
    if (actions.error() != 0)
        return {0, actions.error()};

    SpawnAttributes attributes;
    if (attributes.error() != 0)
        return {0, attributes.error()};

    std::vector<char*> argv;
    // Two more than the arguments: argv[0] and the closing null. The pointers borrow the strings
    // in `start`, which has to stay unchanged until the spawn returns.
    argv.reserve(start.arguments.size() + 2);
    argv.push_back(const_cast<char*>(start.executable.c_str()));
    for (const std::string& a : start.arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const auto spawn = start.searchPath ? ::posix_spawnp : ::posix_spawn;
    const int error = spawn(&pid, start.executable.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    // posix_spawn returns its error instead of setting errno.
    if (error != 0)
        return {0, error};
    return {pid, 0};
}

WaitResult waitForChild(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0)
        return outcome(WaitOutcome::notOurs);  // 0 and -1 would mean "any child" to waitpid
    const auto deadline = deadlineAfter(timeout);

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH: no such process at all. Anything else (no pidfd in this kernel,
    // no descriptor left) leaves the question to waitpid.
    if (pidfd < 0)
        return errno == ESRCH ? outcome(WaitOutcome::notOurs) : waitForChildPolling(pid, timeout);
    // Closes the pidfd on every way out, the change to polling included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{pidfd};

    for (;;) {
        // Asked before the first poll, so a child that has already ended is reported as ended even
        // with a timeout of 0.
        const ReapAttempt attempt = tryReap(pidfd);
        // Only the time left is passed on, so the change of method does not start the timeout
        // afresh.
        if (attempt.unsupported)
            return waitForChildPolling(pid, std::chrono::milliseconds(millisecondsUntil(deadline)));
        if (attempt.notOurs)
            return outcome(WaitOutcome::notOurs);
        if (attempt.reaped)
            return endedWith(attempt.info);

        pollfd p{pidfd, POLLIN, 0};
        const int r = ::poll(&p, 1, millisecondsUntil(deadline));
        // A time-out before the deadline is possible because millisecondsUntil caps at INT_MAX;
        // the loop then goes round again. A readable pidfd also goes round, to be reaped by
        // tryReap.
        if (r == 0 && Clock::now() >= deadline)
            return outcome(WaitOutcome::timedOut);
        if (r < 0 && errno != EINTR)
            return outcome(WaitOutcome::notOurs);
    }
}

WaitResult waitForChildPolling(pid_t pid, std::chrono::milliseconds timeout) {
    if (pid <= 0)
        return outcome(WaitOutcome::notOurs);
    const auto deadline = deadlineAfter(timeout);
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return endedWithStatus(status);
        if (r < 0 && errno != EINTR)
            return outcome(WaitOutcome::notOurs);
        if (r == 0) {
            // Checked after waitpid, so the child gets a last look once the time is up. The sleep
            // is not shortened to the deadline and may overrun it slightly.
            if (Clock::now() >= deadline)
                return outcome(WaitOutcome::timedOut);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

}  // namespace zorv::process
