#include "src/AudioProcessor/utility/JuceLogWritter.h"

#include <juce_core/juce_core.h>

#include "src/AudioProcessor/utility/LogSink.h"
#include "src/AudioProcessor/utility/TextEncoding.h"

void JuceLogWritter::write(const std::string& line) {
    // Lines carry outside text (file names, page messages); JUCE's strings
    // and the log file expect well-formed UTF-8, so a stray byte becomes
    // U+FFFD here.
    const std::string text = zorv::validUtf8(line);
    const bool inFile = zorv::logSink().write(text);
    if (inFile && juce::Logger::getCurrentLogger() == nullptr)
        return;
    juce::Logger::writeToLog(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}
