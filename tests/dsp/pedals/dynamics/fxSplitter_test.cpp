#include "dsp/pedals/dynamics/fxSplitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::biquadMagnitude;
using zorv::test::renderWide;
using zorv::test::responseMagnitude;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSentinel = -7.0f;
constexpr int32_t kWidth = 4;  // path A at c, path B at c + 2

using Signals = std::vector<std::vector<float>>;

// Four input signals: x on the real channels, and on the two above them a
// value the split must never read.
Signals inputs(const std::vector<float>& x, int32_t channels) {
    Signals in(kWidth, x);
    for (int32_t ch = channels; ch < kWidth; ++ch)
        in[static_cast<size_t>(ch)].assign(x.size(), 1000.0f);
    return in;
}

fxSplitter& enabled(fxSplitter& fx) {
    zorv::test::enable(fx, 2048, kWidth);
    return fx;
}

// The cookbook pass filters in double, the reference for the crossover.
double passMagnitude(bool highPass, double corner, double f, double fs) {
    const double w = static_cast<double>(6.2831855f) * corner / fs;
    const double alpha = std::sin(w) / (2.0 * 4.0);
    const double c = std::cos(w);
    const double norm = 1.0 + alpha;
    const double b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / norm;
    const double b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / norm;
    return biquadMagnitude(b0, b1, b0, -2.0 * c / norm, (1.0 - alpha) / norm, f, fs);
}

class Splitter : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(Splitter, ModeAndRoutingCodesChooseWhereTheSignalGoes) {
    struct Case {
        float mode, routing;
        int32_t splitMode, routed;
        bool toA, toB;  // in routing mode: where a constant arrives
    };
    const Case cases[] = {
        {0.0f, 0.0f, fxSplitter::routingMode, fxSplitter::pathAOnly, true, false},
        {0.0f, 0.001f, fxSplitter::routingMode, fxSplitter::bothPaths, true, true},
        {0.0f, 0.002f, fxSplitter::routingMode, fxSplitter::pathBOnly, false, true},
        {0.0f, 0.0005f, fxSplitter::routingMode, fxSplitter::bothPaths, true, true},
        {0.0f, 0.0015f, fxSplitter::routingMode, fxSplitter::pathBOnly, false, true},
        {kNaN, kNaN, fxSplitter::routingMode, fxSplitter::pathAOnly, true, false},
        {0.001f, 0.001f, fxSplitter::frequencyMode, fxSplitter::bothPaths, false, false},
        {0.002f, 0.0f, fxSplitter::levelMode, fxSplitter::pathAOnly, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", routing " << c.routing);
        fxSplitter fx;
        fx.setParameter(fxSplitter::kSplitMode, c.mode);
        fx.setParameter(fxSplitter::kRouting, c.routing);
        EXPECT_EQ(fx.splitMode(), c.splitMode);
        EXPECT_EQ(fx.routing(), c.routed);
        // Stored as given, NaN included.
        EXPECT_EQ(std::isnan(fx.getParameter(0)), std::isnan(c.mode));
        if (c.splitMode != fxSplitter::routingMode)
            continue;
        enabled(fx);
        const Signals out = renderWide(fx, inputs(std::vector<float>(512, 0.25f), 2), 2, 128, kSentinel);
        for (int32_t ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(out[static_cast<size_t>(ch)].back(), c.toA ? 0.25f : 0.0f) << "path A channel " << ch;
            EXPECT_EQ(out[static_cast<size_t>(ch + 2)].back(), c.toB ? 0.25f : 0.0f) << "path B channel " << ch;
        }
    }
}

TEST_F(Splitter, TextsNameTheRunningModeAndTheKnobs) {
    struct Case {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0, 0.0f, L"Signal"},   {0, 0.001f, L"Freq"},        {0, 0.002f, L"Level"},    {0, kNaN, L"Signal"},
        {1, 0.0f, L"LeftOut"},  {1, 0.001f, L"LeftRightOut"}, {1, 0.002f, L"RightOut"}, {1, 0.3f, L"RightOut"},
        {2, 0.0f, L"100Hz"},    {2, 1.0f, L"1.95KHz"},        {2, 2.0f, L"1.95KHz"},    {2, kNaN, L"100Hz"},
        {3, 0.0f, L"-60.0dB"},  {3, 1.0f, L"0.0dB"},          {3, 0.5f, L"-30.0dB"},
    };
    for (const Case& c : cases) {
        fxSplitter fx;
        fx.setParameter(c.index, c.value);
        EXPECT_EQ(fx.getParameterText(c.index), c.text) << "parameter " << c.index << " = " << c.value;
    }
    EXPECT_NEAR(fxSplitter::crossoverOf(1.0f), 1951.17f, 0.01f);
    EXPECT_EQ(fxSplitter::crossoverOf(0.0f), 100.0f);
}

// The measured responses of the two paths are the q-4 high-pass (A) and
// low-pass (B) at the crossover: both peak by 12 dB at the corner, so they do
// not sum flat. Measured after the switch-on, after refresh and after a
// switch off and on again: the crossover keeps splitting through all of them.
TEST_F(Splitter, FrequencyModeSplitsAtTheCrossoverAndKeepsSplitting) {
    const double fs = 44100.0;
    fxSplitter fx;
    fx.setParameter(fxSplitter::kSplitMode, 0.001f);
    fx.setParameter(fxSplitter::kCrossover, 0.5f);
    const double corner = fx.crossover();
    ASSERT_GT(corner, 100.0);
    ASSERT_LT(corner, 1951.0);
    auto measure = [&](const char* when, int32_t channels) {
        SCOPED_TRACE(testing::Message() << when << ", " << channels << " channel(s)");
        const Signals out = renderWide(fx, inputs(zorv::test::impulse(16384), channels), channels, 512, kSentinel);
        for (double f : {corner / 4.0, corner / 2.0, corner, 2.0 * corner, 4.0 * corner}) {
            for (int32_t ch = 0; ch < channels; ++ch) {
                EXPECT_NEAR(responseMagnitude(out[static_cast<size_t>(ch)], f, fs), passMagnitude(true, corner, f, fs),
                            1e-3)
                    << "path A at " << f << " Hz";
                EXPECT_NEAR(responseMagnitude(out[static_cast<size_t>(ch + 2)], f, fs),
                            passMagnitude(false, corner, f, fs), 1e-3)
                    << "path B at " << f << " Hz";
            }
        }
        EXPECT_NEAR(responseMagnitude(out[0], corner, fs), 4.0, 0.01);
        EXPECT_NEAR(responseMagnitude(out[2], corner, fs), 4.0, 0.01);
    };
    enabled(fx);
    measure("after the switch-on", 2);
    fx.refresh();
    measure("after refresh", 1);
    fx.setEnabled(false);
    renderWide(fx, Signals(kWidth, std::vector<float>(2048, 0.0f)), 2);
    enabled(fx);
    measure("switched off and on", 2);
}

// A loud input moves the crossfade to path A. Then the input turns negative:
// the signed detector is not raised by it, so for the level it counts as
// silence, while its samples still show where the crossfade stands. Once the
// envelope has fallen below -60 dB, the crossfade reaches path B within 0.5 s.
TEST_F(Splitter, LevelModeFollowsTheSignedEnvelopeWithinHalfASecond) {
    fxSplitter fx;
    fx.setParameter(fxSplitter::kSplitMode, 0.002f);
    enabled(fx);
    const int32_t second = 44100;
    const Signals loud = renderWide(fx, inputs(std::vector<float>(second, 0.5f), 2), 2, 300);
    EXPECT_NEAR(loud[0].back(), 0.5f, 0.5f * fx.crossfadeStep());
    EXPECT_NEAR(loud[2].back(), 0.0f, 0.5f * fx.crossfadeStep());
    EXPECT_LE(std::fabs(fx.crossfade()), fx.crossfadeStep());

    const float x = -0.5f;
    const Signals quiet = renderWide(fx, inputs(std::vector<float>(3 * second, x), 2), 2, 300);
    const float step = fx.crossfadeStep();
    const float start = quiet[2][0] / x;
    int32_t rising = -1;
    int32_t arrived = -1;
    float highest = 0.0f;
    for (int32_t i = 0; i < 3 * second; ++i) {
        const float crossfade = quiet[2][static_cast<size_t>(i)] / x;
        ASSERT_NEAR(quiet[0][static_cast<size_t>(i)], (1.0f - crossfade) * x, 1e-6f);
        if (rising < 0 && crossfade > start + 0.5f * step)
            rising = i;
        if (arrived < 0 && crossfade >= 1.0f)
            arrived = i;
        highest = std::max(highest, crossfade);
    }
    // From about 0.5 down to 0.001 at the 0.2 s release: 0.2 ln 500 = 1.24 s.
    ASSERT_GE(rising, 0) << "the negative input raised the detector";
    EXPECT_NEAR(rising / 44100.0, 1.24, 0.03);
    ASSERT_GE(arrived, 0);
    EXPECT_LE(arrived - rising, 22050 + 16);
    EXPECT_GE(arrived - rising, 22050 - 16);
    EXPECT_LT(highest - 1.0f, step);
}

// A non-finite sample in the input would hold the detector for good; the
// envelope starts again from silence instead, and the crossfade moves on.
TEST_F(Splitter, LevelModeRecoversFromANonFiniteInput) {
    fxSplitter fx;
    fx.setParameter(fxSplitter::kSplitMode, 0.002f);
    enabled(fx);
    std::vector<float> x(512, 0.5f);
    x[100] = std::numeric_limits<float>::infinity();
    renderWide(fx, inputs(x, 2), 2, 512);
    const float before = fx.crossfade();
    renderWide(fx, inputs(std::vector<float>(4410, 0.5f), 2), 2, 441);
    EXPECT_LT(fx.crossfade(), before - 4000.0f * fx.crossfadeStep());
}

// A one-channel block reads input 0 and writes outputs 0 and 2 only, in
// every mode.
TEST_F(Splitter, OneChannelBlockWritesPathALeftAndPathBLeftOnly) {
    for (float mode : {0.0f, 0.001f, 0.002f}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        fxSplitter fx;
        fx.setParameter(fxSplitter::kSplitMode, mode);
        fx.setParameter(fxSplitter::kRouting, 0.001f);
        enabled(fx);
        const Signals out = renderWide(fx, inputs(zorv::test::sine(440.0, 44100.0, 4096, 0.5), 1), 1, 256, kSentinel);
        for (size_t ch : {1u, 3u})
            for (float v : out[ch])
                ASSERT_EQ(v, kSentinel) << "output " << ch << " was written";
        for (size_t ch : {0u, 2u})
            for (float v : out[ch])
                ASSERT_TRUE(std::isfinite(v) && std::fabs(v) < 10.0f) << "output " << ch << " reads " << v;
    }
}

}  // namespace
