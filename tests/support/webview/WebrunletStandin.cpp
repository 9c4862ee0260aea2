#include "tests/support/webview/WebrunletStandin.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;

namespace zorv::test {
namespace {

// Bad hex becomes a visible marker, so a comparison fails with it instead of an exception ending
// the read.
std::string decoded(std::string_view text) { return fromHex(text).value_or("<not hex>"); }

// Keeps a missing field apart from a reported 0: "absent" gives none, "0" gives 0.
std::optional<std::uint32_t> numberOrAbsent(const std::string& text) {
    if (text == "absent")
        return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(text));
}

}  // namespace

void installWebrunletStandin(const fs::path& folder, const std::vector<std::string>& steps) {
    fs::create_directories(folder);
    // Through a rename: the stand-in of an earlier test may still be running
    // from the old file, which cannot be written over then.
    const fs::path copy = folder / "Webrunlet.new";
    fs::copy_file(ZORV_WEBRUNLET_STANDIN, copy, fs::copy_options::overwrite_existing);
    // Both names lie in one folder, so the rename stays on one file system and replaces the old
    // entry in one step.
    fs::rename(copy, folder / "Webrunlet");
    std::ofstream script(folder / "script.txt", std::ios::binary | std::ios::trunc);
    for (const auto& step : steps)
        script << step << "\n";
    std::error_code ec;
    // An old report must not survive, as its lines could satisfy the next wait at once.
    fs::remove(folder / "report.txt", ec);
}

std::string frameBytes(std::string_view text) {
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string out;
    // Lowest byte first: "abc" becomes 03 00 00 00 61 62 63.
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((n >> shift) & 0xFFu));
    out.append(text);
    return out;
}

StandinReport readStandinReport(const fs::path& folder) {
    StandinReport report;
    // A report not yet written reads as empty text and gives a report with nothing set, so polling
    // may begin before the program has started.
    std::ifstream in(folder / "report.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines: the stand-in may be writing the last one.
    std::size_t start = 0;
    // With "command 6162", a line break and then "end qu", the command "ab" is taken and the end
    // stays empty until its line is complete.
    for (std::size_t stop = text.find('\n'); stop != std::string::npos; start = stop + 1, stop = text.find('\n', start)) {
        const std::string line = text.substr(start, stop - start);
        // Only the first blank splits, so "error reply: x" gives the kind "error" and the value
        // "reply: x".
        const auto blank = line.find(' ');
        const std::string kind = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (kind == "exe")
            report.exe = decoded(value);
        else if (kind == "cwd")
            report.cwd = decoded(value);
        else if (kind == "arg")
            report.args.push_back(decoded(value));
        else if (kind == "fd")
            report.fds.push_back(std::stoi(value));
        else if (kind == "parent")
            report.parent = numberOrAbsent(value);
        else if (kind == "page")
            report.page = value == "absent" ? std::nullopt : std::optional<std::string>(decoded(value));
        else if (kind == "write")
            report.writeHandle = numberOrAbsent(value);
        else if (kind == "read")
            report.readHandle = numberOrAbsent(value);
        else if (kind == "command")
            report.commands.push_back(decoded(value));
        else if (kind == "reply")
            report.replies.push_back(decoded(value));
        else if (kind == "error")
            report.errors.push_back(value);
        else if (kind == "end")
            report.end = value;
    }
    return report;
}

StandinReport waitForStandinReport(const fs::path& folder, const std::function<bool(const StandinReport&)>& done,
                                   std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        StandinReport report = readStandinReport(folder);
        // Checked before the deadline, so even a bound of zero gets one full read.
        if (done(report))
            return report;
        if (std::chrono::steady_clock::now() >= deadline) {
            // Marks the test as failed but lets it go on, with the last report for its further
            // checks.
            ADD_FAILURE() << "the stand-in's report in " << folder << " did not get there";
            return report;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace zorv::test
