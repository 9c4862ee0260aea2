/*
 * Starts the sub-process with chosen descriptors, feeds it bytes, waits for its end and reads back
 * what it wrote. The constructor makes four pipes, keeps the host's ends in members, maps the
 * child's ends through spawn file actions and closes its own copies of them. Waiting notes in
 * ended_ that the child was reaped, which the destructor reads before it kills. Standard error and
 * the log come from files under the run's temporary folder, not from pipes.
 */
#include "tests/support/testpage/WebrunletRun.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

// Both ends of a pipe, clear of the descriptor numbers the child gets.
std::pair<int, int> highPipe() {
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return {-1, -1};
    // Takes the lowest free descriptor from 20 up. A pipe end numbered 0 to 4 could be overwritten
    // by an earlier dup2 in the child before its own turn came.
    const int readEnd = ::fcntl(ends[0], F_DUPFD_CLOEXEC, 20);
    const int writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 20);
    ::close(ends[0]);
    ::close(ends[1]);
    return {readEnd, writeEnd};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string valueBytes(std::uint32_t value) {
    std::string bytes(4, '\0');
    // Lowest byte first whatever the machine's order: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    return bytes;
}

std::string frameOf(std::string_view text) {
    // The length counts bytes and leaves itself out: "abc" becomes 03 00 00 00 and then the three
    // letters.
    return valueBytes(static_cast<std::uint32_t>(text.size())) + std::string(text);
}

std::string recordBytes(std::uint32_t parent, std::string_view page, std::uint32_t writeHandle,
                        std::uint32_t readHandle) {
    return valueBytes(parent) + frameOf(page) + valueBytes(writeHandle) + valueBytes(readHandle);
}

int countLogged(const std::string& log, std::string_view messageStart) {
    int count = 0;
    // The "] " that ends glog's line prefix ties the match to the start of a message, so the same
    // words further along a message are not normally counted.
    const std::string needle = "] " + std::string(messageStart);
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1))
        ++count;
    return count;
}

WebrunletRun::WebrunletRun(WebrunletRunOptions options) : options_(std::move(options)) {
    fs::create_directories(options_.tempFolder);
    const auto [commandRead, commandWrite] = highPipe();
    const auto [outputRead, outputWrite] = highPipe();
    const auto [callRead, callWrite] = highPipe();
    const auto [replyRead, replyWrite] = highPipe();
    commands_ = zorv::process::PipeEnd(commandWrite);
    output_ = zorv::process::PipeEnd(outputRead);
    nativeCalls_ = zorv::process::PipeEnd(callRead);
    replies_ = zorv::process::PipeEnd(replyWrite);
    const fs::path errors = options_.tempFolder / "stderr.txt";
    const int errorFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    switch (options_.input) {
        case CommandInput::pipe: posix_spawn_file_actions_adddup2(&actions, commandRead, 0); break;
        case CommandInput::nullDevice: posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0); break;
        case CommandInput::closed: posix_spawn_file_actions_addclose(&actions, 0); break;
    }
    // The copies made by dup2 lose close-on-exec and survive into the program, while the
    // high-numbered originals close by themselves.
    posix_spawn_file_actions_adddup2(&actions, outputWrite, 1);
    posix_spawn_file_actions_adddup2(&actions, errorFd, 2);
    posix_spawn_file_actions_adddup2(&actions, callWrite, 3);
    posix_spawn_file_actions_adddup2(&actions, replyRead, 4);
    posix_spawn_file_actions_addchdir_np(&actions, options_.installFolder.c_str());

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        // These are dropped so that the child sees only the values added below. WAYLAND_DISPLAY is
        // not put back, so a run without a display does not inherit one from the tester's session.
        if (!text.starts_with("DISPLAY=") && !text.starts_with("TMPDIR=") && !text.starts_with("WAYLAND_DISPLAY="))
            environment.emplace_back(text);
    }
    environment.push_back("TMPDIR=" + options_.tempFolder.string());
    if (options_.display)
        environment.push_back("DISPLAY=" + *options_.display);
    std::vector<char*> envp;
    // The pointers lead into the strings of environment, which must not grow or change until the
    // spawn is done.
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    // The child changes its folder before it executes this path, so installFolder must be
    // absolute.
    const std::string program = (options_.installFolder / "Webrunlet").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};
    // posix_spawn returns the error instead of setting errno. A pid of 0 marks a run that never
    // started; it must not reach kill, where 0 means the caller's whole process group.
    if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held these write ends, its reads from the child would never reach end of
    // file.
    for (const int fd : {commandRead, outputWrite, callWrite, replyRead, errorFd})
        ::close(fd);
}

WebrunletRun::~WebrunletRun() {
    // A reaped child is left alone, since the system may have given its pid to another process.
    if (pid_ != 0 && !ended_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

void WebrunletRun::write(std::string_view bytes) { commands_.writeAll(bytes.data(), bytes.size()); }

void WebrunletRun::closeCommands() { commands_.close(); }

std::optional<int> WebrunletRun::waitForExit(std::chrono::milliseconds bound) {
    if (pid_ == 0)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        int status = 0;
        // Returns 0 while the child still runs. The status can be collected only once, so a later
        // call finds no child and returns none after its bound. Polling comes before the deadline
        // test, so a bound of zero still checks once.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            ended_ = true;
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            return std::nullopt;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string WebrunletRun::standardError() const { return readFile(options_.tempFolder / "stderr.txt"); }

fs::path WebrunletRun::logFolder() const { return options_.tempFolder / "ZORV_FX" / "Log"; }

std::string WebrunletRun::log() const { return webrunletLog(options_.tempFolder, pid_); }

std::string webrunletLog(const fs::path& tempFolder, pid_t pid) {
    std::string text;
    std::error_code ec;
    // The leading dot keeps pid 12 from matching a file that ends in ".112".
    const std::string ending = "." + std::to_string(pid);
    // A missing log folder sets ec and gives an empty loop, so the text is empty. Several matching
    // files are joined in directory order, which is unspecified.
    for (const auto& entry : fs::directory_iterator(tempFolder / "ZORV_FX" / "Log", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Webrunlet.") && name.ends_with(ending))
            text += readFile(entry.path());
    }
    return text;
}

}  // namespace zorv::test
