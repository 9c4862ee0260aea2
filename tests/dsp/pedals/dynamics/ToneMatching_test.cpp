/*
 * Drives the tone matching effect and its analyser with synthetic signals and compares the results
 * with closed-form values or independently designed filters. One parameter acts as a command
 * input: 0.1 and 0.2 start learning source and target, 0.101 and 0.201 store what was heard, 0.3
 * computes a curve from the two spectra and 0.4 plays it. The effect keeps its state, flags,
 * spectra and curve between calls, so the order of commands and audio in a test is part of what is
 * tested. A curve can also be loaded directly with setIR, which lets the audio path be tested
 * without any learning.
 */
#include "dsp/pedals/dynamics/ToneMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/StringFormat.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::renderStereo;
using zorv::test::SampleRateScope;
using zorv::test::StereoSignal;

constexpr int kBins = ToneMatchAnalyzer::kBins;
// The analyser works on complete fills of this length. The tests below pin it at 32768: 32 blocks
// of 1000 leave it at 32000, and the 33rd completes it.
constexpr int kFifo = ToneMatchAnalyzer::kFifoLength;
constexpr int kTaps = ToneMatching::kCurveTaps;
constexpr int kBytes = ToneMatching::kCurveBytes;

std::unique_ptr<ToneMatching> makeOn() {
    auto fx = std::make_unique<ToneMatching>();
    zorv::test::enable(*fx);
    return fx;
}

void command(IFxCommon& fx, float v) { fx.setParameter(ToneMatching::kCommand, v); }

std::vector<float> curveWithTap(int at, float height = 1.0f) {
    std::vector<float> c(kTaps, 0.0f);
    c[static_cast<size_t>(at)] = height;
    return c;
}

bool setCurve(IFxCommon& fx, const std::vector<float>& curve) {
    return fx.setIR(0, reinterpret_cast<const uint8_t*>(curve.data()), kBytes);
}

// Passes the curve's byte count for a buffer of kBins floats, so it relies on a spectrum and a
// curve having the same size, 8192 bytes. The buffer starts at -1, a value no magnitude can have,
// so bins left unwritten stand out. The check is an EXPECT because gtest's ASSERT macros need a
// function that returns void.
std::vector<float> meter(IFxCommon& fx, int kind) {
    std::vector<float> out(kBins, -1.0f);
    EXPECT_TRUE(fx.getMeterValue(kind, reinterpret_cast<uint8_t*>(out.data()), kBytes)) << kind;
    return out;
}

std::vector<float> copiedCurve(IFxCommon& fx) {
    std::vector<float> out(kTaps, -1.0f);
    EXPECT_TRUE(fx.copyIR(0, reinterpret_cast<uint8_t*>(out.data()), kBytes));
    return out;
}

// Runs a mono signal through both channels, in blocks of `block`.
StereoSignal play(IFxCommon& fx, const std::vector<float>& x, int block = 512) { return renderStereo(fx, x, x, block); }

// Walks the length of the first vector, so the second must be at least as long.
double maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double worst = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(a[i]) - b[i]));
    return worst;
}

// The measured gain of a sine through the effect's left channel, in dB.
double sineGainDb(ToneMatching& fx, double hz, double rate) {
    // At 48000 Hz this is 14400 samples, so the measurement begins at sample 7200. That is well
    // past the 2048 taps of the curve, and the start-up transient stays out of the level.
    const int n = static_cast<int>(rate * 0.3);
    const std::vector<float> x = zorv::test::sine(hz, rate, n, 0.25);
    const StereoSignal y = play(fx, x);
    const int from = n / 2;
    // Input and output are measured over the same stretch, so a sine that ends partway through a
    // cycle affects both levels alike.
    return zorv::test::toDb(zorv::test::rms(y.left.data() + from, n - from) / zorv::test::rms(x.data() + from, n - from));
}

// --- parameters ---------------------------------------------------------------

TEST(ToneMatching, ParametersStoreAsGivenWithTheDefaultTexts) {
    ToneMatching fx;
    int32_t mode = 0;
    fx.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(fx.getNumParameters(), 9);
    // Indexed by parameter number. The text is the value times ten with one decimal, so 0.5 reads
    // "5.0" and 1.0 reads "10.0".
    const float defaults[] = {0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(fx.getParameter(i), defaults[i]) << i;
        EXPECT_EQ(fx.getParameterText(i), formatWString(L"%1.1f", static_cast<double>(defaults[i] * 10.0f))) << i;
        EXPECT_EQ(fx.getParameterName(i), formatWString(L"%d", i)) << i;
    }
    // An index outside 0 to 8 reads back as 0 even after a write to it.
    for (int32_t bad : {-1, 9, 1000}) {
        fx.setParameter(bad, 0.3f);
        EXPECT_EQ(fx.getParameter(bad), 0.0f) << bad;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Starts at 1 because parameter 0 is the command input. The others keep the raw value, even
    // 2.5 or NaN; the limits are applied where a knob is turned into a gain, a mix or decibels, as
    // KnobMappings checks.
    for (int32_t i = 1; i < 9; ++i) {
        fx.setParameter(i, 2.5f);
        EXPECT_EQ(fx.getParameter(i), 2.5f) << i;
        fx.setParameter(i, nan);
        EXPECT_TRUE(std::isnan(fx.getParameter(i))) << i;
    }
}

TEST(ToneMatching, KnobMappings) {
    struct Case {
        float v;
        float gain;
        float mix;
        float db;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Decibels are 30 * v - 15 and the gain is 10^(dB / 20): v = 0.25 gives -7.5 dB and 0.42170.
    // Values outside 0 to 1 are held at the nearer end, so 2.0 acts as 1.0, and NaN acts as 0.
    const Case cases[] = {
        {0.0f, 0.17783f, 0.0f, -15.0f}, {0.5f, 1.0f, 0.5f, 0.0f},  {1.0f, 5.6234f, 1.0f, 15.0f},
        {0.25f, 0.42170f, 0.25f, -7.5f}, {-1.0f, 0.17783f, 0.0f, -15.0f}, {2.0f, 5.6234f, 1.0f, 15.0f},
        {nan, 0.17783f, 0.0f, -15.0f},
    };
    for (const Case& c : cases) {
        ToneMatching fx;
        for (int32_t i = ToneMatching::kLearnGain; i <= ToneMatching::kHighShelf; ++i)
            fx.setParameter(i, c.v);
        // The tolerance scales with the expected gain, so 0.178 is checked as tightly in relative
        // terms as 5.62.
        EXPECT_NEAR(fx.learnGain(), c.gain, 1e-4f * c.gain) << c.v;
        EXPECT_NEAR(fx.outputGain(), c.gain, 1e-4f * c.gain) << c.v;
        EXPECT_EQ(fx.mix(), c.mix) << c.v;
        for (int32_t band = 0; band < 3; ++band)
            EXPECT_FLOAT_EQ(fx.toneDb(band), c.db) << c.v << " band " << band;
    }
}

// With a unit-impulse curve the matched path is the tone controls alone.
TEST(ToneMatching, ToneControlsMatchTheirDesigns) {
    using zorv::test::eq::cookbook;
    using zorv::test::eq::Shape;
    SampleRateScope rate(48000.0f);
    struct Band {
        int32_t index;
        Shape shape;
        double hz;
        double qOrSlope;
    };
    const Band bands[] = {{ToneMatching::kLowShelf, Shape::lowShelf, 150.0, 0.7},
                          {ToneMatching::kMidPeak, Shape::peak, 2000.0, 0.7},
                          {ToneMatching::kHighShelf, Shape::highShelf, 5000.0, 0.7}};
    // 32768 samples let the 150 Hz shelf, the slowest of the three filters to decay, ring out
    // before the response is evaluated.
    const int length = 1 << 15;
    for (const Band& band : bands) {
        for (float v : {0.0f, 0.5f, 1.0f}) {
            auto fx = std::make_unique<ToneMatching>();
            // The curve has to be loaded before 0.4 can be heard, because applying without a valid
            // curve passes the input through and the tone controls would not show.
            ASSERT_TRUE(setCurve(*fx, curveWithTap(0)));
            command(*fx, 0.4f);
            fx->setParameter(band.index, v);
            const StereoSignal h = zorv::test::impulseResponseStereo(*fx, length, 1.0f, 1.0f);
            // The middle of the knob is 0 dB, where the filter must vanish. The response is then
            // compared with the impulse sample by sample, which is stricter than comparing
            // decibels at a few frequencies.
            if (v == 0.5f) {
                EXPECT_LT(maxDifference(h.left, zorv::test::impulse(length)), 1e-6) << band.index;
                EXPECT_LT(maxDifference(h.right, zorv::test::impulse(length)), 1e-6) << band.index;
                continue;
            }
            const double db = 30.0 * v - 15.0;
            const auto reference = cookbook(band.shape, db, band.hz, band.qOrSlope, 48000.0);
            // These frequencies lie below, on and above the three corner frequencies, so both the
            // plateau and the slope of a shelf are covered.
            for (double f : {40.0, 150.0, 600.0, 2000.0, 5000.0, 12000.0}) {
                const double want = zorv::test::toDb(reference.magnitude(f, 48000.0));
                EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h.left, f, 48000.0)), want, 0.05)
                    << band.index << " at " << v << ", " << f << " Hz";
                EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h.right, f, 48000.0)), want, 0.05)
                    << band.index << " at " << v << ", " << f << " Hz";
            }
        }
    }
}

TEST(ToneMatching, RateChangeRedesignsTheToneAndKeepsTheRest) {
    SampleRateScope rate(44100.0f);
    ToneMatching fx;
    fx.setParameter(ToneMatching::kLowShelf, 0.8f);
    fx.setParameter(ToneMatching::kMidPeak, 0.1f);
    fx.setParameter(ToneMatching::kHighShelf, 0.9f);
    // Differs from the unit curve of a new instance in both position and height, so a reset during
    // the rate change would be noticed.
    const std::vector<float> stored = curveWithTap(3, 0.5f);
    ASSERT_TRUE(setCurve(fx, stored));
    command(fx, 0.4f);
    fx.setSampleRate(96000.0f);
    fx.sampleRateChanged();
    // The expected filters are designed after the rate change, and their design calls take no rate
    // argument.
    FiltBiQuad low, mid, high;
    low.setLowShelf(ToneMatching::toneDbOf(0.8f), 150.0f, 0.7f);
    mid.setPeak(ToneMatching::toneDbOf(0.1f), 2000.0f, 0.7f);
    high.setHighShelf(ToneMatching::toneDbOf(0.9f), 5000.0f, 0.7f);
    // Each channel has its own filter stages, in the order low shelf, mid peak, high shelf, and
    // both channels must be redesigned.
    for (int32_t c = 0; c < 2; ++c) {
        zorv::test::expectSameBiquad(fx.toneStage(c, 0), low, "low shelf");
        zorv::test::expectSameBiquad(fx.toneStage(c, 1), mid, "peak");
        zorv::test::expectSameBiquad(fx.toneStage(c, 2), high, "high shelf");
    }
    EXPECT_EQ(fx.analyzer().sampleRate(), 96000);
    EXPECT_EQ(fx.state(), ToneMatching::kApplying);
    EXPECT_TRUE(fx.curveValid());
    // The taps come back exactly as stored: a rate change does not resample the curve.
    EXPECT_EQ(copiedCurve(fx), stored);
}

// A new instance already holds a unit impulse as its curve, yet that curve does not count as
// valid. Validity comes from a computed or loaded curve, and until then copyIR refuses.
TEST(ToneMatching, NewInstanceLearnsTheSourceWithAUnitCurve) {
    ToneMatching fx;
    EXPECT_EQ(fx.state(), ToneMatching::kLearnSource);
    EXPECT_EQ(fx.curve()[0], 1.0f);
    EXPECT_TRUE(std::all_of(fx.curve() + 1, fx.curve() + kTaps, [](float v) { return v == 0.0f; }));
    EXPECT_FALSE(fx.curveValid());
    EXPECT_FALSE(fx.sourceLearned());
    EXPECT_FALSE(fx.targetLearned());
    uint8_t buffer[kBytes];
    EXPECT_FALSE(fx.copyIR(0, buffer, kBytes));
}

// --- commands -------------------------------------------------------------------

enum class Heard { dry, learnGain, matched };

// One row of the command table: the commands sent first, the one under test, and the state,
// audible result and curve validity expected after it.
struct CommandCase {
    const char* name;
    std::vector<float> before;  // commands given first
    float value;
    int32_t state;
    // dry means the input unchanged, learnGain the input times the learn gain, and matched the
    // path through the curve and the output gain.
    Heard heard;
    bool valid;
};

TEST(ToneMatching, CommandTable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.101 and 0.201 act only in their own learning state. 0.3 needs both learned flags, and a
    // refused 0.3 leaves the state as it was. On a new instance 0.1 sets the source flag and 0.2
    // the target flag, while 0.202 reaches the target level state without setting the target flag.
    // Values between the codes do nothing.
    const CommandCase cases[] = {
        {"0.0 idles", {0.2f}, 0.0f, ToneMatching::kIdle, Heard::dry, false},
        {"NaN reads as 0.0", {0.2f}, nan, ToneMatching::kIdle, Heard::dry, false},
        {"0.1 from idle learns the source", {0.0f}, 0.1f, ToneMatching::kLearnSource, Heard::dry, false},
        {"0.1 in state 0 stays", {}, 0.1f, ToneMatching::kLearnSource, Heard::dry, false},
        {"0.101 in state 0", {0.1f}, 0.101f, ToneMatching::kLearnSource, Heard::dry, false},
        {"0.101 outside state 0", {0.2f}, 0.101f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"0.2 learns the target", {}, 0.2f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"0.201 in state 1", {0.2f}, 0.201f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"0.201 outside state 1", {0.0f}, 0.201f, ToneMatching::kIdle, Heard::dry, false},
        {"0.202 target level", {0.0f}, 0.202f, ToneMatching::kTargetLevel, Heard::learnGain, false},
        {"0.3 with both flags", {0.1f, 0.2f}, 0.3f, ToneMatching::kComputing, Heard::dry, true},
        {"0.3 without the target flag", {0.1f, 0.202f}, 0.3f, ToneMatching::kTargetLevel, Heard::learnGain, false},
        {"0.3 without the source flag", {0.2f}, 0.3f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"0.4 after 0.3 applies", {0.1f, 0.2f, 0.3f}, 0.4f, ToneMatching::kApplying, Heard::matched, true},
        {"0.4 without a curve plays dry", {}, 0.4f, ToneMatching::kApplying, Heard::dry, false},
        {"0.0 after applying is dry", {0.1f, 0.2f, 0.3f, 0.4f}, 0.0f, ToneMatching::kIdle, Heard::dry, true},
        {"0.25 does nothing", {0.2f}, 0.25f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"0.5 does nothing", {0.202f}, 0.5f, ToneMatching::kTargetLevel, Heard::learnGain, false},
        {"1.0 does nothing", {0.0f}, 1.0f, ToneMatching::kIdle, Heard::dry, false},
        {"2.0 does nothing", {0.2f}, 2.0f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"-0.1 does nothing", {0.2f}, -0.1f, ToneMatching::kLearnTarget, Heard::learnGain, false},
        {"1e9 does nothing", {0.2f}, 1e9f, ToneMatching::kLearnTarget, Heard::learnGain, false},
    };
    const std::vector<float> x = zorv::test::noise(2048, 5, 0.25);
    for (const CommandCase& c : cases) {
        auto fx = makeOn();
        // 0.8 is +9 dB and 0.1 is -12 dB. With the two gains away from unity and from each other,
        // the dry, learn gain and matched results cannot be mistaken for one another.
        fx->setParameter(ToneMatching::kLearnGain, 0.8f);
        fx->setParameter(ToneMatching::kOutputGain, 0.1f);
        for (float v : c.before)
            command(*fx, v);
        command(*fx, c.value);
        EXPECT_EQ(fx->state(), c.state) << c.name;
        EXPECT_EQ(fx->curveValid(), c.valid) << c.name;
        const StereoSignal y = play(*fx, x);
        std::vector<float> want = x;
        if (c.heard == Heard::learnGain)
            for (float& v : want)
                v *= fx->learnGain();
        if (c.heard == Heard::matched) {
            // The curve of two empty spectra is flat: the output gain alone.
            EXPECT_NEAR(sineGainDb(*fx, 1000.0, LibCommon::sharedSampleRate()), zorv::test::toDb(fx->outputGain()), 0.1)
                << c.name;
            continue;
        }
        // Compared exactly: the dry path must not touch a sample, and the learn gain must be one
        // plain multiplication.
        EXPECT_EQ(y.left, want) << c.name;
        EXPECT_EQ(y.right, want) << c.name;
    }
}

TEST(ToneMatching, MatchedPathConvolvesFiltersAndMixes) {
    auto fx = makeOn();
    // A single 1.0 at tap 10 turns the convolution into a delay of 10 samples, so the expected
    // output can be written down directly.
    ASSERT_TRUE(setCurve(*fx, curveWithTap(10)));
    command(*fx, 0.4f);
    fx->setParameter(ToneMatching::kMix, 0.5f);
    fx->setParameter(ToneMatching::kOutputGain, 0.7f);
    const float gain = fx->outputGain();
    const std::vector<float> left = zorv::test::noise(3000, 7, 0.5);
    const std::vector<float> right = zorv::test::noise(3000, 8, 0.5);
    // Blocks of 300 split the signal ten times, so the delay line must carry its last samples
    // across block borders. The two channels get different noise, which would reveal any shared
    // history.
    const StereoSignal y = renderStereo(*fx, left, right, 300);
    for (size_t i = 0; i < left.size(); ++i) {
        const float dl = i >= 10 ? left[i - 10] : 0.0f;
        const float dr = i >= 10 ? right[i - 10] : 0.0f;
        // The output gain comes after the mix, so it scales dry and delayed signal alike. At 0.7
        // it is +6 dB.
        ASSERT_NEAR(y.left[i], (0.5f * left[i] + 0.5f * dl) * gain, 2e-6f) << i;
        ASSERT_NEAR(y.right[i], (0.5f * right[i] + 0.5f * dr) * gain, 2e-6f) << i;
    }
}

TEST(ToneMatching, ApplyingWithoutAValidCurveIsDryEvenAtTheLowestGain) {
    auto fx = makeOn();
    // The lowest setting is -15 dB, a factor of about 0.178, so an output gain applied to the dry
    // signal would be plain to see.
    fx->setParameter(ToneMatching::kOutputGain, 0.0f);
    command(*fx, 0.4f);
    const std::vector<float> x = zorv::test::noise(1024, 9, 0.5);
    const StereoSignal y = play(*fx, x);
    EXPECT_EQ(y.left, x);
    EXPECT_EQ(y.right, x);
}

// --- analyser -------------------------------------------------------------------

TEST(ToneMatchAnalyzer, HammingWindowAndItsSum) {
    ToneMatchAnalyzer analyzer;
    const float* w = analyzer.window();
    // For a symmetric Hamming window of 4096 points the cosine terms add up to 1, so the sum is
    // 0.54 * 4096 - 0.46 = 2211.38. The ends are 0.54 - 0.46 = 0.08.
    EXPECT_NEAR(analyzer.windowSum(), 2211.38f, 0.01f);
    EXPECT_NEAR(w[0], 0.08f, 1e-6f);
    EXPECT_NEAR(w[4095], 0.08f, 1e-6f);
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR(w[i], w[4095 - i], 1e-6f) << i;
}

TEST(ToneMatching, SineReadsHalfItsAmplitudeAtItsBin) {
    SampleRateScope rate(48000.0f);
    auto fx = makeOn();
    // A new instance is already in the source learning state, where 0.1 does not restart the
    // analysis. Going through idle first makes the 0.1 a real new start.
    command(*fx, 0.0f);
    command(*fx, 0.1f);
    // Bin 100 at 48000 Hz is 1171.875 Hz, a whole number of cycles in 4096 samples. The signal is
    // exactly one FIFO long, so one complete fill is analysed.
    const std::vector<float> x = zorv::test::sine(100.0 * 48000.0 / 4096.0, 48000.0, kFifo, 0.5);
    play(*fx, x, 512);
    command(*fx, 0.101f);
    const std::vector<float> source = meter(*fx, 0);
    // A real sine divides its amplitude between a positive and a negative frequency, so 0.5 reads
    // as 0.25 once the window sum is divided out.
    EXPECT_NEAR(source[100], 0.25f, 0.0025f);
    EXPECT_LT(source[90], 0.01f);
    EXPECT_LT(source[110], 0.01f);
}

TEST(ToneMatching, FifoCompletesThenDropsTheRestOfThePush) {
    const std::vector<float> x = zorv::test::noise(1000, 11, 0.5);
    // 32 blocks leave the FIFO at 32000 of 32768, so nothing has been analysed and the stored
    // spectrum is zero. The 33rd block supplies the last 768 samples; its other 232 are dropped
    // and the fill returns to 0.
    for (int blocks : {32, 33}) {
        auto fx = makeOn();
        command(*fx, 0.0f);
        command(*fx, 0.1f);
        for (int b = 0; b < blocks; ++b)
            play(*fx, x, 1000);
        command(*fx, 0.101f);
        const std::vector<float> source = meter(*fx, 0);
        const bool silent = std::all_of(source.begin(), source.end(), [](float v) { return v == 0.0f; });
        EXPECT_EQ(silent, blocks == 32) << blocks;
        EXPECT_EQ(fx->analyzer().fifoFill(), blocks == 32 ? 32000 : 0) << blocks;
    }
}

// The learned spectrum does not depend on the block length when the length
// divides the FIFO; blocks of 1000 drop samples and learn something else.
TEST(ToneMatchAnalyzer, BlockLengthsThatDivideTheFifoDropNothing) {
    const std::vector<float> x = zorv::test::noise(2 * kFifo, 13, 0.5);
    auto learn = [&](int block) {
        ToneMatchAnalyzer analyzer;
        // The last push is shorter when the block does not divide the signal: 65536 samples in
        // blocks of 1000 end with one of 536.
        for (int pos = 0; pos < static_cast<int>(x.size()); pos += block)
            analyzer.push(x.data() + pos, std::min(block, static_cast<int>(x.size()) - pos));
        analyzer.storeSource();
        return std::vector<float>(analyzer.sourceSpectrum(), analyzer.sourceSpectrum() + kBins);
    };
    const std::vector<float> whole = learn(kFifo);
    for (int block : {64, 512, 4096})
        EXPECT_EQ(learn(block), whole) << block;
    // With blocks of 1000 the first fill ends during the 33rd block and the second starts at
    // sample 33000. Only 32536 samples remain, 232 too few, so the second half of the noise never
    // reaches the spectrum.
    EXPECT_NE(learn(1000), whole);
}

TEST(ToneMatching, PeakHoldKeepsTheLoudPassageUntilANewStart) {
    auto fx = makeOn();
    command(*fx, 0.0f);
    command(*fx, 0.1f);
    play(*fx, zorv::test::noise(kFifo, 17, 0.8));
    command(*fx, 0.101f);
    const std::vector<float> loud = meter(*fx, 0);
    // 0.101 leaves the effect learning the source, so this quiet passage is still analysed. The
    // stored spectrum must not change, because each bin holds its largest value so far.
    play(*fx, zorv::test::noise(kFifo, 18, 0.01));
    command(*fx, 0.101f);
    EXPECT_EQ(meter(*fx, 0), loud);
    // 0.1 from another state starts afresh.
    command(*fx, 0.0f);
    command(*fx, 0.1f);
    play(*fx, zorv::test::noise(kFifo, 18, 0.01));
    command(*fx, 0.101f);
    const std::vector<float> quiet = meter(*fx, 0);
    // The second noise is 80 times quieter, about 0.0125 of the loud level. The limit of 0.1
    // leaves room for the spread between two random spectra in a single bin.
    for (int k = 10; k < kBins; k += 97)
        EXPECT_LT(quiet[static_cast<size_t>(k)], 0.1f * loud[static_cast<size_t>(k)]) << k;
}

// In state 1 the analyser hears (L + R) / 2 of the output, learn gain included.
TEST(ToneMatching, TargetIsLearnedFromTheFoldedOutput) {
    SampleRateScope rate(44100.0f);
    auto fx = makeOn();
    fx->setParameter(ToneMatching::kLearnGain, 0.8f);  // +9 dB
    command(*fx, 0.2f);
    // Bin 200 at 44100 Hz is about 2153.3 Hz. The right channel stays silent, so folding the
    // output to mono halves the level.
    const std::vector<float> left = zorv::test::sine(200.0 * 44100.0 / 4096.0, 44100.0, kFifo, 0.4);
    const std::vector<float> right(kFifo, 0.0f);
    const StereoSignal y = renderStereo(*fx, left, right, 512);
    EXPECT_FLOAT_EQ(y.left[100], left[100] * fx->learnGain());
    command(*fx, 0.201f);
    const std::vector<float> target = meter(*fx, 1);
    // 0.4 is halved once by the fold and once by the spectrum of a real sine, giving 0.1. The +9
    // dB learn gain then brings it to about 0.282.
    EXPECT_NEAR(target[200], 0.4f / 2.0f / 2.0f * fx->learnGain(), 0.01f * fx->learnGain());
}

TEST(ToneMatching, MeterAndDataSizes) {
    ToneMatching fx;
    // Meter kinds 0, 1 and 2 are the source spectrum, the target spectrum and their ratio. The
    // curve is the one kind of stored data, and other kinds report a length of 0.
    for (int32_t kind = -2; kind < 8; ++kind) {
        EXPECT_EQ(fx.getMeterKind(kind), kind >= 0 && kind <= 2 ? 8192 : 0) << kind;
        EXPECT_EQ(fx.getIRLength(kind), kind == 0 ? 8192 : 0) << kind;
    }
}

// A read-out writes exactly 8192 bytes or nothing.
TEST(ToneMatching, MeterReadsRefuseBadRequestsAndWriteNothing) {
    ToneMatching fx;
    struct Case {
        int32_t kind;
        bool nullDestination;
        int32_t size;
        bool ok;
    };
    // A size above 8192 is accepted, but still only 8192 bytes are written. The fill pattern in
    // the rest of the buffer shows that.
    const Case cases[] = {{0, false, 8192, true}, {2, false, 9000, true}, {-1, false, 8192, false},
                          {3, false, 8192, false}, {0, true, 8192, false}, {1, false, 8191, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer(9100, 0xA5);
        const bool ok = fx.getMeterValue(c.kind, c.nullDestination ? nullptr : buffer.data(), c.size);
        EXPECT_EQ(ok, c.ok) << c.kind << " " << c.size;
        const size_t changedUpTo = ok ? 8192 : 0;
        for (size_t i = changedUpTo; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xA5) << c.kind << " " << c.size << " byte " << i;
    }
}

// --- learning end to end --------------------------------------------------------

class ToneMatchingLearns : public ::testing::TestWithParam<double> {};

// Learns a noise, then the same noise through a known peak filter, and expects the resulting curve
// to reproduce that filter. With the same seeded noise on both sides, the ratio of the spectra
// reflects the filter rather than chance.
TEST_P(ToneMatchingLearns, APeakAtOneKilohertz) {
    const double rate = GetParam();
    SampleRateScope scope(static_cast<float>(rate));
    auto fx = makeOn();
    // Seeded white noise peaking at −12 dBFS, four FIFO fills.
    const std::vector<float> source = zorv::test::noise(4 * kFifo, 21, std::pow(10.0, -12.0 / 20.0));
    command(*fx, 0.0f);
    command(*fx, 0.1f);
    play(*fx, source, 512);
    command(*fx, 0.101f);

    const auto peak = zorv::test::eq::cookbook(zorv::test::eq::Shape::peak, 6.0, 1000.0, 1.0, rate);
    // The target is shaped by a separate reference filter in double precision, so the effect's own
    // filters are not used to judge it.
    zorv::test::RefBiquad reference{peak.b0, peak.b1, peak.b2, peak.a1, peak.a2};
    const std::vector<double> shaped = reference.run(source);
    const std::vector<float> target(shaped.begin(), shaped.end());
    // The learn gain stays at its default of 0 dB, so the target is learned at the level it is
    // played and the curve carries no overall gain offset.
    command(*fx, 0.2f);
    play(*fx, target, 512);
    command(*fx, 0.201f);
    command(*fx, 0.3f);
    command(*fx, 0.4f);
    ASSERT_TRUE(fx->curveValid());

    // The tolerance of 1 dB covers the filter's own skirts as well: at 200 and 5000 Hz a 6 dB peak
    // with a Q of 1 still adds about 0.3 dB.
    EXPECT_NEAR(sineGainDb(*fx, 1000.0, rate), 6.0, 1.0);
    EXPECT_NEAR(sineGainDb(*fx, 200.0, rate), 0.0, 1.0);
    EXPECT_NEAR(sineGainDb(*fx, 5000.0, rate), 0.0, 1.0);

    const std::vector<float> curve = copiedCurve(*fx);
    double total = 0.0, early = 0.0;
    for (int i = 0; i < kTaps; ++i) {
        ASSERT_TRUE(std::isfinite(curve[static_cast<size_t>(i)])) << i;
        const double e = static_cast<double>(curve[static_cast<size_t>(i)]) * curve[static_cast<size_t>(i)];
        total += e;
        // 205 taps are about the first tenth of 2048. Requiring over 90 % of the energy there
        // rules out a curve centred in its buffer, which would delay the signal.
        if (i < 205)
            early += e;
    }
    EXPECT_GT(early, 0.9 * total);
}

INSTANTIATE_TEST_SUITE_P(Rates, ToneMatchingLearns, ::testing::Values(44100.0, 48000.0));

// Spectra never stored are all zero: the guard makes the ratio 1 and the
// curve flat instead of NaN.
TEST(ToneMatching, EmptySpectraGiveAFlatFiniteCurve) {
    SampleRateScope rate(44100.0f);
    ToneMatching fx;
    // No audio is played and neither store command is sent. 0.1 and 0.2 still set the two learned
    // flags, and that is enough for 0.3 to compute.
    command(fx, 0.1f);
    command(fx, 0.2f);
    command(fx, 0.3f);
    ASSERT_TRUE(fx.curveValid());
    const std::vector<float> curve = copiedCurve(fx);
    for (float v : curve)
        ASSERT_TRUE(std::isfinite(v));
    // Stops at 19845 Hz, so the top tenth of the band is left unchecked.
    for (double f = 0.0; f <= 0.9 * 22050.0; f += 250.0)
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(curve, f, 44100.0)), 0.0, 0.1) << f;
}

// A source with silent bins (a band-limited tone, digital silence) against a
// full target: every ratio is held within ±40 dB, so the curve stays finite.
TEST(ToneMatching, SilentSourceBinsAreGuarded) {
    SampleRateScope rate(44100.0f);
    auto fx = makeOn();
    command(*fx, 0.0f);
    command(*fx, 0.1f);
    // One full FIFO of zeros completes an analysis, so the source counts as heard and learned with
    // every bin at zero.
    play(*fx, std::vector<float>(kFifo, 0.0f));
    command(*fx, 0.101f);
    command(*fx, 0.2f);
    play(*fx, zorv::test::noise(kFifo, 23, 0.5));
    command(*fx, 0.201f);
    command(*fx, 0.3f);
    ASSERT_TRUE(fx->curveValid());
    const std::vector<float> ratio = meter(*fx, 2);
    // Meter kind 2 delivers the ratio divided by the window sum. Multiplying by the sum gives the
    // plain ratio, whose limits of ±40 dB are factors of 100 and 0.01; the small extra factors
    // allow for float rounding.
    const float sum = fx->analyzer().windowSum();
    for (int k = 0; k < kBins; ++k) {
        ASSERT_LE(ratio[static_cast<size_t>(k)] * sum, 100.0f * 1.0001f) << k;
        ASSERT_GE(ratio[static_cast<size_t>(k)] * sum, 0.01f * 0.9999f) << k;
    }
    const std::vector<float> curve = copiedCurve(*fx);
    EXPECT_TRUE(std::all_of(curve.begin(), curve.end(), [](float v) { return std::isfinite(v); }));
    command(*fx, 0.4f);
    const StereoSignal y = play(*fx, zorv::test::noise(8192, 24, 0.5));
    EXPECT_TRUE(std::all_of(y.left.begin(), y.left.end(), [](float v) { return std::isfinite(v); }));
}

// A fresh instance has learned since it was made: its first 100 keeps that
// analysis and marks the source as learned, so the plain sequence matches.
TEST(ToneMatching, FirstSourceCommandOnANewInstanceCounts) {
    auto fx = makeOn();
    // This audio is played before any command. It must be analysed because a new instance starts
    // out in the source learning state.
    play(*fx, zorv::test::noise(kFifo, 25, 0.5));
    command(*fx, 0.1f);
    EXPECT_TRUE(fx->sourceLearned());
    command(*fx, 0.1f);  // a repeat never restarts the analysis
    command(*fx, 0.101f);
    const std::vector<float> source = meter(*fx, 0);
    EXPECT_TRUE(std::any_of(source.begin(), source.end(), [](float v) { return v > 0.0f; }));
    command(*fx, 0.2f);
    play(*fx, zorv::test::noise(kFifo, 26, 0.25));
    command(*fx, 0.201f);
    command(*fx, 0.3f);
    EXPECT_TRUE(fx->curveValid());
    // Computing is a state of its own: the curve is valid now, but it is not heard until 0.4 is
    // sent.
    EXPECT_EQ(fx->state(), ToneMatching::kComputing);
}

// --- curve I/O ------------------------------------------------------------------

TEST(ToneMatching, CurveRoundTripsByteForByteFromAnyAlignment) {
    ToneMatching fx;
    std::vector<float> curve(kTaps);
    zorv::test::TestRandom random(31);
    for (float& v : curve)
        v = static_cast<float>(random.uniform() - 0.5);
    // The extra byte allows a start at offset 1, where the data is not aligned for floats. The
    // copy back uses offset 3, so neither direction may assume alignment.
    std::vector<uint8_t> unaligned(kBytes + 1);
    std::memcpy(unaligned.data() + 1, curve.data(), kBytes);
    ASSERT_TRUE(fx.setIR(0, unaligned.data() + 1, kBytes));
    EXPECT_TRUE(fx.curveValid());
    std::vector<uint8_t> out(kBytes + 3, 0);
    ASSERT_TRUE(fx.copyIR(0, out.data() + 3, kBytes));
    // Compares the bits rather than the values, so even a change of rounding or of the sign of a
    // zero would fail.
    EXPECT_EQ(std::memcmp(out.data() + 3, curve.data(), kBytes), 0);
}

TEST(ToneMatching, BadCurvesAreRefusedAndTheCurveStays) {
    ToneMatching fx;
    const std::vector<float> good = curveWithTap(5, 0.5f);
    ASSERT_TRUE(setCurve(fx, good));
    std::vector<float> withNan = curveWithTap(0);
    // One bad value sits in the middle and the other at the last tap, so a check that stops early
    // would miss them.
    withNan[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> withInf = curveWithTap(0);
    withInf[2047] = std::numeric_limits<float>::infinity();
    const std::vector<float> zeros(kTaps, 0.0f);
    // One float longer than a curve, so a claimed size of 8193 bytes still lies inside the buffer.
    // Its values are acceptable ones, which leaves the wrong kind or size as the sole reason for
    // refusal.
    std::vector<float> longer(kTaps + 1, 0.25f);
    struct Case {
        const char* name;
        int32_t kind;
        const float* data;
        int32_t size;
    };
    const Case cases[] = {
        {"kind 1", 1, longer.data(), kBytes},       {"null", 0, nullptr, kBytes},
        {"8191 bytes", 0, longer.data(), kBytes - 1}, {"8193 bytes", 0, longer.data(), kBytes + 1},
        {"a NaN", 0, withNan.data(), kBytes},        {"an infinity", 0, withInf.data(), kBytes},
        {"all zero", 0, zeros.data(), kBytes},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(fx.setIR(c.kind, reinterpret_cast<const uint8_t*>(c.data), c.size)) << c.name;
        EXPECT_TRUE(fx.curveValid()) << c.name;
        // A refused load must leave the earlier curve as it was, not partly overwritten.
        EXPECT_EQ(copiedCurve(fx), good) << c.name;
    }
}

TEST(ToneMatching, CurveCopiesRefuseBadRequestsAndWriteNothing) {
    ToneMatching fresh;
    ToneMatching valid;
    ASSERT_TRUE(setCurve(valid, curveWithTap(1)));
    struct Case {
        const char* name;
        ToneMatching* fx;
        int32_t kind;
        bool nullDestination;
        int32_t size;
    };
    const Case cases[] = {{"no valid curve", &fresh, 0, false, kBytes},
                          {"kind 1", &valid, 1, false, kBytes},
                          {"null", &valid, 0, true, kBytes},
                          {"8191 bytes", &valid, 0, false, kBytes - 1}};
    for (const Case& c : cases) {
        // The 16 extra bytes also reveal a write past the end of the curve.
        std::vector<uint8_t> buffer(kBytes + 16, 0xA5);
        EXPECT_FALSE(c.fx->copyIR(c.kind, c.nullDestination ? nullptr : buffer.data(), c.size)) << c.name;
        EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xA5; })) << c.name;
    }
}

// The block model restores the curve, then the command: state 4 plays it,
// directly and through the wrapper the signal path holds.
TEST(ToneMatching, StoredCurvePlaysAfterTheRestoreOrder) {
    const std::vector<float> stored = curveWithTap(7, 0.5f);
    const std::vector<float> x = zorv::test::noise(1024, 33, 0.5);
    // Takes the common interface, so the same steps run on the bare effect and on the wrapper.
    auto check = [&](IFxCommon& fx, const char* what) {
        ASSERT_TRUE(setCurve(fx, stored)) << what;
        command(fx, 0.4f);
        zorv::test::enable(fx);
        const StereoSignal y = play(fx, x, 256);
        // Starts at 7 because the curve's one tap delays by 7 samples: output 7 is half of input
        // 0.
        for (size_t i = 7; i < x.size(); ++i)
            ASSERT_NEAR(y.left[i], 0.5f * x[i - 7], 1e-6f) << what << " " << i;
    };
    ToneMatching direct;
    check(direct, "direct");
    EXPECT_EQ(direct.state(), ToneMatching::kApplying);
    DSPLib::MultiChannelFx wrapped("zorv.toneMatching");
    // The channel count is set before the curve and the command, so both arrive at a wrapper
    // already set up for stereo.
    wrapped.setChannelCount(2);
    check(wrapped, "wrapped");
}

// --- blocks ---------------------------------------------------------------------

TEST(ToneMatching, BlockShapes) {
    auto fx = makeOn();
    // A single tap at 0 has no memory, so the mono and three-channel renders below can share one
    // effect without the first affecting the second.
    ASSERT_TRUE(setCurve(*fx, curveWithTap(0, 0.5f)));
    command(*fx, 0.4f);
    // 0 frames and 0 channels touch nothing.
    float in = 1.0f, out = 7.0f, third = 0.0f;
    float* ins[] = {&in};
    float* outs[] = {&out};
    float* aux[] = {&third};
    fx->processBlock(FxBlock{1, 0, ins, outs, aux});
    fx->processBlock(FxBlock{0, 1, ins, outs, aux});
    EXPECT_EQ(out, 7.0f);
    // One channel runs the left path; a third channel is left alone.
    const std::vector<float> x = zorv::test::noise(512, 35, 0.5);
    const std::vector<float> mono = zorv::test::renderMono(*fx, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(mono[i], 0.5f * x[i], 1e-6f) << i;
    // Output channels start at 9.0. The second channel must carry the processed signal, while the
    // third must still read 9.0 afterwards, neither cleared nor copied from the input.
    const auto wide = zorv::test::renderWide(*fx, {x, x, x}, 3, 256, 9.0f);
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(wide[1][i], 0.5f * x[i], 1e-6f) << i;
        ASSERT_EQ(wide[2][i], 9.0f) << i;
    }
}

}  // namespace
