#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/webview/HexText.h"

namespace zorv::test {

// The stand-in for the browser sub-process (tests/support/webrunlet_standin/):
// installed into a folder as "Webrunlet" with a script of steps, it plays the
// sub-process over the real pipes and reports what it saw in "report.txt" of
// that folder. The steps are those of its source: "call NAME PARAM",
// "load ADDRESS", "raw HEX", "reply", "wait COMMAND", "ignore-quit", "deaf",
// "abort", "hang", "exit CODE".

// Copies the stand-in into `folder` as "Webrunlet", writes its script and
// removes the report of an earlier run.
void installWebrunletStandin(const std::filesystem::path& folder, const std::vector<std::string>& steps);

// The bytes of one frame (little-endian count, then the text).
std::string frameBytes(std::string_view text);

// What the stand-in reported so far.
struct StandinReport {
    std::string exe;                  // its executable's path
    std::string cwd;                  // its working folder
    std::vector<std::string> args;    // its arguments after argv[0]
    std::vector<int> fds;             // the descriptors it was started with
    std::optional<std::uint32_t> parent, writeHandle, readHandle;  // the record; none when absent
    std::optional<std::string> page;
    std::vector<std::string> commands;  // every command frame, in order
    std::vector<std::string> replies;   // every reply it read, in order
    std::vector<std::string> errors;
    std::string end;                  // "quit", "eof", "exit N", "abort"; empty while it runs
};

StandinReport readStandinReport(const std::filesystem::path& folder);

// Reads the report until `done` holds for it, at most `bound`; the last one read.
StandinReport waitForStandinReport(const std::filesystem::path& folder,
                                   const std::function<bool(const StandinReport&)>& done,
                                   std::chrono::milliseconds bound = std::chrono::seconds(20));

}  // namespace zorv::test
