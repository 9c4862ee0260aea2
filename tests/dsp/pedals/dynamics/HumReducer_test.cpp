#include "dsp/pedals/dynamics/HumReducer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "dsp/pedals/dynamics/fxHumReduct.h"
#include "dsp/pedals/dynamics/fxHumReduction.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::processEmptyBlock;
using zorv::test::renderMono;
using zorv::test::responseMagnitude;
using zorv::test::SampleRateScope;
using zorv::test::toDb;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void moveTo(IFxCommon& fx, float rate) {
    LibCommon::setSharedSampleRate(rate);
    fx.sampleRateChanged();
}

}  // namespace

// The period truncates fs/f; the history holds half a second; the write index
// starts one period ahead of the read index.
TEST(HumReducer, PeriodsAndHistoryAtEachRate) {
    SampleRateScope scope(44100.0f);
    const struct {
        float rate;
        int32_t at60, at50, history;
    } cases[] = {{44100.0f, 735, 882, 22050}, {48000.0f, 800, 960, 24000}, {32000.0f, 533, 640, 16000},
                 {96000.0f, 1600, 1920, 48000}, {192000.0f, 3200, 3840, 96000}};
    fxHumReduction fixed;
    fxHumReduct selectable;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        moveTo(fixed, c.rate);
        EXPECT_EQ(fixed.period(), c.at60);
        EXPECT_EQ(fixed.historyLength(), c.history);
        EXPECT_EQ(fixed.writeIndex(), c.at60);
        EXPECT_EQ(fixed.readIndex(), 0);
        moveTo(selectable, c.rate);
        EXPECT_EQ(selectable.period(), c.at60);
        selectable.setParameter(fxHumReduct::kMains, 0.0f);
        EXPECT_EQ(selectable.period(), c.at50);
        EXPECT_EQ(selectable.historyLength(), c.history);
        EXPECT_EQ(selectable.writeIndex(), c.at50);
        EXPECT_EQ(selectable.readIndex(), 0);
        // prepare applies the stored mains again.
        moveTo(selectable, c.rate);
        EXPECT_EQ(selectable.period(), c.at50);
        selectable.setParameter(fxHumReduct::kMains, 1.0f);
    }
}

// |H| = |1 − a·e^(−jωP)|: notches at DC and every multiple of 60 Hz, twice the
// level half-way between (amount 1), 0.4 and 1.6 with the default 0.6.
TEST(HumReducer, CombResponseAt44100) {
    SampleRateScope scope(44100.0f);
    const struct {
        double hz;
        double fullDb;  // fxHumReduction, amount 1
        double selectableDb;  // fxHumReduct, defaults
    } cases[] = {{30.0, 6.02, 4.08}, {90.0, 6.02, 4.08}, {60.0, -1e9, -7.96}, {120.0, -1e9, -7.96},
                 {180.0, -1e9, -7.96}, {0.0, -1e9, -7.96}};
    fxHumReduction fixed;
    fxHumReduct selectable;
    enable(fixed);
    enable(selectable);
    const std::vector<float> ir = zorv::test::impulse(2048);
    const std::vector<float> full = renderMono(fixed, ir);
    const std::vector<float> partial = renderMono(selectable, ir);
    EXPECT_EQ(full[735], -1.0f);
    EXPECT_EQ(partial[735], -0.6f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        const double a = responseMagnitude(full, c.hz, 44100.0);
        if (c.fullDb < -100.0)
            EXPECT_LT(a, 1e-9);
        else
            EXPECT_NEAR(toDb(a), c.fullDb, 0.005);
        EXPECT_NEAR(toDb(responseMagnitude(partial, c.hz, 44100.0)), c.selectableDb, 0.005);
    }
}

// Amount 0 passes the input bit for bit.
TEST(HumReducer, AmountZeroPassesInputExactly) {
    SampleRateScope scope(44100.0f);
    fxHumReduction fixed;
    fxHumReduct selectable;
    fixed.setParameter(0, 0.0f);
    selectable.setParameter(fxHumReduct::kAmount, 0.0f);
    const std::vector<float> in = zorv::test::noise(6000, 7);
    for (HumReducer* fx : {static_cast<HumReducer*>(&fixed), static_cast<HumReducer*>(&selectable)}) {
        enable(*fx);
        const std::vector<float> out = renderMono(*fx, in, 333);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(in[i])) << i;
    }
}

// After more than a period of silence a DC step passes for exactly one period,
// then cancels exactly.
TEST(HumReducer, DcStepPassesForOnePeriodThenCancels) {
    SampleRateScope scope(44100.0f);
    for (int32_t block : {64, 735, 1000}) {
        fxHumReduction fx;
        enable(fx);
        const std::vector<float> out = renderMono(fx, zorv::test::constant(3000, 1.0f), block);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < 735 ? 1.0f : 0.0f) << "block " << block << ", sample " << i;
    }
}

// A set of the mains resets the indices one period apart and keeps the
// history: the next 50 Hz period subtracts what was written there long ago.
TEST(HumReducer, MainsSwitchKeepsHistory) {
    SampleRateScope scope(44100.0f);
    fxHumReduct fx;
    enable(fx);
    const int32_t start = fx.writeIndex();
    const std::vector<float> old = zorv::test::noise(22050, 3);
    renderMono(fx, old);
    fx.setParameter(fxHumReduct::kMains, 0.0f);
    EXPECT_EQ(fx.writeIndex(), 882);
    EXPECT_EQ(fx.readIndex(), 0);
    const std::vector<float> in = zorv::test::noise(2000, 4);
    const std::vector<float> out = renderMono(fx, in);
    const float a = fx.amount();
    EXPECT_EQ(a, 0.6f);
    for (size_t j = 0; j < in.size(); ++j) {
        // Position j was written by the old input's sample (j − start) mod 22050.
        const float subtracted = j < 882 ? old[(j + 22050 - static_cast<size_t>(start)) % 22050] : in[j - 882];
        ASSERT_EQ(out[j], in[j] - subtracted * a) << j;
    }
}

TEST(HumReducer, MainsSwitchAndTexts) {
    SampleRateScope scope(44100.0f);
    fxHumReduct selectable;
    const struct {
        float v;
        float hz;
        const wchar_t* text;
    } cases[] = {{0.0f, 50.0f, L"50Hz"}, {0.4999f, 50.0f, L"50Hz"}, {0.5f, 60.0f, L"60Hz"}, {1.0f, 60.0f, L"60Hz"},
                 {kNaN, 50.0f, L"50Hz"}, {-kInf, 50.0f, L"50Hz"}, {kInf, 60.0f, L"60Hz"}, {7.0f, 60.0f, L"60Hz"}};
    for (const auto& c : cases) {
        selectable.setParameter(fxHumReduct::kMains, c.v);
        EXPECT_EQ(selectable.humFrequency(), c.hz) << c.v;
        EXPECT_EQ(selectable.getParameterText(fxHumReduct::kMains), c.text) << c.v;
        EXPECT_EQ(std::bit_cast<uint32_t>(selectable.getParameter(fxHumReduct::kMains)), std::bit_cast<uint32_t>(c.v));
    }
    EXPECT_EQ(selectable.getParameterText(fxHumReduct::kAmount), L"10.0");
    fxHumReduction fixed;
    EXPECT_EQ(fixed.getParameterText(0), L"10.0");
    EXPECT_EQ(fixed.getParameterText(1), L"0.0");
    EXPECT_EQ(fixed.getParameterName(1), L"1");
}

// Amounts are limited at use and stored as given; parameter 1 of the fixed
// block is stored only.
TEST(HumReducer, AmountLimitsAndStoredValues) {
    SampleRateScope scope(44100.0f);
    const struct {
        float v;
        float fixedAmount;
        float selectableAmount;
    } cases[] = {{0.5f, 0.5f, 0.3f}, {1.0f, 1.0f, 0.6f}, {2.0f, 1.0f, 0.6f}, {-1.0f, 0.0f, 0.0f},
                 {kNaN, 0.0f, 0.0f}, {kInf, 1.0f, 0.6f}, {0.25f, 0.25f, static_cast<float>(0.25 * 0.6)}};
    fxHumReduction fixed;
    fxHumReduct selectable;
    for (const auto& c : cases) {
        fixed.setParameter(0, c.v);
        selectable.setParameter(fxHumReduct::kAmount, c.v);
        EXPECT_EQ(fixed.amount(), c.fixedAmount) << c.v;
        EXPECT_EQ(selectable.amount(), c.selectableAmount) << c.v;
        EXPECT_EQ(std::bit_cast<uint32_t>(fixed.getParameter(0)), std::bit_cast<uint32_t>(c.v));
    }
    fixed.setParameter(1, 0.7f);
    EXPECT_EQ(fixed.getParameter(1), 0.7f);
    EXPECT_EQ(fixed.amount(), 0.25f);
    EXPECT_EQ(fixed.period(), 735);
}

// Nothing moves on an empty block or an index outside 0..1; a rate change
// clears the history, within the storage reserved at construction.
TEST(HumReducer, EmptyBlocksBadIndicesAndRateChanges) {
    SampleRateScope scope(44100.0f);
    fxHumReduct fx;
    enable(fx);
    renderMono(fx, zorv::test::noise(1000, 5));
    const int32_t w = fx.writeIndex(), r = fx.readIndex();
    processEmptyBlock(fx);
    fx.setParameter(2, 0.0f);
    fx.setParameter(-1, 0.0f);
    EXPECT_EQ(fx.writeIndex(), w);
    EXPECT_EQ(fx.readIndex(), r);
    EXPECT_EQ(fx.humFrequency(), 60.0f);
    EXPECT_EQ(fx.getParameter(2), 0.0f);
    EXPECT_EQ(fx.getParameterText(-1), L"0.0");
    // (The base's switch ramp is rebuilt for a new rate; prepare itself allocates nothing.)
    for (float rate : {192000.0f, 48000.0f}) {
        LibCommon::setSharedSampleRate(rate);
        zorv::test::AllocationGuard guard;
        fx.prepare();
    }
    fx.sampleRateChanged();
    // The history is silent again: a DC step passes for one whole 60 Hz period.
    const std::vector<float> out = renderMono(fx, zorv::test::constant(1000, 1.0f));
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i < 800 ? 1.0f : 1.0f - 0.6f) << i;
}
