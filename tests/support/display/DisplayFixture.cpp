/*
 * Reads the server's process id and display name from a state file and offers the display only if
 * that process still exists.
 */
#include "tests/support/display/DisplayFixture.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>

namespace zorv::test {

std::optional<std::string> fixtureDisplay() {
    std::ifstream state(ZORV_DISPLAY_STATE_FILE);
    long pid = 0;
    std::string display;
    if (!(state >> pid >> display) || pid <= 0 || display.size() < 2 || display[0] != ':')
        return std::nullopt;
    // Signal 0 delivers nothing and only probes; EPERM still means the process exists.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return std::nullopt;
    return display;
}

bool useFixtureDisplay() {
    const std::optional<std::string> display = fixtureDisplay();
    if (!display)
        return false;
    ::setenv("DISPLAY", display->c_str(), 1);
    return true;
}

}  // namespace zorv::test
