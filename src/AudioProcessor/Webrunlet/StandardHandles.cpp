#include "src/AudioProcessor/Webrunlet/StandardHandles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace webrunlet {

namespace {

// Our private copies start here, clear of the descriptors the host hands over.
constexpr int kFirstPrivateFd = 10;

HandleState stateOf(int fd) noexcept {
    if (::fcntl(fd, F_GETFD) < 0)
        return HandleState::notOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return HandleState::notOpen;
    return S_ISFIFO(info.st_mode) ? HandleState::pipe : HandleState::notPipe;
}

void putNullDevice(int fd) noexcept {
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        return;
    if (null != fd) {
        ::dup2(null, fd);  // dup2 clears close-on-exec on the copy
        ::close(null);
    } else {
        ::fcntl(fd, F_SETFD, 0);
    }
}

zorv::process::PipeEnd moveAway(int fd, HandleState state) noexcept {
    zorv::process::PipeEnd moved;
    if (state == HandleState::pipe)
        moved = zorv::process::PipeEnd(::fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateFd));
    putNullDevice(fd);
    return moved;
}

void markCloseOnExec(int fd) noexcept {
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace

const char* handleStateText(HandleState state) noexcept {
    switch (state) {
        case HandleState::pipe: return "pipe";
        case HandleState::notPipe: return "not a pipe";
        case HandleState::notOpen: return "not open";
    }
    return "not open";
}

StandardHandles takeStandardHandles() noexcept {
    StandardHandles handles;
    handles.input = stateOf(0);
    handles.output = stateOf(1);
    handles.commands = moveAway(0, handles.input);
    handles.outputEnd = moveAway(1, handles.output);
    // A copy that failed leaves the pipe as good as absent.
    if (handles.input == HandleState::pipe && !handles.commands.valid())
        handles.input = HandleState::notOpen;
    if (handles.output == HandleState::pipe && !handles.outputEnd.valid())
        handles.output = HandleState::notOpen;
    markCloseOnExec(3);
    markCloseOnExec(4);
    return handles;
}

zorv::process::PipeEnd takeRecordHandle(std::uint32_t value, PipeDirection direction, std::span<const int> reserved,
                                        std::string& whyNot) {
    whyNot.clear();
    if (value <= 2) {
        whyNot = value == 0 ? "none given" : "a standard descriptor";
        return {};
    }
    if (value > static_cast<std::uint32_t>(INT32_MAX)) {
        whyNot = "not a descriptor";
        return {};
    }
    const int fd = static_cast<int>(value);
    if (std::find(reserved.begin(), reserved.end(), fd) != reserved.end()) {
        whyNot = "a descriptor of the command channel";
        return {};
    }
    if (stateOf(fd) != HandleState::pipe) {
        whyNot = "not an open pipe";
        return {};
    }
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    const int wanted = direction == PipeDirection::write ? O_WRONLY : O_RDONLY;
    if (mode != wanted) {
        whyNot = direction == PipeDirection::write ? "not the write end of a pipe" : "not the read end of a pipe";
        return {};
    }
    markCloseOnExec(fd);
    return zorv::process::PipeEnd(fd);
}

std::string currentWorkingFolder() {
    std::string folder(256, '\0');
    for (;;) {
        if (::getcwd(folder.data(), folder.size()) != nullptr) {
            folder.resize(folder.find('\0'));
            return folder;
        }
        if (errno != ERANGE)
            return {};
        folder.resize(folder.size() * 2);
    }
}

bool hasUriScheme(std::string_view address) noexcept {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (address.empty() || !letter(address[0]))
        return false;
    for (std::size_t i = 1; i < address.size(); ++i) {
        const char c = address[i];
        if (c == ':')
            return true;
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}

}  // namespace webrunlet
