#include "dsp/pedals/dynamics/WahPedal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/dsp/pedals/dynamics/SweptFilterRig.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::SampleRateScope;
namespace swept = zorv::test::swept;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFs = 44100.0;
const double kPeakA = std::pow(10.0, 0.65);

// Switched on and settled on its pedal: the glide has stopped moving.
void settle(WahPedal& fx) {
    zorv::test::enable(fx);
    zorv::test::renderMono(fx, std::vector<float>(8000, 0.0f), 512);
}

}  // namespace

// Pedal → target centre and Q (limited at use, NaN as 0), and the measured
// response once settled: the +26 dB peak at the centre, with the dry half
// mixed in only above 0.65 (the raw value: 2.0 mixes, NaN does not).
TEST(WahPedal, TargetsAndSettledResponse) {
    SampleRateScope scope(44100.0f);
    const struct {
        float pedal;
        double f, q;
        bool mixed;
        double centreDb;
    } cases[] = {{0.0f, 400.0, 2.2, false, 26.0},   {0.3f, 880.0, 1.912, false, 26.0},
                 {0.65f, 1440.0, 1.576, false, 26.0}, {1.0f, 2000.0, 1.24, true, 20.40},
                 {2.0f, 2000.0, 1.24, true, 20.40},   {kNaN, 400.0, 2.2, false, 26.0},
                 {-1.0f, 400.0, 2.2, false, 26.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pedal);
        EXPECT_NEAR(WahPedal::targetFrequency(c.pedal), c.f, 1e-3);
        EXPECT_NEAR(WahPedal::targetQ(c.pedal), c.q, 1e-6);
        FxCryWah fx;
        fx.setParameter(WahPedal::kPedal, c.pedal);
        EXPECT_EQ(std::bit_cast<uint32_t>(fx.getParameter(WahPedal::kPedal)), std::bit_cast<uint32_t>(c.pedal));
        settle(fx);
        EXPECT_NEAR(fx.voice().freqNow, c.f, 1e-3 * c.f);
        const std::vector<float> h = swept::restResponse(fx, 16384);
        zorv::test::RefBiquad ref = swept::peak(c.f, c.q, kPeakA, 1.0, kFs);
        std::vector<double> expected = ref.run(zorv::test::impulse(16384));
        if (c.mixed) {
            for (double& y : expected)
                y *= 0.5;
            expected[0] += 0.5;
        }
        swept::expectResponseMatches(h, expected, kFs);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h, c.f, kFs)), c.centreDb, 0.1);
    }
}

// The glide: f = target − (target − start)·0.99^k; a new pedal starts from
// 400 Hz and Q 1.24 and reads 704.3 Hz after 100 samples. 0 frames move
// nothing.
TEST(WahPedal, Glide) {
    SampleRateScope scope(44100.0f);
    WahPedal::Voice voice;
    std::vector<float> in(1, 0.0f), out(1);
    for (int k = 1; k <= 400; ++k) {
        voice.process(in.data(), out.data(), 1, 880.0f, 1.912f, false, 44100.0f);
        EXPECT_NEAR(voice.freqNow, 880.0 - 480.0 * std::pow(0.99, k), 1e-5 * 880.0) << k;
        EXPECT_NEAR(voice.qNow, 1.912 - (1.912 - 1.24) * std::pow(0.99, k), 1e-5 * 1.912) << k;
        if (k == 100) {
            EXPECT_NEAR(voice.freqNow, 704.3, 0.05);
        }
    }
    FxCryWah fx;
    zorv::test::processEmptyBlock(fx);
    EXPECT_EQ(fx.voice().freqNow, 400.0f);
    EXPECT_EQ(fx.voice().qNow, 1.24f);
}

// The two ids give bit-identical output, pedal moves included; prepare clears
// the state words and keeps the glide.
TEST(WahPedal, TwinsAndPrepare) {
    SampleRateScope scope(44100.0f);
    FxCryWah a;
    FxCryWahVesk b;
    zorv::test::enable(a);
    zorv::test::enable(b);
    const std::vector<float> in = zorv::test::noise(6000, 3, 0.5);
    for (float pedal : {0.1f, 0.9f, 0.5f}) {
        a.setParameter(0, pedal);
        b.setParameter(0, pedal);
        const std::vector<float> ya = zorv::test::renderMono(a, in, 96), yb = zorv::test::renderMono(b, in, 96);
        for (size_t i = 0; i < ya.size(); ++i)
            ASSERT_EQ(std::bit_cast<uint32_t>(ya[i]), std::bit_cast<uint32_t>(yb[i])) << i;
    }
    const float f = a.voice().freqNow, q = a.voice().qNow;
    EXPECT_NE(a.voice().state.s1, 0.0f);
    a.sampleRateChanged();
    EXPECT_EQ(a.voice().state.s1, 0.0f);
    EXPECT_EQ(a.voice().state.s2, 0.0f);
    EXPECT_EQ(a.voice().freqNow, f);
    EXPECT_EQ(a.voice().qNow, q);
}
