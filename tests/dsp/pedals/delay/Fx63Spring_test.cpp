/*
 * Checks a spring reverb effect through its knobs: values are set on the effect and read back from
 * the engine it owns. A shared helper compares the engine with the voicing table and the knob
 * formulas laid over it, for a new effect and again after a rate change. Two tests also render
 * audio, showing that zero mix leaves the input unaltered and that a refresh ends the tail. The
 * fixture sets the shared sample rate to 44100 Hz before a test builds its effect.
 */
#include "dsp/pedals/delay/Fx63Spring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/delay/SpringRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::renderInBlocks;
using zorv::test::SampleRateScope;

// The engine holds the voicing, with the knob mappings of knobs 0..2 on top.
void expectVoicingWithKnobs(const Fx63Spring& fx, float knob0, float mix, float tank) {
    const springrevb& e = fx.engine();
    for (const Fx63Spring::VoicingEntry& entry : Fx63Spring::kVoicing) {
        // These four entries follow knobs 0 and 2, so the table value no longer holds for them;
        // the formulas below check them instead.
        if (entry.index == 0 || entry.index == 1 || entry.index == 15 || entry.index == 16)
            continue;
        EXPECT_EQ(e.storedValue(entry.index), entry.value) << entry.index;
    }
    // With knob 0 at 0.288 this is 0.2 · 0.288 + 0.2 = 0.2576; entries 1 and 16 come to 0.572 and
    // 0.6576 in the same way.
    EXPECT_FLOAT_EQ(e.storedValue(0), 0.2f * knob0 + 0.2f);
    EXPECT_FLOAT_EQ(e.storedValue(1), 0.25f * knob0 + 0.5f);
    EXPECT_FLOAT_EQ(e.storedValue(16), 0.2f * knob0 + 0.6f);
    EXPECT_NEAR(e.storedValue(5), mix, 1e-6);
    EXPECT_EQ(e.storedValue(15), tank);
}

class Fx63SpringTest : public ::testing::Test {
protected:
    SampleRateScope rate_{44100.0f};
};

TEST_F(Fx63SpringTest, Construction) {
    Fx63Spring fx;
    ASSERT_EQ(fx.getNumParameters(), 3);
    EXPECT_FLOAT_EQ(fx.getParameter(0), 0.288f);
    EXPECT_EQ(fx.getParameter(1), 0.712f);
    EXPECT_EQ(fx.getParameter(2), 0.602f);
    EXPECT_EQ(fx.getParameterText(1), L"7.1");  // the base texts
    const springrevb& e = fx.engine();
    EXPECT_FLOAT_EQ(e.storedValue(0), 0.2576f);
    EXPECT_FLOAT_EQ(e.storedValue(1), 0.572f);
    EXPECT_FLOAT_EQ(e.storedValue(16), 0.6576f);
    EXPECT_EQ(e.storedValue(5), 0.523514f);
    EXPECT_FLOAT_EQ(e.tankCutoff(), 7020.0f);
    expectVoicingWithKnobs(fx, 0.288f, 0.523514f, 0.602f);
}

TEST_F(Fx63SpringTest, Knobs) {
    Fx63Spring fx;
    const springrevb& e = fx.engine();
    fx.setParameter(0, 1.0f);
    EXPECT_FLOAT_EQ(e.storedValue(0), 0.4f);
    EXPECT_FLOAT_EQ(e.storedValue(1), 0.75f);
    EXPECT_FLOAT_EQ(e.storedValue(16), 0.8f);
    EXPECT_NEAR(20.0 * std::log10(e.gainSpring()), -3.0, 1e-4);
    EXPECT_NEAR(20.0 * std::log10(e.gainRoom()), 7.5, 1e-4);
    // The 0.8 is what knob 0 has just put in entry 16, giving a room size of 0.924.
    EXPECT_FLOAT_EQ(e.room().roomSize, 0.28f * 0.8f + 0.7f);
    fx.setParameter(1, 1.0f);
    EXPECT_FLOAT_EQ(e.storedValue(5), 0.99881105f);
    fx.setParameter(2, 0.25f);
    EXPECT_EQ(e.storedValue(15), 0.25f);
    fx.setParameter(3, 0.9f);  // no such knob
    fx.setParameter(-1, 0.9f);
    EXPECT_EQ(fx.getParameter(3), 0.0f);

    // Mix 0: the input passes bit for bit once the effect is on.
    fx.setParameter(1, 0.0f);
    EXPECT_EQ(e.storedValue(5), 0.0f);
    zorv::test::enable(fx);
    // Two seeds make the channels differ, so swapped or summed channels would fail the byte
    // comparison as well.
    const std::vector<float> left = zorv::test::noise(5000, 1, 0.5), right = zorv::test::noise(5000, 2, 0.5);
    const auto out = renderInBlocks(fx, {left, right}, {256});
    EXPECT_EQ(std::memcmp(out[0].data(), left.data(), left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(out[1].data(), right.data(), right.size() * sizeof(float)), 0);
}

TEST_F(Fx63SpringTest, RateChangeKeepsKnobsAndVoicing) {
    Fx63Spring fx;
    fx.setParameter(0, 0.7f);
    fx.setParameter(2, 0.3f);
    SampleRateScope rate(96000.0f);
    // The new shared rate has to be in place before this call, which is where the engine takes it
    // up.
    fx.sampleRateChanged();
    EXPECT_EQ(fx.getParameter(0), 0.7f);
    EXPECT_EQ(fx.getParameter(1), 0.712f);
    EXPECT_EQ(fx.getParameter(2), 0.3f);
    // Engine 5 is now the knob-1 curve at 0.712.
    expectVoicingWithKnobs(fx, 0.7f, 0.52351397f, 0.3f);
    EXPECT_EQ(fx.engine().room().rate, 96000);
}

TEST_F(Fx63SpringTest, RefreshResetsTheEngine) {
    auto fx = std::make_unique<Fx63Spring>();
    zorv::test::enable(*fx);
    const std::vector<float> noise = zorv::test::noise(6000, 4, 0.5);
    renderInBlocks(*fx, {noise, noise}, {256});
    // Without the reset the tail of the noise would run on into the silent render, where a single
    // nonzero sample fails the test.
    fx->refresh();
    const std::vector<float> silence(6000, 0.0f);
    const auto out = renderInBlocks(*fx, {silence, silence}, {256});
    for (const auto& channel : out)
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
