#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/process/PipeEnd.h"

// One run of the real browser sub-process, started by hand with chosen
// descriptors, as the start-up tests need it: the command pipe (or
// /dev/null, or nothing) on 0, the output pipe on 1, a file on 2 and the
// two native-call ends on 3 and 4, in a TMPDIR of its own.
namespace zorv::test {

enum class CommandInput { pipe, nullDevice, closed };

struct WebrunletRunOptions {
    std::filesystem::path installFolder;  // holds Webrunlet (the working folder too)
    std::filesystem::path tempFolder;     // the run's TMPDIR (made)
    CommandInput input = CommandInput::pipe;
    std::optional<std::string> display;  // DISPLAY; none: no display
};

class WebrunletRun {
public:
    explicit WebrunletRun(WebrunletRunOptions options);
    ~WebrunletRun();  // a run still going is killed
    WebrunletRun(const WebrunletRun&) = delete;
    WebrunletRun& operator=(const WebrunletRun&) = delete;

    pid_t pid() const { return pid_; }
    // Bytes into the command pipe, as the host writes them.
    void write(std::string_view bytes);
    void closeCommands();
    // The exit code, or none when it did not end within the bound (or was
    // ended by a signal).
    std::optional<int> waitForExit(std::chrono::milliseconds bound = std::chrono::seconds(20));

    // What it wrote to standard error, and its glog file
    // (<TMPDIR>/ZORV_FX/Log/Webrunlet.*.<pid>).
    std::string standardError() const;
    std::string log() const;
    std::filesystem::path logFolder() const;

    // The host's ends of the native-call pipes.
    zorv::process::PipeEnd& nativeCalls() { return nativeCalls_; }
    zorv::process::PipeEnd& replies() { return replies_; }

private:
    WebrunletRunOptions options_;
    pid_t pid_ = 0;
    bool ended_ = false;
    zorv::process::PipeEnd commands_;
    zorv::process::PipeEnd output_;
    zorv::process::PipeEnd nativeCalls_;
    zorv::process::PipeEnd replies_;
};

// The wire forms of a 32-bit value and a frame.
std::string valueBytes(std::uint32_t value);
std::string frameOf(std::string_view text);
// A whole start-up record.
std::string recordBytes(std::uint32_t parent, std::string_view page, std::uint32_t writeHandle,
                        std::uint32_t readHandle);

// The glog file of the sub-process `pid` that ran with TMPDIR `tempFolder`
// (<TMPDIR>/ZORV_FX/Log/Webrunlet.*.<pid>).
std::string webrunletLog(const std::filesystem::path& tempFolder, pid_t pid);

// How often the glog message occurs in the log text (lines "... file:line] message...").
int countLogged(const std::string& log, std::string_view messageStart);

}  // namespace zorv::test
