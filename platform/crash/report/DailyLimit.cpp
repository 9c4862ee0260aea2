/*
 * Keeps the day's count of accepted reports in a one-line file and no copy of it in memory. allows
 * and countAccepted both read it through acceptedOn, so a caller asks allows before a post and
 * calls countAccepted only after the service took the report. The folder is held by reference and
 * must outlive the object.
 */
#include "platform/crash/report/DailyLimit.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <string_view>

#include "platform/files/WriteAll.h"

namespace zorv::crash {

namespace {
// A checkpoint is one short line; more than this is not one.
constexpr std::size_t kMaxCheckpointBytes = 64;
}  // namespace

DailyLimit::DailyLimit(const files::PrivateFolder& folder, std::string fileName)
    : folder_(folder), fileName_(std::move(fileName)) {}

std::string DailyLimit::dayOf(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

int DailyLimit::acceptedOn(std::chrono::system_clock::time_point now) const {
    const int fd = folder_.openFile(fileName_, O_RDONLY);
    if (fd < 0)
        return 0;
    // The extra byte tells a file of exactly 64 bytes from a longer one: 65 bytes read means too
    // long, and the count is 0.
    char buffer[kMaxCheckpointBytes + 1];
    std::size_t size = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer + size, sizeof buffer - size);
        if (got <= 0 || (size += static_cast<std::size_t>(got)) == sizeof buffer)
            break;
    }
    ::close(fd);
    if (size > kMaxCheckpointBytes)
        return 0;
    std::string_view text(buffer, size);
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    const std::size_t blank = text.find(' ');
    // Another day's line counts 0, so nothing has to reset the file at midnight: "2026-12-31 3"
    // read on 2027-01-01 gives 0.
    if (blank == std::string_view::npos || text.substr(0, blank) != dayOf(now))
        return 0;
    const std::string_view number = text.substr(blank + 1);
    int count = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), count);
    // from_chars stops at the first character that is no digit and takes a minus sign, so "3x" and
    // "-1" are refused here.
    if (error != std::errc() || end != number.data() + number.size() || count < 0 || number.empty())
        return 0;
    return count;
}

bool DailyLimit::allows(std::chrono::system_clock::time_point now) const {
    return acceptedOn(now) < kReportsPerDay;
}

bool DailyLimit::countAccepted(std::chrono::system_clock::time_point now) const {
    const std::string line = dayOf(now) + " " + std::to_string(acceptedOn(now) + 1) + "\n";
    const std::string temporary = fileName_ + ".tmp";
    const int fd = folder_.openFile(temporary, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0)
        return false;
    const bool written = files::writeAll(fd, line.data(), line.size());
    // close comes first so that the descriptor is released on each path, and it can report a late
    // write error. The rename is last: until it succeeds the old checkpoint stays as it was.
    if (::close(fd) != 0 || !written || !folder_.renameFile(temporary, fileName_)) {
        folder_.removeFile(temporary);
        return false;
    }
    return true;
}

}  // namespace zorv::crash
