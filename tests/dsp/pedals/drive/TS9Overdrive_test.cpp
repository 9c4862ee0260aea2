#include "dsp/pedals/drive/TS9Overdrive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/drive/FxTS9.h"
#include "dsp/pedals/drive/fxDistortionTS9.h"
#include "dsp/pedals/drive/fxOverdriveTellan.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const char* const kIds[] = {"VESK.TS9", "DistortionTS9", "OverdriveTellan"};
// The rates in the order the records are tried.
constexpr float kRecordRates[] = {44100.0f, 32000.0f, 22050.0f, 48000.0f, 88200.0f, 96000.0f};

// Every test sets the process-wide rate itself and leaves it as it found it.
class TS9 : public testing::Test {
protected:
    static std::unique_ptr<TS9Overdrive> make(const std::string& id) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        auto* pedal = dynamic_cast<TS9Overdrive*>(fx.get());
        if (!pedal)
            return nullptr;
        fx.release();
        return std::unique_ptr<TS9Overdrive>(pedal);
    }
    static void moveTo(IFxCommon& fx, float rate) {
        LibCommon::setSharedSampleRate(rate);
        fx.sampleRateChanged();
    }
    // The rate whose record the tone block reads, or 0 for none of them.
    static float recordRateOf(const TS9Overdrive& pedal) {
        const std::span<const AmpRateRecords> records = TS9Overdrive::toneRecords();
        for (const AmpRateRecords& r : records)
            if (pedal.blocks().tone.toneTable == r.tables[0])
                return r.rate;
        return 0.0f;
    }

private:
    SampleRateScope rate_{44100.0f};
};

using zorv::test::allFinite;

double peakOf(const std::vector<float>& x) { return zorv::test::peak(x.data(), static_cast<int>(x.size())); }

// Steady level of a 1 kHz sine of amplitude 1e-6, where the whole chain is
// linear, after every glide has settled (denormals flushed, as the rig runs).
double smallSignalLevel(IFxCommon& fx) {
    const int frames = 30000;
    const std::vector<float> out = renderMono(fx, zorv::test::sine(1000.0, 44100.0, frames, 1e-6));
    return zorv::test::rms(out.data() + frames - 4410, 4410);
}

}  // namespace

TEST_F(TS9, RegisteredAsMonoPedalsWithTheirCounts) {
    const int32_t counts[] = {3, 4, 3};
    for (int k = 0; k < 3; ++k) {
        auto pedal = make(kIds[k]);
        ASSERT_TRUE(pedal) << kIds[k];
        int32_t mode = 0;
        pedal->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << kIds[k];
        EXPECT_EQ(pedal->getNumParameters(), counts[k]) << kIds[k];
        for (int32_t i = 0; i < counts[k]; ++i)
            EXPECT_EQ(pedal->getParameter(i), pedal->voicing().defaults[static_cast<size_t>(i)]) << kIds[k] << " " << i;
    }
}

// b0 = 1 − exp(−2π·f/fs) of the rows' crossovers, in double, stored as float;
// the gains as given.
TEST_F(TS9, ToneRecordsHoldTheRowsAtEachRate) {
    const std::span<const AmpRateRecords> records = TS9Overdrive::toneRecords();
    ASSERT_EQ(records.size(), 6u);
    const AmpToneRows& rows = TS9Overdrive::toneRows();
    EXPECT_EQ(rows[4].mid, 0.0f);
    EXPECT_EQ(rows[2].crossover2Hz, 3000.0);
    for (size_t k = 0; k < records.size(); ++k) {
        EXPECT_EQ(records[k].rate, kRecordRates[k]);
        const float* table = records[k].tables[0];
        for (size_t r = 0; r < rows.size(); ++r) {
            const float* row = table + 5 * r;
            const double fs = kRecordRates[k];
            EXPECT_EQ(row[0], rows[r].low);
            EXPECT_EQ(row[1], rows[r].mid);
            EXPECT_EQ(row[2], rows[r].high);
            EXPECT_EQ(row[3], static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * rows[r].crossover1Hz / fs)));
            EXPECT_EQ(row[4], static_cast<float>(1.0 - std::exp(-2.0 * std::numbers::pi * rows[r].crossover2Hz / fs)));
        }
    }
}

// 0 reads row 0, 0.5 lies exactly on row 2 and 1.0 reads row 4 alone: the
// tone block never reads past the record (the sanitizer build checks it).
TEST_F(TS9, ToneKnobLandsOnTheRows) {
    auto pedal = make("VESK.TS9");
    const float* table = pedal->blocks().tone.toneTable;
    const struct {
        float knob;
        int row;
    } cases[] = {{0.0f, 0}, {0.5f, 2}, {1.0f, 4}, {-3.0f, 0}, {kNaN, 0}, {7.0f, 4}};
    for (const auto& c : cases) {
        pedal->setParameter(TS9Overdrive::kTone, c.knob);
        const FiltThreeBand& tone = pedal->blocks().tone;
        const float* row = table + 5 * c.row;
        EXPECT_EQ(tone.targetLow, row[0]) << c.knob;
        EXPECT_EQ(tone.targetMid, row[1]) << c.knob;
        EXPECT_EQ(tone.targetHigh, row[2]) << c.knob;
        EXPECT_EQ(tone.lowPass1.b0, row[3]) << c.knob;
        EXPECT_EQ(tone.lowPass2.b0, row[4]) << c.knob;
        EXPECT_EQ(std::bit_cast<uint32_t>(pedal->getParameter(TS9Overdrive::kTone)), std::bit_cast<uint32_t>(c.knob));
    }
}

// Records by exact rate: a rate without one keeps the record in use, and an
// instance made at such a rate starts from the 44100 Hz record.
TEST_F(TS9, RecordChoiceByExactRate) {
    const struct {
        const char* id;
        float madeAt;
        float preparedAt;  // 0: not moved
        float record;
    } cases[] = {
        {"DistortionTS9", 44100.0f, 48000.0f, 44100.0f}, {"DistortionTS9", 44100.0f, 22050.0f, 22050.0f},
        {"DistortionTS9", 32000.0f, 96000.0f, 32000.0f}, {"DistortionTS9", 48000.0f, 0.0f, 44100.0f},
        {"DistortionTS9", 96000.0f, 0.0f, 44100.0f},     {"OverdriveTellan", 44100.0f, 48000.0f, 48000.0f},
        {"OverdriveTellan", 88200.0f, 0.0f, 88200.0f},   {"VESK.TS9", 96000.0f, 12345.0f, 96000.0f},
        {"VESK.TS9", 12345.0f, 0.0f, 44100.0f},          {"VESK.TS9", 192000.0f, 0.0f, 44100.0f},
    };
    for (const auto& c : cases) {
        SampleRateScope scope(c.madeAt);
        auto pedal = make(c.id);
        if (c.preparedAt > 0.0f)
            moveTo(*pedal, c.preparedAt);
        EXPECT_EQ(recordRateOf(*pedal), c.record) << c.id << " made at " << c.madeAt << ", prepared at " << c.preparedAt;
    }
}

TEST_F(TS9, PrepareSetsTheCorners) {
    const struct {
        const char* id;
        double highPassRadians;
        float lowPassHz;
    } cases[] = {{"VESK.TS9", 4523.8935470581055, 723.0f},
                 {"DistortionTS9", 4523.8935470581055, 723.0f},
                 {"OverdriveTellan", 1570.7963705062866, 1750.0f}};
    for (const auto& c : cases) {
        for (float rate : {44100.0f, 96000.0f}) {
            SampleRateScope scope(rate);
            auto pedal = make(c.id);
            const TS9Overdrive::Blocks& b = pedal->blocks();
            EXPECT_EQ(b.inputHighPass.hpCoeff, static_cast<float>(std::exp(-c.highPassRadians / rate))) << c.id;
            FiltOnePole lowPass;
            lowPass.setCutoff(c.lowPassHz);
            EXPECT_EQ(b.outputLowPass.b0, lowPass.b0) << c.id << " " << rate;
            EXPECT_EQ(b.outputLowPass.a1, lowPass.a1) << c.id << " " << rate;
            EXPECT_EQ(b.dcBlocker.dcCoeff, 0.997f) << c.id;
            EXPECT_EQ(b.oversampled.factor, 2);
            EXPECT_EQ(b.oversampled.clipper.inGain, c.id == std::string("VESK.TS9") ? 2.0f : 1.0f) << c.id;
        }
    }
}

// FxTS9's drive factor 0.9·T(v) + 0.1 and the level's law at 1.2·v; the knob
// is limited at use (NaN as 0) and read back as given.
TEST_F(TS9, DriveFactorAndLevelLaws) {
    auto ts9 = make("VESK.TS9");
    EXPECT_NEAR(ts9->levelTarget(), 0.53384f, 1e-5f);
    const struct {
        float v, factor, level;
    } cases[] = {{0.0f, 0.1f, 0.0f},     {0.6f, 0.45374f, 0.53384f}, {1.0f, 0.99893f, 1.48662f},
                 {-2.0f, 0.1f, 0.0f},    {kNaN, 0.1f, 0.0f},         {9.0f, 0.99893f, 1.48662f}};
    for (const auto& c : cases) {
        ts9->setParameter(TS9Overdrive::kDrive, c.v);
        ts9->setParameter(TS9Overdrive::kLevelOrMix, c.v);
        EXPECT_NEAR(ts9->driveFactor(), c.factor, 1e-5f) << c.v;
        EXPECT_NEAR(ts9->levelTarget(), c.level, 1e-5f) << c.v;
        EXPECT_EQ(std::bit_cast<uint32_t>(ts9->getParameter(TS9Overdrive::kDrive)), std::bit_cast<uint32_t>(c.v));
    }
    auto tellan = make("OverdriveTellan");
    tellan->setParameter(TS9Overdrive::kDrive, 1.0f);
    EXPECT_NEAR(tellan->driveTarget(), 0.974298f, 1e-6f);
    tellan->setParameter(TS9Overdrive::kLevelOrMix, 3.0f);
    EXPECT_EQ(tellan->mixFactor(), 1.0f);
    EXPECT_EQ(tellan->getParameter(TS9Overdrive::kLevelOrMix), 3.0f);
}

// Measured through the whole chain at mix 1: the output level follows the
// drive law (FxTS9: the factor; the others: the kind-1 pot) and the level.
TEST_F(TS9, OutputLevelFollowsTheDriveLaw) {
    auto levelAt = [](const char* id, float drive, float third) {
        auto pedal = make(id);
        pedal->setParameter(TS9Overdrive::kDrive, drive);
        pedal->setParameter(TS9Overdrive::kLevelOrMix, third);
        enable(*pedal);
        return smallSignalLevel(*pedal);
    };
    const double full = levelAt("VESK.TS9", 1.0f, 0.6f);
    EXPECT_NEAR(levelAt("VESK.TS9", 0.0f, 0.6f) / full, 0.1 / 0.99893, 5e-4);
    EXPECT_NEAR(levelAt("VESK.TS9", 0.6f, 0.6f) / full, 0.45374 / 0.99893, 5e-4);
    EXPECT_NEAR(levelAt("VESK.TS9", 1.0f, 1.0f) / full, 1.48662 / 0.53384, 5e-4);
    for (const char* id : {"DistortionTS9", "OverdriveTellan"})
        EXPECT_NEAR(levelAt(id, 0.6f, 1.0f) / levelAt(id, 1.0f, 1.0f), 0.1575 / 0.974298, 5e-4) << id;
}

TEST_F(TS9, MixZeroPassesTheInputBitForBit) {
    for (const char* id : {"DistortionTS9", "OverdriveTellan"}) {
        auto pedal = make(id);
        pedal->setParameter(TS9Overdrive::kLevelOrMix, 0.0f);
        enable(*pedal);
        const std::vector<float> in = zorv::test::noise(5000, 7, 0.9);
        const std::vector<float> out = renderMono(*pedal, in, 333);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(in[i])) << id << " at " << i;
    }
}

// The fourth parameter of the distortion is kept for presets and changes nothing.
TEST_F(TS9, DistortionFourthParameterIsOnlyStored) {
    auto a = make("DistortionTS9");
    auto b = make("DistortionTS9");
    a->setParameter(TS9Overdrive::kStoredOnly, 0.0f);
    b->setParameter(TS9Overdrive::kStoredOnly, 1.0f);
    EXPECT_EQ(a->getParameter(TS9Overdrive::kStoredOnly), 0.0f);
    enable(*a);
    enable(*b);
    const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 8000);
    const std::vector<float> ya = renderMono(*a, in), yb = renderMono(*b, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(ya[i]), std::bit_cast<uint32_t>(yb[i])) << i;
    b->setParameter(TS9Overdrive::kStoredOnly, -42.5f);
    EXPECT_EQ(b->getParameter(TS9Overdrive::kStoredOnly), -42.5f);
}

// Switched on while a note plays, the pedal comes in from silence: no
// sample-to-sample jump larger than the steady sound's own.
TEST_F(TS9, SwitchingOnRisesFromSilence) {
    for (const char* id : kIds) {
        auto pedal = make(id);
        pedal->setEnabled(true);
        const std::vector<float> in = zorv::test::sine(220.0, 44100.0, 44100, 0.3);
        const std::vector<float> out = renderMono(*pedal, in, 64);
        const size_t silent = 131;  // the switch point: 131 samples of fade-out of the dry signal
        EXPECT_EQ(out[silent], 0.0f) << id;
        auto largestStep = [&](size_t from, size_t to) {
            float step = 0.0f;
            for (size_t i = from + 1; i < to; ++i)
                step = std::max(step, std::fabs(out[i] - out[i - 1]));
            return step;
        };
        const float steady = largestStep(30000, 44100);
        EXPECT_LT(largestStep(silent, silent + 2000), steady) << id;
        // The first block after the switch point (samples 192..255) is still faint.
        const double start = zorv::test::peak(out.data() + 192, 64);
        EXPECT_LT(start, 0.25 * zorv::test::peak(out.data() + 30000, 14100)) << id;
    }
}

// The pole of the curve: a full-scale square at full drive reaches a ≈ 3.9
// inside FxTS9, and a step of 4.0 further still. A 5 kHz tone swelling from
// 0.5 to 4.0 sweeps its peaks slowly across the pole (a ≈ 3.1563), where the
// bare curve gives values in the thousands. All stay finite and bounded.
TEST_F(TS9, HotSignalsStayBounded) {
    std::vector<float> square(20000);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 100) % 2 ? -1.0f : 1.0f;
    std::vector<float> step = zorv::test::constant(20000, 4.0f);
    std::vector<float> swell = zorv::test::sine(5000.0, 44100.0, 44100);
    for (size_t i = 0; i < swell.size(); ++i)
        swell[i] *= 0.5f + 3.5f * static_cast<float>(i) / 44100.0f;
    for (const char* id : kIds) {
        for (const std::vector<float>* in : {&square, &step, &swell}) {
            auto pedal = make(id);
            pedal->setParameter(TS9Overdrive::kDrive, 1.0f);
            enable(*pedal);
            const std::vector<float> out = renderMono(*pedal, *in);
            EXPECT_TRUE(allFinite(out)) << id;
            EXPECT_LT(peakOf(out), 100.0) << id;
            EXPECT_GT(peakOf(out), 0.1) << id;
        }
    }
}

// Made at a rate with neither FIR taps nor a tone record, a pedal plays from
// the 44100 Hz data.
TEST_F(TS9, PlaysAtRatesWithoutData) {
    for (float rate : {176400.0f, 192000.0f, 12345.0f}) {
        SampleRateScope scope(rate);
        for (const char* id : kIds) {
            auto pedal = make(id);
            enable(*pedal);
            const std::vector<float> out = renderMono(*pedal, zorv::test::pluck(82.4, rate, 20000));
            EXPECT_TRUE(allFinite(out)) << id << " at " << rate;
            EXPECT_GT(peakOf(out), 0.01) << id << " at " << rate;
        }
    }
}

// A record longer than the graph ever hands over is processed in pieces:
// the same output as blocks of 512, and no write past a reserved buffer.
TEST_F(TS9, LongRecordsRunInPieces) {
    for (const char* id : kIds) {
        auto whole = make(id);
        auto pieces = make(id);
        enable(*whole);
        enable(*pieces);
        const std::vector<float> in = zorv::test::pluck(146.8, 44100.0, 10000);
        const std::vector<float> a = renderMono(*whole, in, 10000);
        const std::vector<float> b = renderMono(*pieces, in, 512);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(a[i]), std::bit_cast<uint32_t>(b[i])) << id << " at " << i;
    }
}
