#include "platform/crash/SignalHandler.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "platform/crash/CrashNames.h"
#include "platform/crash/CrashRecord.h"
#include "platform/crash/ModuleMap.h"
#include "platform/crash/ModuleVersion.h"
#include "platform/files/PrivateFolder.h"

extern char** environ;

// The functions that run at crash time sit in a section of their own, so
// that the terminate handler can tell its own frames from the first frame
// outside this library (the C++ runtime's, for std::terminate). The linker
// names the section's bounds; hidden, so that two of our modules in one
// host never share them.
#define ZORV_CRASH_TEXT __attribute__((section("zorv_crash_text"), noinline))
extern "C" {
extern const char __start_zorv_crash_text[] __attribute__((visibility("hidden")));
extern const char __stop_zorv_crash_text[] __attribute__((visibility("hidden")));
}

namespace zorv::crash {

namespace fs = std::filesystem;

namespace {

constexpr int kHandledSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr std::size_t kSignalCount = sizeof kHandledSignals / sizeof kHandledSignals[0];
constexpr std::size_t kMaxOwnRanges = 32;
constexpr std::size_t kMaxFrames = 128;
// libunwind and the record writer run on the signal stack: room for both.
constexpr std::size_t kSignalStackBytes = 256 * 1024;

// libunwind is loaded privately (RTLD_LOCAL) at install, never linked: it
// also defines _Unwind_RaiseException and backtrace, and linked into a
// program it would take the C++ runtime's exception unwinding over for the
// whole process (a plug-in's host included).
constexpr const char* kUnwindLibrary = "libunwind.so.8";
using BacktraceFunction = int (*)(void** frames, int size);

struct AddressRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

// Everything the crash path reads: written at install (before the actions
// are set) and at removal (after they are put back), read only at a crash.
struct HandlerState {
    std::atomic<bool> installed{false};
    ReportMode mode = ReportMode::plugIn;
    bool filter = true;
    files::PrivateFolder folder;
    std::string recordName;  // made at install, so opening it allocates nothing
    char dumpId[40] = {};
    const char* modeText = "PlugIn";
    std::string reporterPath;
    std::vector<std::string> reporterArguments;
    std::vector<char*> reporterArgv;
    AddressRange ownRanges[kMaxOwnRanges];
    std::size_t ownRangeCount = 0;
    struct sigaction previous[kSignalCount] = {};
    std::terminate_handler previousTerminate = nullptr;
    std::atomic<BacktraceFunction> backtrace{nullptr};  // libunwind's unw_backtrace
    // The thread handling a crash (0: none), the re-entry guard.
    std::atomic<pid_t> owner{0};
    // The signal stack this handler gave the installing thread, if any.
    void* signalStack = nullptr;
    bool gaveSignalStack = false;
};

HandlerState& state() {
    // Never destroyed: a crash during static destruction still finds it.
    alignas(HandlerState) static unsigned char storage[sizeof(HandlerState)];
    static HandlerState* const instance = new (storage) HandlerState();
    return *instance;
}

// One lock for install, removal and the settings; never taken at a crash.
std::mutex& settingsLock() {
    static std::mutex* const lock = new std::mutex();
    return *lock;
}

CrashNotice& noticeSink() {
    static CrashNotice* const sink = new CrashNotice();
    return *sink;
}

fs::path& configuredReporter() {
    static fs::path* const path = new fs::path();
    return *path;
}

void notice(const std::string& text) {
    if (noticeSink())
        noticeSink()(text);
}

// Crash-time helpers: async-signal-safe, no allocation --------------------

// Buffered writes to a descriptor, with numbers formatted by hand.
class RecordWriter {
public:
    explicit RecordWriter(int fd) : fd_(fd) {}
    ~RecordWriter() { flush(); }

    void text(const char* data, std::size_t size) {
        while (size > 0) {
            if (used_ == sizeof buffer_)
                flush();
            const std::size_t step = size < sizeof buffer_ - used_ ? size : sizeof buffer_ - used_;
            std::memcpy(buffer_ + used_, data, step);
            used_ += step;
            data += step;
            size -= step;
        }
    }
    void text(const char* data) { text(data, std::strlen(data)); }
    void hex(std::uint64_t value) {
        char digits[18] = {'0', 'x'};
        for (int i = 0; i < 16; ++i)
            digits[17 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
        text(digits, sizeof digits);
    }
    void hex32(std::uint32_t value) {
        char digits[10] = {'0', 'x'};
        for (int i = 0; i < 8; ++i)
            digits[9 - i] = "0123456789ABCDEF"[(value >> (4 * i)) & 0xF];
        text(digits, sizeof digits);
    }
    void decimal(long long value) {
        char digits[24];
        std::size_t at = sizeof digits;
        const bool negative = value < 0;
        unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(value)
                                                : static_cast<unsigned long long>(value);
        do {
            digits[--at] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            digits[--at] = '-';
        text(digits + at, sizeof digits - at);
    }
    void key(const char* name) {
        text(name);
        text(": ");
    }
    void flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t written = ::write(fd_, buffer_ + done, used_ - done);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                break;
            done += static_cast<std::size_t>(written);
        }
        used_ = 0;
    }

private:
    int fd_;
    char buffer_[1024];
    std::size_t used_ = 0;
};

struct CrashEvent {
    bool isSignal = true;
    int signal = 0;
    int signalCode = 0;
    SignalException exception;
    std::uintptr_t address = 0;       // the instruction
    std::uintptr_t faultAddress = 0;  // the data address of a fault
    const ucontext_t* context = nullptr;
};

ZORV_CRASH_TEXT std::uintptr_t instructionAddress(const void* context) {
    if (context == nullptr)
        return 0;
    return static_cast<std::uintptr_t>(static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
}

ZORV_CRASH_TEXT bool inOwnModule(std::uintptr_t address) {
    const HandlerState& s = state();
    for (std::size_t i = 0; i < s.ownRangeCount; ++i) {
        if (address >= s.ownRanges[i].begin && address < s.ownRanges[i].end)
            return true;
    }
    return false;
}

ZORV_CRASH_TEXT bool inCrashText(std::uintptr_t address) {
    return address >= reinterpret_cast<std::uintptr_t>(__start_zorv_crash_text) &&
           address < reinterpret_cast<std::uintptr_t>(__stop_zorv_crash_text);
}

ZORV_CRASH_TEXT void writeRegisters(RecordWriter& out, const ucontext_t* context) {
    static constexpr struct {
        int index;
        const char* name;
    } kRegisters[] = {
        {REG_RIP, "rip"}, {REG_RSP, "rsp"}, {REG_RBP, "rbp"}, {REG_EFL, "eflags"}, {REG_RAX, "rax"},
        {REG_RBX, "rbx"}, {REG_RCX, "rcx"}, {REG_RDX, "rdx"}, {REG_RSI, "rsi"},    {REG_RDI, "rdi"},
        {REG_R8, "r8"},   {REG_R9, "r9"},   {REG_R10, "r10"}, {REG_R11, "r11"},    {REG_R12, "r12"},
        {REG_R13, "r13"}, {REG_R14, "r14"}, {REG_R15, "r15"},
    };
    out.text(record_keys::kRegisters);
    out.text("\n");
    if (context == nullptr)
        return;
    for (const auto& reg : kRegisters) {
        out.text(reg.name);
        out.text(" ");
        out.hex(static_cast<std::uint64_t>(context->uc_mcontext.gregs[reg.index]));
        out.text("\n");
    }
}

ZORV_CRASH_TEXT void copyModuleMap(RecordWriter& out) {
    out.text(record_keys::kModules);
    out.text("\n");
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char chunk[1024];
    for (;;) {
        const ssize_t got = ::read(maps, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        out.text(chunk, static_cast<std::size_t>(got));
    }
    ::close(maps);
}

ZORV_CRASH_TEXT void writeRecord(int fd, const CrashEvent& event) {
    const HandlerState& s = state();
    RecordWriter out(fd);
    out.text(record_keys::kTitle);
    out.text("\n");
    out.key(record_keys::kMode);
    out.text(s.modeText);
    out.text("\n");
    out.key(record_keys::kDumpId);
    out.text(s.dumpId);
    out.text("\n");
    out.key(record_keys::kCause);
    out.text(event.isSignal ? "signal\n" : "terminate\n");
    if (event.isSignal) {
        out.key(record_keys::kSignal);
        out.decimal(event.signal);
        out.text("\n");
        out.key(record_keys::kSignalName);
        out.text(signalName(event.signal));
        out.text("\n");
        out.key(record_keys::kSignalCode);
        out.decimal(event.signalCode);
        out.text("\n");
    }
    if (event.exception.known) {
        out.key(record_keys::kExceptionCode);
        out.hex32(event.exception.code);
        out.text("\n");
    }
    out.key(record_keys::kExceptionName);
    out.text(event.exception.known ? GetExceptionName(event.exception.code) : GetExceptionName(0));
    out.text("\n");
    out.key(record_keys::kExceptionAddress);
    out.hex(event.address);
    out.text("\n");
    if (event.isSignal) {
        out.key(record_keys::kFaultAddress);
        out.hex(event.faultAddress);
        out.text("\n");
    }
    out.key(record_keys::kProcessId);
    out.decimal(::getpid());
    out.text("\n");
    out.key(record_keys::kThreadId);
    out.decimal(::gettid());
    out.text("\n");
    writeRegisters(out, event.context);

    out.text(record_keys::kBacktrace);
    out.text("\n");
    // Static: the stack may be the small signal stack, and the guard lets
    // one crash at a time through here.
    static void* frames[kMaxFrames];
    out.flush();  // what is written stays, should the unwinder fault
    const BacktraceFunction backtrace = state().backtrace.load();
    const int count = backtrace != nullptr ? backtrace(frames, static_cast<int>(kMaxFrames)) : 0;
    for (int i = 0; i < count; ++i) {
        out.hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        out.text("\n");
    }
    out.flush();
    copyModuleMap(out);
}

// Starts the reporter with the arguments made at install and waits for it.
ZORV_CRASH_TEXT void runReporter() {
    HandlerState& s = state();
    if (s.reporterArgv.empty())
        return;
    char* const* argv = s.reporterArgv.data();
    const char* path = s.reporterPath.c_str();
    // vfork, not fork: fork runs the atfork handlers, which may want locks
    // the crashed thread holds. The child only resets its mask and execs.
    const pid_t child = ::vfork();
    if (child == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(path, argv, environ);
        ::_exit(127);
    }
    if (child < 0)
        return;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

ZORV_CRASH_TEXT void handleCrash(const CrashEvent& event) {
    HandlerState& s = state();
    const int folder = s.folder.isOpen() ? s.folder.openFile(s.recordName, O_WRONLY | O_CREAT | O_EXCL) : -1;
    if (folder >= 0) {
        writeRecord(folder, event);
        ::close(folder);
    }
    runReporter();
}

// Ends the process by the signal, under its default action.
[[noreturn]] ZORV_CRASH_TEXT void endBySignal(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
    // Inside a handler of that signal it is blocked: let it through now.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::_exit(128 + signal);
}

ZORV_CRASH_TEXT int signalIndex(int signal) {
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kHandledSignals[i] == signal)
            return static_cast<int>(i);
    }
    return -1;
}

// Hands a declined signal to the action that was there before ours.
ZORV_CRASH_TEXT void passOn(int signal, siginfo_t* info, void* context) {
    const int index = signalIndex(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = state().previous[index];
    // sa_handler and sa_sigaction share their storage: SIG_DFL and SIG_IGN
    // read the same through either.
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        if ((previous.sa_flags & SA_SIGINFO) != 0)
            previous.sa_sigaction(signal, info, context);
        else
            previous.sa_handler(signal);
        return;
    }
    // The default (or ignoring): put it back. A raised signal is raised
    // again; a fault re-executes its instruction on return, under it.
    ::sigaction(signal, &previous, nullptr);
    if (info == nullptr || info->si_code <= 0)
        ::raise(signal);
}

// A second fault on the thread that handles a crash (the unwinder on a
// smashed stack) ends the process at once: no second record, no loop.
ZORV_CRASH_TEXT void endIfHandlingAlready(pid_t self, int signal) {
    if (state().owner.load() == self)
        endBySignal(signal);
}

// Makes this thread the one that reports. When another thread is reporting
// its crash already, this one waits for it to end the process.
ZORV_CRASH_TEXT void claimTheCrash(pid_t self) {
    pid_t none = 0;
    if (!state().owner.compare_exchange_strong(none, self)) {
        for (;;)
            ::pause();
    }
}

ZORV_CRASH_TEXT void onSignal(int signal, siginfo_t* info, void* context) {
    HandlerState& s = state();
    const pid_t self = ::gettid();
    endIfHandlingAlready(self, signal);
    const std::uintptr_t address = instructionAddress(context);
    if (!s.installed.load() || (s.filter && !inOwnModule(address))) {
        // The interrupted code goes on after a handler that returns: it
        // keeps its errno.
        const int savedErrno = errno;
        passOn(signal, info, context);
        errno = savedErrno;
        return;
    }
    claimTheCrash(self);
    CrashEvent event;
    event.signal = signal;
    event.signalCode = info != nullptr ? info->si_code : 0;
    event.exception = exceptionOfSignal(signal, event.signalCode);
    event.address = address;
    if (info != nullptr && signal != SIGABRT && event.signalCode > 0)
        event.faultAddress = reinterpret_cast<std::uintptr_t>(info->si_addr);
    event.context = static_cast<const ucontext_t*>(context);
    handleCrash(event);
    endBySignal(signal);
}

[[noreturn]] ZORV_CRASH_TEXT void callPreviousTerminate() {
    const std::terminate_handler previous = state().previousTerminate;
    if (previous != nullptr)
        previous();
    std::abort();
}

ZORV_CRASH_TEXT void onTerminate() {
    HandlerState& s = state();
    const pid_t self = ::gettid();
    endIfHandlingAlready(self, SIGABRT);
    if (!s.installed.load())
        callPreviousTerminate();
    // The exception address: the first frame outside this library, which
    // lies in the C++ runtime.
    void* frames[32];
    const BacktraceFunction backtrace = s.backtrace.load();
    const int count = backtrace != nullptr ? backtrace(frames, 32) : 0;
    std::uintptr_t address = 0;
    for (int i = 0; i < count; ++i) {
        const auto frame = reinterpret_cast<std::uintptr_t>(frames[i]);
        if (!inCrashText(frame)) {
            address = frame;
            break;
        }
    }
    if (s.filter && !inOwnModule(address))
        callPreviousTerminate();
    claimTheCrash(self);
    CrashEvent event;
    event.isSignal = false;
    event.exception = {true, kCppExceptionCode};
    event.address = address;
    handleCrash(event);
    endBySignal(SIGABRT);
}

// Install-time helpers ------------------------------------------------------

std::string executablePath() {
    std::error_code ec;
    const fs::path path = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

void drawDumpId(char (&id)[40]) {
    unsigned char bytes[16] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // Without the kernel's generator the id only has to differ from
        // the ids of other processes and runs.
        const auto seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                          static_cast<std::uint64_t>(::time(nullptr));
        for (std::size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> ((i % 8) * 8)) ^ static_cast<unsigned char>(i * 37);
    }
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id[at++] = '-';
        id[at++] = "0123456789ABCDEF"[bytes[i] >> 4];
        id[at++] = "0123456789ABCDEF"[bytes[i] & 0xF];
    }
    id[at] = '\0';
}

struct ModuleScan {
    HandlerState* state;
    std::string executable;
    std::size_t dropped = 0;
};

int noteOwnModule(dl_phdr_info* info, std::size_t, void* user) {
    auto& scan = *static_cast<ModuleScan*>(user);
    const std::string path = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name : scan.executable;
    if (!IsOwnModule(path))
        return 0;
    std::optional<ModuleVersion> version;
    AddressRange range{UINTPTR_MAX, 0};
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_LOAD) {
            range.begin = std::min(range.begin, start);
            range.end = std::max(range.end, static_cast<std::uintptr_t>(start + segment.p_memsz));
        } else if (segment.p_type == PT_NOTE && !version) {
            version = findVersionNote(reinterpret_cast<const unsigned char*>(start), segment.p_memsz);
        }
    }
    if (!isReleaseVersion(version) || range.begin >= range.end)
        return 0;
    HandlerState& s = *scan.state;
    if (s.ownRangeCount == kMaxOwnRanges)
        ++scan.dropped;
    else
        s.ownRanges[s.ownRangeCount++] = range;
    return 0;
}

BacktraceFunction loadBacktrace() {
    void* library = ::dlopen(kUnwindLibrary, RTLD_NOW | RTLD_LOCAL);
    void* function = library != nullptr ? ::dlsym(library, "unw_backtrace") : nullptr;
    if (function == nullptr) {
        const char* why = ::dlerror();
        notice(std::string("crash records get no backtrace: ") + (why != nullptr ? why : kUnwindLibrary));
        return nullptr;
    }
    // Kept loaded for the rest of the process.
    return reinterpret_cast<BacktraceFunction>(function);
}

void giveSignalStack(HandlerState& s) {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0)
        return;  // the thread has one of its own
    // One stack for the life of the process: a removal on another thread
    // cannot take it from the installing thread, so it is never unmapped.
    if (s.signalStack == nullptr) {
        void* memory = ::mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return;
        s.signalStack = memory;
    }
    stack_t stack{};
    stack.ss_sp = s.signalStack;
    stack.ss_size = kSignalStackBytes;
    s.gaveSignalStack = ::sigaltstack(&stack, nullptr) == 0;
}

void takeBackSignalStack(HandlerState& s) {
    if (!s.gaveSignalStack)
        return;
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && current.ss_sp == s.signalStack && (current.ss_flags & SS_ONSTACK) == 0) {
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        s.gaveSignalStack = false;
    }
}

void buildReporterArguments(HandlerState& s, const HandlerSettings& settings) {
    s.reporterPath = settings.reporter.string();
    s.reporterArguments = {s.reporterPath,           "--mode",  s.modeText, "--folder", settings.dumpFolder.string(),
                           "--record",               s.recordName};
    if (settings.mode == ReportMode::plugIn) {
        const std::string executable = executablePath();
        const std::string_view base = fileNameOf(executable);
        s.reporterArguments.push_back("--daw");
        s.reporterArguments.push_back(base.empty() ? std::string("UNKNOWN") : std::string(base));
    }
    s.reporterArgv.clear();
    for (std::string& argument : s.reporterArguments)
        s.reporterArgv.push_back(argument.data());
    s.reporterArgv.push_back(nullptr);
}

fs::path besideModuleOf(const void* code) {
    Dl_info info{};
    if (::dladdr(code, &info) != 0 && info.dli_fname != nullptr && info.dli_fname[0] == '/')
        return fs::path(info.dli_fname).parent_path() / kReporterProgramName;
    return reporterBesideExecutable();
}

}  // namespace

const char* modeName(ReportMode mode) { return mode == ReportMode::plugIn ? "PlugIn" : "WebView"; }

bool installCrashHandler(const HandlerSettings& settings) {
    std::lock_guard<std::mutex> hold(settingsLock());
    HandlerState& s = state();
    if (s.installed.load()) {
        notice("a crash handler is installed already: the second one is not");
        return false;
    }
    s.mode = settings.mode;
    s.filter = settings.filter;
    s.modeText = modeName(settings.mode);

    std::string why;
    s.folder = files::PrivateFolder::open(settings.dumpFolder, why);
    if (!s.folder.isOpen())
        notice("crash records cannot be written: " + why);
    drawDumpId(s.dumpId);
    s.recordName = std::string(s.dumpId) + ".dmp";

    buildReporterArguments(s, settings);
    if (::access(s.reporterPath.c_str(), X_OK) != 0)
        notice("no crash reporter at " + s.reporterPath + ": crashes are recorded but not reported");

    // libunwind sets itself up on its first call; at a crash it must not.
    if (s.backtrace.load() == nullptr)
        s.backtrace.store(loadBacktrace());
    if (const BacktraceFunction backtrace = s.backtrace.load()) {
        void* warmUp[4];
        backtrace(warmUp, 4);
    }

    s.ownRangeCount = 0;
    if (settings.filter) {
        ModuleScan scan{&s, executablePath()};
        ::dl_iterate_phdr(&noteOwnModule, &scan);
        if (scan.dropped > 0)
            notice("crashes in " + std::to_string(scan.dropped) + " more modules of ours are not reported");
    }

    giveSignalStack(s);

    struct sigaction ours {};
    ours.sa_sigaction = &onSignal;
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    std::size_t set = 0;
    for (; set < kSignalCount; ++set) {
        if (::sigaction(kHandledSignals[set], &ours, &s.previous[set]) != 0)
            break;
    }
    if (set < kSignalCount) {
        for (std::size_t i = 0; i < set; ++i)
            ::sigaction(kHandledSignals[i], &s.previous[i], nullptr);
        notice(std::string("the crash handler cannot be installed: ") + std::strerror(errno));
        takeBackSignalStack(s);
        s.folder = {};
        return false;
    }
    s.previousTerminate = std::set_terminate(&onTerminate);
    s.installed.store(true);
    return true;
}

void removeCrashHandler() {
    std::lock_guard<std::mutex> hold(settingsLock());
    HandlerState& s = state();
    if (!s.installed.load())
        return;
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kHandledSignals[i], nullptr, &current) != 0)
            continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == &onSignal)
            ::sigaction(kHandledSignals[i], &s.previous[i], nullptr);
        else
            notice(std::string("another handler of ") + signalName(kHandledSignals[i]) +
                   " was installed over the crash handler: it stays");
    }
    if (std::get_terminate() == &onTerminate)
        std::set_terminate(s.previousTerminate);
    else
        notice("another terminate handler was installed over the crash handler: it stays");
    s.installed.store(false);
    takeBackSignalStack(s);
    s.folder = {};
}

bool crashHandlerInstalled() { return state().installed.load(); }

bool crashHandlerRunning() noexcept { return state().owner.load() != 0; }

void setCrashNotices(CrashNotice sink) {
    std::lock_guard<std::mutex> hold(settingsLock());
    noticeSink() = std::move(sink);
}

void setReporterProgram(const fs::path& reporter) {
    std::lock_guard<std::mutex> hold(settingsLock());
    configuredReporter() = reporter;
}

fs::path reporterProgram() {
    {
        std::lock_guard<std::mutex> hold(settingsLock());
        if (!configuredReporter().empty())
            return configuredReporter();
    }
    return besideModuleOf(reinterpret_cast<const void*>(&onSignal));
}

fs::path webViewDumpFolder() {
    const char* temp = std::getenv("TMPDIR");
    const std::string base = temp != nullptr && temp[0] != '\0' ? temp : "/tmp";
    return fs::path(base + "/ZORV_FX/Log/");
}

fs::path reporterBesideExecutable() { return fs::path(executablePath()).parent_path() / kReporterProgramName; }

ThreadCrashStack::ThreadCrashStack() {
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0)
        return;
    void* memory = ::mmap(nullptr, kSignalStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kSignalStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, kSignalStackBytes);
        return;
    }
    memory_ = memory;
    size_ = kSignalStackBytes;
}

ThreadCrashStack::~ThreadCrashStack() {
    if (memory_ == nullptr)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(memory_, size_);
}

}  // namespace zorv::crash
