// Plays the browser sub-process for the web view host's tests, over the real
// pipes. It checks that it has descriptors 0 and 1, reads the start-up record
// from 0, reads every command frame from 0 on a thread of its own (as the
// sub-process does), and follows "script.txt" of its working folder, one step
// a line:
//
//   call NAME PARAM   a native call (PARAM: the rest of the line, may be empty),
//                     then waits for its reply
//   load ADDRESS      a load notice (ADDRESS: the rest of the line, may be empty)
//   raw HEX           these bytes on the native-call pipe, as they are
//   reply             reads one reply frame (after a call sent raw)
//   wait COMMAND      waits until this command has arrived
//   ignore-quit       from now on "quit" is recorded and ignored
//   deaf              stops reading commands for good
//   abort             crashes
//   hang              sleeps until killed
//   exit CODE         ends with that code
//
// After the last step, "quit" (unless ignored) or the end of descriptor 0
// ends it with 0; "quit" ends it at once, also in the middle of a step.
// It writes "report.txt" into its working folder as it goes, one line each
// (texts in hex, so zero bytes and line breaks survive):
//
//   exe HEX, cwd HEX, arg HEX..., fd N...     how it was started
//   parent N, page HEX, write N, read N       the record ("absent" for a missing field)
//   command HEX                               every command frame, in order
//   reply HEX                                 every reply it read
//   error TEXT, end quit, end eof, end exit N, end abort
//
// It starts no processes of its own.

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/PipeEnd.h"
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "tests/support/webview/HexText.h"

namespace {

using zorv::pipe::CPipeException;
using zorv::process::PipeEnd;

using zorv::test::fromHex;
using zorv::test::toHex;

// The report: whole lines from both threads, each one write.
class Report {
public:
    Report() : fd_(::open("report.txt", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644)) {}

    void line(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock_);
        const std::string whole = text + "\n";
        std::size_t done = 0;
        while (done < whole.size()) {
            const ssize_t n = ::write(fd_, whole.data() + done, whole.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }

    int fd() const { return fd_; }

    [[noreturn]] void end(const std::string& how, int code) {
        line("end " + how);
        std::_Exit(code);
    }

private:
    std::mutex lock_;
    int fd_;
};

Report* report = nullptr;

// Every command frame, read on its own thread as the sub-process does.
class Commands {
public:
    explicit Commands(PipeEnd in) : in_(std::move(in)) {}

    void start() { std::thread([this] { run(); }).detach(); }

    void ignoreQuit() {
        std::lock_guard<std::mutex> hold(lock_);
        ignoreQuit_ = true;
    }
    void deafen() {
        std::lock_guard<std::mutex> hold(lock_);
        deaf_ = true;
    }
    void waitFor(const std::string& command) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] {
            for (const auto& c : seen_)
                if (c == command)
                    return true;
            return false;
        });
    }
    // After the last step: until "quit" or the end of descriptor 0.
    void waitForEnd() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return ended_; });
        report->end("eof", 0);
    }

private:
    void run() {
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(lock_);
                if (deaf_)
                    changed_.wait(hold, [] { return false; });
            }
            std::string command;
            try {
                command = zorv::pipe::ReadPipeString(in_);
            } catch (const CPipeException& e) {
                if (e.cause() != zorv::pipe::PipeFailure::endOfPipe)
                    report->line(std::string("error command pipe: ") + e.what());
                std::lock_guard<std::mutex> hold(lock_);
                ended_ = true;
                changed_.notify_all();
                return;
            }
            report->line("command " + toHex(command));
            std::lock_guard<std::mutex> hold(lock_);
            if (zorv::pipe::isQuitCommand(command) && !ignoreQuit_)
                report->end("quit", 0);
            seen_.push_back(command);
            changed_.notify_all();
        }
    }

    PipeEnd in_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> seen_;
    bool ignoreQuit_ = false;
    bool deaf_ = false;
    bool ended_ = false;
};

void reportStart(int argc, char** argv) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    report->line("exe " + toHex(n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string()));
    report->line("cwd " + toHex(::getcwd(buffer, sizeof buffer) ? buffer : ""));
    for (int i = 1; i < argc; ++i)
        report->line("arg " + toHex(argv[i]));
    // Every descriptor it was started with (not the report's, not the listing's).
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        std::vector<int> fds;
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                fds.push_back(std::atoi(entry->d_name));
        ::closedir(dir);
        for (const int fd : fds)
            if (fd != own && fd != report->fd())
                report->line("fd " + std::to_string(fd));
    }
}

template <class T>
std::string field(const zorv::pipe::StartupField<T>& f, std::string (*text)(const T&)) {
    return f.present() ? text(*f.value) : std::string("absent");
}

std::string number(const std::uint32_t& v) { return std::to_string(v); }
std::string hexText(const std::string& v) { return toHex(v); }

// The rest of a step after its word and one blank.
std::string rest(const std::string& line, std::size_t word) {
    return line.size() > word + 1 ? line.substr(word + 1) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    // Looked at before anything is opened here, which could take their numbers.
    const bool standardHandles = ::fcntl(0, F_GETFD) >= 0 && ::fcntl(1, F_GETFD) >= 0;
    static Report theReport;
    report = &theReport;
    if (!standardHandles) {
        report->line("error no standard input or output");
        report->end("exit 2", 2);
    }
    reportStart(argc, argv);

    PipeEnd in(0);
    const zorv::pipe::StartupFields record = zorv::pipe::readStartupRecord(in);
    report->line("parent " + field(record.parentWindow, &number));
    report->line("page " + field(record.pageAddress, &hexText));
    report->line("write " + field(record.writeHandle, &number));
    report->line("read " + field(record.readHandle, &number));
    const zorv::pipe::StartupRecord values = record.withDefaults();
    // A handle of 0 is none (descriptor 0 is the command pipe).
    PipeEnd calls(values.writeHandle != 0 ? static_cast<int>(values.writeHandle) : -1);
    PipeEnd replies(values.readHandle != 0 ? static_cast<int>(values.readHandle) : -1);

    std::vector<std::string> steps;
    std::ifstream script("script.txt");
    for (std::string line; std::getline(script, line);)
        if (!line.empty())
            steps.push_back(line);

    static Commands commands(std::move(in));
    commands.start();

    auto readReply = [&] {
        try {
            report->line("reply " + toHex(zorv::pipe::ReadPipeString(replies)));
        } catch (const CPipeException& e) {
            report->line(std::string("error reply: ") + e.what());
        }
    };
    auto send = [&](std::string_view first, std::string_view second) {
        try {
            zorv::pipe::WritePipeString(calls, first.data(), first.size());
            zorv::pipe::WritePipeString(calls, second.data(), second.size());
            return true;
        } catch (const CPipeException& e) {
            report->line(std::string("error native call: ") + e.what());
            return false;
        }
    };

    for (const std::string& step : steps) {
        const std::string word = step.substr(0, step.find(' '));
        if (word == "call") {
            const std::string args = rest(step, word.size());
            const std::size_t blank = args.find(' ');
            const std::string name = args.substr(0, blank);
            const std::string parameter = blank == std::string::npos ? std::string() : args.substr(blank + 1);
            if (send(name, parameter))
                readReply();
        } else if (word == "load") {
            send(zorv::pipe::kFinishLoading, rest(step, word.size()));
        } else if (word == "raw") {
            const auto bytes = fromHex(rest(step, word.size()));
            if (!bytes)
                report->end("exit 5 bad raw step", 5);
            if (!calls.writeAll(bytes->data(), bytes->size()).ok())
                report->line("error raw bytes");
        } else if (word == "reply") {
            readReply();
        } else if (word == "wait") {
            commands.waitFor(rest(step, word.size()));
        } else if (word == "ignore-quit") {
            commands.ignoreQuit();
        } else if (word == "deaf") {
            commands.deafen();
        } else if (word == "abort") {
            // A crash, without leaving a core file in the install folder.
            const rlimit noCore{0, 0};
            ::setrlimit(RLIMIT_CORE, &noCore);
            report->line("end abort");
            std::abort();
        } else if (word == "hang") {
            for (;;)
                ::pause();
        } else if (word == "exit") {
            const int code = std::atoi(rest(step, word.size()).c_str());
            report->end("exit " + std::to_string(code), code);
        } else {
            report->end("exit 5 bad step " + step, 5);
        }
    }
    commands.waitForEnd();
}
