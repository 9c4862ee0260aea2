/*
 * Follows the three levels of the pedal from the value set, through the target derived from it and
 * the gain that glides towards that target, to the sound that comes out. Gains advance once per
 * processed block, so runBlocks moves them on with silence, and the response tests let them settle
 * before measuring. Each test sets the shared sample rate before creating the pedal, because the
 * constructor already designs the filters.
 */
#include "dsp/pedals/dynamics/fxEQAttack.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::processEmptyBlock;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Only the number of blocks decides how far the gains move; the length just sets the block size.
// The product is formed in int32_t before the cast, so it must fit that type.
void runBlocks(IFxCommon& fx, int32_t blocks, int32_t length) {
    renderMono(fx, std::vector<float>(static_cast<size_t>(blocks * length), 0.0f), length);
}

}  // namespace

TEST(fxEQAttack, TargetsAndLimits) {
    SampleRateScope scope(44100.0f);
    fxEQAttack fx;
    EXPECT_EQ(fx.target(fxEQAttack::kLow), 0.5f);
    EXPECT_EQ(fx.target(fxEQAttack::kHigh), 0.5f);
    // The direct level does not map straight to its target as the other two do: 0.5 gives about
    // 0.094 and 1 gives about 0.974.
    EXPECT_NEAR(fx.target(fxEQAttack::kDirect), 0.0939944f, 1e-7);
    const struct {
        int32_t index;
        float v, target;
    } cases[] = {{fxEQAttack::kDirect, 1.0f, 0.9742982f}, {fxEQAttack::kDirect, kNaN, 0.0f},
                 {fxEQAttack::kDirect, 9.0f, 0.9742982f}, {fxEQAttack::kLow, 1.5f, 1.0f},
                 {fxEQAttack::kLow, -1.0f, 0.0f},         {fxEQAttack::kHigh, kNaN, 0.0f},
                 {fxEQAttack::kHigh, 0.25f, 0.25f}};
    for (const auto& c : cases) {
        fx.setParameter(c.index, c.v);
        EXPECT_NEAR(fx.target(c.index), c.target, 1e-7) << c.index << " " << c.v;
        // Compared as bits because NaN is not equal to itself. The raw value is kept as set, and
        // limits apply only to the target.
        EXPECT_EQ(std::bit_cast<uint32_t>(fx.getParameter(c.index)), std::bit_cast<uint32_t>(c.v));
    }
    // Index 3 is past the last level, so the write is dropped and reading it gives 0.
    fx.setParameter(3, 1.0f);
    EXPECT_EQ(fx.getParameter(3), 0.0f);
    EXPECT_EQ(fxEQAttack().getParameterText(2), L"5.0");
}

// The gains start at 0.5 and move 10 % of the way once per block, the
// difference in float and the step in double; 0 frames move nothing, and a
// long record handed over directly is still one block.
TEST(fxEQAttack, GainsGlideOncePerBlock) {
    SampleRateScope scope(44100.0f);
    fxEQAttack fx;
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(fx.gain(k), 0.5f);
    enable(fx, 256);  // the switching block: the chain does not run yet
    EXPECT_EQ(fx.gain(fxEQAttack::kDirect), 0.5f);
    const float target = fx.target(fxEQAttack::kDirect);
    float expected = 0.5f;
    for (int k = 1; k <= 30; ++k) {
        runBlocks(fx, 1, 64);
        // Mixed into each pass: if an empty block moved the gains, they would be two steps on and
        // the exact check would fail.
        processEmptyBlock(fx);
        // Mirrors the arithmetic step by step, since the result is compared exactly. The first
        // step goes from 0.5 to about 0.4594.
        expected = static_cast<float>(static_cast<double>(expected) + static_cast<double>(target - expected) * 0.1);
        ASSERT_EQ(fx.gain(fxEQAttack::kDirect), expected) << k;
        // The closed form of the same glide, where 0.4060056 is the starting distance 0.5 -
        // 0.0939944. The tolerance covers rounding that builds up.
        EXPECT_NEAR(fx.gain(fxEQAttack::kDirect), 0.0939944 + 0.4060056 * std::pow(0.9, k), 1e-6) << k;
        // This gain starts on its target, so it has nowhere to move.
        EXPECT_NEAR(fx.gain(fxEQAttack::kLow), 0.5f, 1e-7);
    }
    runBlocks(fx, 1, 5000);
    expected = static_cast<float>(static_cast<double>(expected) + static_cast<double>(target - expected) * 0.1);
    EXPECT_EQ(fx.gain(fxEQAttack::kDirect), expected);
}

// A step of a level reaches 90 % of its new value after exactly 22 blocks,
// whatever their length.
TEST(fxEQAttack, StepTakes22Blocks) {
    SampleRateScope scope(44100.0f);
    for (int32_t length : {16, 64, 512}) {
        fxEQAttack fx;
        fx.setParameter(fxEQAttack::kLow, 0.0f);
        enable(fx, length);
        // Brings the gain from 0.5 to about 7e-8, so the step starts from practically zero.
        // Starting at 0.5 would take only 16 blocks.
        runBlocks(fx, 150, length);
        fx.setParameter(fxEQAttack::kLow, 1.0f);
        int blocks = 0;
        // The limit of 100 ends the loop if the gain never arrives.
        while (fx.gain(fxEQAttack::kLow) < 0.9f && blocks < 100) {
            runBlocks(fx, 1, length);
            ++blocks;
        }
        // What remains after k blocks is 0.9^k: 0.109 after 21 and 0.098 after 22, the first value
        // below 0.1.
        EXPECT_EQ(blocks, 22) << length;
    }
}

// The six bands are the 150 Hz low-passes and 3500 Hz high-passes at Q 0.7,
// designed for the shared rate by prepare (which the constructor runs); the
// gains carry on.
TEST(fxEQAttack, BandsFollowTheRate) {
    SampleRateScope scope(44100.0f);
    fxEQAttack fx;
    enable(fx);
    const float direct = fx.gain(fxEQAttack::kDirect);
    for (float rate : {44100.0f, 96000.0f, 32000.0f}) {
        SCOPED_TRACE(rate);
        // The first pass leaves the pedal alone, so it checks the filters made by the constructor.
        if (rate != 44100.0f) {
            // The shared rate has to change before sampleRateChanged, which designs the bands from
            // it.
            LibCommon::setSharedSampleRate(rate);
            fx.sampleRateChanged();
        }
        // Built anew in each pass, after the rate change, so that both sides are designed for the
        // same rate.
        FiltBiQuad low, high;
        low.setLowPass(0.0f, 150.0f, 0.7f);
        high.setHighPass(0.0f, 3500.0f, 0.7f);
        for (int32_t k = 0; k < 3; ++k) {
            zorv::test::expectSameBiquad(fx.lowPass(k), low, "low band");
            zorv::test::expectSameBiquad(fx.highPass(k), high, "high band");
        }
        EXPECT_EQ(fx.gain(fxEQAttack::kDirect), direct);
        EXPECT_NEAR(fx.target(fxEQAttack::kDirect), 0.0939944f, 1e-7);
    }
}

// Measured after the gains settle, within 0.1 dB; at low 0, high 0, direct 1
// the output is the input times 3·0.5·0.9742982.
TEST(fxEQAttack, MeasuredResponse) {
    SampleRateScope scope(44100.0f);
    // In the first row the direct path alone gives 1.5 * 0.0939944 = 0.141, about -17.0 dB, which
    // is nearly the whole level at 1 kHz; the bands lift both ends. The second row is 1.461447, or
    // 3.30 dB, everywhere.
    const struct {
        float low, high, direct;
        double at20, at1k, at15k;
    } cases[] = {{0.5f, 0.5f, 0.5f, 9.87, -17.05, 9.86}, {0.0f, 0.0f, 1.0f, 3.30, 3.30, 3.30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " " << c.direct);
        fxEQAttack fx;
        fx.setParameter(fxEQAttack::kLow, c.low);
        fx.setParameter(fxEQAttack::kHigh, c.high);
        fx.setParameter(fxEQAttack::kDirect, c.direct);
        enable(fx);
        runBlocks(fx, 300, 256);
        const std::vector<float> in = zorv::test::impulse(44100);
        const std::vector<float> out = renderMono(fx, in);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(out, 20.0, 44100.0)), c.at20, 0.1);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(out, 1000.0, 44100.0)), c.at1k, 0.1);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(out, 15000.0, 44100.0)), c.at15k, 0.1);
    }
    fxEQAttack flat;
    flat.setParameter(fxEQAttack::kLow, 0.0f);
    flat.setParameter(fxEQAttack::kHigh, 0.0f);
    flat.setParameter(fxEQAttack::kDirect, 1.0f);
    enable(flat);
    runBlocks(flat, 400, 256);
    const std::vector<float> in = zorv::test::noise(4096, 2);
    const std::vector<float> out = renderMono(flat, in);
    // A sample by sample check also rules out any delay or leftover from the bands, which three
    // magnitudes could not show.
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * 1.461447, 2e-6) << i;
}

// All three levels at 0 silence the output once the gains have settled.
TEST(fxEQAttack, AllLevelsZeroSilence) {
    SampleRateScope scope(44100.0f);
    fxEQAttack fx;
    for (int32_t k = 0; k < 3; ++k)
        fx.setParameter(k, 0.0f);
    enable(fx, 64);
    const std::vector<float> in = zorv::test::noise(200 * 64, 11);
    // The gains are still falling during this render. By the last of the 200 blocks they are down
    // to about 4e-10, so only that block is measured.
    const std::vector<float> out = renderMono(fx, in, 64);
    EXPECT_LT(zorv::test::peak(out.data() + 199 * 64, 64), 1e-6 * zorv::test::peak(in.data() + 199 * 64, 64));
}
