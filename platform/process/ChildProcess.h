#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zorv::process {

// What one descriptor of the child is: a descriptor of ours, or /dev/null.
struct ChildDescriptor {
    int hostFd = -1;  // -1: /dev/null
    static ChildDescriptor of(int fd) noexcept { return {fd}; }
    static ChildDescriptor nullDevice() noexcept { return {-1}; }
};

// Everything a child is started with. The child sees descriptors[i] as its
// descriptor i and nothing else: every other descriptor is closed in it,
// whatever its close-on-exec flag in this process.
struct ChildStart {
    std::string executable;              // a path (a relative one starts from workingFolder); argv[0]
    // True: an executable without "/" is looked up on PATH (posix_spawnp),
    // as a system program is.
    bool searchPath = false;
    std::vector<std::string> arguments;  // argv[1] on
    std::string workingFolder;           // empty: this process's working folder
    std::vector<ChildDescriptor> descriptors;  // at most kMaxChildDescriptors
};

inline constexpr std::size_t kMaxChildDescriptors = 10;

struct StartResult {
    pid_t pid = 0;  // 0 when the child could not be started
    int error = 0;  // errno then (ENOENT: no such file, EACCES: not executable, ...)
};

// Starts the child with posix_spawn and this process's environment. The
// signal mask of the child is empty and SIGPIPE has its default action there,
// whatever the starting thread or the host program did with them.
StartResult startChild(const ChildStart& start);

enum class WaitOutcome {
    ended,     // ended within the time and was reaped here
    timedOut,  // still running
    notOurs,   // no such child: reaped elsewhere already, or never ours
};

struct WaitResult {
    WaitOutcome outcome = WaitOutcome::notOurs;
    int exitCode = 0;    // when ended by exit
    int signal = 0;      // when ended by a signal (0 otherwise)
};

// Waits for a child of ours at most `timeout`, through its pidfd, so a child
// that a signal handler elsewhere reaps shows as notOurs instead of a hang.
// Without pidfd support in the kernel it polls with WNOHANG.
WaitResult waitForChild(pid_t pid, std::chrono::milliseconds timeout);

// The fallback: waitpid with WNOHANG every few milliseconds until the time is up.
WaitResult waitForChildPolling(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace zorv::process
