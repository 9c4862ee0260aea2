#include "platform/shell/SystemOpener.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>

#include "platform/process/ChildProcess.h"

namespace zorv::shell {
namespace {

constexpr const char* kOpener = "xdg-open";

bool refuse(const OpenProblem& problem, const std::string& reason) {
    if (problem)
        problem(reason);
    return false;
}

// xdg-open may wait for the program it starts; nobody waits for it here,
// but it must not stay behind as a zombie.
void reapInBackground(pid_t pid) {
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread left: the child stays a zombie until we end.
    }
}

// Our standard error when we have one, else /dev/null.
process::ChildDescriptor standardError() {
    return ::fcntl(2, F_GETFD) >= 0 ? process::ChildDescriptor::of(2) : process::ChildDescriptor::nullDevice();
}

}  // namespace

bool openWithSystem(std::string_view text, const OpenProblem& problem) {
    if (text.empty())
        return refuse(problem, "nothing to open");
    if (text.front() == '-')
        return refuse(problem, "refused to open a text beginning with \"-\"");
    if (text.find('\0') != std::string_view::npos)
        return refuse(problem, "refused to open a text holding a zero byte");

    process::ChildStart start;
    start.executable = kOpener;
    start.searchPath = true;
    start.arguments = {std::string(text)};
    start.descriptors = {process::ChildDescriptor::nullDevice(), process::ChildDescriptor::nullDevice(),
                         standardError()};
    const process::StartResult started = process::startChild(start);
    if (started.pid == 0) {
        if (started.error == ENOENT)
            return refuse(problem, std::string(kOpener) + " not found on PATH");
        return refuse(problem, std::string("cannot start ") + kOpener + ": " + std::strerror(started.error));
    }
    reapInBackground(started.pid);
    return true;
}

}  // namespace zorv::shell
