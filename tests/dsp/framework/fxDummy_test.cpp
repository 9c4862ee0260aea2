/*
 * Checks an effect whose parameters are stored and shown as text but must not reach the sound:
 * processBlock has to deliver its input unchanged. The first test covers storage and bad indices.
 * The second drives one instance per sample rate through blocks of changing length while the
 * enabled state flips, and the last covers shared buffers and empty records.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "dsp/framework/fxDummy.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::SampleRateScope;

static_assert(std::is_base_of_v<FxCommon, fxDummy>);

TEST(fxDummy, ParametersStoreAndReadBack) {
    fxDummy fx;
    EXPECT_EQ(fx.getNumParameters(), 64);
    // Starting at 0 makes sure that the expected 1 was written by the call.
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 1);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(fx.getParameter(i), 0.0f) << i;

    fx.setParameter(63, 0.45f);
    EXPECT_EQ(fx.getParameter(63), 0.45f);
    // The text shows ten times the stored value with one decimal: 0.45 reads 4.5, and 0 reads 0.0.
    EXPECT_EQ(fx.getParameterText(63), L"4.5");
    EXPECT_EQ(fx.getParameterName(3), L"3");

    // Presets round-trip whatever was stored, NaN and infinities included.
    fx.setParameter(0, std::numeric_limits<float>::quiet_NaN());
    fx.setParameter(1, -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(fx.getParameter(0)));
    EXPECT_EQ(fx.getParameter(1), -std::numeric_limits<float>::infinity());

    // Index 64 is the first past the end. A write there must be dropped, and a read must give 0
    // instead of the 0.9 just offered.
    for (int32_t bad : {-1, 64, 65, INT_MIN, INT_MAX}) {
        fx.setParameter(bad, 0.9f);
        EXPECT_EQ(fx.getParameter(bad), 0.0f) << bad;
        EXPECT_EQ(fx.getParameterText(bad), L"0.0") << bad;
    }
    EXPECT_EQ(fx.getParameter(63), 0.45f);
    EXPECT_EQ(fx.getParameter(2), 0.0f);
}

// Bit for bit, at every rate and block size, enabled or not, switching or
// not, whatever the parameters: the pass-through never fades.
TEST(fxDummy, EveryBlockIsItsInput) {
    for (float rate : {32000.0f, 44100.0f, 96000.0f, 192000.0f}) {
        SampleRateScope scope(rate);
        fxDummy fx;
        fx.setSampleRate(rate);
        fx.sampleRateChanged();
        // Extreme values in all parameters: if one scaled or offset the samples, the byte
        // comparison below would fail.
        for (int32_t i = 0; i < 64; ++i)
            fx.setParameter(i, i % 2 ? std::numeric_limits<float>::quiet_NaN() : 1e9f);
        const std::vector<float> left = zorv::test::noise(20000, 3, 1.0);
        const std::vector<float> right = zorv::test::sine(997.0, rate, 20000);
        std::vector<float> in0(4096), in1(4096), out0(4096), out1(4096);
        int at = 0;
        int step = 0;
        // The lengths add up to 9947, inside the 20000 source samples, and the longest equals the
        // 4096 the buffers hold.
        for (int frames : {1, 17, 64, 96, 512, 1000, 4096, 64, 1, 4096}) {
            std::memcpy(in0.data(), left.data() + at, sizeof(float) * static_cast<size_t>(frames));
            std::memcpy(in1.data(), right.data() + at, sizeof(float) * static_cast<size_t>(frames));
            float* ins[] = {in0.data(), in1.data()};
            float* outs[] = {out0.data(), out1.data()};
            fx.setEnabled(step++ % 2 == 0);
            {
                // The braces end the guard before the assertions, whose messages may allocate.
                AllocationGuard guard;
                fx.processBlock(FxBlock{2, frames, ins, outs, ins});
            }
            // Compared with the source signal, not with in0, so a call that changed its own input
            // would fail too.
            ASSERT_EQ(std::memcmp(out0.data(), left.data() + at, sizeof(float) * static_cast<size_t>(frames)), 0)
                << rate << " " << frames;
            ASSERT_EQ(std::memcmp(out1.data(), right.data() + at, sizeof(float) * static_cast<size_t>(frames)), 0)
                << rate << " " << frames;
            at += frames;
        }
    }
}

TEST(fxDummy, InPlaceAndChannelOrder) {
    fxDummy fx;
    std::vector<float> a{1, 2, 3}, b{4, 5, 6}, c{0, 0, 0};
    float* same[] = {a.data()};
    fx.processBlock(FxBlock{1, 3, same, same, same});
    EXPECT_EQ(a, (std::vector<float>{1, 2, 3}));

    // The last channel is copied first: channel 1 writes over channel 0's input
    // before channel 0 is copied, so channel 0 carries channel 1's samples.
    float* ins[] = {a.data(), b.data()};
    float* outs[] = {c.data(), a.data()};
    fx.processBlock(FxBlock{2, 3, ins, outs, ins});
    // Copying channel 0 first would have left 1, 2, 3 here.
    EXPECT_EQ(c, (std::vector<float>{4, 5, 6}));

    // Empty records touch nothing.
    std::vector<float> untouched{7, 7, 7};
    // ins[0] still points at a, which now holds 4, 5, 6, so a stray copy would show among the
    // sevens.
    float* dst[] = {untouched.data()};
    fx.processBlock(FxBlock{1, 0, ins, dst, ins});
    fx.processBlock(FxBlock{0, 3, ins, dst, ins});
    fx.processBlock(FxBlock{1, -5, ins, dst, ins});
    fx.processBlock(FxBlock{1, 3, nullptr, dst, ins});
    EXPECT_EQ(untouched, (std::vector<float>{7, 7, 7}));
}
