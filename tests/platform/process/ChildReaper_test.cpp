/*
 * Hands children to reapWhenEnded and checks that they get reaped without a wait by the test. The
 * helpers start a child and then poll until its pid is gone, with a time limit so that a missed
 * child fails the test instead of hanging it.
 */
#include "platform/process/ChildReaper.h"
#include "platform/process/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

namespace {

// A zombie still answers kill(pid, 0): only a reaped child is gone.
bool reapedWithin(pid_t pid, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // Only ESRCH means gone; EPERM, for one, would mean that the process exists.
    while (!(::kill(pid, 0) != 0 && errno == ESRCH)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

pid_t startPipeChild(std::vector<std::string> arguments) {
    zorv::process::ChildStart start;
    start.executable = PIPE_CHILD_PATH;
    start.arguments = std::move(arguments);
    start.descriptors = {zorv::process::ChildDescriptor::nullDevice(), zorv::process::ChildDescriptor::nullDevice(),
                         zorv::process::ChildDescriptor::nullDevice()};
    return zorv::process::startChild(start).pid;
}

}  // namespace

TEST(ChildReaper, ReapsChildrenWhenTheyEndLaterOrHaveEndedAlready) {
    const pid_t running = startPipeChild({"sleep"});
    const pid_t ending = startPipeChild({"exit", "3"});
    // A failed start gives pid 0, and kill with 0 would signal the test's own process group.
    ASSERT_GT(running, 0);
    ASSERT_GT(ending, 0);
    EXPECT_TRUE(zorv::process::reapWhenEnded(running));
    // This child may be a zombie already, while the sleeping one ends only after the handover.
    EXPECT_TRUE(zorv::process::reapWhenEnded(ending));
    EXPECT_TRUE(reapedWithin(ending, std::chrono::seconds(20)));

    EXPECT_EQ(::kill(running, 0), 0) << "not signalled by the reaper";
    ASSERT_EQ(::kill(running, SIGKILL), 0);
    EXPECT_TRUE(reapedWithin(running, std::chrono::seconds(20)));
}

TEST(ChildReaper, RefusesIdsThatNameNoChild) {
    EXPECT_FALSE(zorv::process::reapWhenEnded(0));
    EXPECT_FALSE(zorv::process::reapWhenEnded(-1));
}
