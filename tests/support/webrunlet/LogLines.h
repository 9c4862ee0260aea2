/*
 * Registers itself with glog for as long as it lives and copies each line's severity and text into
 * a list, so a test can ask afterwards what was logged. One mutex guards the list, because lines
 * may come from other threads than the test's. The queries work on a copy from lines(), so they
 * hold the lock only while copying and miss what is logged later.
 */
#pragma once

#include <glog/logging.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace webrunlet::test {

struct LogLine {
    google::LogSeverity severity;
    std::string text;
};

// Collects every glog line of the process while it exists.
class LogLines : public google::LogSink {
public:
    LogLines() { google::AddLogSink(this); }
    // Unregistering comes before the members are destroyed, so no line reaches a dead list.
    ~LogLines() override { google::RemoveLogSink(this); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    void send(google::LogSeverity severity, const char*, const char*, int, const google::LogMessageTime&,
              const char* message, std::size_t length) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // The length bounds the text, and the string keeps a copy that outlives glog's buffer.
        lines_.push_back({severity, std::string(message, length)});
    }

    std::vector<LogLine> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    // The texts of one severity, in order.
    std::vector<std::string> texts(google::LogSeverity severity) const {
        std::vector<std::string> found;
        for (const LogLine& line : lines())
            if (line.severity == severity)
                found.push_back(line.text);
        return found;
    }
    // Matches the whole text; countStarting is for lines with a varying tail.
    bool has(google::LogSeverity severity, std::string_view text) const {
        for (const LogLine& line : lines())
            if (line.severity == severity && line.text == text)
                return true;
        return false;
    }
    // Lines of the severity that begin with the text.
    std::size_t countStarting(google::LogSeverity severity, std::string_view start) const {
        std::size_t n = 0;
        for (const LogLine& line : lines())
            n += line.severity == severity && std::string_view(line.text).starts_with(start) ? 1 : 0;
        return n;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace webrunlet::test
