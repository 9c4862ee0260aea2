// The real sub-process started by hand, with chosen descriptors and without
// a display: its start-up steps, its refusals and its ways out.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"
#include "tests/support/testpage/TestPageInstall.h"
#include "tests/support/testpage/WebrunletRun.h"

namespace fs = std::filesystem;
using zorv::test::CommandInput;
using zorv::test::countLogged;
using zorv::test::frameOf;
using zorv::test::recordBytes;
using zorv::test::UnusualTempFolder;
using zorv::test::valueBytes;
using zorv::test::WebrunletRun;

namespace {

// Sets up the temporary folder before the first test; the install folder and the folders of the
// runs lie below it.
const auto* const unusualTemp = ::testing::AddGlobalTestEnvironment(new UnusualTempFolder);

fs::path installFolder() {
    // Installs on the first call and hands out the same folder afterwards. A constant at namespace
    // level would be initialised before main, when the environment has not made the temporary
    // folder yet.
    static const fs::path folder = [] {
        const fs::path f = UnusualTempFolder::path() / "install";
        zorv::test::installWebrunletWithTestPage(f);
        return f;
    }();
    return folder;
}

std::string page() { return (installFolder() / "HTML" / "index.html").string(); }

WebrunletRun start(CommandInput input = CommandInput::pipe) {
    static std::atomic<int> runs{0};
    // Each run gets a temporary folder of its own, run-0, run-1 and so on, so its log holds no
    // lines of other runs and exact counts are possible.
    return WebrunletRun({.installFolder = installFolder(),
                         .tempFolder = UnusualTempFolder::path() / ("run-" + std::to_string(runs++)),
                         .input = input,
                         .display = std::nullopt});
}

}  // namespace

TEST(WebrunletStart, StartedByHandWithoutPipesItSaysSoAndEndsWithOne) {
    {
        // The null device and closed descriptors are told apart: the first is logged as a zero
        // handle, the second as INVALID_HANDLE_VALUE. Both end with exit code 1.
        WebrunletRun run = start(CommandInput::nullDevice);
        EXPECT_EQ(run.waitForExit(), 1);
        EXPECT_NE(run.standardError().find("You can't directly launch this file."), std::string::npos);
        EXPECT_EQ(countLogged(run.log(), "input/output handle is zero. Usually this is caused by user directly launch "
                                         "the Webrunlet.exe"),
                  1);
        // The log files are made under TMPDIR, whatever happens next.
        EXPECT_TRUE(fs::is_directory(run.logFolder()));
    }
    {
        WebrunletRun run = start(CommandInput::closed);
        EXPECT_EQ(run.waitForExit(), 1);
        EXPECT_EQ(countLogged(run.log(), "input/output handle is INVALID_HANDLE_VALUE."), 1);
    }
}

TEST(WebrunletStart, WithoutADisplayCommandsAreDroppedAndQuitEndsWithZero) {
    WebrunletRun run = start();
    // The start-up record comes first, then the commands, all in one write. The record holds the
    // parent window, the page, the program's write handle (3) and its read handle (4), in this
    // order.
    run.write(recordBytes(0, page(), 3, 4) + frameOf("Test.report('one')") + frameOf("") + frameOf("quit"));
    ASSERT_EQ(run.waitForExit(), 0);
    const std::string log = run.log();
    EXPECT_EQ(countLogged(log, "[ERROR]main browser not ready, skip to executecommand:Test.report('one')"), 1);
    // The shorter text is also the start of the line counted above, so 2 means that line plus the
    // one for the empty command.
    EXPECT_EQ(countLogged(log, "[ERROR]main browser not ready, skip to executecommand:"), 2);
    EXPECT_EQ(countLogged(log, "pipe error!"), 0);
    // The steps, in their order.
    std::size_t at = 0;
    for (const char* step : {"CmdLine= ", "hello world", "process started", "Initialize CEF.",
                             "create input/output pipe", "hStdInput= 0, hStdOutput= 1", "create command listener thread",
                             "ReadCommandThread start", "Got command:quit"}) {
        // Each search starts where the previous step was found, so a step logged too early is not
        // found. The "] " ties the text to the start of a message.
        at = log.find(std::string("] ") + step, at);
        ASSERT_NE(at, std::string::npos) << "not logged in order: " << step;
    }
    // The command thread posts the quit before its last line: the main
    // loop's shutdown may come first.
    for (const char* step : {"ReadCommandThread end", "Shut down CEF."})
        EXPECT_NE(log.find(std::string("] ") + step, at), std::string::npos) << "not logged after the quit: " << step;
}

// Start-up records the host never writes: each field that cannot be used
// counts as absent, with its line, and the process still ends in order.
TEST(WebrunletStart, BrokenRecordsAndCommandFramesEndInOrder) {
    // closeAfter ends the command input after the bytes. It is needed where the record simply
    // stops, because the process would otherwise wait for the rest.
    struct Case {
        const char* what;
        std::string bytes;
        bool closeAfter;
        // Each text has to occur exactly this often, so a line logged twice fails as well as a
        // missing one.
        std::vector<std::pair<std::string, int>> logged;  // message start, count
    };
    // The constant hides the function of the same name, so the call needs the leading "::".
    const std::string page = ::page();
    // In the first two cases the address and both handles cannot be read, which gives three "pipe
    // error!" lines. In the cases with refused handles the quit still arrives, so the commands do
    // not depend on the handles named in the record. The zero byte case has 14 + 1 + 4 = 19 bytes,
    // and the logged command ends before the zero.
    const std::vector<Case> cases = {
        {"cut after the parent field",
         valueBytes(0),
         true,
         {{"pipe error! GetLastError= ", 3}, {"Get Pipe exception, terminate CEF", 1}}},
        {"an address count above the frame limit",
         valueBytes(0) + valueBytes(zorv::pipe::kMaxFrameBytes + 1) + std::string(64, 'x'),
         false,
         {{"pipe error! GetLastError= ", 3},
          {"the page address is neither an absolute path nor an address, about:blank is shown", 1},
          {"Get Pipe exception, terminate CEF", 1}}},
        {"a relative page path, handles 1 and 2",
         recordBytes(0, "HTML/index.html", 1, 2) + frameOf("quit"),
         false,
         {{"the page address is neither an absolute path nor an address, about:blank is shown", 1},
          {"the write handle 1 from the pipe is not used: a standard descriptor", 1},
          {"the read handle 2 from the pipe is not used: a standard descriptor", 1},
          {"Got command:quit", 1}}},
        {"handles that are no pipes, or the wrong ends",
         recordBytes(0, page, 4, 3) + frameOf("quit"),
         false,
         {{"the write handle 4 from the pipe is not used: not the write end of a pipe", 1},
          {"the read handle 3 from the pipe is not used: not the read end of a pipe", 1}}},
        {"handles that are not open",
         recordBytes(0, page, 77, 78) + frameOf("quit"),
         false,
         {{"the write handle 77 from the pipe is not used: not an open pipe", 1}}},
        {"a command frame with a corrupt count",
         recordBytes(0, page, 3, 4) + valueBytes(0xFFFFFFFFu) + "garbage",
         false,
         {{"Get Pipe exception, terminate CEF", 1}, {"ReadCommandThread end", 1}, {"Shut down CEF.", 1}}},
        {"a command with a zero byte",
         recordBytes(0, page, 3, 4) + frameOf(std::string("Test.report(1)\0tail", 19)) + frameOf("quit"),
         false,
         {{"Got command:Test.report(1)\n", 1}, {"Got command:quit", 1}}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to each failure in this round, as the checks below are the same for
        // all cases.
        SCOPED_TRACE(c.what);
        WebrunletRun run = start();
        run.write(c.bytes);
        if (c.closeAfter)
            run.closeCommands();
        // Even a broken record or frame must end with exit code 0; code 1 belongs to a start
        // without usable pipes.
        ASSERT_EQ(run.waitForExit(), 0);
        const std::string log = run.log();
        for (const auto& [message, count] : c.logged)
            EXPECT_EQ(countLogged(log, message), count) << message << "\n" << log;
    }
}
