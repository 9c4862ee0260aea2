/*
 * Checks two swept filters steered by an envelope follower, both reached through a shared base
 * class, at a rate of 44100 Hz. Knob values are compared with the settings and texts they lead to.
 * Rendered blocks then show where the follower and the sweep end up, what the response is at rest,
 * and what the caller's input buffer holds afterwards. Each test opens its SampleRateScope before
 * building an effect, and no instance passes from one test to another.
 */
#include "dsp/pedals/dynamics/MuTronFilter.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "tests/dsp/pedals/dynamics/SweptFilterRig.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::SampleRateScope;
namespace swept = zorv::test::swept;

namespace {

// As a knob value NaN is expected to act like the bottom of the range, so its rows below repeat
// those of a low setting.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr double kFs = 44100.0;

// Returns the base type so that one loop can put the same expectations to both classes; true
// selects FxMuTronIII.
std::unique_ptr<MuTronFilter> make(bool three) {
    if (three)
        return std::make_unique<FxMuTronIII>();
    return std::make_unique<FxMuTron>();
}

}  // namespace

// The range switch of both classes, and the texts of mode, range and
// direction.
TEST(MuTronFilter, RangesAndTexts) {
    SampleRateScope scope(44100.0f);
    // The two classes run opposite ways: past the switch FxMuTron goes down to 100..1200 Hz, while
    // FxMuTronIII goes up to 200..3000 Hz. The row at 0.5 pins the edge: the text is already HIGH
    // for both and FxMuTron has switched, but FxMuTronIII still has its lower range.
    const struct {
        float v;
        float low, high, lowIII, highIII;
        const wchar_t* text;
    } ranges[] = {{0.4f, 200, 3000, 100, 1200, L"LOW"},
                  {0.5f, 100, 1200, 100, 1200, L"HIGH"},
                  {0.6f, 100, 1200, 200, 3000, L"HIGH"},
                  {kNaN, 200, 3000, 100, 1200, L"LOW"}};
    for (const auto& r : ranges) {
        for (bool three : {false, true}) {
            auto fx = make(three);
            fx->setParameter(MuTronFilter::kRange, r.v);
            EXPECT_EQ(fx->settings().sweepLowHz, three ? r.lowIII : r.low) << r.v << three;
            EXPECT_EQ(fx->settings().sweepHighHz, three ? r.highIII : r.high) << r.v << three;
            EXPECT_EQ(fx->getParameterText(MuTronFilter::kRange), r.text);
        }
    }
    // The mode edge at 0.45 belongs to BP, and the very next float is HP. Direction is different:
    // exactly 0.5 already reads UP. Index -1 must give the fallback text whatever value was sent
    // to it.
    const struct {
        int32_t index;
        float v;
        const wchar_t* text;
    } texts[] = {{0, 0.3f, L"LP"},  {0, 0.4f, L"BP"},  {0, 0.45f, L"BP"}, {0, std::nextafter(0.45f, 1.0f), L"HP"},
                 {0, 0.6f, L"HP"},  {0, 0.7f, L"N"},   {0, kNaN, L"LP"},  {4, 0.4f, L"DOWN"},
                 {4, 0.5f, L"UP"},  {1, 0.5f, L"5.0"}, {-1, 0.7f, L"0.0"}};
    for (const auto& t : texts) {
        FxMuTron fx;
        fx.setParameter(t.index, t.v);
        EXPECT_EQ(fx.getParameterText(t.index), t.text) << t.index << " " << t.v;
    }
    // Q is linear in the knob, 2 + 6·v, so 0.5 gives 5. The input gain is linear in decibels, −12
    // + 20·v, so 0.5 gives −2 dB, a factor of 0.7943.
    const struct {
        float v, q, gain;
    } maps[] = {{0.0f, 2.0f, 0.2511886f}, {0.5f, 5.0f, 0.7943282f}, {1.0f, 8.0f, 2.5118864f}, {kNaN, 2.0f, 0.2511886f}};
    for (const auto& m : maps) {
        FxMuTronIII fx;
        fx.setParameter(MuTronFilter::kResonance, m.v);
        fx.setParameter(MuTronFilter::kSensitivity, m.v);
        EXPECT_NEAR(fx.settings().resonanceQ, m.q, 1e-6);
        EXPECT_NEAR(fx.settings().inputGain, m.gain, 1e-5 * m.gain);
    }
}

// A DC input of 0.5 settles the follower at 0.35153 (1184.3 Hz), the
// detector peak flat at DC; a loud step stays in range.
TEST(MuTronFilter, TrackingAndLoudInput) {
    SampleRateScope scope(44100.0f);
    for (bool three : {false, true}) {
        auto fx = make(three);
        zorv::test::enable(*fx);
        // Two seconds of DC let the follower settle. The expected frequency follows from the
        // envelope: 200 + 0.35153·2800 = 1184.3 Hz.
        zorv::test::renderMono(*fx, std::vector<float>(88200, 0.5f), 512);
        EXPECT_NEAR(fx->envelope(), 0.35153, 1e-4);
        EXPECT_NEAR(fx->frequency(), 1184.3, 0.15);
    }
    // Here 0.4 is DOWN and 0.6 is UP. The envelope passes 1, so the sweep has to stop exactly at
    // the end opposite its resting place: DOWN at 3000 Hz, UP at 200 Hz.
    for (float direction : {0.4f, 0.6f}) {
        FxMuTron fx;
        fx.setParameter(MuTronFilter::kDirection, direction);
        fx.setParameter(MuTronFilter::kSensitivity, 1.0f);
        zorv::test::enable(fx);
        std::vector<float> in(20000, 4.0f);
        const std::vector<float> out = zorv::test::renderMono(fx, in, 100);
        EXPECT_GT(fx.envelope(), 1.0f);
        EXPECT_EQ(fx.frequency(), direction < 0.5f ? 3000.0f : 200.0f);
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 1000.0f);
    }
}

// At rest the filter sits at the bottom ("DOWN") or the top ("UP"), and the
// whole response matches the composite in double: the 200 Hz low band plus
// the swept filter on the 200 Hz high band ("N": half the high band plus
// half the filter). The scaled peak is flat at 3/(2P) and 1.5·P at f.
TEST(MuTronFilter, RestResponse) {
    SampleRateScope scope(44100.0f);
    enum Kind { low, band, high, mixed };
    const struct {
        float mode, direction;
        double f;
        Kind kind;
    } cases[] = {{0.4f, 0.6f, 3000.0, band}, {0.4f, 0.4f, 200.0, band}, {0.3f, 0.6f, 3000.0, low},
                 {0.5f, 0.6f, 3000.0, high}, {0.8f, 0.6f, 3000.0, mixed}};
    // With p = 7.943 the scale 1.5/p is 0.18884, the level far from the peak, and the level at the
    // peak is p²·1.5/p = 11.915.
    const double p = std::pow(10.0, 0.9), q = 5.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.direction);
        FxMuTron fx;
        fx.setParameter(MuTronFilter::kMode, c.mode);
        fx.setParameter(MuTronFilter::kDirection, c.direction);
        const int frames = 32768;
        // The probe is only 1e-5 high, so the follower hardly moves and the sweep acts as a fixed
        // filter. The frequency read after the render confirms that it stayed at rest.
        const std::vector<float> h = swept::restResponse(fx, frames);
        EXPECT_NEAR(fx.frequency(), c.f, 0.05);
        // The peak design takes half the Q and serves both band and mixed. The variable hides the
        // namespace alias, yet swept:: still resolves, because a name before :: is looked up only
        // among namespaces and types.
        zorv::test::RefBiquad swept = c.kind == low    ? swept::lowPass(c.f, q, kFs)
                                      : c.kind == high ? swept::highPass(c.f, q, kFs)
                                                       : swept::peak(c.f, q / 2.0, p, 1.5 / p, kFs);
        zorv::test::RefBiquad lowBand = swept::lowPass(200.0, 0.7, kFs), highBand = swept::highPass(200.0, 0.7, kFs);
        std::vector<double> ref(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const double x = i == 0 ? 1.0 : 0.0;
            // Both filters carry state, so each steps exactly once per sample, the high band first
            // because it feeds the swept filter.
            const double hb = highBand.step(x), y = swept.step(hb);
            ref[static_cast<size_t>(i)] = (c.kind == mixed ? 0.5 * hb + 0.5 * y : y) + lowBand.step(x);
        }
        swept::expectResponseMatches(h, ref, kFs);
        if (c.kind == band && c.f == 3000.0) {
            EXPECT_NEAR(swept::magnitude(swept, 10.0, kFs), 0.18884, 1e-4);
            EXPECT_NEAR(swept::magnitude(swept, c.f, kFs), 11.915, 1e-3);
            // 11.915 is 21.52 dB; the low band adds next to nothing at 3000 Hz.
            EXPECT_NEAR(zorv::test::toDb(zorv::test::responseMagnitude(h, c.f, kFs)), 21.52, 0.15);
        }
    }
}

// After a block the caller's input holds its low band: the 200 Hz low-pass
// of what came in, bit for bit.
TEST(MuTronFilter, InputBufferHoldsLowBand) {
    SampleRateScope scope(44100.0f);
    FxMuTron fx;
    zorv::test::enable(fx);
    std::vector<float> input = zorv::test::noise(512, 17, 0.5), expected(512), output(512), third(input);
    FiltBiQuad lowPass;
    lowPass.setLowPass(0.0f, 200.0f, 0.7f);
    // The reference must be taken before processBlock, which overwrites input.
    lowPass.process(input.data(), expected.data(), 512);
    float* inputs[] = {input.data()};
    float* outputs[] = {output.data()};
    float* aux[] = {third.data()};
    fx.processBlock(FxBlock{1, 512, inputs, outputs, aux});
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(input[i]), std::bit_cast<uint32_t>(expected[i])) << i;
}
