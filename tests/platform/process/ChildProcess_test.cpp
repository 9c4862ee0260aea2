/*
 * Starts a real helper program through startChild and checks what reaches it and how it ends.
 * ChildPipes makes the pipes and the descriptor map; a test starts the child, then closes the
 * host's copies of the child's ends, and only after that reads from the pipes or expects them to
 * break. Commands go in on descriptor 0, and the child's report comes back on the native-call
 * pipe. A test that started a child also waits for it, so that no zombie stays behind.
 */
#include "platform/process/ChildProcess.h"
#include "platform/process/PipeEnd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;
using zorv::process::ChildDescriptor;
using zorv::process::ChildStart;
using zorv::process::IoStatus;
using zorv::process::makePipe;
using zorv::process::PipeEnd;
using zorv::process::PipePair;
using zorv::process::startChild;
using zorv::process::waitForChild;
using zorv::process::waitForChildPolling;
using zorv::process::WaitOutcome;

namespace {

const std::string kChild = PIPE_CHILD_PATH;

// Linux shows a pipe in /proc as "pipe:[inode]", and both ends share the inode. The end that the
// host keeps therefore gives the name the child must see for the opposite end.
std::string pipeName(const PipeEnd& end) {
    struct stat st {};
    fstat(end.fd(), &st);
    return "pipe:[" + std::to_string(st.st_ino) + "]";
}

// Reads single bytes, because anything taken beyond the newline would be lost to the next call.
// End of file or an error ends the line too, so a closed pipe gives an empty string.
std::string readLine(PipeEnd& end) {
    std::string line;
    char c = 0;
    while (end.readAll(&c, 1).ok() && c != '\n')
        line.push_back(c);
    return line;
}

// The assertion leaves only this helper when it fails; the calling test runs on, marked as failed.
void writeText(PipeEnd& end, const std::string& text) { ASSERT_TRUE(end.writeAll(text.data(), text.size()).ok()); }

// What pipe_child reports: its descriptors with their targets, its working
// folder and its arguments.
struct Report {
    std::map<int, std::string> fds;
    std::string cwd;
    std::vector<std::string> args;
};

// Stops at "end" or at an empty line. A closed pipe also reads as an empty line, so a child that
// dies early gives a partial report instead of an endless loop.
Report readReport(PipeEnd& end) {
    Report report;
    for (std::string line = readLine(end); line != "end" && !line.empty(); line = readLine(end)) {
        if (line.starts_with("fd ")) {
            const auto blank = line.find(' ', 3);
            // In "fd 3 /dev/null" the blank is at 4, so the number is the one character from 3 and
            // the target starts at 5.
            report.fds[std::stoi(line.substr(3, blank - 3))] = line.substr(blank + 1);
        } else if (line.starts_with("cwd ")) {
            report.cwd = line.substr(4);
        } else if (line.starts_with("arg ")) {
            // Cuts after the blank that follows the argument's number: "arg 1 two words" gives
            // "two words". Later blanks stay, and an argument with no text is still added.
            report.args.push_back(line.substr(line.find(' ', 4) + 1));
        }
    }
    return report;
}

// The four pipes of the browser sub-process, and a child started on them with
// the map it always gets: command 0, output 1, /dev/null 2, native call 3, reply 4.
struct ChildPipes {
    PipePair command = makePipe();
    PipePair output = makePipe();
    PipePair nativeCall = makePipe();
    PipePair reply = makePipe();

    ChildStart startFor(std::vector<std::string> arguments) const {
        ChildStart start;
        start.executable = kChild;
        start.arguments = std::move(arguments);
        // The position in this list is the descriptor number in the child. The entries are made
        // from bare numbers of ends that ChildPipes owns, so closeChildEnds may run only after
        // startChild has returned.
        start.descriptors = {ChildDescriptor::of(command.readEnd.fd()), ChildDescriptor::of(output.writeEnd.fd()),
                             ChildDescriptor::nullDevice(), ChildDescriptor::of(nativeCall.writeEnd.fd()),
                             ChildDescriptor::of(reply.readEnd.fd())};
        return start;
    }

    // The host's step after the start: only the child holds these now.
    void closeChildEnds() {
        // A write end kept here would hold back the end of file when the child dies, and a read
        // end kept here would let writes go on without EPIPE.
        command.readEnd.close();
        output.writeEnd.close();
        nativeCall.writeEnd.close();
        reply.readEnd.close();
    }
};

// Keeps descriptor `fd` for the test: what this process had there is moved
// away and comes back afterwards; meanwhile a /dev/null placeholder holds the
// number, so new pipes land elsewhere.
class ParkedDescriptor {
public:
    // Takes the lowest free number from 100 up, clear of the low numbers the tests use. saved_ is
    // -1 if fd was not open.
    explicit ParkedDescriptor(int fd) : fd_(fd), saved_(fcntl(fd, F_DUPFD_CLOEXEC, 100)) {
        const int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
        // If fd was free, open may have returned that very number. It is then in place already,
        // and closing it would give the number up again.
        if (placeholder != fd) {
            dup3(placeholder, fd, O_CLOEXEC);
            close(placeholder);
        }
    }
    ~ParkedDescriptor() {
        if (saved_ >= 0) {
            dup2(saved_, fd_);
            close(saved_);
        } else {
            // Nothing was open on this number before, so it is left closed.
            close(fd_);
        }
    }
    // A copy would restore and close the same descriptors a second time.
    ParkedDescriptor(const ParkedDescriptor&) = delete;
    ParkedDescriptor& operator=(const ParkedDescriptor&) = delete;

private:
    int fd_;
    int saved_;
};

// Puts `end` onto descriptor `fd` (close-on-exec, like every end of ours).
void moveTo(PipeEnd& end, int fd) {
    // dup3 closes the placeholder and takes its number in one step. The flag is passed because a
    // duplicate does not inherit close-on-exec.
    ASSERT_EQ(dup3(end.fd(), fd, O_CLOEXEC), fd);
    end = PipeEnd(fd);
}

}  // namespace

// The host's native-call and reply ends sit crosswise on 4 and 3, where the
// child wants them the other way round: a plain dup2 sequence would overwrite
// one before it is copied.
TEST(ChildProcess, SeesExactlyItsFiveDescriptorsConnectedAsMapped) {
    // Parked before the pipes are made, and released after they are destroyed, so the host's own 3
    // and 4 come back only when the test's ends are gone.
    ParkedDescriptor park3(3);
    ParkedDescriptor park4(4);
    {
        ChildPipes pipes;
        moveTo(pipes.nativeCall.writeEnd, 4);
        moveTo(pipes.reply.readEnd, 3);
        // Something of the host's that is not close-on-exec must not leak either.
        const int leaky = open("/dev/null", O_RDONLY);

        const auto started = startChild(pipes.startFor({"report"}));
        close(leaky);
        ASSERT_NE(started.pid, 0) << started.error;
        // The whole map is compared, so an extra descriptor such as the leaky one fails the test
        // just as a wrong target does.
        const std::map<int, std::string> expected = {{0, pipeName(pipes.command.writeEnd)},
                                                     {1, pipeName(pipes.output.readEnd)},
                                                     {2, "/dev/null"},
                                                     {3, pipeName(pipes.nativeCall.readEnd)},
                                                     {4, pipeName(pipes.reply.writeEnd)}};
        pipes.closeChildEnds();

        EXPECT_EQ(readReport(pipes.nativeCall.readEnd).fds, expected);
        // Directions: 0 is read and 3 written by the child, 4 read and 1 written.
        writeText(pipes.command.writeEnd, "to zero\n");
        EXPECT_EQ(readLine(pipes.nativeCall.readEnd), "cmd:to zero");
        writeText(pipes.reply.writeEnd, "to four\n");
        EXPECT_EQ(readLine(pipes.output.readEnd), "to four");

        // Gives the child end of file on descriptor 0, after which it must end by itself with code
        // 0.
        pipes.command.writeEnd.close();
        const auto waited = waitForChild(started.pid, 5000ms);
        EXPECT_EQ(waited.outcome, WaitOutcome::ended);
        EXPECT_EQ(waited.exitCode, 0);
    }
}

TEST(ChildProcess, KillingTheChildBreaksEveryPipe) {
    ChildPipes pipes;
    const auto started = startChild(pipes.startFor({"sleep"}));
    ASSERT_NE(started.pid, 0) << started.error;
    pipes.closeChildEnds();

    ASSERT_EQ(kill(started.pid, SIGKILL), 0);
    // Waiting comes first: once the child can be reaped, the kernel has closed its descriptors,
    // and the checks below do not race with its death.
    const auto waited = waitForChild(started.pid, 5000ms);
    EXPECT_EQ(waited.outcome, WaitOutcome::ended);
    EXPECT_EQ(waited.signal, SIGKILL);

    char c = 0;
    EXPECT_EQ(pipes.nativeCall.readEnd.readAll(&c, 1).status, IoStatus::endOfFile);
    EXPECT_EQ(pipes.output.readEnd.readAll(&c, 1).status, IoStatus::endOfFile);
    for (PipeEnd* end : {&pipes.command.writeEnd, &pipes.reply.writeEnd}) {
        const auto r = end->writeAll("x", 1);
        EXPECT_EQ(r.status, IoStatus::failed);
        EXPECT_EQ(r.error, EPIPE);
    }
}

TEST(ChildProcess, WorkingFolderAndArgumentsArriveAsGiven) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("zorv child " + std::to_string(getpid()) + " Gr\u00fc\u00dfe \u97f3");
    std::filesystem::create_directories(folder);
    ChildPipes pipes;
    // "report" is the helper's command and does not come back in the list. The others cover a
    // blank, non-ASCII letters, an argument without text and one that looks like an option.
    ChildStart start = pipes.startFor({"report", "two words", "Stra\u00dfe \u00e9t\u00e9", "", "--dpiaware"});
    start.workingFolder = folder.string();
    const auto started = startChild(start);
    ASSERT_NE(started.pid, 0) << started.error;
    pipes.closeChildEnds();

    const Report report = readReport(pipes.nativeCall.readEnd);
    EXPECT_EQ(report.cwd, folder.string());
    EXPECT_EQ(report.args, (std::vector<std::string>{"two words", "Stra\u00dfe \u00e9t\u00e9", "", "--dpiaware"}));

    pipes.command.writeEnd.close();
    pipes.reply.writeEnd.close();
    EXPECT_EQ(waitForChild(started.pid, 5000ms).outcome, WaitOutcome::ended);
    std::filesystem::remove_all(folder);
}

TEST(ChildProcess, AStartThatCannotRunAnswersZeroWithTheError) {
    const auto folder = std::filesystem::temp_directory_path() / ("zorv child " + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto notExecutable = folder / "Webrunlet";
    std::ofstream(notExecutable) << "#!/bin/sh\n";
    // With no execute bit set, the start fails with EACCES even for root.
    chmod(notExecutable.c_str(), 0644);

    struct Case {
        std::string executable;
        std::string workingFolder;
        int error;
    };
    const Case cases[] = {
        {(folder / "missing").string(), "", ENOENT},
        {notExecutable.string(), "", EACCES},
        {kChild, (folder / "no such folder").string(), ENOENT},
        {"", "", EINVAL},
    };
    // Each failure must come back from startChild itself as pid 0 and an errno value, not as a
    // child that starts and then exits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executable + " in " + c.workingFolder);
        ChildStart start;
        start.executable = c.executable;
        start.workingFolder = c.workingFolder;
        start.descriptors = {ChildDescriptor::nullDevice()};
        const auto started = startChild(start);
        EXPECT_EQ(started.pid, 0);
        EXPECT_EQ(started.error, c.error);
    }
    std::filesystem::remove_all(folder);
}

TEST(ChildProcess, WaitAnswersEndedTimedOutOrNotOurs) {
    using Wait = zorv::process::WaitResult (*)(pid_t, std::chrono::milliseconds);
    // Runs every step with both functions, since they must give the same answers.
    for (Wait wait : {&waitForChild, &waitForChildPolling}) {
        SCOPED_TRACE(wait == &waitForChild ? "pidfd" : "polling");
        ChildStart start;
        start.executable = kChild;
        start.descriptors = {ChildDescriptor::nullDevice()};

        start.arguments = {"exit", "7"};
        const pid_t exiting = startChild(start).pid;
        ASSERT_NE(exiting, 0);
        const auto ended = wait(exiting, 5000ms);
        EXPECT_EQ(ended.outcome, WaitOutcome::ended);
        EXPECT_EQ(ended.exitCode, 7);
        // Reaped now: a second wait finds no child.
        EXPECT_EQ(wait(exiting, 10ms).outcome, WaitOutcome::notOurs);

        start.arguments = {"sleep"};
        const pid_t sleeping = startChild(start).pid;
        ASSERT_NE(sleeping, 0);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(wait(sleeping, 50ms).outcome, WaitOutcome::timedOut);
        // Only the lower bound is checked, as a busy machine may return later. The timeout must
        // leave the child alone, because the next wait still has to reap it.
        EXPECT_GE(std::chrono::steady_clock::now() - begin, 50ms);

        // A crash leaves a zombie until someone reaps it: the wait does, and says how it ended.
        kill(sleeping, SIGKILL);
        const auto killed = wait(sleeping, 5000ms);
        EXPECT_EQ(killed.outcome, WaitOutcome::ended);
        EXPECT_EQ(killed.signal, SIGKILL);

        // Reaped elsewhere (as a host's SIGCHLD handler would), never ours, or no pid at all.
        start.arguments = {"exit", "0"};
        const pid_t other = startChild(start).pid;
        ASSERT_NE(other, 0);
        int status = 0;
        // Takes the exit status away first, so the tested wait finds nothing left to collect.
        ASSERT_EQ(waitpid(other, &status, 0), other);
        EXPECT_EQ(wait(other, 100ms).outcome, WaitOutcome::notOurs);
        EXPECT_EQ(wait(getppid(), 100ms).outcome, WaitOutcome::notOurs);
        // To waitpid, 0 and -1 mean a group of children or any child. Passed on as they are, they
        // could reap a child that belongs to someone else.
        EXPECT_EQ(wait(0, 100ms).outcome, WaitOutcome::notOurs);
        EXPECT_EQ(wait(-1, 100ms).outcome, WaitOutcome::notOurs);
    }
}
