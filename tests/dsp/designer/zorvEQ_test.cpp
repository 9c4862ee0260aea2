/*
 * Checks the eight-band stage zorvEQ by its stored parameters, its designed coefficients and its
 * sound. The helpers set() and setBand() write parameters and render a short silent block so that
 * they take effect; play() and gainDbAt() then switch the stage on and run a signal through it.
 * Expected filters come from peak(), designed at the shared sample rate in force at that moment,
 * so a rate change has to come first. Many tests compare floats exactly, which ties them to the
 * order of the bands and of the arithmetic. Out-of-range values are tested in two ways: what the
 * stage stores and what it uses.
 */
#include "dsp/designer/zorvEQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class ParametricEQ : public testing::Test {
private:
    // Constructed before the test body, so a stage starts at 44100 Hz. The expected lowest centre
    // of 8.82 Hz relies on that rate.
    SampleRateScope rate_{44100.0f};
};

// The 16 silent samples make the stage take the written value in; the tests read blocks() right
// after this. This works before the stage is switched on. On a stage that already runs, the
// silence passes through the bands as well.
void set(IFxCommon& fx, int32_t index, float v) {
    fx.setParameter(index, v);
    renderMono(fx, std::vector<float>(16, 0.0f), 16);
}

// Band k (1..8) to a peak of gain dB at hz with q, and its on value.
void setBand(zorvEQ& eq, int32_t k, float gainDb, float hz, float q, float on) {
    // The first three writes stay pending, and the set() at the end applies them together with the
    // on value in one block.
    eq.setParameter(zorvEQ::gainIndex(k), gainDb);
    eq.setParameter(zorvEQ::frequencyIndex(k), hz);
    eq.setParameter(zorvEQ::qIndex(k), q);
    set(eq, zorvEQ::onIndex(k), on);
}

// Bands count from 1 in the parameter map but from 0 in the array, so band 3 is bands[2].
const FiltBiQuad& band(const zorvEQ& eq, int32_t k) { return eq.blocks().bands[static_cast<size_t>(k - 1)]; }

FiltBiQuad peak(float gainDb, float hz, float q) {
    FiltBiQuad f;
    // No rate is passed, so the design follows the shared rate at the time of the call.
    f.setPeak(gainDb, hz, q);
    return f;
}

std::vector<float> play(zorvEQ& eq, const std::vector<float>& in, int32_t block = 64) {
    enable(eq);
    return renderMono(eq, in, block);
}

// The measured gain in dB of a sine at f through the stage, switched on.
double gainDbAt(zorvEQ& eq, double f) {
    enable(eq);
    // Reads the shared rate at the time of the call, so a measurement after a rate change uses a
    // sine made for the new rate.
    return zorv::test::toDb(zorv::test::effectSineGain(eq, f, LibCommon::sharedSampleRate()));
}

TEST_F(ParametricEQ, ANewStageReturnsItsInputBitForBit) {
    zorvEQ eq;
    // Four parameters for each of the eight bands, plus mix and level.
    EXPECT_EQ(eq.getNumParameters(), 34);
    // A mix of 1 takes the equalised signal alone. With no band on, that signal is the input
    // itself, so the exact comparison below can hold.
    EXPECT_EQ(eq.getParameter(zorvEQ::kMix), 1.0f);
    EXPECT_EQ(eq.getParameter(zorvEQ::kLevel), 0.5f);
    for (int32_t k = 1; k <= 8; ++k) {
        EXPECT_EQ(eq.getParameter(zorvEQ::gainIndex(k)), 0.0f);
        EXPECT_EQ(eq.getParameter(zorvEQ::frequencyIndex(k)), 100.0f);
        EXPECT_EQ(eq.getParameter(zorvEQ::qIndex(k)), 0.7f);
        EXPECT_EQ(eq.getParameter(zorvEQ::onIndex(k)), 0.0f);
        expectSameBiquad(band(eq, k), peak(0.0f, 100.0f, 0.7f), "new band");
    }
    EXPECT_EQ(eq.blocks().outputGain, 1.0f);
    const std::vector<float> in = zorv::test::noise(9000, 11, 0.8);
    // 9000 is a multiple of neither 64 nor 4096, so the last block is shorter than the others
    // there.
    for (const int32_t block : {1, 64, 4096}) {
        zorvEQ fresh;
        EXPECT_EQ(play(fresh, in, block), in) << block;
    }
}

TEST_F(ParametricEQ, ABandFiltersOnlyWhileItsOnValueIsExactlyOne) {
    const std::vector<float> in = zorv::test::noise(4096, 5, 0.5);
    // The on value is compared exactly: 0.999 and 2.0 leave the band off just as NaN and -1 do.
    for (const float on : {0.999f, 2.0f, 0.5f, kNaN, -1.0f, 1.0f}) {
        zorvEQ eq;
        setBand(eq, 3, 6.0f, 1000.0f, 1.0f, on);
        EXPECT_EQ(eq.blocks().bandOn[2], on == 1.0f) << on;
        // The on value touches no filter.
        expectSameBiquad(band(eq, 3), peak(6.0f, 1000.0f, 1.0f), "designed");
        if (on == 1.0f) {
            EXPECT_NEAR(gainDbAt(eq, 1000.0), 6.0, 0.05);
        } else {
            // An off band must be skipped and not merely run flat, since the output has to equal
            // the input bit for bit.
            EXPECT_EQ(play(eq, in), in) << on;
        }
    }
}

TEST_F(ParametricEQ, TwoBandsAtOneFrequencyAddTheirGains) {
    zorvEQ eq;
    setBand(eq, 2, 6.0f, 1000.0f, 0.7f, 1.0f);
    setBand(eq, 7, 6.0f, 1000.0f, 0.7f, 1.0f);
    // The bands run one after the other, so their factors multiply and their decibels add: 6 + 6 =
    // 12.
    EXPECT_NEAR(gainDbAt(eq, 1000.0), 12.0, 0.05);
}

TEST_F(ParametricEQ, TheBandsThatAreOnRunInBandOrder) {
    zorvEQ eq;
    setBand(eq, 2, 9.0f, 300.0f, 0.5f, 1.0f);
    // Band 4 is designed with a deep cut but left off, so running it by mistake would change the
    // output clearly.
    setBand(eq, 4, -12.0f, 800.0f, 4.0f, 0.0f);
    setBand(eq, 5, -6.0f, 2500.0f, 1.5f, 1.0f);
    setBand(eq, 8, 4.0f, 9000.0f, 0.8f, 1.0f);
    FiltBiQuad first = peak(9.0f, 300.0f, 0.5f), second = peak(-6.0f, 2500.0f, 1.5f), third = peak(4.0f, 9000.0f, 0.8f);
    const std::vector<float> in = zorv::test::noise(6000, 12, 0.5);
    std::vector<float> expected = in;
    for (FiltBiQuad* f : {&first, &second, &third})
        f->process(expected.data(), expected.data(), static_cast<int>(expected.size()));
    // Swapping the filters would give the same response on paper but different rounding, so only
    // the exact comparison can prove the order. Blocks of 1000 against one run of 6000 also check
    // that the state carries over.
    EXPECT_EQ(play(eq, in, 1000), expected);
}

TEST_F(ParametricEQ, MixBlendsTheDryAndTheEqualisedSignal) {
    // Level 0.75: +3 dB on top of whatever the mix makes.
    const double gain = std::pow(10.0, 3.0 / 20.0);
    const std::vector<float> in = zorv::test::noise(4096, 9, 0.5);
    // The equalised signal, from a filter of the same design run alone.
    FiltBiQuad reference = peak(9.0f, 2000.0f, 2.0f);
    // A buffer of its own, because the dry input is still needed for the expected blend.
    std::vector<float> wet(in.size());
    reference.process(in.data(), wet.data(), static_cast<int>(in.size()));
    struct Case {
        float mix;
        double dryShare, wetShare;
    };
    // The shares are 1 - mix and mix. At mix 2 the dry signal is subtracted: a dry 0.1 and a wet
    // 0.2 give -0.1 + 0.4 = 0.3, before the level gain of 1.41.
    const Case cases[] = {{0.0f, 1.0, 0.0}, {0.5f, 0.5, 0.5}, {1.0f, 0.0, 1.0}, {2.0f, -1.0, 2.0}};
    for (const Case& c : cases) {
        zorvEQ eq;
        setBand(eq, 1, 9.0f, 2000.0f, 2.0f, 1.0f);
        set(eq, zorvEQ::kLevel, 0.75f);
        set(eq, zorvEQ::kMix, c.mix);
        const std::vector<float> out = play(eq, in);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_NEAR(out[i], (c.dryShare * in[i] + c.wetShare * wet[i]) * gain, 1e-6) << c.mix << " " << i;
    }
}

TEST_F(ParametricEQ, LevelAndTexts) {
    struct Case {
        float level;
        double gain;
        const wchar_t* text;
    };
    // The level maps to 12 · level - 6 dB and is held within 0 to 1, so 2.0 acts like 1.0 and NaN
    // like 0.
    const Case cases[] = {{1.0f, 1.9952623, L"6.0dB"},
                          {0.0f, 0.50118723, L"-6.0dB"},
                          {0.5f, 1.0, L"0.0dB"},
                          {2.0f, 1.9952623, L"6.0dB"},
                          {kNaN, 0.50118723, L"-6.0dB"}};
    const std::vector<float> in = zorv::test::noise(2048, 1, 0.5);
    for (const Case& c : cases) {
        zorvEQ eq;
        set(eq, zorvEQ::kLevel, c.level);
        EXPECT_NEAR(eq.blocks().outputGain, c.gain, c.gain * 1e-7) << c.level;
        EXPECT_EQ(eq.getParameterText(zorvEQ::kLevel), c.text) << c.level;
        // The output must equal the input times the gain, multiplied in double and rounded to
        // float once. A gain rounded to float beforehand could differ in the last bit.
        const std::vector<float> out = play(eq, in);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(out[i], static_cast<float>(static_cast<double>(in[i]) * eq.blocks().outputGain)) << i;
    }
    struct Text {
        int32_t index;
        float v;
        const wchar_t* text;
    };
    // The mix reads as a percentage of the value in use, so 5.0 shows 200 % and NaN shows 0 %. The
    // other entries show ten times the stored value: 0.7 becomes 7.0.
    const Text texts[] = {{0, 0.5f, L"50.0%"},   {0, 1.0f, L"100.0%"}, {0, 5.0f, L"200.0%"}, {0, kNaN, L"0.0%"},
                          {3, 100.0f, L"1000.0"}, {4, 0.7f, L"7.0"},    {5, 1.0f, L"10.0"}};
    for (const Text& t : texts) {
        zorvEQ eq;
        // No block is rendered here, so the text has to be right straight after the write.
        eq.setParameter(t.index, t.v);
        EXPECT_EQ(eq.getParameterText(t.index), t.text) << t.index << " = " << t.v;
    }
}

TEST_F(ParametricEQ, QIsAtLeastOneTenthWhereTheBandIsDesigned) {
    for (const float q : {0.0f, 0.05f, -3.0f, kNaN, -kInf}) {
        zorvEQ eq;
        setBand(eq, 4, 6.0f, 1000.0f, q, 1.0f);
        // Anything below 0.1, NaN and minus infinity included, is designed as 0.1, while the
        // parameter keeps what was written.
        expectSameBiquad(band(eq, 4), peak(6.0f, 1000.0f, 0.1f), "Q 0.1");
        const float stored = eq.getParameter(zorvEQ::qIndex(4));
        // NaN never equals itself, so a stored NaN needs the second test.
        EXPECT_TRUE(stored == q || (std::isnan(stored) && std::isnan(q))) << q;
    }
}

TEST_F(ParametricEQ, IndicesOutsideTheMapChangeNothing) {
    const std::vector<float> in = zorv::test::noise(2048, 2, 0.5);
    zorvEQ eq;
    // 34 is the first index past the map, and -1 would reach before the start of an array if it
    // were not turned away.
    for (const int32_t index : {34, -1, 35, 1000})
        eq.setParameter(index, 0.25f);
    EXPECT_EQ(eq.pendingMask(), 0u);
    EXPECT_EQ(eq.getParameter(34), 0.0f);
    EXPECT_EQ(eq.getParameterText(34), L"0.0");
    EXPECT_EQ(play(eq, in), in);
}

// At 0 Hz a peak has α = 0 and a double pole at z = 1, so what the state held
// from the previous design grows without bound; below 0 Hz the design is
// unstable; and just above 0 Hz the rounded coefficients put a pole on or
// outside the unit circle. The stage designs no centre below 2e-4 of the
// rate; the stored value stays.
TEST_F(ParametricEQ, CentresNearOrBelowZeroDesignAtTheLowestStableCentre) {
    // 1 and 5 Hz are valid frequencies but lie below the lowest centre, so they are raised like
    // zero and the negative values.
    for (const float hz : {0.0f, 1.0f, 5.0f, -100.0f, -1e30f}) {
        zorvEQ eq;
        setBand(eq, 1, 12.0f, 1000.0f, 1.0f, 1.0f);
        // Leave state in the band, then move it.
        play(eq, zorv::test::noise(4096, 4, 0.5));
        set(eq, zorvEQ::frequencyIndex(1), hz);
        // The floor is 2e-4 · 44100 = 8.82 Hz.
        expectSameBiquad(band(eq, 1), peak(12.0f, 8.82f, 1.0f), "2e-4 of 44100 Hz");
        EXPECT_EQ(eq.getParameter(zorvEQ::frequencyIndex(1)), hz);
        // A 1 kHz tone, far above the band, passes as it is; what the old
        // state set ringing low dies away instead of growing.
        const std::vector<float> tone = zorv::test::sine(1000.0, 44100.0, 3 * 44100, 0.5);
        const std::vector<float> out = renderMono(eq, tone, 512);
        // The largest difference between output and tone within one second of the signal. Second 2
        // ends at sample 132300, which is why the tone lasts three seconds.
        const auto ringing = [&](int second) {
            double most = 0.0;
            for (size_t i = static_cast<size_t>(second) * 44100; i < static_cast<size_t>(second + 1) * 44100; ++i)
                most = std::max(most, std::abs(static_cast<double>(out[i]) - tone[i]));
            return most;
        };
        EXPECT_TRUE(std::isfinite(ringing(2))) << hz;
        // The first second holds the ringing left by the move; two seconds later it must have
        // fallen below a hundredth of that.
        EXPECT_LT(ringing(2), ringing(0) / 100.0) << hz;
    }
    // The lowest centre follows the rate.
    zorvEQ eq;
    setBand(eq, 1, 12.0f, 0.0f, 1.0f, 1.0f);
    // The shared rate must change before sampleRateChanged() reads it, and before peak() designs
    // the expected filter at 2e-4 · 96000 = 19.2 Hz.
    LibCommon::setSharedSampleRate(96000.0f);
    eq.sampleRateChanged();
    expectSameBiquad(band(eq, 1), peak(12.0f, 19.2f, 1.0f), "2e-4 of 96000 Hz");
}

// Unlimited, a mix of ±∞ gives NaN and one of 1e9 buries the signal in the
// rounding of mix·x. The mix is used within 0..2 and stored as given.
TEST_F(ParametricEQ, TheMixIsUsedWithinZeroToTwo) {
    struct Case {
        float given, equivalent;
    };
    // Values above 2 act as 2. Negative values and NaN act as 0, which is the dry signal alone.
    const Case cases[] = {{1e9f, 2.0f}, {kInf, 2.0f}, {3.0f, 2.0f}, {-kInf, 0.0f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
    const std::vector<float> in = zorv::test::noise(2048, 8, 0.5);
    for (const Case& c : cases) {
        zorvEQ wild, tame;
        // Both stages need a band that is on. Without one the dry and wet signals are equal and a
        // wrong mix could not be heard.
        for (zorvEQ* eq : {&wild, &tame})
            setBand(*eq, 5, -9.0f, 500.0f, 1.0f, 1.0f);
        set(wild, zorvEQ::kMix, c.given);
        set(tame, zorvEQ::kMix, c.equivalent);
        EXPECT_EQ(play(wild, in), play(tame, in)) << c.given;
        const float stored = wild.getParameter(zorvEQ::kMix);
        EXPECT_TRUE(stored == c.given || (std::isnan(stored) && std::isnan(c.given))) << c.given;
    }
}

TEST_F(ParametricEQ, AGainOrFrequencyThatCannotBeDesignedKeepsTheLastDesign) {
    struct Case {
        int32_t role;  // 0 gain, 1 frequency
        float v;
    };
    // Role 2 is Q: a Q of 1e8 with a 24 dB boost rounds a pole onto the unit circle.
    const Case cases[] = {{0, kNaN}, {0, kInf}, {0, -kInf}, {0, 1e30f}, {1, kNaN}, {1, kInf},
                          {1, -kInf}, {2, kInf}, {2, 1e8f}};
    const FiltBiQuad kept = peak(24.0f, 1000.0f, 1.0f);
    for (const Case& c : cases) {
        zorvEQ eq;
        setBand(eq, 8, 24.0f, 1000.0f, 1.0f, 1.0f);
        // The design is made from gain, frequency and Q together, so one unusable value must leave
        // the whole band as it was and not just its own part.
        const int32_t index = c.role == 0 ? zorvEQ::gainIndex(8) : c.role == 1 ? zorvEQ::frequencyIndex(8) : zorvEQ::qIndex(8);
        set(eq, index, c.v);
        // An infinite Q keeps the last design, unlike the Q values below 0.1, which are raised to
        // 0.1.
        expectSameBiquad(band(eq, 8), kept, "kept");
        const std::vector<float> out = play(eq, zorv::test::noise(2048, 3, 0.5));
        // The qualified peak() measures the largest sample; the one defined above designs a
        // filter.
        EXPECT_TRUE(std::isfinite(zorv::test::peak(out.data(), static_cast<int>(out.size())))) << c.role << " " << c.v;
    }
    // A frequency above Nyquist is held just below it by the biquad.
    zorvEQ eq;
    setBand(eq, 8, 24.0f, 1e9f, 1.0f, 1.0f);
    const std::vector<float> out = play(eq, zorv::test::noise(2048, 3, 0.5));
    EXPECT_TRUE(std::isfinite(zorv::test::peak(out.data(), static_cast<int>(out.size()))));
}

TEST_F(ParametricEQ, ARateChangeRedesignsEveryBand) {
    zorvEQ eq;
    setBand(eq, 6, 6.0f, 1000.0f, 1.0f, 1.0f);
    LibCommon::setSharedSampleRate(96000.0f);
    eq.sampleRateChanged();
    // The redesign happens inside the call, so nothing is left waiting for the next block.
    EXPECT_EQ(eq.pendingMask(), 0u);
    // Coefficients kept from 44100 Hz would put the peak at 1000 · 96000 / 44100, about 2177 Hz,
    // and the gain at 1000 Hz would miss 6 dB.
    EXPECT_NEAR(gainDbAt(eq, 1000.0), 6.0, 0.05);
}

TEST_F(ParametricEQ, BlocksWithParameterChangesBetweenThemAllocateNothing) {
    zorvEQ eq;
    enable(eq);
    // The buffers are made up front at 8192 samples, the longest block in the loop, so the guarded
    // part needs no memory of its own.
    std::vector<float> in = zorv::test::sine(220.0, 44100.0, 8192, 0.3), out(8192), aux(8192);
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    const float values[] = {1.0f, 6.0f, 1000.0f, 0.0f, 0.5f, kNaN, 2.0f, -1.0f};
    int k = 0;
    for (const int frames : {1, 64, 4096, 8192, 17, 3}) {
        // The values shift by one place per block, so a parameter changes each time: index 0 gets
        // 1, 6, 1000, 0, 0.5 and NaN in turn.
        for (int32_t i = 0; i < eq.getNumParameters(); ++i)
            eq.setParameter(i, values[(i + k) % 8]);
        ++k;
        // The guard starts after the writes and covers the block alone, where the pending changes
        // are applied and the bands redesigned.
        AllocationGuard guard;
        // Called directly because renderMono returns a new vector, which would itself allocate
        // under the guard.
        eq.processBlock(FxBlock{1, frames, ins, outs, auxs});
    }
}

}  // namespace
