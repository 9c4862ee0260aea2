// The child that the process tests start. Plain system calls only, so what it
// reports about its descriptors is what it was started with.
//
//   pipe_child report [args...]  writes "fd N TARGET" for every open descriptor,
//                                "cwd PATH", "arg I TEXT" for the arguments and
//                                "end" to descriptor 3; then copies one line from
//                                0 to 3 (as "cmd:LINE") and one from 4 to 1, and
//                                waits for 0 to close.
//   pipe_child sleep             waits until killed.
//   pipe_child exit N            exits with code N.

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void put(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            std::_Exit(3);
        done += static_cast<std::size_t>(n);
    }
}

bool getLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line.push_back(c);
    }
    return false;
}

std::string target(int fd) {
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("?");
}

int report(int argc, char** argv) {
    std::string text;
    DIR* dir = ::opendir("/proc/self/fd");
    if (dir == nullptr)
        return 4;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != own)
            text += "fd " + std::to_string(fd) + " " + target(fd) + "\n";
    }
    ::closedir(dir);
    char cwd[PATH_MAX];
    text += std::string("cwd ") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (int i = 2; i < argc; ++i)
        text += "arg " + std::to_string(i - 2) + " " + argv[i] + "\n";
    text += "end\n";
    put(3, text);

    std::string line;
    if (getLine(0, line))
        put(3, "cmd:" + line + "\n");
    if (getLine(4, line))
        put(1, line + "\n");
    while (getLine(0, line)) {
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "report") == 0)
        return report(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "sleep") == 0) {
        for (;;)
            ::pause();
    }
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    return 2;
}
