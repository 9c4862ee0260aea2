/*
 * Checks the three muff pedals that share MuffFuzz, partly by reading coefficients and settings
 * out of blocks() and partly by rendering signals and measuring the output. Pedals are made by id,
 * and their filters are designed for the shared sample rate at that moment, so a rate scope has to
 * be open before a pedal is made. The fixture sets 44100 Hz, and a test that needs another rate
 * nests its own scope. The rendering tests enable the pedal first.
 */
#include "dsp/pedals/drive/MuffFuzz.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/fxBassBigMuff.h"
#include "dsp/pedals/drive/fxBigMuff.h"
#include "dsp/pedals/drive/fxHarmonixBigMuff.h"
#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using zorv::test::drive::make;
using zorv::test::drive::moveTo;
using zorv::test::drive::RecordCase;
using zorv::test::drive::expectRecordChoices;
using zorv::test::drive::recordRateOf;

namespace {

constexpr char kHarmonix[] = "VESK.HarmonixBigMuff";
constexpr char kGuitar[] = "GuitarMuff";
constexpr char kBass[] = "BassBigMuff";

class Muff : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Falls through to the bass records for an id that is neither of the other two, so a further pedal
// needs its own branch here.
std::span<const AmpRateRecords> recordsOf(const std::string& id) {
    if (id == kHarmonix)
        return fxHarmonixBigMuff::toneRecords();
    return id == kGuitar ? fxBigMuff::toneRecords() : fxBassBigMuff::toneRecords();
}

// Sends one sample through the clipper curve alone, with no filter, gain or oversampling around
// it.
float curveAt(const MuffFuzz& pedal, float x) {
    float y = 0.0f;
    processDriveCurve(pedal.blocks().oversampled.clipper, &x, &y, 1);
    return y;
}

}  // namespace

TEST_F(Muff, MonoPedalsWithTheirDefaults) {
    const struct {
        const char* id;
        // The order of the knobs differs: sustain is parameter 2 on the first two pedals and
        // parameter 0 on the bass, whose parameter 2 is the blend.
        std::vector<float> defaults;
    } cases[] = {{kHarmonix, {0.5f, 0.5f, 0.6f}}, {kGuitar, {0.5f, 0.5f, 0.6f}}, {kBass, {0.6f, 0.5f, 0.5f}}};
    for (const auto& c : cases) {
        auto pedal = make<MuffFuzz>(c.id);
        ASSERT_TRUE(pedal);
        int32_t mode = 0;
        pedal->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1);
        ASSERT_EQ(pedal->getNumParameters(), 3);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(pedal->getParameter(i), c.defaults[static_cast<size_t>(i)]) << c.id << " " << i;
    }
}

// Input high-passes of 100, 20 and 250 Hz (in double from the float rate),
// low-passes at 1500, 2000 and 3100 Hz, the DC blocker at 0.997.
TEST_F(Muff, PrepareConstants) {
    const struct {
        const char* id;
        // This is 2π·f with π rounded to float first: 200 · 3.14159274 gives 628.31855, where a
        // double π would give 628.31853. The exact comparison below depends on it.
        double radians;
    } cases[] = {{kHarmonix, 628.3185482025146}, {kGuitar, 125.66370964050293}, {kBass, 1570.7963705062866}};
    for (const auto& c : cases) {
        for (float rate : {44100.0f, 96000.0f}) {
            SampleRateScope scope(rate);
            auto pedal = make<MuffFuzz>(c.id);
            const MuffFuzz::Blocks& b = pedal->blocks();
            EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-c.radians / rate))) << c.id;
            const struct {
                const FiltOnePole& filter;
                float hz;
            } lows[] = {{b.preClipLowPass, 1500.0f}, {b.firstLowPass, 2000.0f}, {b.secondLowPass, 3100.0f}};
            for (const auto& l : lows) {
                // setCutoff takes no rate, so the reference must be designed inside the same scope
                // as the pedal.
                FiltOnePole reference;
                reference.setCutoff(l.hz);
                EXPECT_EQ(l.filter.b0, reference.b0) << c.id << " " << l.hz;
                EXPECT_EQ(l.filter.a1, reference.a1) << c.id << " " << l.hz;
            }
            EXPECT_EQ(b.dcBlocker.dcCoeff, 0.997f);
        }
    }
}

// The Harmonix clips asymmetrically (set 2); the guitar muff has twice the
// common numerator, the bass muff the common curve, both read below the pole.
TEST_F(Muff, Clippers) {
    auto harmonix = make<MuffFuzz>(kHarmonix);
    EXPECT_TRUE(harmonix->blocks().oversampled.runsAsymmetricClip());
    EXPECT_EQ(harmonix->blocks().oversampled.asymmetricSet(), AsymmetricClipSet::two);
    const struct {
        const char* id;
        float scale, at01, at1, ceiling;
    } cases[] = {{kGuitar, 2.0f, 3.68f, 4.01f, 11.7f}, {kBass, 1.0f, 1.84f, 2.00f, 5.85f}};
    for (const auto& c : cases) {
        auto pedal = make<MuffFuzz>(c.id);
        const AudioNonLinearCurve& clip = pedal->blocks().oversampled.clipper;
        EXPECT_FALSE(pedal->blocks().oversampled.runsAsymmetricClip());
        // Only the numerator is scaled, which scales the output by the same factor: 1.84 · 2 =
        // 3.68 at 0.1, and a ceiling of 5.85 · 2 = 11.7.
        EXPECT_EQ(clip.c1, c.scale * kDriveCurve.c1) << c.id;
        EXPECT_EQ(clip.c2, c.scale * kDriveCurve.c2) << c.id;
        EXPECT_EQ(clip.d2, kDriveCurve.d2) << c.id;
        EXPECT_NEAR(curveAt(*pedal, 0.1f), c.at01, 0.005f) << c.id;
        EXPECT_NEAR(curveAt(*pedal, -1.0f), -c.at1, 0.005f) << c.id;
        // The ceiling must hold on both sides of the pole near 3.1563 and for 1e30, whose square
        // no longer fits a float.
        for (float x : {3.0f, 3.1563f, 50.0f, 1e30f})
            EXPECT_NEAR(curveAt(*pedal, x), c.ceiling, 0.05f) << c.id << " at " << x;
    }
}

// The volume is a linear pot: settled gains of exactly 0, 0.5 and 1.
TEST_F(Muff, VolumeIsLinear) {
    const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 20000, 0.5);
    for (const char* id : {kHarmonix, kGuitar}) {
        auto levelAt = [&](float volume) {
            auto pedal = make<MuffFuzz>(id, {{0, volume}});
            enable(*pedal, 44100);  // past the volume glide
            const std::vector<float> out = renderMono(*pedal, in);
            return zorv::test::rms(out.data(), static_cast<int>(out.size()));
        };
        // Levels are compared as ratios to full volume, so the gain of the rest of the chain
        // cancels out.
        const double full = levelAt(1.0f);
        EXPECT_GT(full, 0.01) << id;
        EXPECT_NEAR(levelAt(0.5f) / full, 0.5, 1e-4) << id;
        // An rms of exactly 0 needs every sample to be 0, so the glide has to end on its target
        // and not merely near it.
        EXPECT_EQ(levelAt(0.0f), 0.0) << id;
        // The knob is limited where it is used, but reads back as it was set.
        auto pedal = make<MuffFuzz>(id, {{0, 2.0f}});
        EXPECT_EQ(pedal->volumeTarget(), 1.0f);
        EXPECT_EQ(pedal->getParameter(0), 2.0f);
    }
}

// Blend 0 is the input bit for bit; blend 1 the processed path alone, so
// that blend 0.5 lies halfway between the two (the blend in float).
TEST_F(Muff, BassBlend) {
    const std::vector<float> in = zorv::test::pluck(55.0, 44100.0, 8000, 0.9);
    auto render = [&](float blend) {
        auto pedal = make<MuffFuzz>(kBass, {{2, blend}});
        enable(*pedal);
        // Blocks of 333 leave a short last one: 24 · 333 = 7992, then 8 samples.
        return renderMono(*pedal, in, 333);
    };
    const std::vector<float> dry = render(0.0f), wet = render(1.0f), half = render(0.5f);
    for (size_t i = 0; i < in.size(); ++i) {
        // Comparing bits also tells −0 from +0, which a float comparison treats as equal.
        ASSERT_EQ(std::bit_cast<uint32_t>(dry[i]), std::bit_cast<uint32_t>(in[i])) << i;
        ASSERT_EQ(half[i], 0.5f * in[i] + 0.5f * wet[i]) << i;
    }
    // Without this, a silent processed path would pass the halfway check above.
    EXPECT_GT(zorv::test::rms(wet.data(), 8000), 0.05);
}

// Set 2 turns silence into −1.2007; the 0.997 DC blocker takes it away.
TEST_F(Muff, HarmonixSilenceInSilenceOut) {
    EXPECT_NEAR([] {
        float x = 0.0f;
        applyAsymmetricClip(&x, 1, AsymmetricClipSet::two);
        return x;
    }(), -1.2007f, 1e-4f);
    auto pedal = make<MuffFuzz>(kHarmonix);
    enable(*pedal);
    const std::vector<float> out = renderMono(*pedal, std::vector<float>(44100, 0.0f));
    // The first 0.2 s are skipped while the blocker settles: 0.997^8820 is about 3e-12, which
    // leaves next to nothing of the offset.
    EXPECT_LT(zorv::test::peak(out.data() + 8820, 44100 - 8820), 1e-6);
}

// Records by exact rate among those each class holds; an instance made at a
// rate without one starts from 44100 Hz.
TEST_F(Muff, RecordChoiceByExactRate) {
    // The fields are id, rate made at, rate moved to (0 for no move) and rate of the record
    // expected. The Harmonix has no 22050 Hz record, so moving there from 48000 keeps the 48000
    // one.
    const RecordCase cases[] = {
        {kHarmonix, 48000.0f, 22050.0f, 48000.0f}, {kHarmonix, 22050.0f, 0.0f, 44100.0f},
        {kHarmonix, 44100.0f, 96000.0f, 96000.0f}, {kGuitar, 32000.0f, 48000.0f, 32000.0f},
        {kGuitar, 96000.0f, 0.0f, 44100.0f},       {kGuitar, 22050.0f, 32000.0f, 32000.0f},
        {kBass, 44100.0f, 22050.0f, 22050.0f},     {kBass, 88200.0f, 12345.0f, 88200.0f},
    };
    expectRecordChoices<MuffFuzz>(cases, recordsOf);
    EXPECT_EQ(fxHarmonixBigMuff::toneRecords().size(), 5u);
    EXPECT_EQ(fxBigMuff::toneRecords().size(), 2u);
    EXPECT_EQ(fxBassBigMuff::toneRecords().size(), 6u);
}

// Tone 1.0 reads row 4 alone: low 0.14054161, mid 0.00054162, high 1 and
// crossovers of 620 and 2460 Hz.
TEST_F(Muff, ToneAtFullTurnIsTheLastRow) {
    auto pedal = make<MuffFuzz>(kGuitar, {{1, 1.0f}});
    const FiltThreeBand& tone = pedal->blocks().tone;
    EXPECT_EQ(tone.targetLow, 0.14054161f);
    EXPECT_EQ(tone.targetMid, 0.00054162f);
    EXPECT_EQ(tone.targetHigh, 1.0f);
    // The formula uses the fixture's 44100 Hz: 2π · 620 / 44100 is 0.0883, so b0 is about 0.0845.
    EXPECT_EQ(tone.lowPass1.b0, static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 620.0 / 44100.0)));
    EXPECT_EQ(tone.lowPass2.b0, static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * 2460.0 / 44100.0)));
}

// A hot input at full sustain drives the member clippers far past the pole.
TEST_F(Muff, HotInputStaysBounded) {
    const std::vector<float> in = zorv::test::sine(300.0, 44100.0, 20000, 8.0);
    for (const char* id : {kHarmonix, kGuitar, kBass}) {
        // Wrapping kBass in a string compares the text, not the pointers.
        auto pedal = make<MuffFuzz>(id, {{id == std::string(kBass) ? 0 : 2, 1.0f}});
        enable(*pedal);
        const std::vector<float> out = renderMono(*pedal, in);
        // Each sample is tested first because a NaN fails every ordered comparison and could slip
        // past a peak search.
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y)) << id;
        EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 20.0) << id;
    }
}
