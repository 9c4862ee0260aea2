#include "dsp/pedals/drive/BoosterPedal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/pedals/drive/DriveCurve.h"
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
using zorv::test::drive::Settings;
using zorv::test::drive::smallSignalGainDb;
using zorv::test::eq::cookbook;
using zorv::test::eq::Shape;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kRate = 44100.0;

// Each booster with the index of its gain knob.
const struct {
    const char* id;
    int32_t gain;
} kBoosters[] = {{"Booster", 0}, {"TrebleBooster", 0}, {"VESK.TrebleBooster", 0}, {"VESK.Booster", 3},
                 {"VESK.SparkBooster", 0}};

// The two shelving boosters' knob indices.
struct ShelfIndices {
    const char* id;
    int32_t treble, bass, volume, gain;
    Settings flat;  // what leaves only the shelves in the chain
};
const ShelfIndices kShelving[] = {
    {"VESK.Booster", 0, 1, 2, 3, {}},
    {"VESK.SparkBooster", 3, 4, 1, 0, {{2, 0.5f}}},  // voicing: neither boost
};

double db(Shape shape, double gainDb, double hz, double qOrSlope, double f) {
    return zorv::test::toDb(cookbook(shape, gainDb, hz, qOrSlope, kRate).magnitude(f, kRate));
}

class Boosters : public testing::Test {
private:
    SampleRateScope rate_{static_cast<float>(kRate)};
};

}  // namespace

// The stage maps silence to 0.0549 and the second DC blocker takes it away;
// with the gain at 0 a loud input leaves only that offset.
TEST_F(Boosters, SilenceAndGainZeroSettleToSilence) {
    const int frames = static_cast<int>(0.3 * kRate), from = static_cast<int>(0.2 * kRate);
    for (const auto& b : kBoosters) {
        for (bool gainZero : {false, true}) {
            auto fx = make(b.id, gainZero ? Settings{{b.gain, 0.0f}} : Settings{});
            fx->setEnabled(true);
            const std::vector<float> in =
                gainZero ? zorv::test::sine(220.0, kRate, frames, 0.9) : std::vector<float>(frames, 0.0f);
            const std::vector<float> out = renderMono(*fx, in);
            double loudest = 0.0;
            for (int i = from; i < frames; ++i)
                loudest = std::max(loudest, std::abs(static_cast<double>(out[static_cast<size_t>(i)])));
            EXPECT_LT(loudest, 1e-6) << b.id << (gainZero ? " gain 0" : " silence");
        }
    }
}

TEST_F(Boosters, VolumeFactor) {
    const struct {
        float v, factor, tolerance;
    } cases[] = {{0.0f, 0.2512f, 1e-4f}, {0.5f, 1.0f, 0.0f},  {0.7f, 1.7378f, 1e-4f},
                 {1.0f, 3.981f, 1e-3f},  {1e9f, 3.981f, 1e-3f}, {kNaN, 0.2512f, 1e-4f}};
    for (const auto& c : cases)
        EXPECT_NEAR(BoosterPedal::volumeFactorOf(c.v), c.factor, c.tolerance) << c.v;
    EXPECT_EQ(BoosterPedal::volumeFactorOf(0.5f), 1.0f);
    // The exponent is a float: 0.24f, raised in double.
    EXPECT_EQ(BoosterPedal::volumeFactorOf(0.7f),
              static_cast<float>(std::pow(10.0, static_cast<double>((24.0f * 0.7f - 12.0f) / 20.0f))));

    for (const ShelfIndices& s : kShelving) {
        auto fx = make<BoosterPedal>(s.id, {{s.volume, 1e9f}});
        EXPECT_EQ(fx->getParameter(s.volume), 1e9f) << s.id;
        EXPECT_NEAR(fx->volumeFactor(), 3.981f, 1e-3f) << s.id;
    }
}

// The one-knob boosters drive the pot at v, the shelving ones at 0.9·v (in
// double): the defaults 0.6 and 0.7 both land near 0.6 of the law, and the
// knob is limited before it is scaled.
TEST_F(Boosters, GainKnobLaws) {
    const auto law = [](double x) { return PotTaper::law(BoosterPedal::kGainKind, static_cast<float>(x)); };
    const double scaledDefault = 0.9 * static_cast<double>(0.7f);
    const struct {
        const char* id;
        Settings settings;
        float target;
    } cases[] = {
        {"Booster", {}, law(0.6f)},
        {"TrebleBooster", {{0, 1e9f}}, law(1.0)},
        {"VESK.TrebleBooster", {{0, kNaN}}, 0.0f},
        {"VESK.Booster", {}, law(scaledDefault)},
        {"VESK.Booster", {{3, 1e9f}}, law(0.9)},
        {"VESK.SparkBooster", {}, law(scaledDefault)},
        {"VESK.SparkBooster", {{0, -3.0f}}, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(make<BoosterPedal>(c.id, c.settings)->gainTarget(), c.target) << c.id;
    EXPECT_NEAR(scaledDefault, 0.63, 1e-7);
}

// Small-signal response against the plain booster at the same drive: the
// shelves (24·v − 12 dB, treble at 3000 Hz, bass at 100 Hz) and the volume
// are all that differ, so at 0.5 the two measure the same.
TEST_F(Boosters, ShelvesAndVolumeMeasured) {
    const double freqs[] = {25.0, 100.0, 400.0, 3000.0, 12000.0};
    std::vector<double> plain;
    for (double f : freqs)
        plain.push_back(smallSignalGainDb("Booster", {{0, 0.63f}}, f, kRate));
    const struct {
        float treble, bass, volume;
    } cases[] = {{0.5f, 0.5f, 0.5f}, {0.6f, 0.4f, 0.5f}, {0.0f, 1.0f, 0.5f}, {1.0f, 0.0f, 0.7f}};
    for (const ShelfIndices& s : kShelving) {
        for (const auto& c : cases) {
            Settings settings = s.flat;
            settings.insert(settings.end(),
                            {{s.treble, c.treble}, {s.bass, c.bass}, {s.volume, c.volume}, {s.gain, 0.7f}});
            for (size_t k = 0; k < std::size(freqs); ++k) {
                const double f = freqs[k];
                const double expected = db(Shape::highShelf, 24.0f * c.treble - 12.0f, 3000.0, 4.0, f) +
                                        db(Shape::lowShelf, 24.0f * c.bass - 12.0f, 100.0, 4.0, f) +
                                        zorv::test::toDb(BoosterPedal::volumeFactorOf(c.volume));
                EXPECT_NEAR(smallSignalGainDb(s.id, settings, f, kRate) - plain[k], expected, 0.1)
                    << s.id << " treble " << c.treble << " bass " << c.bass << " volume " << c.volume << " at "
                    << f << " Hz";
            }
        }
    }
}

// The voicing value in double against 0.2 and 0.8; NaN reads as 0.
TEST_F(Boosters, SparkVoicingSwitch) {
    enum Boost { mid, none, low };
    const struct {
        float v;
        Boost boost;
    } cases[] = {{0.0f, mid},  {0.19f, mid}, {0.2f, none}, {0.5f, none},
                 {0.8f, low},  {0.81f, low}, {kNaN, mid},  {-1.0f, mid}, {7.0f, low}};
    const double freqs[] = {100.0, 400.0, 1600.0};
    std::vector<double> neither;
    for (double f : freqs)
        neither.push_back(smallSignalGainDb("VESK.SparkBooster", {{2, 0.5f}}, f, kRate));
    for (const auto& c : cases) {
        auto fx = make<BoosterPedal>("VESK.SparkBooster", {{2, c.v}});
        EXPECT_EQ(BoosterPedal::boostOf(c.v != c.v ? 0.0f : c.v), static_cast<BoosterPedal::Boost>(c.boost)) << c.v;
        enable(*fx);
        for (size_t k = 0; k < std::size(freqs); ++k) {
            const double f = freqs[k];
            const double expected = c.boost == mid   ? db(Shape::peak, 5.0, 400.0, 0.7, f)
                                    : c.boost == low ? db(Shape::lowShelf, 5.0, 200.0, 0.7, f)
                                                     : 0.0;
            EXPECT_NEAR(smallSignalGainDb(*fx, f, kRate) - neither[k], expected, 0.1)
                << "voicing " << c.v << " at " << f << " Hz";
        }
    }
}

// A boost out of the chain keeps its state: switching back continues its
// ringing where it stopped instead of starting from rest.
TEST_F(Boosters, BoostOutOfTheChainKeepsItsState) {
    auto fx = make<BoosterPedal>("VESK.SparkBooster");
    enable(*fx);
    renderMono(*fx, zorv::test::sine(400.0, kRate, 1000, 0.1));
    const double s1 = fx->blocks().midBoost.s1, lowS1 = fx->blocks().lowBoost.s1;
    EXPECT_NE(s1, 0.0);
    EXPECT_EQ(lowS1, 0.0);
    fx->setParameter(2, 0.5f);
    renderMono(*fx, zorv::test::sine(400.0, kRate, 1000, 0.1));
    EXPECT_EQ(fx->blocks().midBoost.s1, s1);
    EXPECT_EQ(fx->blocks().lowBoost.s1, 0.0);
}

// The treble boosters against the plain booster: a one-pole high-pass
// (k = exp(−ω/fs)) before the gain and a one-pole low-pass after the stage;
// the narrow one drives its stage twice as hard (10^0.15 more).
TEST_F(Boosters, TrebleBoostersBandPass) {
    const struct {
        const char* id;
        double radians;
        float lowPassHz;
        double extraDb;
    } cases[] = {{"TrebleBooster", 2940.5308055877686, 8000.0f, 0.0},
                 {"VESK.TrebleBooster", 10995.574593544006, 5000.0f, 3.0}};
    for (const auto& c : cases) {
        for (float rate : {44100.0f, 96000.0f}) {
            SampleRateScope scope(rate);
            auto fx = make<BoosterPedal>(c.id);
            const float k = static_cast<float>(std::exp(-c.radians / static_cast<double>(rate)));
            EXPECT_EQ(fx->blocks().inputHighPass.hpCoeff, k) << c.id << " " << rate;
            FiltOnePole lowPass;
            lowPass.setCutoff(c.lowPassHz);
            EXPECT_EQ(fx->blocks().outputLowPass.b0, lowPass.b0) << c.id << " " << rate;
            EXPECT_EQ(fx->blocks().outputLowPass.a1, lowPass.a1) << c.id << " " << rate;
            for (double f : {100.0, 1000.0, 4000.0, 10000.0}) {
                const double expected = zorv::test::toDb(zorv::test::biquadMagnitude(k, -k, 0, -k, 0, f, rate) *
                                                         zorv::test::biquadMagnitude(lowPass.b0, 0, 0, lowPass.a1,
                                                                                     0, f, rate)) +
                                        c.extraDb;
                const double measured =
                    smallSignalGainDb(c.id, {}, f, rate) - smallSignalGainDb("Booster", {}, f, rate);
                EXPECT_NEAR(measured, expected, 0.1) << c.id << " at " << f << " Hz, " << rate << " Hz";
            }
        }
    }
}

// prepare designs again what follows the rate, from the stored knobs.
TEST_F(Boosters, RateChangeRedesignsFromStoredKnobs) {
    for (const ShelfIndices& s : kShelving) {
        auto fx = make<BoosterPedal>(s.id, {{s.treble, 0.9f}, {s.bass, 0.2f}});
        SampleRateScope scope(96000.0f);
        fx->sampleRateChanged();
        FiltBiQuad treble, bass, mid, low;
        treble.setHighShelf(24.0f * 0.9f - 12.0f, 3000.0f, 4.0f);
        bass.setLowShelf(24.0f * 0.2f - 12.0f, 100.0f, 4.0f);
        zorv::test::expectSameBiquad(fx->blocks().trebleShelf, treble, s.id);
        zorv::test::expectSameBiquad(fx->blocks().bassShelf, bass, s.id);
        if (s.flat.empty())
            continue;
        mid.setPeak(5.0f, 400.0f, 0.7f);
        low.setLowShelf(5.0f, 200.0f, 0.7f);
        zorv::test::expectSameBiquad(fx->blocks().midBoost, mid, "mid boost");
        zorv::test::expectSameBiquad(fx->blocks().lowBoost, low, "low boost");
    }
}
