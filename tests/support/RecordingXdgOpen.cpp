/*
 * Stands in for xdg-open by changing the process's PATH. The constructor makes a private folder
 * and, in recording mode, puts a shell script there that writes its standard streams and arguments
 * to files beside itself. The test then polls for the argument file and parses it. PATH is shared
 * by the whole process, so overlapping scopes must end in reverse order for the right value to
 * come back.
 */
#include "tests/support/RecordingXdgOpen.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <thread>

namespace zorv::test {

namespace fs = std::filesystem;

namespace {

// One argument per line after the count; the file appears whole (rename).
constexpr const char* kScript =
    "#!/bin/sh\n"
    "record=\"${0%/*}/calls\"\n"
    "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
    "printf '%s\\n%s\\n' \"$in\" \"$out\" > \"${0%/*}/standard\"\n"
    "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$record.tmp\"\n"
    "exec /bin/mv \"$record.tmp\" \"$record\"\n";

}  // namespace

RecordingXdgOpen::RecordingXdgOpen(Mode mode) {
    std::string pattern = (fs::temp_directory_path() / "zorv-xdg-open-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern names the real folder only after this
    // succeeds.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the recording xdg-open");
    folder_ = pattern;
    if (const char* path = std::getenv("PATH"))
        oldPath_ = path;
    if (mode == Mode::recording) {
        const fs::path script = folder_ / "xdg-open";
        std::ofstream(script) << kScript;
        // The temporary stream above is closed by now, so the script is complete; without the
        // execute bit a PATH search would not run it.
        fs::permissions(script, fs::perms::owner_all);
        ::setenv("PATH", (folder_.string() + (oldPath_ ? ":" + *oldPath_ : std::string())).c_str(), 1);
    } else {
        ::setenv("PATH", folder_.c_str(), 1);
    }
}

RecordingXdgOpen::~RecordingXdgOpen() {
    if (oldPath_)
        ::setenv("PATH", oldPath_->c_str(), 1);
    else
        ::unsetenv("PATH");
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

// The script writes this file before it renames the argument file into place, so it is complete
// once waitForCall() has returned arguments.
std::vector<std::string> RecordingXdgOpen::standardStreams() const {
    std::ifstream in(folder_ / "standard");
    std::vector<std::string> targets;
    for (std::string line; std::getline(in, line);)
        targets.push_back(line);
    return targets;
}

bool RecordingXdgOpen::called() const { return fs::exists(folder_ / "calls"); }

std::optional<std::vector<std::string>> RecordingXdgOpen::waitForCall(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!called()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream in(folder_ / "calls");
    std::string line;
    std::getline(in, line);
    const int count = std::stoi(line);
    std::vector<std::string> arguments;
    // The leading count keeps empty arguments: a file of 2, a, and a blank line gives "a" and "".
    for (int i = 0; i < count && std::getline(in, line); ++i)
        arguments.push_back(line);
    return arguments;
}

}  // namespace zorv::test
