#pragma once

#include <juce_core/juce_core.h>

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zorv::test {

// While alive, the current logger of the application frame: every log line
// (qzLog's, or anything else through juce::Logger) is kept instead of
// written. Restores the previous logger when destroyed. Safe to log into from
// several threads.
//
//   LogCapture log;
//   codeThatLogs();
//   EXPECT_TRUE(log.contains("fall back"));
class LogCapture : public juce::Logger {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Every line so far, as UTF-8, in the order they arrived.
    std::vector<std::string> lines() const;
    // True when some line contains the text.
    bool contains(std::string_view text) const;
    // How many lines contain the text.
    int count(std::string_view text) const;
    void clear();

protected:
    void logMessage(const juce::String& message) override;

private:
    juce::Logger* previous_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace zorv::test
