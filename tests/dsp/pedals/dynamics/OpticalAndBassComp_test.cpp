// "VESK.BBEOpticalComp" (fxBBEOpticalComp) and "VESK.BassComp" (FxBassComp):
// their mappings, the optical pad and the bass knob stored limited.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/pedals/dynamics/FxBassComp.h"
#include "dsp/pedals/dynamics/fxBBEOpticalComp.h"
#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// googletest builds a new fixture for each test, so the rate is set before the body constructs its
// effects and the scope outlives them.
class OpticalAndBass : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(OpticalAndBass, OpticalMappings) {
    {
        // A new instance matches a compression of 0.5: the threshold is −36·0.5 = −18 dB, or
        // 10^−0.9 as a factor, and the ratio is 10^(0.25 + 2.25·0.5) = 23.71.
        fxBBEOpticalComp fx;
        EXPECT_NEAR(fx.thresholdLinear(), std::pow(10.0, -0.9), 1e-8);
        EXPECT_NEAR(fx.thresholdDb(), -18.0, 1e-5);
        EXPECT_NEAR(fx.ratio(), 23.71374, 1e-4);
        EXPECT_EQ(fx.outputGain(), 1.0f);
        EXPECT_EQ(fx.inputPad(), 1.0f);
    }
    struct Row {
        int32_t index;
        float value;
        double thresholdDb, ratio, outputGain;
    };
    // Each row sets one knob and checks all three results, so it also shows that the other mapping
    // stays put. The output knob spans −6 to +6 dB, hence 0.5012 and 1.9953.
    const Row rows[] = {
        {1, 0.0f, 0.0, 1.778279, 1.0},           {1, 1.0f, -36.0, 316.2278, 1.0},
        {0, 0.0f, -18.0, 23.71374, 0.5011872},   {0, 1.0f, -18.0, 23.71374, 1.9952623},
    };
    for (const Row& r : rows) {
        fxBBEOpticalComp fx;
        fx.setParameter(r.index, r.value);
        EXPECT_NEAR(fx.thresholdDb(), r.thresholdDb, 1e-4) << r.index << " = " << r.value;
        EXPECT_NEAR(fx.ratio(), r.ratio, 1e-5 * r.ratio) << r.index << " = " << r.value;
        EXPECT_NEAR(fx.outputGain(), r.outputGain, 1e-6) << r.index << " = " << r.value;
    }
}

// With no compression the threshold is full scale: a loud signal passes with
// the output gain only.
TEST_F(OpticalAndBass, OpticalWithoutCompressionPassesWithTheOutputGain) {
    fxBBEOpticalComp fx;
    fx.setParameter(fxBBEOpticalComp::kCompression, 0.0f);
    fx.setParameter(fxBBEOpticalComp::kOutputLevel, 1.0f);
    enable(fx);
    const std::vector<float> x = sine(220.0, 44100.0, 8820, 0.95);
    const std::vector<float> y = renderMono(fx, x);
    // The first 100 ms are skipped so that only settled output counts. The stride of 97 lands on
    // differing phases of a period of about 200 samples.
    for (size_t i = 4410; i < x.size(); i += 97)
        EXPECT_NEAR(y[i], 1.9952623 * x[i], 3e-5) << i;
}

// From 0.5 on the pad multiplies by 0.1778, and the caller's input buffer
// holds the padded signal; the detector reads the padded sample too, so the
// padded output is the unpadded output of the padded input.
TEST_F(OpticalAndBass, OpticalPad) {
    struct Row {
        float value;
        float pad;
        const wchar_t* text;
    };
    // The switch includes 0.5 itself, and NaN leaves the pad off. The factor 0.1778 is −15 dB
    // rounded to four digits, as the text says.
    for (const Row& r : {Row{0.5f, 0.1778f, L"-15dB"}, Row{1.0f, 0.1778f, L"-15dB"}, Row{0.49f, 1.0f, L"0dB"},
                         Row{kNaN, 1.0f, L"0dB"}}) {
        fxBBEOpticalComp fx;
        fx.setParameter(fxBBEOpticalComp::kInputPad, r.value);
        EXPECT_EQ(fx.inputPad(), r.pad) << r.value;
        EXPECT_EQ(fx.getParameterText(fxBBEOpticalComp::kInputPad), r.text) << r.value;
    }
    fxBBEOpticalComp padded, plain;
    padded.setParameter(fxBBEOpticalComp::kInputPad, 0.5f);
    enable(padded);
    enable(plain);
    // dry is copied from in here, before the block overwrites in with the padded signal.
    std::vector<float> in = sine(110.0, 44100.0, 512, 0.9), out(512), dry = in;
    std::vector<float> prepadded(512), plainOut(512);
    // Uses the same float constant as the expected pad, because the comparisons below are exact.
    for (size_t i = 0; i < in.size(); ++i)
        prepadded[i] = in[i] * 0.1778f;
    float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    float* aux[] = {dry.data()};
    padded.processBlock(FxBlock{1, 512, inputs, outputs, aux});
    EXPECT_EQ(in, prepadded);
    std::vector<float> copy = prepadded;
    float* plainInputs[] = {copy.data()};
    float* plainOutputs[] = {plainOut.data()};
    // The second effect has its pad off and receives the padded samples in a buffer of its own.
    // Both calls get the same aux, so they differ only in where the pad is applied.
    plain.processBlock(FxBlock{1, 512, plainInputs, plainOutputs, aux});
    EXPECT_EQ(out, plainOut);
}

// The knob is stored limited to 0..1 (NaN as 0), and that is what reads back.
TEST_F(OpticalAndBass, BassKnobIsStoredLimited) {
    struct Row {
        float value;
        float stored;
        float ratio;
        float thresholdDb;
    };
    // The limited knob gives a ratio of 1 + 4·v and a threshold of 6 − 31·v dB: 0.5 yields 3 and
    // −9.5 dB, while 1.7 is stored as 1 and yields 5 and −25 dB.
    const Row rows[] = {
        {1.7f, 1.0f, 5.0f, -25.0f}, {-0.2f, 0.0f, 1.0f, 6.0f}, {kNaN, 0.0f, 1.0f, 6.0f}, {0.5f, 0.5f, 3.0f, -9.5f},
    };
    for (const Row& r : rows) {
        FxBassComp fx;
        fx.setParameter(FxBassComp::kCompression, r.value);
        EXPECT_EQ(fx.getParameter(FxBassComp::kCompression), r.stored) << r.value;
        EXPECT_EQ(fx.ratio(), r.ratio) << r.value;
        EXPECT_EQ(fx.thresholdDb(), r.thresholdDb) << r.value;
    }
    FxBassComp fx;
    // 10^−1.25 is −25 dB, so a new instance starts with its compression knob at 1.
    EXPECT_NEAR(fx.thresholdLinear(), std::pow(10.0, -1.25), 1e-8);
    // Unlike the compression knob, the output gain reads back as it was given, even above 1.
    fx.setParameter(FxBassComp::kOutputGain, 1.7f);
    EXPECT_EQ(fx.getParameter(FxBassComp::kOutputGain), 1.7f);
}

TEST_F(OpticalAndBass, BassOutputGainText) {
    // The text shows 15·v dB. Naming std::pair in the first element fixes the type of the list,
    // with the text as a pointer, so literals of different lengths fit.
    for (const auto& [v, text] : {std::pair{0.5f, L"7.5dB"}, {0.0f, L"0.0dB"}, {1.0f, L"15.0dB"}}) {
        FxBassComp fx;
        fx.setParameter(FxBassComp::kOutputGain, v);
        EXPECT_EQ(fx.getParameterText(FxBassComp::kOutputGain), text) << v;
    }
    FxBassComp fx;
    EXPECT_EQ(fx.getParameterText(FxBassComp::kCompression), L"10.0");
}

// At ratio 1 nothing is compressed; the output gain alone scales the signal.
TEST_F(OpticalAndBass, BassAtRatioOnePassesWithTheOutputGain) {
    FxBassComp fx;
    // Knob 0 gives ratio 1 and also puts the threshold at +6 dB, above the sine's peak of 0.95.
    // The factor below is 15·0.5 = 7.5 dB, or 2.3714.
    fx.setParameter(FxBassComp::kCompression, 0.0f);
    fx.setParameter(FxBassComp::kOutputGain, 0.5f);
    enable(fx);
    const std::vector<float> x = sine(55.0, 44100.0, 8820, 0.95);
    const std::vector<float> y = renderMono(fx, x);
    for (size_t i = 4410; i < x.size(); i += 97)
        EXPECT_NEAR(y[i], 2.3713737 * x[i], 3e-5) << i;
}

TEST_F(OpticalAndBass, TimesFollowTheRate) {
    fxBBEOpticalComp optical;
    FxBassComp bass;
    // Opened after both effects exist, so they were built at 44100 Hz and must recompute their
    // coefficients when told. The two share the attack argument 0.01 and differ in release, 0.4
    // against 0.1.
    SampleRateScope rate(48000.0f);
    optical.sampleRateChanged();
    bass.sampleRateChanged();
    EXPECT_EQ(optical.attackCoef(), compressorTimeCoefficient(0.01f, 48000.0f));
    EXPECT_EQ(optical.releaseCoef(), compressorTimeCoefficient(0.4f, 48000.0f));
    EXPECT_EQ(bass.attackCoef(), compressorTimeCoefficient(0.01f, 48000.0f));
    EXPECT_EQ(bass.releaseCoef(), compressorTimeCoefficient(0.1f, 48000.0f));
}

}  // namespace
