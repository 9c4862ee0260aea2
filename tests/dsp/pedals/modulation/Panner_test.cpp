#include "dsp/pedals/modulation/FxPanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/modulation/ModulationTestRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::makeAs;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::sameBits;
using zorv::test::StereoSignal;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kFs = 44100.0f;

class Panner : public testing::Test {
protected:
    static std::unique_ptr<FxPanner> make() { return makeAs<FxPanner>("VESK.StereoPanner"); }

private:
    zorv::test::SampleRateScope rate_{kFs};
};

// Both outputs are half the sum, bit for bit.
void expectCentred(const StereoSignal& out, const std::vector<float>& l, const std::vector<float>& r) {
    for (size_t i = 0; i < l.size(); ++i) {
        const float half = 0.5f * r[i] + 0.5f * l[i];
        ASSERT_EQ(out.left[i], half) << i;
        ASSERT_EQ(out.right[i], half) << i;
    }
}

// One shape's LFO over a whole cycle at full rate knob, read sample by
// sample after the rate has settled: value by the counter before the step.
std::vector<float> cycle(FxPanner& fx, float shape) {
    fx.setParameter(FxPanner::kRate, 1.0f);
    fx.setParameter(FxPanner::kShape, shape);
    enable(fx, 8000);
    const int32_t period = static_cast<int32_t>(kFs / fx.currentRate());
    std::vector<float> lfo(static_cast<size_t>(period), kNaN);
    const std::vector<float> zero{0.0f};
    for (int32_t i = 0; i < 2 * period; ++i) {
        const int32_t k = fx.counter();
        renderStereo(fx, zero, zero, 1);
        if (k < period)
            lfo[static_cast<size_t>(k)] = fx.lfo();
    }
    return lfo;
}

}  // namespace

TEST_F(Panner, NewPannerGivesTheCentredSumUntilAShapeIsSet) {
    auto fx = make();
    ASSERT_TRUE(fx);
    for (int32_t i = 0; i < FxPanner::kParameterCount; ++i)
        EXPECT_EQ(fx->getParameter(i), 0.0f) << i;
    EXPECT_FLOAT_EQ(fx->rateTarget(), 0.08f);
    EXPECT_EQ(fx->shape(), FxPanner::kNone);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    fx->setParameter(FxPanner::kDepth, 1.0f);
    enable(*fx);
    const std::vector<float> l = zorv::test::noise(30000, 31, 0.7), r = zorv::test::noise(30000, 32, 0.7);
    expectCentred(renderStereo(*fx, l, r), l, r);
    EXPECT_GT(fx->counter(), 0);
}

TEST_F(Panner, DepthZeroCentresEveryShape) {
    const std::vector<float> l = zorv::test::noise(8000, 33, 0.7), r = zorv::test::noise(8000, 34, 0.7);
    for (const float shape : {0.0f, 0.001f, 0.002f, 0.003f, 0.5f}) {
        auto fx = make();
        fx->setParameter(FxPanner::kShape, shape);
        fx->setParameter(FxPanner::kRate, 1.0f);
        enable(*fx);
        expectCentred(renderStereo(*fx, l, r), l, r);
    }
}

TEST_F(Panner, ShapeKnob) {
    struct Row {
        float knob;
        FxPanner::Shape shape;
    };
    const Row rows[] = {{0.0f, FxPanner::kCosine},    {0.0004f, FxPanner::kCosine},  {0.001f, FxPanner::kTriangle},
                        {0.002f, FxPanner::kSquare},  {0.003f, FxPanner::kSlowRise}, {0.0035f, FxPanner::kFastRise},
                        {0.5f, FxPanner::kFastRise},  {1.0f, FxPanner::kFastRise},   {kNaN, FxPanner::kCosine},
                        {-3.0f, FxPanner::kCosine}};
    for (const Row& row : rows)
        EXPECT_EQ(FxPanner::shapeOf(row.knob), row.shape) << row.knob;
}

// The shapes over one cycle of P samples: cosine and triangle start at +1
// and reach −1 at the middle, the square is +1 for the first P/2 samples,
// and the ramps peak at 90 % and 10 % of the cycle, rising linearly to it.
TEST_F(Panner, ShapesOverOneCycle) {
    for (const float knob : {0.0f, 0.001f}) {
        auto fx = make();
        const std::vector<float> lfo = cycle(*fx, knob);
        EXPECT_NEAR(lfo.front(), 1.0f, 1e-6) << knob;
        EXPECT_NEAR(lfo[lfo.size() / 2], -1.0f, 1e-3) << knob;
        EXPECT_NEAR(lfo[lfo.size() / 4], 0.0f, 2e-3) << knob;  // a sample is 0.0014 of slope
    }
    {
        auto fx = make();
        const std::vector<float> lfo = cycle(*fx, 0.002f);
        const size_t half = lfo.size() / 2;
        EXPECT_TRUE(std::all_of(lfo.begin(), lfo.begin() + static_cast<std::ptrdiff_t>(half), [](float v) { return v == 1.0f; }));
        EXPECT_TRUE(std::all_of(lfo.begin() + static_cast<std::ptrdiff_t>(half), lfo.end(), [](float v) { return v == -1.0f; }));
    }
    for (const auto& [knob, share] : {std::pair{0.003f, 0.9}, std::pair{0.5f, 0.1}}) {
        auto fx = make();
        const std::vector<float> lfo = cycle(*fx, knob);
        const int32_t period = static_cast<int32_t>(lfo.size());
        const int32_t turn = static_cast<int32_t>(share * period);
        EXPECT_EQ(lfo.front(), -1.0f) << knob;
        EXPECT_EQ(std::max_element(lfo.begin(), lfo.end()) - lfo.begin(), turn) << knob;
        EXPECT_FLOAT_EQ(lfo[static_cast<size_t>(turn / 2)], 2.0f * static_cast<float>(turn / 2) / turn - 1.0f) << knob;
        const int32_t fall = turn + (period - turn) / 2;
        EXPECT_NEAR(lfo[static_cast<size_t>(fall)], 0.0f, 1e-3) << knob;
    }
}

// Depth 1 with the square: the sum sits fully left for half a cycle and
// fully right for the other half.
TEST_F(Panner, FullDepthSquareSwingsTheSumSideToSide) {
    auto fx = make();
    fx->setParameter(FxPanner::kShape, 0.002f);
    fx->setParameter(FxPanner::kDepth, 1.0f);
    fx->setParameter(FxPanner::kRate, 1.0f);  // 9.99 Hz
    enable(*fx, 20000);                       // the depth glides 0.05 % per sample
    const int n = 4415 * 4;
    const std::vector<float> l = zorv::test::constant(n, 0.25f), r = zorv::test::constant(n, 0.75f);
    const StereoSignal out = renderStereo(*fx, l, r);
    int left = 0, right = 0;
    for (int i = 0; i < n; ++i) {
        ASSERT_NEAR(out.left[static_cast<size_t>(i)] + out.right[static_cast<size_t>(i)], 1.0f, 1e-6) << i;
        left += out.left[static_cast<size_t>(i)] > 0.99f;
        right += out.right[static_cast<size_t>(i)] > 0.99f;
    }
    EXPECT_NEAR(left, n / 2, 4);
    EXPECT_NEAR(right, n / 2, 4);
}

TEST_F(Panner, SyncedRateAndWhenItIsTaken) {
    auto fx = make();
    fx->setTempo(120.0f);
    fx->setParameter(FxPanner::kSync, 1.0f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 16.0f);  // p0 = 0: the thirty-second note
    fx->setParameter(FxPanner::kRate, 1.0f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 0.5f);  // the whole note
    fx->setParameter(FxPanner::kRate, kNaN);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 16.0f);
    // A tempo change alone changes nothing; prepare or a knob picks it up.
    fx->setTempo(60.0f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 16.0f);
    fx->sampleRateChanged();
    EXPECT_FLOAT_EQ(fx->rateTarget(), 8.0f);
    fx->setTempo(240.0f);
    fx->setParameter(FxPanner::kSync, 0.5f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 32.0f);
    fx->setParameter(FxPanner::kSync, 0.49f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 0.08f);
}

// A synced rate above the sample rate leaves no countable period: the LFO
// holds its value and the counter stays.
TEST_F(Panner, PeriodBelowOneSampleHoldsTheLfo) {
    for (const float shape : {0.001f, 0.002f, 0.003f, 0.5f}) {
        auto fx = make();
        fx->setParameter(FxPanner::kShape, shape);
        fx->setParameter(FxPanner::kDepth, 1.0f);
        enable(*fx, 3000);
        fx->setTempo(8.0f * 7.5f * kFs);
        fx->setParameter(FxPanner::kSync, 1.0f);
        ASSERT_GT(fx->rateTarget(), 2.0f * kFs);
        const std::vector<float> l = zorv::test::noise(2000, 35, 0.5);
        renderStereo(*fx, l, l);  // the rate passes the sample rate within a few dozen samples
        ASSERT_GT(fx->currentRate(), kFs) << shape;
        const int32_t k = fx->counter();
        const float held = fx->lfo();
        const StereoSignal out = renderStereo(*fx, l, l);
        EXPECT_EQ(fx->counter(), k) << shape;
        EXPECT_EQ(fx->lfo(), held) << shape;
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_NEAR(out.left[i] + out.right[i], 2.0f * l[i], 1e-6) << shape << " " << i;
    }
}

// A mono path hands the panner one channel: it passes it through while
// its glides and counter run on. More than two: the rest are copied.
TEST_F(Panner, OtherChannelCounts) {
    auto fx = make();
    fx->setParameter(FxPanner::kShape, 0.0f);
    fx->setParameter(FxPanner::kDepth, 1.0f);
    enable(*fx);
    const std::vector<float> x = zorv::test::noise(3000, 36, 0.6), y = zorv::test::noise(3000, 37, 0.6);
    const float depth = fx->currentDepth();
    const int32_t k = fx->counter();
    EXPECT_TRUE(sameBits(renderMono(*fx, x), x));
    EXPECT_GT(fx->currentDepth(), depth);
    EXPECT_EQ(fx->counter(), k + 3000);

    auto pair = make();
    auto wide = make();
    for (FxPanner* p : {pair.get(), wide.get()}) {
        p->setParameter(FxPanner::kShape, 0.001f);
        p->setParameter(FxPanner::kDepth, 1.0f);
        enable(*p);
    }
    const StereoSignal two = renderStereo(*pair, x, y);
    const auto three = renderWide(*wide, {x, y, y}, 3, 256, 5.0f);
    EXPECT_TRUE(sameBits(three[0], two.left));
    EXPECT_TRUE(sameBits(three[1], two.right));
    EXPECT_TRUE(sameBits(three[2], y));
}
