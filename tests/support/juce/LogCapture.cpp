/*
 * Makes itself JUCE's current logger and keeps each message in a list, guarded by one mutex for
 * writers and readers alike.
 */
#include "tests/support/juce/LogCapture.h"

namespace zorv::test {

LogCapture::LogCapture() : previous_(juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger(this); }

// Nested captures must end in reverse order, since each puts back the logger it found.
LogCapture::~LogCapture() { juce::Logger::setCurrentLogger(previous_); }

void LogCapture::logMessage(const juce::String& message) {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.push_back(message.toStdString());
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

// Takes no lock here: count() locks, and std::mutex is not recursive.
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }

int LogCapture::count(std::string_view text) const {
    std::lock_guard<std::mutex> hold(lock_);
    int n = 0;
    for (const auto& line : lines_)
        if (line.find(text) != std::string::npos)
            ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
}

}  // namespace zorv::test
