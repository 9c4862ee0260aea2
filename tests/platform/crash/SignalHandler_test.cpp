/*
 * Installs and removes the crash handler inside the test process and reads back what the system
 * then holds: signal actions, terminate handler and alternate signal stack. The fixture saves the
 * signal actions before a case and restores them afterwards, while notices from the handler
 * collect in a vector that the cases search. Handlers that merely count or do nothing stand for
 * code installed before or over the crash handler. A last test covers the default folder and the
 * reporter path, which depend on the environment and on a process-wide setting.
 */
#include "platform/crash/SignalHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace zorv::crash;

namespace {

// The order matters: saved is filled in this order and indexed alongside it, so saved[0] is the
// action of SIGSEGV.
constexpr int kHandled[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

std::vector<std::string> notices;
int trapsSeen = 0;

// It returns, so a raised SIGTRAP that ends here lets the test go on, where the default action
// would end the process. raise() comes back after the handler has run in the same thread, so a
// plain int is enough.
void countTrap(int, siginfo_t*, void*) { ++trapsSeen; }
void plainHandler(int) {}
void otherTerminate() { std::abort(); }

struct sigaction actionOf(int signal) {
    struct sigaction action {};
    // A null new action makes sigaction report the current one without changing it.
    sigaction(signal, nullptr, &action);
    return action;
}

void* handlerOf(const struct sigaction& action) {
    // The two members may share storage, and SA_SIGINFO tells which one is valid. As void* both
    // kinds can be compared.
    return (action.sa_flags & SA_SIGINFO) != 0 ? reinterpret_cast<void*>(action.sa_sigaction)
                                               : reinterpret_cast<void*>(action.sa_handler);
}

// Every case starts from the test program's own actions and ends there.
class SignalHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        notices.clear();
        trapsSeen = 0;
        setCrashNotices([](const std::string& text) { notices.push_back(text); });
        // mkdtemp writes the final name over the Xs, so the pattern has to be a writable array.
        char pattern[] = "/tmp/zorv-signal-handler-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        for (int signal : kHandled)
            saved.push_back(actionOf(signal));
    }
    void TearDown() override {
        // The removal comes first, while the actions the case left are still in place; restoring
        // the saved ones then clears whatever a case put over the handler. The notices are
        // disconnected last, since the removal can still send some.
        removeCrashHandler();
        for (std::size_t i = 0; i < std::size(kHandled); ++i)
            sigaction(kHandled[i], &saved[i], nullptr);
        setCrashNotices({});
        fs::remove_all(folder);
    }

    HandlerSettings settings(bool filter = false) const {
        // Nothing creates the reporter path, so an installation with these settings has no
        // reporter to start.
        return {.mode = ReportMode::webView, .dumpFolder = folder / "Log", .filter = filter,
                .reporter = folder / "no-reporter"};
    }
    // Matches a part of the text in any notice since SetUp, not just the latest.
    bool noticed(const std::string& part) const {
        for (const std::string& text : notices) {
            if (text.find(part) != std::string::npos)
                return true;
        }
        return false;
    }

    fs::path folder;
    std::vector<struct sigaction> saved;
};

}  // namespace

TEST_F(SignalHandlerTest, RemovalPutsBackThePreviousActions) {
    // SIGTRAP gets a three-argument handler and SIGBUS a plain one, so the comparison after
    // removal covers both forms as well as the actions the program had anyway.
    struct sigaction counting {};
    counting.sa_sigaction = &countTrap;
    counting.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &counting, nullptr);
    signal(SIGBUS, &plainHandler);
    std::vector<void*> before;
    for (int signal : kHandled)
        before.push_back(handlerOf(actionOf(signal)));
    const std::terminate_handler previousTerminate = std::get_terminate();

    ASSERT_TRUE(installCrashHandler(settings()));
    EXPECT_TRUE(crashHandlerInstalled());
    for (std::size_t i = 0; i < std::size(kHandled); ++i) {
        const auto ours = actionOf(kHandled[i]);
        EXPECT_NE(handlerOf(ours), before[i]) << kHandled[i];
        // Both flags have to be set: SA_SIGINFO for the three-argument form, and SA_ONSTACK so
        // that the handler can run when the normal stack is exhausted.
        EXPECT_EQ(ours.sa_flags & (SA_SIGINFO | SA_ONSTACK), SA_SIGINFO | SA_ONSTACK);
    }
    EXPECT_NE(std::get_terminate(), previousTerminate);
    // A second installation is refused, and says so.
    EXPECT_FALSE(installCrashHandler(settings()));
    EXPECT_TRUE(noticed("installed already"));

    removeCrashHandler();
    EXPECT_FALSE(crashHandlerInstalled());
    for (std::size_t i = 0; i < std::size(kHandled); ++i)
        EXPECT_EQ(handlerOf(actionOf(kHandled[i])), before[i]) << kHandled[i];
    EXPECT_EQ(std::get_terminate(), previousTerminate);
    // The notice about a handler that stays belongs to the case where something was installed over
    // ours, which did not happen here.
    EXPECT_FALSE(noticed("stays"));
}

TEST_F(SignalHandlerTest, AHandlerInstalledOverOursStaysAtRemoval) {
    const std::terminate_handler original = std::get_terminate();
    ASSERT_TRUE(installCrashHandler(settings()));
    signal(SIGBUS, &plainHandler);
    std::set_terminate(&otherTerminate);

    removeCrashHandler();
    EXPECT_EQ(handlerOf(actionOf(SIGBUS)), reinterpret_cast<void*>(&plainHandler));
    EXPECT_EQ(std::get_terminate(), &otherTerminate);
    EXPECT_TRUE(noticed("another handler of SIGBUS was installed over the crash handler: it stays"));
    EXPECT_TRUE(noticed("another terminate handler"));
    // SIGBUS alone was taken over, so SIGSEGV has to be back at its saved action.
    EXPECT_EQ(handlerOf(actionOf(SIGSEGV)), handlerOf(saved[0]));  // the others are back
    // TearDown restores signal actions but not the terminate handler, so the case has to do it.
    std::set_terminate(original);
}

// With the filter, a signal outside our modules (this test program is not
// one) goes to the previous action, and nothing is recorded; so does one
// that reaches our handler through a handler installed over it after the
// removal.
TEST_F(SignalHandlerTest, DeclinedSignalsGoToThePreviousHandler) {
    struct sigaction counting {};
    counting.sa_sigaction = &countTrap;
    counting.sa_flags = SA_SIGINFO;
    sigaction(SIGTRAP, &counting, nullptr);

    ASSERT_TRUE(installCrashHandler(settings(true)));
    raise(SIGTRAP);
    EXPECT_EQ(trapsSeen, 1);

    // Something installs over ours and passes on to ours; then ours goes.
    static struct sigaction below {};
    // A function pointer needs a lambda without captures, so the action below is reached as a
    // static variable.
    struct sigaction above {};
    above.sa_sigaction = [](int signal, siginfo_t* info, void* context) { below.sa_sigaction(signal, info, context); };
    above.sa_flags = SA_SIGINFO;
    // This stores the crash handler's action in below and puts above in its place, so the removal
    // finds a foreign handler and leaves it. The next SIGTRAP runs above, then the removed crash
    // handler, then countTrap, and trapsSeen goes from 1 to 2. The crash handler must therefore
    // still know its previous action after removal.
    sigaction(SIGTRAP, &above, &below);
    removeCrashHandler();
    raise(SIGTRAP);
    EXPECT_EQ(trapsSeen, 2);

    // is_empty throws for a missing path, so this also requires that the installation created the
    // folder.
    EXPECT_TRUE(fs::is_empty(folder / "Log"));
}

TEST_F(SignalHandlerTest, InstallSaysWhatItCannotDo) {
    fs::create_directories(folder / "real");
    fs::create_directory_symlink(folder / "real", folder / "link");
    HandlerSettings linked = settings();
    linked.dumpFolder = folder / "link";
    // Neither the refused folder nor the missing reporter makes the installation fail; both are
    // reported as notices.
    ASSERT_TRUE(installCrashHandler(linked));  // it runs, without records
    EXPECT_TRUE(noticed("crash records cannot be written"));
    EXPECT_TRUE(noticed("symbolic link"));
    EXPECT_TRUE(noticed("no crash reporter at " + (folder / "no-reporter").string()));
}

TEST_F(SignalHandlerTest, TheInstallingThreadGetsASignalStack) {
    stack_t before{};
    sigaltstack(nullptr, &before);
    ASSERT_TRUE(installCrashHandler(settings()));
    stack_t during{};
    sigaltstack(nullptr, &during);
    EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
    EXPECT_GE(during.ss_size, static_cast<std::size_t>(MINSIGSTKSZ));
    removeCrashHandler();
    stack_t after{};
    sigaltstack(nullptr, &after);
    EXPECT_EQ(after.ss_sp, before.ss_sp);

    // Threads of our own take one for their lifetime.
    std::thread([] {
        // Alternate stacks belong to a thread, so a new thread is needed to see one come and go.
        // The three snapshots are taken before, during and after the inner scope, whose end
        // destroys the ThreadCrashStack.
        stack_t none{}, with{}, without{};
        sigaltstack(nullptr, &none);
        {
            ThreadCrashStack stack;
            sigaltstack(nullptr, &with);
        }
        sigaltstack(nullptr, &without);
        EXPECT_EQ(with.ss_flags & SS_DISABLE, 0);
        if ((none.ss_flags & SS_DISABLE) == 0) {
            // The thread had one (a sanitizer gives every thread one): kept.
            EXPECT_EQ(with.ss_sp, none.ss_sp);
            EXPECT_EQ(without.ss_sp, none.ss_sp);
        } else {
            EXPECT_NE(without.ss_flags & SS_DISABLE, 0);
        }
    }).join();
}

TEST(CrashHandlerPaths, DumpFolderAndReporter) {
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv and unsetenv may invalidate the pointer getenv returned.
    const std::string kept = old != nullptr ? old : "";
    setenv("TMPDIR", "/var/tmp/someone", 1);
    // The trailing slash counts: paths with and without it compare unequal.
    EXPECT_EQ(webViewDumpFolder(), fs::path("/var/tmp/someone/ZORV_FX/Log/"));
    unsetenv("TMPDIR");
    EXPECT_EQ(webViewDumpFolder(), fs::path("/tmp/ZORV_FX/Log/"));
    if (old != nullptr)
        setenv("TMPDIR", kept.c_str(), 1);

    // Beside the module that holds the handler (this program), until set.
    EXPECT_EQ(reporterProgram(), fs::read_symlink("/proc/self/exe").parent_path() / kReporterProgramName);
    setReporterProgram("/opt/zorv-fx/zorv-crash-reporter");
    EXPECT_EQ(reporterProgram(), fs::path("/opt/zorv-fx/zorv-crash-reporter"));
    // The setting outlives this test, so it is emptied again for whatever runs later.
    setReporterProgram({});
}
