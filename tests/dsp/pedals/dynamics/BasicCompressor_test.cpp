#include "dsp/pedals/dynamics/BasicCompressor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "dsp/framework/CompressorRules.h"
#include "dsp/pedals/dynamics/FxRedComp.h"
#include "dsp/pedals/dynamics/fxCompressor.h"
#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

class BasicCompressors : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(BasicCompressors, Defaults) {
    fxCompressor compressor;
    FxRedComp red;
    struct Row {
        const BasicCompressor* fx;
        float ratio, makeup, attackCoef;
    };
    const Row rows[] = {
        {&compressor, 23.71374f, 2.511886f, 0.202885836f},
        {&red, 6.683439f, 5.623413f, 0.00452487916f},
    };
    const float thresholdLin = static_cast<float>(std::pow(10.0, -18.0 / 20.0));
    for (const Row& r : rows) {
        EXPECT_EQ(r.fx->thresholdLinear(), thresholdLin);
        EXPECT_FLOAT_EQ(r.fx->thresholdLinear(), 0.125892535f);
        // 20·log10 of the stored float, so not exactly −18.
        EXPECT_EQ(r.fx->thresholdDb(), static_cast<float>(20.0 * std::log10(static_cast<double>(thresholdLin))));
        EXPECT_NEAR(r.fx->thresholdDb(), -18.0f, 1e-5);
        EXPECT_FLOAT_EQ(r.fx->ratio(), r.ratio);
        EXPECT_FLOAT_EQ(r.fx->makeupLevel(), r.makeup);
        EXPECT_FLOAT_EQ(r.fx->attackCoef(), r.attackCoef);
        EXPECT_FLOAT_EQ(r.fx->releaseCoef(), 9.64878418e-05f);
        EXPECT_EQ(r.fx->releaseTime(), 0.235f);
        EXPECT_EQ(r.fx->detector().envelope, 0.0f);
        EXPECT_EQ(r.fx->detector().smoothedMakeup, 0.0f);
        EXPECT_EQ(r.fx->detector().smoothedThresholdDb, 0.0f);
    }
    EXPECT_EQ(compressor.attackTime(), 0.0001f);
    EXPECT_EQ(red.attackTime(), 0.005f);
}

TEST_F(BasicCompressors, AmountAndMakeupEnds) {
    struct Row {
        std::unique_ptr<BasicCompressor> fx;
        int32_t index;
        float v;
        float thresholdDb, ratio, makeup;
    };
    Row rows[] = {
        // The amount at 1 makes "Compressor" a limiter at 0 dB.
        {std::make_unique<fxCompressor>(), BasicCompressor::kAmount, 1.0f, 0.0f, 316.2278f, 2.511886f},
        {std::make_unique<fxCompressor>(), BasicCompressor::kAmount, 0.0f, -36.0f, 1.778279f, 2.511886f},
        {std::make_unique<FxRedComp>(), BasicCompressor::kAmount, 0.0f, 0.0f, 1.412538f, 5.623413f},
        {std::make_unique<FxRedComp>(), BasicCompressor::kAmount, 1.0f, -36.0f, 31.62278f, 5.623413f},
        {std::make_unique<fxCompressor>(), BasicCompressor::kMakeup, 1.0f, -18.0f, 23.71374f, 6.309573f},
        {std::make_unique<FxRedComp>(), BasicCompressor::kMakeup, 1.0f, -18.0f, 6.683439f, 31.62278f},
        {std::make_unique<FxRedComp>(), BasicCompressor::kMakeup, 0.0f, -18.0f, 6.683439f, 1.0f},
    };
    for (Row& r : rows) {
        r.fx->setParameter(r.index, r.v);
        EXPECT_NEAR(r.fx->thresholdDb(), r.thresholdDb, 1e-5) << r.index << " " << r.v;
        EXPECT_FLOAT_EQ(r.fx->ratio(), r.ratio) << r.index << " " << r.v;
        EXPECT_FLOAT_EQ(r.fx->makeupLevel(), r.makeup) << r.index << " " << r.v;
    }
}

// A set at index 2 or above stores nothing and changes nothing.
TEST_F(BasicCompressors, IndicesPastTheCountStoreNothing) {
    fxCompressor a, b;
    a.setParameter(2, 0.9f);
    a.setParameter(7, 0.1f);
    EXPECT_EQ(a.getParameter(2), 0.0f);
    EXPECT_EQ(a.getParameter(0), 0.5f);
    EXPECT_EQ(a.getParameter(1), 0.5f);
    enable(a);
    enable(b);
    const std::vector<float> x = pluck(110.0, 44100.0, 4096, 0.8);
    EXPECT_EQ(renderMono(a, x), renderMono(b, x));
}

// Below the threshold the law gives 1 and the output is x·makeup; above, the
// output rises with slope 1/ratio: a 6 dB louder DC comes out 6/ratio dB louder.
TEST_F(BasicCompressors, HardKneeInTheLinearDomain) {
    for (const char* id : {"Compressor", "VESK.RedComp"}) {
        std::unique_ptr<IFxCommon> fx = make(id);
        auto& basic = dynamic_cast<BasicCompressor&>(*fx);
        enable(*fx);
        const float below = renderMono(*fx, constant(44100, 0.1f)).back();
        EXPECT_NEAR(below, 0.1 * basic.makeupLevel(), 1e-5 * below) << id;
        const float at = renderMono(*fx, constant(88200, 0.25f)).back();
        const float louder = renderMono(*fx, constant(88200, 0.5f)).back();
        EXPECT_NEAR(dB(louder / at), dB(2.0) / basic.ratio(), 0.01) << id;
    }
}

// While the smoothed threshold still glides down from 0 dB the law divides
// by a level near 1, so a loud note right after construction is briefly
// lifted above its make-up.
TEST_F(BasicCompressors, BriefBoostRightAfterConstruction) {
    fxCompressor fx;
    switchOnNow(fx, 44100.0f);
    const std::vector<float> y = renderMono(fx, constant(400, 0.5f));
    // By sample 150 (past the fade-in) the make-up has reached 78 % and the
    // threshold only −14 dB: the output is 1.2 times its settled value.
    const double settled = 0.33529;
    EXPECT_GT(y[150], 1.1 * settled);
}

// A rate change recomputes both coefficients and re-applies the knobs; the
// envelope and the glides carry on.
TEST_F(BasicCompressors, RateChangeKeepsTheDetector) {
    fxCompressor fx;
    enable(fx);
    renderMono(fx, pluck(110.0, 44100.0, 3000, 0.8));
    const LinearDetector before = fx.detector();
    ASSERT_GT(before.envelope, 0.0f);
    fx.setParameter(BasicCompressor::kAmount, 0.25f);
    const float thresholdLin = fx.thresholdLinear(), ratio = fx.ratio();
    SampleRateScope rate(48000.0f);
    fx.setSampleRate(48000.0f);
    fx.sampleRateChanged();
    EXPECT_FLOAT_EQ(fx.attackCoef(), 0.188063666f);
    EXPECT_FLOAT_EQ(fx.releaseCoef(), 8.86485504e-05f);
    EXPECT_EQ(fx.thresholdLinear(), thresholdLin);
    EXPECT_EQ(fx.ratio(), ratio);
    EXPECT_EQ(fx.detector().envelope, before.envelope);
    EXPECT_EQ(fx.detector().smoothedMakeup, before.smoothedMakeup);
    EXPECT_EQ(fx.detector().smoothedThresholdDb, before.smoothedThresholdDb);
}

}  // namespace
