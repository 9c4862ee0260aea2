#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

// The crash handler of the process: signal handlers for SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT and SIGTRAP and a std::terminate handler.
//
// At a crash only async-signal-safe work runs in the crashing process: the
// handler writes a text crash record (CrashRecord.h) into the dump folder,
// starts the reporter program with arguments prepared at install (vfork and
// execve), waits for it, then restores the default action and raises the
// signal again, so the process ends by that signal. The reporter, an
// ordinary process, sends the report and speaks to the user.
//
// Everything the crash path needs is prepared at install: the dump folder
// (opened and checked like the log folder), the dump id, the reporter's
// argument vector, libunwind's first-call set-up and, with the filter, the
// address ranges of the modules that are ours and of a release version.
namespace zorv::crash {

enum class ReportMode {
    plugIn,   // the standalone program and the plug-in library
    webView,  // the browser sub-process
};

// "PlugIn" or "WebView": the reporter's mode and the checkpoint's suffix.
const char* modeName(ReportMode mode);

inline constexpr const char* kReporterProgramName = "zorv-crash-reporter";

struct HandlerSettings {
    ReportMode mode = ReportMode::plugIn;
    std::filesystem::path dumpFolder;
    // Handle only crashes whose instruction lies in a module of ours of a
    // release version; leave every other one to the previous handler.
    bool filter = true;
    std::filesystem::path reporter;
};

// Installs the handler; false (and a notice) when one is installed already
// or the signal handlers cannot be set. A dump folder that fails its check
// is noticed and the handler runs without writing records.
bool installCrashHandler(const HandlerSettings& settings);

// Puts back every previous action that is still replaced by ours. An action
// that something else installed over ours meanwhile stays, with a notice; so
// does a terminate handler. The chain stays whole: a handler installed over
// ours that calls ours on is passed on to our previous one.
void removeCrashHandler();

bool crashHandlerInstalled();

// True while this process handles a crash (for tests that check the crash
// path allocates nothing).
bool crashHandlerRunning() noexcept;

// Receives what installing and removing have to say (a refused dump folder,
// a missing reporter, a handler left in place) for the caller's log; this
// layer logs nothing. Not called at crash time.
using CrashNotice = std::function<void(const std::string& text)>;
void setCrashNotices(CrashNotice notice);

// The reporter the processor's handler starts. Until one is set: the
// program kReporterProgramName beside the module that holds this code.
void setReporterProgram(const std::filesystem::path& reporter);
std::filesystem::path reporterProgram();

// The browser sub-process's dump folder: $TMPDIR (else "/tmp") followed by
// "/ZORV_FX/Log/".
std::filesystem::path webViewDumpFolder();

// The reporter beside the running executable (the browser sub-process's).
std::filesystem::path reporterBesideExecutable();

// An alternate signal stack for the calling thread while the object lives,
// so that a stack overflow on that thread reaches the handler (signal
// stacks are per thread; the installing thread gets one from the install).
// A thread that has one already keeps it.
class ThreadCrashStack {
public:
    ThreadCrashStack();
    ~ThreadCrashStack();
    ThreadCrashStack(const ThreadCrashStack&) = delete;
    ThreadCrashStack& operator=(const ThreadCrashStack&) = delete;

private:
    void* memory_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace zorv::crash
