#include "dsp/pedals/drive/FuzzPedal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/fxFuzz.h"
#include "dsp/pedals/drive/fxFuzzBasic.h"
#include "dsp/pedals/drive/fxZvexFuzzFactory.h"
#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::drive::make;
using zorv::test::drive::moveTo;
using zorv::test::drive::RecordCase;
using zorv::test::drive::expectRecordChoices;
using zorv::test::drive::recordRateOf;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr char kFuzz[] = "Fuzz";
constexpr char kBasic[] = "VESK.Fuzz";
constexpr char kFactory[] = "VESK.FuzzFactory";
constexpr int32_t kShelf = 2, kMix = 3, kOctave = 4;

class Fuzz : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

std::span<const AmpRateRecords> recordsOf(const std::string& id) {
    if (id == kFuzz)
        return fxFuzz::toneRecords();
    return id == kBasic ? fxFuzzBasic::toneRecords() : fxZvexFuzzFactory::toneRecords();
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i]))
            return false;
    return true;
}

}  // namespace

TEST_F(Fuzz, MonoPedalsWithTheirDefaults) {
    const struct {
        const char* id;
        std::vector<float> defaults;
    } cases[] = {{kFuzz, {0.5f, 0.5f}}, {kBasic, {0.6f, 0.6f}}, {kFactory, {0.6f, 0.6f, 0.5f, 1.0f, 0.5f}}};
    for (const auto& c : cases) {
        auto pedal = make<FuzzPedal>(c.id);
        ASSERT_TRUE(pedal);
        int32_t mode = 0;
        pedal->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1);
        ASSERT_EQ(pedal->getNumParameters(), static_cast<int32_t>(c.defaults.size())) << c.id;
        for (size_t i = 0; i < c.defaults.size(); ++i)
            EXPECT_EQ(pedal->getParameter(static_cast<int32_t>(i)), c.defaults[i]) << c.id << " " << i;
    }
}

// The quintic in double, stored as float; the knob limited at use.
TEST_F(Fuzz, OutputFactorLaw) {
    const struct {
        float v, factor;
    } cases[] = {{0.0f, 0.0f}, {0.5f, 0.300000012f}, {-1.0f, 0.0f}, {kNaN, 0.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(FuzzPedal::outputFactorOf(c.v), c.factor) << c.v;
    EXPECT_NEAR(FuzzPedal::outputFactorOf(1.0f), 0.9990003f, 1e-7f);
    EXPECT_EQ(FuzzPedal::outputFactorOf(5.0f), FuzzPedal::outputFactorOf(1.0f));
    auto pedal = make<FuzzPedal>(kFuzz);
    EXPECT_EQ(pedal->outputFactor(), 0.300000012f);
}

// No glide: a new factor scales the very next block, from its first sample,
// and nothing before it.
TEST_F(Fuzz, OutputFactorAppliesFromTheNextBlock) {
    auto steady = make<FuzzPedal>(kFuzz), turned = make<FuzzPedal>(kFuzz);
    enable(*steady);
    enable(*turned);
    const std::vector<float> in = zorv::test::sine(196.0, 44100.0, 512, 0.5);
    const std::vector<float> first(in.begin(), in.begin() + 256), second(in.begin() + 256, in.end());
    EXPECT_TRUE(sameBits(renderMono(*steady, first), renderMono(*turned, first)));
    turned->setParameter(0, 1.0f);
    const std::vector<float> a = renderMono(*steady, second), b = renderMono(*turned, second);
    const float ratio = FuzzPedal::outputFactorOf(1.0f) / 0.300000012f;
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(b[i], a[i] * ratio, 1e-6f * (1.0f + std::abs(b[i]))) << i;
}

// y = 493.38693·a/(1 + 1053.329·a − 11.560326·a²) at a few points; the hard
// limit before it holds every louder sample at a = 1.
TEST_F(Fuzz, HardFuzzCurveAndLimit) {
    auto pedal = make<FuzzPedal>(kFuzz);
    const AudioNonLinearCurve& clip = pedal->blocks().oversampled.clipper;
    EXPECT_FALSE(pedal->blocks().oversampled.runsAsymmetricClip());
    const struct {
        float a, y;
    } points[] = {{1e-4f, 0.04464f}, {1e-3f, 0.2403f}, {0.01f, 0.4278f}, {0.1f, 0.4645f}, {1.0f, 0.47315f}};
    for (const auto& p : points) {
        float x = -p.a, y = 0.0f;
        processDriveCurve(clip, &x, &y, 1);
        EXPECT_NEAR(y, -p.y, 5e-5f) << p.a;
    }
    for (float a = 0.0f; a <= 1.0f; a += 1e-4f) {
        float y = 0.0f;
        processDriveCurve(clip, &a, &y, 1);
        ASSERT_LE(std::abs(y), 0.47316f) << a;
    }
    // Steps of 100 and of 1e30 both leave the tone block far beyond 1: the
    // clipper sees 1 for both, and the outputs agree to the bit.
    auto loud = make<FuzzPedal>(kFuzz), huge = make<FuzzPedal>(kFuzz);
    enable(*loud);
    enable(*huge);
    const std::vector<float> a = renderMono(*loud, zorv::test::constant(4000, 100.0f));
    const std::vector<float> b = renderMono(*huge, zorv::test::constant(4000, 1e30f));
    EXPECT_TRUE(sameBits(a, b));
    EXPECT_GT(zorv::test::peak(a.data(), 4000), 0.1);
    EXPECT_LT(zorv::test::peak(a.data(), 4000), 0.3 * 2.0 * 0.47316);
}

// The clipper's resting offset (−0.827) goes out through the 60 Hz high-pass.
TEST_F(Fuzz, SilenceInSilenceOut) {
    for (const char* id : {kBasic, kFactory}) {
        auto pedal = make<FuzzPedal>(id);
        enable(*pedal);
        const std::vector<float> out = renderMono(*pedal, std::vector<float>(44100, 0.0f));
        EXPECT_LT(zorv::test::peak(out.data() + 8820, 44100 - 8820), 1e-6) << id;
    }
}

TEST_F(Fuzz, PrepareConstants) {
    for (const char* id : {kFuzz, kBasic, kFactory}) {
        for (float rate : {44100.0f, 96000.0f}) {
            SampleRateScope scope(rate);
            auto pedal = make<FuzzPedal>(id);
            const FuzzPedal::Blocks& b = pedal->blocks();
            EXPECT_EQ(b.outputHighPass.hpCoeff, static_cast<float>(std::exp(-376.99112892150879 / rate))) << id;
            if (id == std::string(kFuzz))
                continue;
            EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-125.66370964050293 / rate))) << id;
            FiltOnePole lowPass;
            lowPass.setCutoff(id == std::string(kBasic) ? 1000.0f : 3000.0f);
            EXPECT_EQ(b.outputLowPass.b0, lowPass.b0) << id;
            EXPECT_EQ(b.outputLowPass.a1, lowPass.a1) << id;
            EXPECT_TRUE(b.oversampled.runsAsymmetricClip()) << id;
            EXPECT_EQ(b.oversampled.asymmetricSet(), AsymmetricClipSet::one) << id;
        }
    }
}

// Records by exact rate among those each class holds; an instance made at a
// rate without one starts from 44100 Hz.
TEST_F(Fuzz, RecordChoiceByExactRate) {
    const RecordCase cases[] = {
        {kFuzz, 48000.0f, 0.0f, 44100.0f},      {kFuzz, 96000.0f, 0.0f, 44100.0f},
        {kFuzz, 22050.0f, 88200.0f, 22050.0f},  {kBasic, 88200.0f, 0.0f, 88200.0f},
        {kBasic, 48000.0f, 12345.0f, 48000.0f}, {kFactory, 32000.0f, 96000.0f, 96000.0f},
    };
    expectRecordChoices<FuzzPedal>(cases, recordsOf);
    EXPECT_EQ(fxFuzz::toneRecords().size(), 3u);
    EXPECT_EQ(fxFuzzBasic::toneRecords().size(), 6u);
}

// Mix 0: the input through the settled volume (the default law at 0.6,
// 0.393045) and the ×0.3, 0.1179134 in all.
TEST_F(Fuzz, FactoryMixZeroIsTheScaledInput) {
    auto pedal = make<FuzzPedal>(kFactory, {{kMix, 0.0f}});
    enable(*pedal, 44100);
    const std::vector<float> in = zorv::test::pluck(82.4, 44100.0, 4000, 0.9);
    const std::vector<float> out = renderMono(*pedal, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i] * 0.1179134f, 2e-5f * std::abs(in[i]) + 1e-9f) << i;
}

// The high shelf is flat at 1; at 0 and 0.5 the small-signal response drops
// by the cookbook shelf of −12 and −6 dB at 1500 Hz. Octave 0 keeps the
// chain linear and time-invariant.
TEST_F(Fuzz, FactoryHighShelfMeasured) {
    using zorv::test::eq::cookbook;
    using zorv::test::eq::Shape;
    constexpr double kRate = 44100.0;
    auto flatShelf = make<FuzzPedal>(kFactory, {{kShelf, 1.0f}});
    const FiltBiQuad& shelf = flatShelf->blocks().highShelf;
    for (double f : {100.0, 1500.0, 8000.0})
        EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2, f,
                                                                 kRate)),
                    0.0, 0.01)
            << f;
    for (double f : {300.0, 1500.0, 4000.0}) {
        const double flat = zorv::test::drive::smallSignalGainDb(kFactory, {{kOctave, 0.0f}, {kShelf, 1.0f}}, f,
                                                                 kRate, 1e-6);
        for (float v : {0.0f, 0.5f}) {
            const double expected =
                zorv::test::toDb(cookbook(Shape::highShelf, 12.0 * v - 12.0, 1500.0, 0.7, kRate).magnitude(f, kRate));
            const double measured = zorv::test::drive::smallSignalGainDb(kFactory, {{kOctave, 0.0f}, {kShelf, v}},
                                                                         f, kRate, 1e-6);
            EXPECT_NEAR(measured - flat, expected, 0.1) << v << " at " << f << " Hz";
        }
    }
}

// At octave 0 the blend is half the toned input whatever the voice returned,
// so the output no longer depends on how the input is cut into blocks; with
// the octave in, it does.
TEST_F(Fuzz, FactoryOctaveZeroLeavesTheVoiceOut) {
    const std::vector<float> in = zorv::test::pluck(146.8, 44100.0, 12000, 0.8);
    auto render = [&](float octave, int32_t block) {
        auto pedal = make<FuzzPedal>(kFactory, {{kOctave, octave}});
        enable(*pedal);
        return renderMono(*pedal, in, block);
    };
    EXPECT_TRUE(sameBits(render(0.0f, 64), render(0.0f, 1000)));
    EXPECT_FALSE(sameBits(render(1.0f, 64), render(1.0f, 1000)));
}

// The first block the chain runs: the voice returns less than a block, and
// the octave buffer holds the copied input where it gave nothing.
TEST_F(Fuzz, FactoryFirstBlockKeepsTheCopy) {
    auto pedal = make<FuzzPedal>(kFactory);
    pedal->setEnabled(true);
    renderMono(*pedal, std::vector<float>(256, 0.0f), 256);  // the switch point
    renderMono(*pedal, zorv::test::sine(220.0, 44100.0, 256, 0.5), 256);
    ASSERT_LT(pedal->octaveReceived(), 256);
    const std::span<const float> block = pedal->octaveBlock();
    ASSERT_EQ(block.size(), 256u);
    const size_t from = static_cast<size_t>(pedal->octaveReceived());
    EXPECT_GT(zorv::test::peak(block.data() + from, static_cast<int>(block.size() - from)), 1e-4);
}

// After 0.3 s of a 220 Hz sine the voice plays one octave up: its 440 Hz
// component lies at least 20 dB above the 220 Hz one.
TEST_F(Fuzz, FactoryOctaveVoicePlaysAnOctaveUp) {
    constexpr double kRate = 44100.0;
    constexpr int32_t kBlock = 2048;
    auto pedal = make<FuzzPedal>(kFactory, {{kOctave, 1.0f}});
    enable(*pedal);
    renderMono(*pedal, zorv::test::sine(220.0, kRate, 7 * kBlock, 0.5), kBlock);  // 0.325 s
    const std::span<const float> block = pedal->octaveBlock();
    ASSERT_EQ(block.size(), static_cast<size_t>(kBlock));
    EXPECT_EQ(pedal->octaveReceived(), kBlock);
    const double up = zorv::test::toneLevelDb(block.data(), kBlock, 440.0, kRate);
    const double base = zorv::test::toneLevelDb(block.data(), kBlock, 220.0, kRate);
    EXPECT_GT(up - base, 20.0);
}

// The voice is set up in prepare (40, 20, 5 ms, one octave up) and warmed
// once; a rate change configures it again and keeps the tone and the shelf,
// designed for the new rate.
TEST_F(Fuzz, FactoryPrepareAndRateChange) {
    auto pedal = make<FuzzPedal>(kFactory, {{kShelf, 0.25f}, {1, 0.75f}});
    const PitchVoice& voice = pedal->blocks().octave->voice;
    EXPECT_TRUE(voice.isWarm());
    EXPECT_EQ(voice.pitchCents(), 1200);
    EXPECT_EQ(voice.setting(PitchVoice::Setting::sequenceMs), 40);
    EXPECT_EQ(voice.setting(PitchVoice::Setting::seekWindowMs), 20);
    EXPECT_EQ(voice.setting(PitchVoice::Setting::overlapMs), 5);
    EXPECT_EQ(voice.setting(PitchVoice::Setting::antiAliasFilter), 1);
    EXPECT_EQ(voice.rate(), 44100);
    moveTo(*pedal, 48000.0f);
    EXPECT_EQ(voice.rate(), 48000);
    EXPECT_EQ(voice.pitchCents(), 1200);
    FiltBiQuad shelf, lowPass, highPass;
    shelf.setHighShelf(12.0f * 0.25f - 12.0f, 1500.0f, 0.7f);
    lowPass.setLowPass(0.0f, 3000.0f, 0.7f);
    highPass.setHighPass(0.0f, 150.0f, 0.7f);
    zorv::test::expectSameBiquad(pedal->blocks().highShelf, shelf, "high shelf");
    zorv::test::expectSameBiquad(pedal->blocks().octave->lowPass, lowPass, "octave low-pass");
    zorv::test::expectSameBiquad(pedal->blocks().octave->highPass, highPass, "octave high-pass");
    EXPECT_EQ(recordRateOf(recordsOf(kFactory), pedal->blocks().tone), 48000.0f);
    // Tone 0.75 lies on row 3 of the 48000 Hz record.
    EXPECT_EQ(pedal->blocks().tone.targetMid, 0.748755f);
    EXPECT_EQ(pedal->blocks().tone.lowPass2.b0, pedal->blocks().tone.toneTable[3 * 5 + 4]);
}
