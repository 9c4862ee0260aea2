#include "platform/process/ChildReaper.h"

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zorv::process {
namespace {

// How often children without a pidfd (a kernel without pidfd_open) are
// asked with WNOHANG.
constexpr int kPollingIntervalMs = 200;

// One thread for the whole process, started with the first child and never
// stopped: it sleeps in poll while there is nothing to reap.
class Reaper {
public:
    static Reaper& instance() {
        // Never destroyed: a plug-in host may hand children over during exit.
        static Reaper* const reaper = new Reaper();
        return *reaper;
    }

    bool take(pid_t pid) {
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0 && errno == ESRCH)
            return true;  // gone already: nothing to reap
        std::lock_guard<std::mutex> hold(lock_);
        if (wake_ < 0)
            return closeAndRefuse(pidfd);
        if (!started_) {
            try {
                std::thread(&Reaper::run, this).detach();
            } catch (...) {
                return closeAndRefuse(pidfd);
            }
            started_ = true;
        }
        try {
            children_.push_back({pid, pidfd});
        } catch (...) {
            return closeAndRefuse(pidfd);
        }
        const std::uint64_t one = 1;
        while (::write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
        }
        return true;
    }

private:
    struct Child {
        pid_t pid;
        int pidfd;  // -1: asked by pid
    };

    Reaper() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    static bool closeAndRefuse(int pidfd) {
        if (pidfd >= 0)
            ::close(pidfd);
        return false;
    }

    // True when the child has ended and was reaped here, or is no child of
    // ours any more (reaped elsewhere): either way it leaves the list.
    static bool reaped(const Child& child) {
        for (;;) {
            siginfo_t info{};
            const int r = child.pidfd >= 0
                              ? ::waitid(P_PIDFD, static_cast<id_t>(child.pidfd), &info, WEXITED | WNOHANG)
                              : ::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG);
            if (r == 0)
                return info.si_pid != 0;
            if (errno != EINTR)
                return true;
        }
    }

    void run() {
        std::vector<pollfd> fds;
        for (;;) {
            bool polling = false;
            {
                std::lock_guard<std::mutex> hold(lock_);
                std::erase_if(children_, [](const Child& c) {
                    if (!reaped(c))
                        return false;
                    if (c.pidfd >= 0)
                        ::close(c.pidfd);
                    return true;
                });
                fds.assign(1, pollfd{wake_, POLLIN, 0});
                for (const Child& c : children_) {
                    if (c.pidfd >= 0)
                        fds.push_back(pollfd{c.pidfd, POLLIN, 0});
                    else
                        polling = true;
                }
            }
            if (::poll(fds.data(), fds.size(), polling ? kPollingIntervalMs : -1) > 0 && fds[0].revents != 0) {
                std::uint64_t count = 0;
                while (::read(wake_, &count, sizeof count) < 0 && errno == EINTR) {
                }
            }
        }
    }

    std::mutex lock_;
    std::vector<Child> children_;
    const int wake_;
    bool started_ = false;
};

}  // namespace

bool reapWhenEnded(pid_t pid) noexcept {
    if (pid <= 0)
        return false;
    try {
        return Reaper::instance().take(pid);
    } catch (...) {
        return false;
    }
}

}  // namespace zorv::process
