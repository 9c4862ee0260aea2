#pragma once

#include "src/AudioProcessor/utility/LogInterfaces.h"

// Hands each line on. While a processor is attached to the log sink the line
// goes to the encrypted log file, and also to the frame's current logger when
// one is set (only tests set one). Otherwise it goes to the frame's logger:
// the current one, else the debug output, which on Linux is standard error
// with one more line feed.
class JuceLogWritter : public ILogWritter {
public:
    void write(const std::string& line) override;
};
