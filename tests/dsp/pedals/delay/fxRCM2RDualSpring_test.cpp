/*
 * Tests a two-sided spring reverb in which each side is a springrevb engine followed by a low cut.
 * Knobs 0 to 5 belong to side A, 7 to 12 are their twins on side B, and 6 links the two. The
 * settings tests turn knobs and read what arrived in the engines and filters. The audio tests
 * compare renders bit by bit, with a bare engine, with another instance, or with silence. The
 * meter test repeats the level calculation beside the effect and compares the two after each
 * frame.
 */
#include "dsp/pedals/delay/fxRCM2RDualSpring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/delay/SpringRig.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::renderInBlocks;
using zorv::test::SampleRateScope;
using Dual = fxRCM2RDualSpring;

// The low cut expected for a knob value: 20 Hz at 0, 85 Hz at 0.5 and 150 Hz at 1. No sample rate
// is passed, so build it under the same rate as the filter it is compared with.
FiltBiQuad lowCut(float v) {
    FiltBiQuad f;
    f.setHighPass(0.0f, 130.0f * v + 20.0f, 0.7f);
    return f;
}

float meterOf(Dual& fx, int32_t kind) {
    // 99 lies outside the −20 to 3 range of the meter, so a value that was not written stands out.
    float value = 99.0f;
    EXPECT_TRUE(fx.getMeterValue(kind, reinterpret_cast<uint8_t*>(&value), 4));
    return value;
}

// The scope is a member, so 44100 is in force before a test body builds its effects. A test that
// needs another rate opens a second scope inside its body.
class DualSpringTest : public ::testing::Test {
protected:
    SampleRateScope rate_{44100.0f};
};

TEST_F(DualSpringTest, Construction) {
    Dual fx;
    ASSERT_EQ(fx.getNumParameters(), 13);
    // Both sides start alike. Knob 0 at 0.5 feeds two engine values, 0.2 × 0.5 + 0.2 = 0.3 and
    // 0.25 × 0.5 + 0.5 = 0.625. Knob 4 at 0.534 gives 0.59 × 0.534 + 0.01 = 0.32506, which is 1625
    // samples, and knob 5 at 0.8 gives 0.92.
    const float knobs[13] = {0.5f, 0.6f, 0.0f, 0.5f, 0.534f, 0.8f, 0.0f, 0.5f, 0.6f, 0.0f, 0.5f, 0.534f, 0.8f};
    for (int32_t i = 0; i < 13; ++i)
        EXPECT_EQ(fx.getParameter(i), knobs[i]) << i;
    EXPECT_EQ(fx.getParameterText(6), L"OFF");
    for (int side = 0; side < 2; ++side) {
        const springrevb& e = fx.engine(side);
        EXPECT_FLOAT_EQ(e.storedValue(0), 0.3f) << side;
        EXPECT_FLOAT_EQ(e.storedValue(1), 0.625f) << side;
        EXPECT_FLOAT_EQ(e.storedValue(3), 0.32506f) << side;
        EXPECT_EQ(e.delaySamples(), 1625) << side;
        EXPECT_FLOAT_EQ(e.storedValue(16), 0.92f) << side;
        EXPECT_EQ(e.storedValue(15), 0.6f) << side;
        EXPECT_EQ(e.storedValue(5), 0.411f) << side;
        EXPECT_EQ(fx.springCount(side), 3) << side;
        // The rest of the engine list stays as written.
        for (int32_t index : {4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18, 19, 20})
            EXPECT_EQ(e.storedValue(index), Dual::kEngineDefaults[static_cast<size_t>(index)]) << index;
        zorv::test::expectSameBiquad(fx.tone(side), lowCut(0.0f), "20 Hz low cut");
    }
    // These come from the spring count knob: at 0.5 it selects three springs, whose setting
    // differs between the sides so that they do not sound alike.
    EXPECT_EQ(fx.engine(0).storedValue(2), 0.3f);
    EXPECT_EQ(fx.engine(1).storedValue(2), 0.6f);
    EXPECT_FALSE(fx.engine(0).room().swapped);
    EXPECT_TRUE(fx.engine(1).room().swapped);
}

TEST_F(DualSpringTest, KnobMapsOnBothSides) {
    Dual fx;
    for (int side = 0; side < 2; ++side) {
        // Side B starts at 7 because index 6 is the link switch. The link is off by default, so
        // turning one side leaves the other where it was.
        const int32_t base = side == 0 ? 0 : 7;
        const springrevb& e = fx.engine(side);
        for (float v : {0.0f, 0.37f, 1.0f}) {
            fx.setParameter(base + 0, v);
            fx.setParameter(base + 1, v);
            fx.setParameter(base + 2, v);
            fx.setParameter(base + 4, v);
            fx.setParameter(base + 5, v);
            // The maps are worked out in double and narrowed once at the end. Float arithmetic
            // could differ in the last bit and fail these exact comparisons.
            EXPECT_EQ(e.storedValue(0), static_cast<float>(0.2 * v + 0.2));
            EXPECT_EQ(e.storedValue(1), static_cast<float>(0.25 * v + 0.5));
            EXPECT_EQ(e.storedValue(15), v);
            zorv::test::expectSameBiquad(fx.tone(side), lowCut(v), "low cut");
            EXPECT_EQ(e.storedValue(3), static_cast<float>(0.59 * v + 0.01));
            EXPECT_EQ(e.storedValue(16), static_cast<float>(0.4 * v + 0.6));
        }
        // The ends of the delay map, 0.01 and 0.6, come out as 50 and 3000 samples, which is 5000
        // samples per unit at this rate.
        fx.setParameter(base + 4, 0.0f);
        EXPECT_EQ(e.delaySamples(), 50);
        fx.setParameter(base + 4, 1.0f);
        EXPECT_EQ(e.delaySamples(), 3000);
    }
}

// The steps sit at 0.3 and 0.7, and each limit already belongs to the higher count: 0.29 gives 2
// springs, 0.3 gives 3. NaN ends up in the lowest step. With more springs the feedback rises and
// the damping falls on both sides, but each side has its own pair of values.
TEST_F(DualSpringTest, SpringCount) {
    const struct {
        float v;
        int32_t count;
        const wchar_t* text;
        float feedbackA, dampA, feedbackB, dampB;
    } rows[] = {
        {0.0f, 2, L"2", 0.151f, 0.247f, 0.436f, 0.151f},  {0.29f, 2, L"2", 0.151f, 0.247f, 0.436f, 0.151f},
        {0.3f, 3, L"3", 0.3f, 0.2f, 0.6f, 0.13f},          {0.69f, 3, L"3", 0.3f, 0.2f, 0.6f, 0.13f},
        {0.7f, 4, L"4", 0.5f, 0.16f, 0.8f, 0.1f},          {1.0f, 4, L"4", 0.5f, 0.16f, 0.8f, 0.1f},
        {std::nanf(""), 2, L"2", 0.151f, 0.247f, 0.436f, 0.151f},
    };
    Dual fx;
    for (const auto& r : rows) {
        fx.setParameter(3, r.v);
        fx.setParameter(10, r.v);
        EXPECT_EQ(fx.springCount(0), r.count) << r.v;
        EXPECT_EQ(fx.springCount(1), r.count) << r.v;
        EXPECT_EQ(fx.getParameterText(3), r.text) << r.v;
        EXPECT_EQ(fx.getParameterText(10), r.text) << r.v;
        EXPECT_EQ(fx.engine(0).storedValue(2), r.feedbackA) << r.v;
        EXPECT_EQ(fx.engine(0).storedValue(17), r.dampA) << r.v;
        EXPECT_EQ(fx.engine(1).storedValue(2), r.feedbackB) << r.v;
        EXPECT_EQ(fx.engine(1).storedValue(17), r.dampB) << r.v;
    }
}

TEST_F(DualSpringTest, Link) {
    Dual fx;
    // Each value differs from the default of its knob, so a copy to side B can be told from a knob
    // left alone.
    const float sideA[6] = {0.1f, 0.2f, 0.3f, 0.8f, 0.5f, 0.6f};
    for (int32_t i = 0; i < 6; ++i)
        fx.setParameter(i, sideA[i]);
    fx.setParameter(6, 0.5f);
    EXPECT_EQ(fx.getParameterText(6), L"ON");
    EXPECT_EQ(fx.getParameter(7), 0.5f);  // nothing mirrored at exactly 0.5
    fx.setParameter(2, 0.35f);
    EXPECT_EQ(fx.getParameter(9), 0.0f);

    // Going above 0.5 copies side A to side B at once, without waiting for the next knob turn.
    // Knob 2 arrives as 0.35, the value it got after the first pass.
    fx.setParameter(6, 0.51f);
    for (int32_t i = 0; i < 6; ++i) {
        const float v = i == 2 ? 0.35f : sideA[i];
        EXPECT_EQ(fx.getParameter(i + 7), v) << i;
    }
    // The copy must also reach the engine and filter, not just the stored knobs: 0.8 is past 0.7,
    // so side B now has 4 springs.
    EXPECT_EQ(fx.springCount(1), 4);
    zorv::test::expectSameBiquad(fx.tone(1), lowCut(0.35f), "mirrored low cut");

    // Either side turns its twin once.
    fx.setParameter(8, 0.9f);
    EXPECT_EQ(fx.getParameter(1), 0.9f);
    EXPECT_EQ(fx.engine(0).storedValue(15), 0.9f);
    fx.setParameter(4, 0.25f);
    EXPECT_EQ(fx.getParameter(11), 0.25f);
    // Switching the link off keeps the values already mirrored. Knob 11 stays at 0.25 when knob 4
    // moves on to 0.75.
    fx.setParameter(6, 0.0f);
    fx.setParameter(4, 0.75f);
    EXPECT_EQ(fx.getParameter(11), 0.25f);
    EXPECT_EQ(fx.getParameterText(6), L"OFF");

    // Indices outside the set.
    fx.setParameter(13, 0.4f);
    fx.setParameter(-1, 0.4f);
    // An index past the last knob is ignored when set and reads as 0.
    EXPECT_EQ(fx.getParameter(13), 0.0f);
}

TEST_F(DualSpringTest, SidesAreIndependentAndMonoIsSideA) {
    const std::vector<float> left = zorv::test::noise(6000, 1, 0.5), right = zorv::test::noise(6000, 2, 0.5);
    const std::vector<float> other = zorv::test::noise(6000, 3, 0.5);
    auto stereo = std::make_unique<Dual>();
    auto mono = std::make_unique<Dual>();
    auto changed = std::make_unique<Dual>();
    for (Dual* fx : {stereo.get(), mono.get(), changed.get()})
        zorv::test::enable(*fx);
    // Three renders share the left input: with a right channel, without one, and with a different
    // one. Output 0 must be identical to the last bit in all three, so no state may leak from side
    // B into side A.
    const auto a = renderInBlocks(*stereo, {left, right}, {256});
    const auto b = renderInBlocks(*mono, {left}, {256});
    const auto c = renderInBlocks(*changed, {left, other}, {256});
    EXPECT_EQ(std::memcmp(a[0].data(), b[0].data(), left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(a[0].data(), c[0].data(), left.size() * sizeof(float)), 0);
    EXPECT_NE(a[1], c[1]);

    // Output 0 is side A's engine then its low cut, dry included.
    auto engine = std::make_unique<springrevb>();
    // Copying each stored value gives the bare engine the settings of side A, without repeating
    // the knob maps here.
    for (int32_t i = 0; i < springrevb::kParameterCount; ++i)
        engine->setParameter(i, mono->engine(0).storedValue(i));
    FiltBiQuad tone = lowCut(0.0f);
    std::vector<float> expected = renderInBlocks(*engine, {left}, {256})[0];
    // The filter carries its state from block to block, so one pass over the whole signal equals
    // the effect's passes of 256 frames.
    tone.process(expected.data(), expected.data(), static_cast<int>(expected.size()));
    EXPECT_EQ(std::memcmp(b[0].data(), expected.data(), left.size() * sizeof(float)), 0);
}

TEST_F(DualSpringTest, SideBRoomUsesTheOtherTuning) {
    // With the springs far off, the first wet sample is the room's.
    const std::vector<float> in = zorv::test::impulse(2000);
    for (int side = 0; side < 2; ++side) {
        auto e = std::make_unique<springrevb>();
        if (side == 1)
            e->swapRoomSides();
        e->setParameter(springrevb::kDelay, 1.0f);
        const std::vector<float> out = renderInBlocks(*e, {in}, {256})[0];
        // Frame 0 holds the dry impulse, so the search starts at 1. The loop's length check ends
        // it if no wet sample appears.
        size_t first = 1;
        while (first < out.size() && out[first] == 0.0f)
            ++first;
        EXPECT_EQ(first, side == 0 ? 1116u : 1162u) << side;
    }
    Dual fx;
    // This overrides the fixture's 44100. The effect is told through sampleRateChanged, and the
    // rebuilt room must take the new rate and still be swapped on side B.
    SampleRateScope rate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_TRUE(fx.engine(1).room().swapped);
    EXPECT_EQ(fx.engine(1).room().rate, 48000);
}

TEST_F(DualSpringTest, Meters) {
    Dual fx;
    EXPECT_EQ(fx.getMeterKind(0), 4);
    EXPECT_EQ(fx.getMeterKind(1), 4);
    EXPECT_EQ(fx.getMeterKind(2), 0);
    float value = 0.0f;
    auto* bytes = reinterpret_cast<uint8_t*>(&value);
    // A request is refused for a null buffer, an index other than 0 or 1, or fewer than the 4
    // bytes of a float.
    EXPECT_FALSE(fx.getMeterValue(0, nullptr, 4));
    EXPECT_FALSE(fx.getMeterValue(2, bytes, 4));
    EXPECT_FALSE(fx.getMeterValue(-1, bytes, 4));
    EXPECT_FALSE(fx.getMeterValue(0, bytes, 3));
    EXPECT_EQ(meterOf(fx, 0), 0.0f);

    // Switched on over silence: the first update (2205 frames measured, the
    // next one not) reads the floor.
    fx.setEnabled(true);
    // One frame per call lets the test read the meter after each single frame.
    auto frame = [&fx](float l, float r) { return renderInBlocks(fx, {{l}, {r}}, {1}); };
    int silent = 0;
    // The meter reads 0 until its first update, so leaving 0 marks that update. The limit of 5000
    // ends the loop if none comes.
    while (meterOf(fx, 0) == 0.0f && silent < 5000) {
        frame(0.0f, 0.0f);
        ++silent;
    }
    EXPECT_EQ(meterOf(fx, 0), -20.0f);
    EXPECT_EQ(meterOf(fx, 1), -20.0f);
    EXPECT_GE(silent, 2206);
    EXPECT_LT(silent, 2206 + 300);  // once the switch-on fade has passed

    // From there the rule, followed frame by frame on the effect's own output.
    float meter[2] = {0.4f * -100.0f, 0.4f * -100.0f}, peak[2] = {1e-5f, 1e-5f};
    // The loop above stopped on the update frame itself, so the next frame starts a new measuring
    // period at count 0.
    int count = 0;
    for (int i = 0; i < 7000; ++i) {
        const auto out = frame(0.6f * static_cast<float>(std::sin(0.05 * i)), 0.05f * static_cast<float>(std::sin(0.03 * i)));
        for (int ch = 0; ch < 2; ++ch) {
            // A cycle is 2206 frames: 2205 collect the peak, and the last one updates the meter
            // without being measured. The 7000 frames hold three updates.
            if (count < 2205) {
                peak[ch] = std::max(peak[ch], std::fabs(out[static_cast<size_t>(ch)][0]));
            } else {
                peak[ch] = std::max(peak[ch], 1e-5f);
                // Each update closes 40% of the gap in dB: from −40 with a peak at −10 dB the
                // meter moves to −28.
                meter[ch] += (20.0f * std::log10(peak[ch]) - meter[ch]) * 0.4f;
                peak[ch] = 1e-5f;
            }
        }
        count = count < 2205 ? count + 1 : 0;
        // The clamp applies to the reading only. That −28 reads as −20 but is kept as −28;
        // continuing from the clamped value would give −16 at that same update, not −28.
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_FLOAT_EQ(meterOf(fx, ch), std::clamp(meter[ch], -20.0f, 3.0f)) << i << " " << ch;
    }
    EXPECT_GT(meterOf(fx, 0), -10.0f);
    EXPECT_LT(meterOf(fx, 1), meterOf(fx, 0));
}

TEST_F(DualSpringTest, RateChangeAndRefresh) {
    auto before = std::make_unique<Dual>();
    // The two low cut knobs leave their defaults, so a rate change that rebuilt the filters from
    // default values would show.
    before->setParameter(2, 0.4f);
    before->setParameter(9, 0.7f);
    SampleRateScope rate(96000.0f);
    // This instance was built at 44100 and moved to 96000, while the other is built at 96000 from
    // the start. Filters and audio must agree exactly, so nothing computed for the old rate may
    // remain.
    before->sampleRateChanged();
    auto after = std::make_unique<Dual>();
    after->setParameter(2, 0.4f);
    after->setParameter(9, 0.7f);
    zorv::test::expectSameBiquad(before->tone(1), after->tone(1), "low cut at 96000");
    zorv::test::expectSameBiquad(before->engine(0).tankFilter(), after->engine(0).tankFilter(), "tank at 96000");
    const std::vector<float> left = zorv::test::noise(8000, 5, 0.5), right = zorv::test::noise(8000, 6, 0.5);
    zorv::test::enable(*before);
    zorv::test::enable(*after);
    const auto x = renderInBlocks(*before, {left, right}, {256});
    const auto y = renderInBlocks(*after, {left, right}, {256});
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ(std::memcmp(x[static_cast<size_t>(ch)].data(), y[static_cast<size_t>(ch)].data(),
                              left.size() * sizeof(float)),
                  0)
            << ch;

    // refresh silences both tanks at once.
    before->refresh();
    const std::vector<float> silence(8000, 0.0f);
    const auto quiet = renderInBlocks(*before, {silence, silence}, {256});
    for (const auto& channel : quiet)
        EXPECT_TRUE(std::all_of(channel.begin(), channel.end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
