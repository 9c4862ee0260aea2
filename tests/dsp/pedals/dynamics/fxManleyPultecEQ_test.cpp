#include "dsp/pedals/dynamics/fxManleyPultecEQ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderStereo;
using zorv::test::SampleRateScope;
using Eq = fxManleyPultecEQ;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t kStride = Eq::kChannelStride;

// The largest pole radius of a stage: the roots of z² + a1·z + a2.
double poleRadius(const FiltBiQuad& f) {
    const double a1 = f.a1, a2 = f.a2;
    const double disc = a1 * a1 - 4.0 * a2;
    if (disc < 0.0)
        return std::sqrt(a2);
    const double root = std::sqrt(disc);
    return std::max(std::abs((-a1 + root) / 2.0), std::abs((-a1 - root) / 2.0));
}

// The four stages of one channel as designed directly from its knob values.
struct Designs {
    FiltBiQuad lowBoost, lowCut, highBoost, highCut;
};

Designs designsFor(float lowBoost, float lowHz, float lowCut, float bandwidth, float highBoost, float boostHz,
                   float highCut, float cutHz) {
    Designs d;
    d.lowBoost.setLowShelf(lowBoost * 16.0f, lowHz, 0.7f);
    d.lowCut.setLowShelf(lowCut * -20.0f, lowHz, 0.7f);
    d.highBoost.setPeak(highBoost * 20.0f, boostHz, static_cast<float>(static_cast<double>(bandwidth) * 1.3 + 0.7));
    d.highCut.setHighShelf(static_cast<float>(static_cast<double>(highCut) * -21.0), cutHz, 0.7f);
    return d;
}

void expectStages(const Eq& fx, int32_t channel, const Designs& d) {
    SCOPED_TRACE(testing::Message() << "channel " << channel + 1);
    zorv::test::expectSameBiquad(fx.stage(channel, Eq::kLowBoostStage), d.lowBoost, "low boost");
    zorv::test::expectSameBiquad(fx.stage(channel, Eq::kLowCutStage), d.lowCut, "low cut");
    zorv::test::expectSameBiquad(fx.stage(channel, Eq::kHighBoostStage), d.highBoost, "high boost");
    zorv::test::expectSameBiquad(fx.stage(channel, Eq::kHighCutStage), d.highCut, "high cut");
}

double responseDb(const std::vector<float>& ir, double f, double fs) {
    return zorv::test::toDb(zorv::test::responseMagnitude(ir, f, fs));
}

}  // namespace

// Codes k/1000 pick position k on both channels; 0.0012 the second, 0.5 and
// anything past the last threshold the last, NaN and negatives the first.
TEST(fxManleyPultecEQ, SelectorsAndTexts) {
    SampleRateScope scope(44100.0f);
    const struct {
        int32_t index;
        std::vector<float> hz;
        std::vector<std::wstring> texts;
    } selectors[] = {
        {Eq::kLowFrequency, {20, 30, 60, 90, 120}, {L"20Hz", L"30Hz", L"60Hz", L"90Hz", L"120Hz"}},
        {Eq::kBoostFrequency,
         {1000, 1500, 2000, 3000, 4000, 5000, 8000, 10000, 12000, 14000, 16000},
         {L"1.0kHz", L"1.5kHz", L"2.0kHz", L"3.0kHz", L"4.0kHz", L"5.0kHz", L"8.0kHz", L"10.0kHz", L"12.0kHz",
          L"14.0kHz", L"16.0kHz"}},
        {Eq::kCutFrequency, {4000, 8000, 12000, 16000, 20000}, {L"4kHz", L"8kHz", L"12kHz", L"16kHz", L"20kHz"}},
    };
    Eq fx;
    for (const auto& s : selectors) {
        for (int32_t index : {s.index, s.index + kStride}) {
            SCOPED_TRACE(index);
            const size_t last = s.hz.size() - 1;
            for (size_t k = 0; k <= last; ++k) {
                const float code = static_cast<float>(k) / 1000.0f;
                EXPECT_EQ(Eq::selectedFrequency(index, code), s.hz[k]) << k;
                fx.setParameter(index, code);
                EXPECT_EQ(fx.getParameterText(index), s.texts[k]) << k;
            }
            const struct {
                float v;
                size_t position;
            } edges[] = {{0.0012f, 1}, {0.5f, last}, {1.0f, last}, {7.0f, last}, {kNaN, 0}, {-1.0f, 0}};
            for (const auto& e : edges) {
                EXPECT_EQ(Eq::selectedFrequency(index, e.v), s.hz[e.position]) << e.v;
                fx.setParameter(index, e.v);
                EXPECT_EQ(fx.getParameterText(index), s.texts[e.position]) << e.v;
                EXPECT_EQ(std::bit_cast<uint32_t>(fx.getParameter(index)), std::bit_cast<uint32_t>(e.v));
            }
        }
    }
}

// The defaults: +8 dB and −10 dB shelves at 120 Hz, +10 dB at 16 kHz (Q 1.35
// and 0.713), −10.5 dB at 20 kHz; a selector redesigns its stages, and the
// gains and bandwidth are limited at use.
TEST(fxManleyPultecEQ, DefaultsAndDesigns) {
    SampleRateScope scope(44100.0f);
    Eq fx;
    for (int32_t i = 0; i < Eq::kParameterCount; ++i)
        EXPECT_EQ(fx.getParameter(i), i == Eq::kLink ? 0.0f : (i == 12 ? 0.01f : 0.5f)) << i;
    expectStages(fx, 0, designsFor(0.5f, 120, 0.5f, 0.5f, 0.5f, 16000, 0.5f, 20000));
    expectStages(fx, 1, designsFor(0.5f, 120, 0.5f, 0.01f, 0.5f, 16000, 0.5f, 20000));
    EXPECT_EQ(fx.getParameterText(Eq::kLink), L"OFF");
    EXPECT_EQ(fx.getParameterText(Eq::kLowBoost), L"5.0");

    fx.setParameter(Eq::kLowFrequency, 0.002f);
    fx.setParameter(Eq::kBandwidth, 1.0f);
    fx.setParameter(Eq::kHighBoost, 7.0f);
    fx.setParameter(Eq::kCutFrequency, 0.0f);
    fx.setParameter(Eq::kLowBoost, kNaN);
    fx.setParameter(Eq::kHighCut, -3.0f);
    expectStages(fx, 0, designsFor(0.0f, 60, 0.5f, 1.0f, 1.0f, 16000, 0.0f, 4000));
    // Channel 2's high boost sits at its own selector's frequency.
    fx.setParameter(Eq::kBoostFrequency + kStride, 0.005f);
    expectStages(fx, 1, designsFor(0.5f, 120, 0.5f, 0.01f, 0.5f, 5000, 0.5f, 20000));
    EXPECT_EQ(fx.stage(0, Eq::kHighBoostStage).b1, designsFor(0, 60, 0, 1, 1, 16000, 0, 4000).highBoost.b1);
}

// Channel 1 at the defaults, measured at 44100 Hz; channel 2 differs only in
// its broader boost (Q 0.713). A mono block runs channel 1 alone.
TEST(fxManleyPultecEQ, MeasuredResponseAndMonoBlocks) {
    SampleRateScope scope(44100.0f);
    Eq fx;
    enable(fx);
    const std::vector<float> ir = zorv::test::impulse(16384);
    const zorv::test::StereoSignal out = renderStereo(fx, ir, ir);
    const struct {
        double hz, db;
    } cases[] = {{20.0, -1.71}, {120.0, -1.00}, {1000.0, -0.17}, {16000.0, 7.16}, {20000.0, -4.48}};
    for (const auto& c : cases)
        EXPECT_NEAR(responseDb(out.left, c.hz, 44100.0), c.db, 0.1) << c.hz;
    EXPECT_NEAR(responseDb(out.right, 20.0, 44100.0), -1.71, 0.1);
    EXPECT_GT(responseDb(out.right, 12000.0, 44100.0), responseDb(out.left, 12000.0, 44100.0) + 1.0);

    const double s1 = fx.stage(1, Eq::kHighCutStage).s1, s2 = fx.stage(1, Eq::kLowBoostStage).s2;
    const std::vector<std::vector<float>> mono =
        zorv::test::renderWide(fx, {zorv::test::noise(1000, 3), zorv::test::noise(1000, 4)}, 1, 256, 5.0f);
    EXPECT_EQ(fx.stage(1, Eq::kHighCutStage).s1, s1);
    EXPECT_EQ(fx.stage(1, Eq::kLowBoostStage).s2, s2);
    EXPECT_NE(fx.stage(0, Eq::kHighCutStage).s1, 0.0);
    EXPECT_TRUE(std::all_of(mono[1].begin(), mono[1].end(), [](float v) { return v == 5.0f; }));
}

// The first three stages filter the caller's input in place; the high cut
// writes the output from it.
TEST(fxManleyPultecEQ, InputCarriesTheFirstStages) {
    SampleRateScope scope(44100.0f);
    Eq fx;
    enable(fx);
    Designs d = designsFor(0.5f, 120, 0.5f, 0.5f, 0.5f, 16000, 0.5f, 20000);
    const std::vector<float> x = zorv::test::noise(256, 8);
    std::vector<float> left = x, right(256, 0.0f), outL(256), outR(256);
    float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outL.data(), outR.data()};
    float* aux[] = {right.data(), right.data()};
    fx.processBlock(FxBlock{2, 256, inputs, outputs, aux});
    std::vector<float> staged = x, expected(256);
    d.lowBoost.process(staged.data(), staged.data(), 256);
    d.lowCut.process(staged.data(), staged.data(), 256);
    d.highBoost.process(staged.data(), staged.data(), 256);
    d.highCut.process(staged.data(), expected.data(), 256);
    EXPECT_EQ(left, staged);
    EXPECT_EQ(outL, expected);
}

// The link: 0.5 reads "ON" but stays unlinked; 1.0 copies channel 1 at once;
// while linked each change reaches the partner exactly once (index 8 has none,
// nor has an index past 16); NaN reads "OFF" and stays unlinked.
TEST(fxManleyPultecEQ, LinkMirrorsChanges) {
    SampleRateScope scope(44100.0f);
    const struct {
        float link;
        const wchar_t* text;
        bool linked;
    } cases[] = {{0.5f, L"ON", false}, {kNaN, L"OFF", false}, {0.4f, L"OFF", false}, {1.0f, L"ON", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        Eq fx;
        fx.setParameter(Eq::kHighBoost, 0.9f);
        fx.setParameter(Eq::kLink, c.link);
        EXPECT_EQ(fx.getParameterText(Eq::kLink), c.text);
        EXPECT_EQ(fx.linked(), c.linked);
        EXPECT_EQ(fx.getParameter(Eq::kHighBoost + kStride), c.linked ? 0.9f : 0.5f);
        EXPECT_EQ(fx.getParameter(Eq::kBandwidth + kStride), c.linked ? 0.5f : 0.01f);
        fx.setParameter(Eq::kHighBoost + kStride, 0.3f);
        EXPECT_EQ(fx.getParameter(Eq::kHighBoost), c.linked ? 0.3f : 0.9f);
        fx.setParameter(Eq::kLowFrequency, 0.0f);
        EXPECT_EQ(fx.getParameter(Eq::kLowFrequency + kStride), c.linked ? 0.0f : 0.5f);
        fx.setParameter(Eq::kParameterCount, 0.2f);
        fx.setParameter(-1, 0.2f);
        EXPECT_EQ(fx.getParameter(Eq::kParameterCount), 0.0f);
        EXPECT_EQ(fx.getParameterText(Eq::kParameterCount), L"0.0");
        if (c.linked) {
            const Designs d = designsFor(0.5f, 20, 0.5f, 0.5f, 0.3f, 16000, 0.5f, 20000);
            expectStages(fx, 0, d);
            expectStages(fx, 1, d);
        }
    }
}

// Switching the link on gives channel 2 channel 1's values and leaves channel
// 1 as it was: both channels then play alike.
TEST(fxManleyPultecEQ, LinkCopyKeepsChannelOne) {
    SampleRateScope scope(44100.0f);
    Eq fx;
    fx.setParameter(Eq::kLowCut, 0.2f);
    fx.setParameter(Eq::kLowCut + kStride, 0.9f);
    fx.setParameter(Eq::kLowFrequency + kStride, 0.0f);
    fx.setParameter(Eq::kCutFrequency + kStride, 0.001f);
    fx.setParameter(Eq::kLink, 1.0f);
    EXPECT_EQ(fx.getParameter(Eq::kLowCut), 0.2f);
    EXPECT_EQ(fx.getParameter(Eq::kLowCut + kStride), 0.2f);
    for (int32_t k = 0; k < Eq::kLink; ++k)
        EXPECT_EQ(fx.getParameter(k + kStride), fx.getParameter(k)) << k;
    const Designs d = designsFor(0.5f, 120, 0.2f, 0.5f, 0.5f, 16000, 0.5f, 20000);
    expectStages(fx, 0, d);
    expectStages(fx, 1, d);
    enable(fx);
    const std::vector<float> x = zorv::test::noise(4096, 6);
    const zorv::test::StereoSignal out = renderStereo(fx, x, x);
    EXPECT_EQ(out.left, out.right);
}

// prepare applies 0..16 again for the new rate. At 32000 Hz the design guard
// holds 16 and 20 kHz at 0.499·fs; every stage stays stable (poles inside
// 0.9996) and the output bounded, at the defaults and with every gain at 0 or 1.
TEST(fxManleyPultecEQ, StableAt32000) {
    SampleRateScope scope(44100.0f);
    Eq fx;
    LibCommon::setSharedSampleRate(32000.0f);
    fx.sampleRateChanged();
    expectStages(fx, 0, designsFor(0.5f, 120, 0.5f, 0.5f, 0.5f, 15968, 0.5f, 15968));
    const float settings[] = {0.5f, 0.0f, 1.0f};
    for (float g : settings) {
        for (float bandwidth : {0.0f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "gains " << g << ", bandwidth " << bandwidth);
            for (int32_t base : {0, kStride}) {
                for (int32_t k : {Eq::kLowBoost, Eq::kLowCut, Eq::kHighBoost, Eq::kHighCut})
                    fx.setParameter(base + k, g);
                // 0.5 everywhere is the defaults: channel 2's bandwidth is 0.01 there.
                fx.setParameter(base + Eq::kBandwidth, g == 0.5f ? (base == 0 ? 0.5f : 0.01f) : bandwidth);
            }
            for (int32_t ch = 0; ch < 2; ++ch)
                for (int32_t s = 0; s < Eq::kStageCount; ++s)
                    EXPECT_LE(poleRadius(fx.stage(ch, s)), 0.9996) << "channel " << ch << " stage " << s;
            if (g == 0.5f && bandwidth == 1.0f)
                continue;  // the defaults run once
            enable(fx);
            const std::vector<float> x = zorv::test::noise(320000, 12, 0.5);
            const zorv::test::StereoSignal out = renderStereo(fx, x, x, 1024);
            for (const std::vector<float>* ch : {&out.left, &out.right}) {
                EXPECT_TRUE(std::all_of(ch->begin(), ch->end(), [](float v) { return std::isfinite(v); }));
                EXPECT_LT(zorv::test::peak(ch->data(), static_cast<int>(ch->size())), 100.0);
                EXPECT_GT(zorv::test::rms(ch->data() + 310000, 10000), 1e-3);
            }
        }
    }
}
