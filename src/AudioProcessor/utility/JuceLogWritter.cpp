#include "src/AudioProcessor/utility/JuceLogWritter.h"

#include <juce_core/juce_core.h>

#include "src/AudioProcessor/utility/TextEncoding.h"

void JuceLogWritter::write(const std::string& line) {
    // Lines carry outside text (file names, page messages); JUCE's strings
    // expect well-formed UTF-8, so a stray byte becomes U+FFFD here.
    const std::string text = zorv::validUtf8(line);
    juce::Logger::writeToLog(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
}
