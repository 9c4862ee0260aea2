#include "dsp/pedals/drive/OCDOverdrive.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
#include "dsp/pedals/drive/fxDistortionOCD.h"
#include "dsp/pedals/drive/fxFulltoneOCD.h"
#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/dsp/pedals/dynamics/EQResponse.h"
#include "tests/support/BiquadCheck.h"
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

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr char kFulltone[] = "VESK.FulltoneOCD";
constexpr char kDistortion[] = "SABdriver";

class OCD : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

std::span<const AmpRateRecords> recordsOf(const std::string& id) {
    return id == kFulltone ? fxFulltoneOCD::toneRecords() : fxDistortionOCD::toneRecords();
}

double onePoleLowPassDb(float b0, float a1, double f, double rate) {
    return zorv::test::toDb(zorv::test::biquadMagnitude(b0, 0.0, 0.0, a1, 0.0, f, rate));
}

// Expects the voicing blocks of a pedal to hold the designs of one setting at the shared rate.
void expectVoicing(const OCDOverdrive& pedal, bool hp, const std::string& what) {
    const OCDOverdrive::Setting& s = hp ? OCDOverdrive::kHP : OCDOverdrive::kLP;
    FiltBiQuad midCut, shelf;
    midCut.setPeak(-10.0f, s.midCutHz, 0.65f);
    shelf.setLowShelf(pedal.voicing().shelfFollowsVoicing ? s.shelfDb : 4.5f, 125.0f, 3.0f);
    FiltOnePole lowPass;
    lowPass.setCutoff(s.lowPassHz);
    zorv::test::expectSameBiquad(pedal.blocks().midCut, midCut, what.c_str());
    zorv::test::expectSameBiquad(pedal.blocks().lowShelf, shelf, what.c_str());
    EXPECT_EQ(pedal.blocks().outputLowPass.b0, lowPass.b0) << what;
    EXPECT_EQ(pedal.blocks().outputLowPass.a1, lowPass.a1) << what;
}

}  // namespace

TEST_F(OCD, MonoPedalsWithTheirDefaults) {
    const struct {
        const char* id;
        std::vector<float> defaults;
    } cases[] = {{kFulltone, {0.6f, 0.6f, 0.6f, 0.0f}}, {kDistortion, {0.5f, 0.6f, 0.6f, 0.0f}}};
    for (const auto& c : cases) {
        auto pedal = make<OCDOverdrive>(c.id);
        ASSERT_TRUE(pedal);
        int32_t mode = 0;
        pedal->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1);
        ASSERT_EQ(pedal->getNumParameters(), 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(pedal->getParameter(i), c.defaults[static_cast<size_t>(i)]) << c.id << " " << i;
        EXPECT_EQ(pedal->getParameterText(3), L"LP") << c.id;
        EXPECT_EQ(pedal->getParameterText(0), c.id == std::string(kFulltone) ? L"6.0" : L"5.0");
        expectVoicing(*pedal, false, c.id);
        // Drive pot kind 1 and level pot kind 3 at the defaults.
        EXPECT_NEAR(pedal->driveTarget(), 0.15751f, 1e-5f) << c.id;
    }
}

// "HP" applies from 0.5 on while its text reads "HP" only above 0.5; NaN is 0.
TEST_F(OCD, VoicingSwitchEdges) {
    const struct {
        float v;
        bool hp;
        const wchar_t* text;
    } cases[] = {{0.49f, false, L"LP"}, {0.5f, true, L"LP"}, {0.51f, true, L"HP"},
                 {kNaN, false, L"LP"},  {1.0f, true, L"HP"}, {-3.0f, false, L"LP"}};
    for (const char* id : {kFulltone, kDistortion}) {
        auto pedal = make<OCDOverdrive>(id);
        for (const auto& c : cases) {
            pedal->setParameter(OCDOverdrive::kVoicing, c.v);
            expectVoicing(*pedal, c.hp, std::string(id) + " at " + std::to_string(c.v));
            EXPECT_EQ(pedal->getParameterText(OCDOverdrive::kVoicing), c.text) << id << " at " << c.v;
            EXPECT_EQ(std::bit_cast<uint32_t>(pedal->getParameter(OCDOverdrive::kVoicing)), std::bit_cast<uint32_t>(c.v));
        }
    }
}

// Measured where the whole chain is linear (1e-6): HP over LP is the ratio of
// the mid cuts, the output low-passes and (Fulltone) the shelves.
TEST_F(OCD, VoicingResponseMeasured) {
    using zorv::test::eq::cookbook;
    using zorv::test::eq::Shape;
    constexpr double kRate = 44100.0;
    FiltOnePole lp1000, lp1350;
    lp1000.setCutoff(1000.0f);
    lp1350.setCutoff(1350.0f);
    for (const char* id : {kFulltone, kDistortion}) {
        const bool shelfMoves = id == std::string(kFulltone);
        for (double f : {100.0, 700.0, 3000.0}) {
            double expected = zorv::test::toDb(cookbook(Shape::peak, -10.0, 825.0, 0.65, kRate).magnitude(f, kRate) /
                                               cookbook(Shape::peak, -10.0, 525.0, 0.65, kRate).magnitude(f, kRate));
            expected += onePoleLowPassDb(lp1350.b0, lp1350.a1, f, kRate) - onePoleLowPassDb(lp1000.b0, lp1000.a1, f, kRate);
            if (shelfMoves)
                expected += zorv::test::toDb(cookbook(Shape::lowShelf, 6.5, 125.0, 3.0, kRate).magnitude(f, kRate));
            const double hp = zorv::test::drive::smallSignalGainDb(id, {{3, 1.0f}}, f, kRate, 1e-6);
            const double lp = zorv::test::drive::smallSignalGainDb(id, {{3, 0.0f}}, f, kRate, 1e-6);
            EXPECT_NEAR(hp - lp, expected, 0.1) << id << " at " << f << " Hz";
        }
    }
}

TEST_F(OCD, PrepareConstants) {
    for (const char* id : {kFulltone, kDistortion}) {
        SampleRateScope scope(44100.0f);
        auto pedal = make<OCDOverdrive>(id);
        const OCDOverdrive::Blocks& b = pedal->blocks();
        EXPECT_EQ(b.inputHighPass.hpCoeff, 0.898654282f) << id;
        EXPECT_EQ(b.dcBlocker.dcCoeff, 0.992901504f) << id;
        EXPECT_EQ(b.oversampled.factor, 2);
        moveTo(*pedal, 96000.0f);
        EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-4712.3891115188599 / 96000.0))) << id;
        EXPECT_EQ(b.dcBlocker.dcCoeff, std::exp(-314.15927f / 96000.0f)) << id;
    }
}

// The Fulltone clips asymmetrically between two FIRs; the distortion runs the
// drive curve with three times the common numerator after one, read below the
// pole: 5.525 at a = 0.1, 6.01 at 1, and 17.5 from a = 3 on.
TEST_F(OCD, Clippers) {
    auto fulltone = make<OCDOverdrive>(kFulltone);
    EXPECT_TRUE(fulltone->blocks().oversampled.runsAsymmetricClip());
    EXPECT_EQ(fulltone->blocks().oversampled.asymmetricSet(), AsymmetricClipSet::one);

    auto distortion = make<OCDOverdrive>(kDistortion);
    const AudioNonLinearCurve& clip = distortion->blocks().oversampled.clipper;
    EXPECT_FALSE(distortion->blocks().oversampled.runsAsymmetricClip());
    EXPECT_EQ(clip.c1, 3.0f * kDriveCurve.c1);
    EXPECT_EQ(clip.c2, 3.0f * kDriveCurve.c2);
    EXPECT_EQ(clip.d0, kDriveCurve.d0);
    EXPECT_EQ(clip.d1, kDriveCurve.d1);
    EXPECT_EQ(clip.d2, kDriveCurve.d2);
    const auto at = [&](float x) {
        float y = 0.0f;
        processDriveCurve(clip, &x, &y, 1);
        return y;
    };
    EXPECT_NEAR(at(1e-7f) / 1e-7f, 1263.4, 0.5);
    EXPECT_NEAR(at(0.1f), 5.525f, 0.005f);
    EXPECT_NEAR(at(1.0f), 6.01f, 0.005f);
    EXPECT_NEAR(at(-1.0f), -6.01f, 0.005f);
    for (float x : {3.0f, 3.1563f, 3.2f, 100.0f, 1e30f})
        EXPECT_NEAR(at(x), 17.5f, 0.1f) << x;
}

// The voicing and the tone position survive a rate change and are designed
// again for the new rate; the Fulltone has a 48000 Hz record, the distortion
// keeps its 44100 Hz one.
TEST_F(OCD, RateChangeKeepsVoicingAndTone) {
    for (const char* id : {kFulltone, kDistortion}) {
        auto pedal = make<OCDOverdrive>(id, {{OCDOverdrive::kVoicing, 0.7f}, {OCDOverdrive::kTone, 0.3f}});
        moveTo(*pedal, 48000.0f);
        expectVoicing(*pedal, true, id);
        EXPECT_EQ(pedal->getParameter(OCDOverdrive::kTone), 0.3f);
        EXPECT_EQ(recordRateOf(recordsOf(id), pedal->blocks().tone), id == std::string(kFulltone) ? 48000.0f : 44100.0f)
            << id;
        // Tone 0.3: 0.8 of row 1 and 0.2 of row 2 of the record in use.
        const float* table = pedal->blocks().tone.toneTable;
        const float u = 4.0f * 0.3f, t = u - 1.0f;
        EXPECT_FLOAT_EQ(pedal->blocks().tone.lowPass2.b0, (1.0f - t) * table[9] + t * table[14]) << id;
    }
}

// Records by exact rate, tried 44100, 32000, 22050, then 48000, 88200, 96000
// for the Fulltone; an instance made at a rate without one starts from 44100.
TEST_F(OCD, RecordChoiceByExactRate) {
    const RecordCase cases[] = {
        {kDistortion, 48000.0f, 0.0f, 44100.0f},     {kDistortion, 96000.0f, 0.0f, 44100.0f},
        {kDistortion, 88200.0f, 22050.0f, 22050.0f}, {kDistortion, 32000.0f, 48000.0f, 32000.0f},
        {kFulltone, 96000.0f, 0.0f, 96000.0f},       {kFulltone, 22050.0f, 12345.0f, 22050.0f},
        {kFulltone, 192000.0f, 0.0f, 44100.0f},      {kFulltone, 44100.0f, 88200.0f, 88200.0f},
    };
    expectRecordChoices<OCDOverdrive>(cases, recordsOf);
    EXPECT_EQ(fxFulltoneOCD::toneRecords().size(), 6u);
    EXPECT_EQ(fxDistortionOCD::toneRecords().size(), 3u);
}

// Every record is the formula b0 = 1 − exp(−2π·f/fs), row 4 included.
TEST_F(OCD, ToneRecordsFromTheFormula) {
    const double lower[] = {35.0, 35.0, 60.0, 60.0, 140.0};
    const double upper[] = {590.0, 560.0, 520.0, 520.0, 6600.0};
    for (const AmpRateRecords& r : fxFulltoneOCD::toneRecords()) {
        for (int row = 0; row < 5; ++row) {
            const float* v = r.tables[0] + 5 * row;
            EXPECT_EQ(v[3], static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * lower[row] / r.rate)));
            EXPECT_EQ(v[4], static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * upper[row] / r.rate)));
        }
        EXPECT_EQ(r.tables[0][20], 0.429506f);
        EXPECT_EQ(r.tables[0][22], 0.961506f);
    }
}

// The clipper turns silence into −0.827; the DC blocker takes it away.
TEST_F(OCD, SilenceInSilenceOut) {
    auto pedal = make<OCDOverdrive>(kFulltone);
    enable(*pedal);
    const std::vector<float> out = renderMono(*pedal, std::vector<float>(44100, 0.0f));
    EXPECT_LT(zorv::test::peak(out.data() + 8820, 44100 - 8820), 1e-6);
}

// A full-scale step, doubled by the input high-pass, at full drive: the
// distortion's curve would cross its pole; both stay finite and bounded.
TEST_F(OCD, HotInputStaysBounded) {
    std::vector<float> square(20000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 200) % 2 ? -4.0f : 4.0f;
    for (const char* id : {kFulltone, kDistortion}) {
        auto pedal = make<OCDOverdrive>(id, {{OCDOverdrive::kDrive, 1.0f}, {OCDOverdrive::kLevel, 1.0f}});
        enable(*pedal);
        const std::vector<float> out = renderMono(*pedal, square);
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y)) << id;
        const double peak = zorv::test::peak(out.data(), static_cast<int>(out.size()));
        EXPECT_LT(peak, 40.0) << id;
        EXPECT_GT(peak, 0.5) << id;
    }
}
