/*
 * Calls small parts of JUCE to show that both modules link and run.
 */
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

TEST(JuceLink, CoreAndAudioBasicsRun) {
    const juce::String text = juce::String::fromUTF8("D\xC3\xA9lai");
    // The two bytes of é count as one character: 5, not 6.
    EXPECT_EQ(text.length(), 5);
    EXPECT_EQ(text.toStdString(), "D\xC3\xA9lai");

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    buffer.setSample(1, 10, 0.5f);
    EXPECT_FLOAT_EQ(buffer.getMagnitude(0, 64), 0.5f);
    EXPECT_FLOAT_EQ(juce::Decibels::gainToDecibels(1.0f), 0.0f);
}
