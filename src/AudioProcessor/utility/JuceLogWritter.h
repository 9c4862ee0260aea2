#pragma once

#include "src/AudioProcessor/utility/LogInterfaces.h"

// Hands each line to the application frame's logger: the current logger
// when one is set (the log file), else the debug output, which on Linux is
// standard error with one more line feed.
class JuceLogWritter : public ILogWritter {
public:
    void write(const std::string& line) override;
};
