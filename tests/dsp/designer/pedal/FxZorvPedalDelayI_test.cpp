/*
 * Drives a pedal delay through its public calls and checks parameter mapping, texts, rendered
 * sound and behaviour across rate and mode changes. A typical test sets a shared sample rate,
 * builds an effect, applies parameters, switches it on and then renders impulses, noise or sines.
 * The results are held against a model built in the test, or against positions and values worked
 * out by hand. The order matters: the rate comes before construction, tempo after the synced
 * settings, and settling last, since glides still under way would move the echoes. Accessors for
 * lines, filters, reader and voices expose the state that sound alone would not pin down.
 */
#include "dsp/designer/pedal/FxZorvPedalDelayI.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"

namespace {

using Fx = FxZorvPedalDelayI;
using zorv::test::SampleRateScope;

// Fed to setters to show that a NaN is stored as given and acts like the low end of the range
// where it is used: mode 0, sync on, rate 0.1.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kReverse = 0.25f;  // p0 for mode 2

std::unique_ptr<Fx> makeDelay() { return std::make_unique<Fx>(); }

// Applies the pairs in the order listed, which can matter: a mode change also runs refresh, and
// that clears the head feedbacks set before it.
void set(Fx& fx, std::initializer_list<std::pair<int32_t, float>> values) {
    for (const auto& [index, value] : values)
        fx.setParameter(index, value);
}

// Switched on past its fade, every glide settled.
void start(Fx& fx) {
    zorv::test::enable(fx);
    // Settling comes after the switch-on so that the reads start at their target delays. Without
    // it the echoes would slide toward their place and miss the exact sample positions the tests
    // expect.
    fx.settleDelays();
}

// x plus `gain` times the echo of a feedback comb whose read lags the write
// by `lag` samples, in double.
std::vector<double> referenceEcho(const std::vector<float>& x, int lag, double feedback, double gain) {
    // Works in double so that the model adds practically no rounding of its own to the comparison.
    std::vector<double> line(x.size()), y(x.size());
    double last = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        // Here `last` is still the echo of the previous sample, so each trip round the loop takes
        // lag + 1 samples. With a lag of 4799, an impulse at 0 is heard at 4799, written back at
        // 4800 and heard again at 9599.
        line[n] = feedback * last + x[n];
        // Until `lag` samples have gone by there is nothing to read, and the echo is zero instead
        // of an index below the start.
        last = n >= static_cast<size_t>(lag) ? line[n - static_cast<size_t>(lag)] : 0.0;
        y[n] = x[n] + gain * last;
    }
    return y;
}

// Takes the coefficients from the effect's own filter, so a comparison built on it judges the
// signal path and not the filter design. The design is checked apart, by magnitude and against
// freshly designed filters.
std::vector<double> throughBiquad(const FiltBiQuad& f, const std::vector<double>& x) {
    zorv::test::RefBiquad ref{f.b0, f.b1, f.b2, f.a1, f.a2};
    std::vector<double> y(x.size());
    for (size_t n = 0; n < x.size(); ++n)
        y[n] = ref.step(x[n]);
    return y;
}

// The returned function keeps a reference to the effect, which therefore has to outlive it. State
// carries over from one call to the next, as in a running stream.
zorv::test::ProcessFn monoProcess(IFxCommon& fx) {
    return [&fx](const float* in, float* out, int n) {
        // The record takes non-const pointers, hence the copy of the input; the third buffer
        // starts as the same signal. Both are allocated on each call, so this helper doesn't
        // belong under an AllocationGuard.
        std::vector<float> input(in, in + n), third(input);
        float* ins[] = {input.data()};
        float* outs[] = {out};
        float* aux[] = {third.data()};
        fx.processBlock(FxBlock{1, n, ins, outs, aux});
    };
}

// The outputs of a one- or two-channel render of `x` (both inputs x with two).
std::vector<std::vector<float>> render(IFxCommon& fx, int channels, const std::vector<float>& x, int32_t block) {
    // Returns one vector per channel, so a caller can loop over the result without asking how many
    // channels were rendered.
    if (channels == 1)
        return {zorv::test::renderMono(fx, x, block)};
    auto s = zorv::test::renderStereo(fx, x, x, block);
    return {s.left, s.right};
}

// Compares the bits, since a NaN never equals itself under ==. It also tells 0.0 from -0.0.
bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Feeds noise to an effect in direct records of `channels`, `block` frames at
// a time, until `done()` answers true after a record or `frames` have passed.
// Answers whether done() did.
bool feedUntil(IFxCommon& fx, int32_t channels, int frames, int32_t block, const std::function<bool()>& done) {
    ScopedDenormalGuard denormals;
    // Offsets wrap at 2048 inside 4096 samples, so a block of up to 2049 frames stays within the
    // source. A block of 64 at the highest offset, 2047, ends at 2111.
    const std::vector<float> source = zorv::test::noise(4096, 21, 0.5);
    std::vector<float> in0(4096), in1(4096), out0(4096), out1(4096), third(4096);
    float* ins[] = {in0.data(), in1.data()};
    float* outs[] = {out0.data(), out1.data()};
    float* aux[] = {third.data(), third.data()};
    for (int at = 0; at < frames; at += block) {
        std::copy_n(source.begin() + (at % 2048), block, in0.begin());
        // The second channel reads 1000 samples further on, so the two channels carry different
        // noise.
        std::copy_n(source.begin() + ((at + 1000) % 2048), block, in1.begin());
        fx.processBlock(FxBlock{channels, block, ins, outs, aux});
        // Asked once per record, so the answer is only as fine as the block: with 64 frames a
        // state that comes and goes inside one record is missed, with 1 frame it is caught on its
        // sample.
        if (done())
            return true;
    }
    return false;
}

// --- parameters ---------------------------------------------------------------

TEST(FxZorvPedalDelayI, ParametersAndTexts) {
    // Set before the effect is built, because construction already turns the default times into
    // samples at the current rate.
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();

    // The rows fit 6v rounded to the nearest mode with halves going up: 0.08 gives 0.48 and mode
    // 0, 1/12 gives 0.5 and mode 1, 0.25 gives 1.5 and mode 2. Values outside 0 to 1 land on the
    // end modes.
    const struct {
        float value;
        int mode;
        const wchar_t* text;
    } modes[] = {{0.08f, 0, L"Digital"},  {1.0f / 12.0f, 1, L"Analog"}, {0.25f, 2, L"Reverse"},
                 {0.5f, 3, L"Stereo"},    {4.0f / 6.0f, 4, L"Pingpong"}, {1.0f, 6, L"Multi-tap"},
                 {0.8333f, 5, L"Tape"},   {1.7f, 6, L"Multi-tap"},    {-0.2f, 0, L"Digital"},
                 {kNaN, 0, L"Digital"},   {kInf, 6, L"Multi-tap"}};
    for (const auto& m : modes) {
        fx->setParameter(Fx::kMode, m.value);
        EXPECT_EQ(fx->mode(), m.mode) << m.value;
        EXPECT_EQ(fx->getParameterText(Fx::kMode), m.text) << m.value;
        // The getter hands back the value as it was set, even where the mode was limited: 1.7
        // selects mode 6 and still reads 1.7.
        EXPECT_TRUE(sameFloat(fx->getParameter(Fx::kMode), m.value)) << "stored as given";
    }

    // Free times: (2.9v + 0.1)·fs; synced: a division at the tempo.
    const struct {
        // Free at 0.6 is 1.84 s, or 81144 samples at 44100 Hz. Synced at 120 BPM a whole note
        // lasts 2 s, or 88200 samples, and a quarter 22050.
        float sync, bpm, value, samples;
        const wchar_t* text;
        const wchar_t* syncText;
    } times[] = {{1.0f, 60.0f, 0.0f, 4410.0f, L"100ms", L"OFF"},
                 {1.0f, 60.0f, 0.6f, 81144.0f, L"1840ms", L"OFF"},
                 {1.0f, 60.0f, 1.0f, 132300.0f, L"3000ms", L"OFF"},
                 {0.0f, 120.0f, 1.0f, 88200.0f, L"1/1", L"ON"},
                 {0.0f, 120.0f, 0.6f, 22050.0f, L"1/4", L"ON"},
                 {0.49f, 120.0f, 0.6f, 22050.0f, L"1/4", L"ON"},
                 // At exactly 0.5 the time is synced while both texts read free.
                 {0.5f, 120.0f, 0.6f, 22050.0f, L"500ms", L"OFF"},
                 {kNaN, 120.0f, 0.6f, 22050.0f, L"1/4", L"ON"}};
    for (const auto& t : times) {
        fx->setParameter(Fx::kTime1, t.value);
        fx->setParameter(Fx::kTime2, t.value);
        // The times above were set under the sync and tempo of the previous row, so the expected
        // values hold only once both of these calls have run.
        fx->setParameter(Fx::kSync, t.sync);  // re-applies both times
        fx->setTempo(t.bpm);                  // and so does the tempo
        EXPECT_NEAR(fx->time1(), t.samples, 0.01f) << t.value << " sync " << t.sync;
        EXPECT_NEAR(fx->time2(), t.samples, 0.01f) << t.value << " sync " << t.sync;
        EXPECT_EQ(fx->getParameterText(Fx::kTime1), t.text) << t.value << " sync " << t.sync;
        EXPECT_EQ(fx->getParameterText(Fx::kTime2), t.text) << t.value << " sync " << t.sync;
        EXPECT_EQ(fx->getParameterText(Fx::kSync), t.syncText) << t.sync;
    }

    fx->setParameter(Fx::kRate, 0.0f);
    EXPECT_FLOAT_EQ(fx->rateTarget(), 0.1f);
    fx->setParameter(Fx::kRate, 1.0f);
    EXPECT_NEAR(fx->rateTarget(), 9.988f, 0.0005f);

    const struct {
        // Only the far side is turned down: left is 2(1 - v) and right is 2v, each held to at most
        // 1. At 0.7 that gives 0.6 and 1. The text reads 19R and not 20R because 0.7f lies just
        // under 0.7 and the product, 19.99…, is cut to a whole number.
        float value, wetLeft, wetRight;
        const wchar_t* text;
    } pans[] = {{0.5f, 1.0f, 1.0f, L"0"},   {0.25f, 1.0f, 0.5f, L"25L"}, {0.75f, 0.5f, 1.0f, L"25R"},
                {0.7f, 0.6f, 1.0f, L"19R"}, {-3.0f, 1.0f, 0.0f, L"50L"}, {9.0f, 0.0f, 1.0f, L"50R"}};
    for (const auto& p : pans) {
        fx->setParameter(Fx::kPan, p.value);
        EXPECT_FLOAT_EQ(fx->wetLeft(), p.wetLeft) << p.value;
        EXPECT_FLOAT_EQ(fx->wetRight(), p.wetRight) << p.value;
        EXPECT_EQ(fx->getParameterText(Fx::kPan), p.text) << p.value;
    }

    // The number shown is 1000v + 1 with v limited to 1, so 0.006 reads 7 and 2.0 reads 1001.
    fx->setParameter(Fx::kHeadSelection, 0.006f);
    EXPECT_EQ(fx->getParameterText(Fx::kHeadSelection), L"Mode: 7");
    fx->setParameter(Fx::kHeadSelection, 2.0f);
    EXPECT_EQ(fx->getParameterText(Fx::kHeadSelection), L"Mode: 1001");

    // Plain values read "%1.1f" of v, the others of 10v.
    for (int32_t index : {5, 11, 16, 17, 18, 19, 20, 23, 24, 27, 28, 31}) {
        fx->setParameter(index, 0.6f);
        EXPECT_EQ(fx->getParameterText(index), L"0.6") << index;
    }
    for (int32_t index : {2, 3, 6, 8, 9, 12, 14, 15}) {
        fx->setParameter(index, 0.6f);
        EXPECT_EQ(fx->getParameterText(index), L"6.0") << index;
    }

    // Indices run from 0 to 31. Outside them a set is ignored, the getter answers 0 and the text
    // is empty; 32 checks the first index past the end.
    for (int32_t index : {-1, 32, 1000}) {
        fx->setParameter(index, 0.3f);
        EXPECT_EQ(fx->getParameter(index), 0.0f) << index;
        EXPECT_EQ(fx->getParameterText(index), L"") << index;
    }
}

TEST(FxZorvPedalDelayI, DepthFollowsTheRate) {
    SampleRateScope rate(48000.0f);
    auto fx = makeDelay();
    fx->setParameter(Fx::kDepth, 1.0f);
    // Full depth is 2 ms, which is 96 samples at 48000 Hz.
    EXPECT_FLOAT_EQ(fx->depthTarget(), 96.0f);
    fx->setParameter(Fx::kDepth, 7.0f);
    EXPECT_FLOAT_EQ(fx->depthTarget(), 96.0f) << "limited at use";
    EXPECT_EQ(fx->getParameter(Fx::kDepth), 7.0f);
}

TEST(FxZorvPedalDelayI, ConstructionLeavesTheDefaultsAndSilentHeads) {
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();
    // Holds just the parameters whose default isn't zero; the loop below expects 0 for an index
    // that isn't listed.
    const std::map<int32_t, float> defaults = {{1, 1.0f},  {4, 0.6f},  {5, 0.6f},    {6, 1.0f},
                                               {7, 0.5f},  {9, 0.5f},  {10, 0.6f},   {11, 0.6f},
                                               {12, 1.0f}, {13, 0.006f}, {14, 0.5f}, {15, 0.5f}};
    for (int32_t i = 0; i < Fx::kParameterCount; ++i) {
        const auto it = defaults.find(i);
        EXPECT_EQ(fx->getParameter(i), it == defaults.end() ? 0.0f : it->second) << i;
    }
    EXPECT_EQ(fx->mode(), Fx::digital);
    EXPECT_NEAR(fx->time1(), 81144.0f, 0.01f);
    EXPECT_NEAR(fx->time2(), 81144.0f, 0.01f);
    EXPECT_EQ(fx->wetLeft(), 1.0f);
    EXPECT_EQ(fx->wetRight(), 1.0f);
    // The target stays at a plain 0 here, whereas setting the parameter to 0 gives 0.1. The two
    // states are different, and the first exists only until the rate is first set.
    EXPECT_EQ(fx->rateTarget(), 0.0f) << "p3 is never set at construction";
    // At 44100 Hz these are 0.2 ms and 0.5 ms.
    EXPECT_FLOAT_EQ(fx->jitterMinimum(), 8.82f);
    EXPECT_FLOAT_EQ(fx->jitterMaximum(), 22.05f);
    // The last call, the mode, ran refresh: the heads lost the p14 feedback.
    for (int32_t head = 0; head < Fx::kHeadCount; ++head)
        EXPECT_EQ(fx->headFeedback(head), 0.0f) << head;
    // The common feedback goes first and the single head's value then replaces it for that head
    // alone, so heads 0 and 2 keep 0.5 while head 3 ends at 0.2.
    fx->setParameter(Fx::kHeadFeedback, 0.5f);
    fx->setParameter(Fx::kHeadFeedback1 + 3, 0.2f);
    EXPECT_EQ(fx->headFeedback(0), 0.5f);
    EXPECT_EQ(fx->headFeedback(2), 0.5f);
    EXPECT_EQ(fx->headFeedback(3), 0.2f);
    fx->setParameter(Fx::kHeadTime1 + 3, 1.0f);
    // At full value this head sits 0.633 s back; the head time scales with the rate like the other
    // times.
    EXPECT_NEAR(fx->headTime(3), 0.633f * 44100.0f, 0.01f);
    EXPECT_EQ(fx->voice(0).pitchCents(), 0);
    EXPECT_TRUE(fx->voice(0).isWarm());
    EXPECT_TRUE(fx->voice(1).isWarm());
    EXPECT_EQ(fx->voice(1).rate(), 44100);
}

// --- modes 0 and 1 ----------------------------------------------------------------

// 48 kHz and p4 = 0 make time 1 exactly 4800 samples: the echo lags by 4799.
TEST(FxZorvPedalDelayI, DigitalIsTheShelfOfTheInputPlusItsEcho) {
    {
        SampleRateScope rate(44100.0f);
        auto fx = makeDelay();
        const FiltBiQuad& s = fx->shelf(0);
        // The shelf is designed for -1.8 dB at 1500 Hz. Its corner frequency shows half of that in
        // dB, -0.9, and 10 kHz is already close to the full cut.
        EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(s.b0, s.b1, s.b2, s.a1, s.a2, 1500.0, 44100.0)),
                    -0.9, 0.02);
        EXPECT_NEAR(zorv::test::toDb(zorv::test::biquadMagnitude(s.b0, s.b1, s.b2, s.a1, s.a2, 10000.0, 44100.0)),
                    -1.72, 0.02);
    }
    SampleRateScope rate(48000.0f);
    // Noise compares long stretches, while impulses with feedback show single repeats. The runs of
    // 300000 frames are longer than the longest delay, 265039 samples, so the line wraps.
    const struct {
        int channels;
        float feedback, level, pan;
        int frames;
        bool impulse;
    } cases[] = {
        {1, 0.0f, 1.0f, 0.5f, 20000, false},
        {1, 0.5f, 1.0f, 0.5f, 20000, true},  // echoes at 4799, 9599, 14399 … by 0.5^k
        {2, 0.5f, 0.8f, 0.25f, 20000, true},
        // Past the end of the line the echoes keep their time.
        {1, 0.3f, 0.7f, 0.5f, 300000, false},
        {2, 0.0f, 0.9f, 0.75f, 300000, false},
    };
    for (const auto& c : cases) {
        auto fx = makeDelay();
        // p12 has no say in this mode.
        set(*fx, {{Fx::kTime1, 0.0f}, {Fx::kTime2, 0.0f}, {Fx::kFeedback, c.feedback}, {Fx::kLevel, c.level},
                  {Fx::kPan, c.pan}, {Fx::kRightLevel, 0.3f}});
        // The model takes a whole-number lag, so the time has to be exact and not merely near: 0.1
        // s at 48000 Hz is 4800.
        ASSERT_EQ(fx->time1(), 4800.0f);
        start(*fx);
        const std::vector<float> left =
            c.impulse ? zorv::test::impulse(c.frames) : zorv::test::noise(c.frames, 5, 0.5);
        // The right side gets another noise seed, or an impulse of half the height, so that
        // crossed channels would show up.
        const std::vector<float> right = c.impulse ? zorv::test::impulse(c.frames, 0, 0.5f) : zorv::test::noise(c.frames, 6, 0.5);
        // Pan weighs the echo only in a two-channel record. With one channel the echo enters at
        // the plain level.
        const double wetLeft = c.channels == 2 ? fx->wetLeft() : 1.0;
        // The shelf comes last and covers the sum, so it colours the dry signal as well as the
        // echo.
        const auto refLeft = throughBiquad(fx->shelf(0), referenceEcho(left, 4799, c.feedback, wetLeft * c.level));
        const std::string what = std::to_string(c.channels) + " ch, feedback " + std::to_string(c.feedback);
        if (c.channels == 1) {
            const std::vector<float> out = zorv::test::renderMono(*fx, left, 1000);
            // The bound is relative because the model runs in double and the samples come out as
            // float.
            EXPECT_LT(zorv::test::relativeError(out, refLeft), 1e-5) << what;
        } else {
            const auto out = zorv::test::renderStereo(*fx, left, right, 1000);
            const auto refRight =
                throughBiquad(fx->shelf(1), referenceEcho(right, 4799, c.feedback, fx->wetRight() * c.level));
            EXPECT_LT(zorv::test::relativeError(out.left, refLeft), 1e-5) << what;
            EXPECT_LT(zorv::test::relativeError(out.right, refRight), 1e-5) << what;
        }
    }
}

TEST(FxZorvPedalDelayI, AnalogPassesItsChainUntilATempoComesAndDampsItsRepeats) {
    SampleRateScope rate(48000.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kMode, 1.0f / 12.0f}, {Fx::kTime1, 0.0f}, {Fx::kFeedback, 0.0f}, {Fx::kLevel, 0.7f}});
    start(*fx);
    // No tempo notification yet: the chain passes, the output uses the undamped read.
    const std::vector<float> x = zorv::test::noise(12000, 9, 0.5);
    const std::vector<float> out = zorv::test::renderMono(*fx, x, 512);
    // No tolerance here: the expected value is formed in float from the same product and sum, and
    // any filter left in the path would break the equality. The first 4799 samples are the bare
    // input.
    for (size_t n = 0; n < x.size(); ++n)
        ASSERT_EQ(out[n], n >= 4799 ? 0.7f * x[n - 4799] + x[n] : x[n]) << n;

    // The repeat that comes back through the loop has passed the 3500 Hz one-pole.
    auto looped = makeDelay();
    set(*looped, {{Fx::kMode, 1.0f / 12.0f}, {Fx::kTime1, 0.0f}, {Fx::kFeedback, 0.5f}, {Fx::kLevel, 0.7f}});
    start(*looped);
    const FiltOnePole& damp = looped->damping(0);
    // At 48000 Hz this comes to about 0.3675. The second echo therefore starts near 0.7 · 0.5 ·
    // 0.3675 = 0.129 at sample 9599.
    EXPECT_FLOAT_EQ(damp.b0, static_cast<float>(1.0 - std::exp(-2.0 * M_PI * 3500.0 / 48000.0)));
    const std::vector<float> echoes = zorv::test::renderMono(*looped, zorv::test::impulse(10000), 512);
    // The first echo arrives at full level because damping sits in the feedback path and not at
    // the output.
    EXPECT_EQ(echoes[4799], 0.7f);
    float damped = 0.0f, y1 = 0.0f;
    // Runs the one-pole on a unit impulse and compares its decay, sample by sample, with the
    // second echo. The last index is 9798, inside the 10000 rendered frames.
    for (int k = 0; k < 200; ++k) {
        damped = damp.b0 * (k == 0 ? 1.0f : 0.0f) - damp.a1 * y1;
        y1 = damped;
        ASSERT_FLOAT_EQ(echoes[static_cast<size_t>(9599 + k)], 0.7f * (0.5f * damped)) << k;
    }
}

TEST(FxZorvPedalDelayI, AnalogChainAfterATempoNotification) {
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kMode, 1.0f / 12.0f}, {Fx::kLevel, 0.0f}});
    // The tempo call switches the analog chain in and lowers the damping from 3500 to 3000 Hz, so
    // it has to come before the measurement.
    fx->setTempo(120.0f);
    EXPECT_EQ(fx->damping(0).cutoffHz, 3000.0f);
    EXPECT_EQ(fx->damping(1).cutoffHz, 3000.0f);
    zorv::test::enable(*fx);
    const struct {
        // With the level at 0 only the dry path is heard, which is now the chain alone. 50 Hz lies
        // an octave under its 100 Hz high-pass, 8000 Hz an octave over its 4000 Hz low-pass, and
        // 774 Hz on its small boost.
        double hz, db;
    } points[] = {{50.0, -11.3}, {774.0, 1.7}, {8000.0, -12.7}};
    for (const auto& p : points)
        EXPECT_NEAR(zorv::test::toDb(zorv::test::sineGain(monoProcess(*fx), p.hz, 44100.0)), p.db, 0.3) << p.hz;
}

// --- mode 2 -------------------------------------------------------------------------

TEST(FxZorvPedalDelayI, ReverseCrossfadesLastTheBaseFadeLength) {
    SampleRateScope rate(44100.0f);
    for (int channels : {1, 2}) {
        auto fx = makeDelay();
        // time 1 ≈ 4422.8 samples: the odd gap 4423 gives segments of 2211.
        set(*fx, {{Fx::kMode, kReverse}, {Fx::kTime1, 0.0001f}, {Fx::kFeedback, 0.3f}});
        start(*fx);
        // Guards the premise of the case: the time rounds up to 4423, which is odd, so the gap
        // does not halve evenly.
        ASSERT_EQ(std::fmod(std::ceil(fx->time1()), 2.0f), 1.0f);
        // From the prepared w = r = 0 the reader first meets the trigger
        // after about half a lap of the line.
        const ReverseReader::Crossfade& fade = fx->reverseReader().crossfade();
        // Skips the long wait in coarse blocks. It may stop in the middle of a fade, which is why
        // that first one isn't counted below.
        ASSERT_TRUE(feedUntil(*fx, channels, 200000, 64, [&fade] { return fade.active; }));
        std::vector<int> fades;
        int run = 0;
        // `idle` turns true once a sample without a fade has been seen, and `counted` records
        // whether the current fade began after that. The fade already running when the loop starts
        // is dropped, since its beginning was missed.
        bool idle = false, counted = false;
        // With segments of 2211 samples, 9000 frames span about four of them, enough for the three
        // whole fades required below.
        for (int n = 0; n < 9000; ++n) {
            // One frame per call makes the flag readable after each sample. The answer is ignored;
            // the call just advances the effect.
            feedUntil(*fx, channels, 1, 1, [] { return true; });
            if (fade.active) {
                if (run++ == 0)
                    counted = idle;  // only fades seen from their start
            } else {
                if (run > 0 && counted)
                    fades.push_back(run + 1);  // the sample that ended it was faded too
                run = 0;
                idle = true;
            }
        }
        // Without a minimum count the loop below would pass on an empty list.
        ASSERT_GE(fades.size(), 3u) << channels;
        for (int length : fades)
            EXPECT_EQ(length, 132) << channels;
    }
}

TEST(FxZorvPedalDelayI, ReverseDryTermIsTheShiftedInputThroughTheOutputLowPass) {
    SampleRateScope rate(44100.0f);
    constexpr double kRate = 44100.0;
    // 57330 frames: the first 13230 are left out as run-in, and the measured second ends exactly
    // with the render.
    const int frames = static_cast<int>(1.3 * kRate);
    const int from = static_cast<int>(0.3 * kRate);
    const int window = static_cast<int>(kRate);
    for (int channels : {1, 2}) {
        // Level 0: only the dry term, which in this mode is the voice's output.
        auto fx = makeDelay();
        set(*fx, {{Fx::kMode, kReverse}, {Fx::kLevel, 0.0f}, {Fx::kPitch, 1.0f}});
        start(*fx);
        // Full pitch is +50 cents, and 1000 Hz · 2^(50/1200) is about 1029.3 Hz. The search band
        // reaches down to 980 Hz, so an unshifted tone would be found and rejected.
        const std::vector<float> x = zorv::test::sine(1000.0, kRate, frames, 0.5);
        for (const auto& out : render(*fx, channels, x, 256))
            EXPECT_NEAR(zorv::test::peakFrequency(out.data() + from, window, 980.0, 1080.0, 0.5, kRate), 1029.3, 3.0)
                << channels;

        // At pitch 0 a treble sine loses what the 3500 Hz one-pole takes.
        auto flat = makeDelay();
        set(*flat, {{Fx::kMode, kReverse}, {Fx::kLevel, 0.0f}});
        start(*flat);
        const std::vector<float> treble = zorv::test::sine(8000.0, kRate, frames, 0.5);
        const FiltOnePole& damp = flat->damping(0);
        // The one-pole is written as a biquad with its unused coefficients at zero. 0.5 is the
        // height of the sine, so the expected level is absolute and not a gain.
        const double expected = zorv::test::toDb(0.5 * zorv::test::biquadMagnitude(damp.b0, 0, 0, damp.a1, 0, 8000.0, kRate));
        for (const auto& out : render(*flat, channels, treble, 256))
            EXPECT_NEAR(zorv::test::toneLevelDb(out.data() + from, window, 8000.0, kRate), expected, 0.5) << channels;
    }
}

TEST(FxZorvPedalDelayI, ReversePlaysWithoutAllocatingAlsoAfterARateChange) {
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kMode, kReverse}, {Fx::kTime1, 0.0f}, {Fx::kPitch, 0.9f}, {Fx::kDepth, 0.5f}, {Fx::kRate, 0.5f}});
    start(*fx);
    const std::vector<float> x = zorv::test::noise(4096, 4, 0.5);
    std::vector<float> l(4096), r(4096), a(4096);
    float* ins[] = {const_cast<float*>(x.data()), const_cast<float*>(x.data())};
    float* outs[] = {l.data(), r.data()};
    float* aux[] = {a.data(), a.data()};
    ScopedDenormalGuard denormals;
    // 44100 is already in force, so the first pass measures the effect as built; the next two go
    // up and then down in rate.
    for (float fs : {44100.0f, 96000.0f, 32000.0f}) {
        if (fs != 44100.0f) {
            // The new rate is given first and the notice to rebuild follows. Both stay outside the
            // guard, which covers processing alone.
            fx->setSampleRate(fs);
            fx->sampleRateChanged();
        }
        for (int round = 0; round < 3; ++round) {
            // Lives for one round, after the buffers and any rate change are done. Several rounds
            // repeat the sizes on an effect that has already run.
            zorv::test::AllocationGuard guard;
            // Mixes very short, odd and full-length records, and changes the channel count between
            // neighbours. The largest, 4096, is also the length of the buffers.
            for (int n : {1, 17, 64, 96, 512, 1000, 4096, 333})
                for (int channels : {2, 1})
                    fx->processBlock(FxBlock{channels, n, ins, outs, aux});
        }
    }
}

// --- modes 3 and 4 -------------------------------------------------------------------

// Synced at 120 BPM and 48 kHz: time 1 "1/4" = 24000, time 2 "1/16d" = 9000.
// Pan, shape and pitch are set but have no say; there is no filter.
TEST(FxZorvPedalDelayI, StereoAndPingpongLines) {
    SampleRateScope rate(48000.0f);
    // At 120 BPM a quarter lasts 0.5 s, or 24000 samples, and a dotted sixteenth 0.1875 s, or
    // 9000.
    constexpr int T1 = 24000, T2 = 9000;
    const float level = 0.8f, right = 0.6f, fb = 0.5f, fb2 = 0.25f;
    struct Echo {
        int channel, at;
        float value;
    };
    // In the pingpong case the impulse leaves the left line at 23999, enters the right one a
    // sample later scaled by fb2, and comes out at 32999. Going back into the left line scales it
    // by fb, for 56999. The levels apply at the outputs only, so they don't build up from one
    // crossing to the next.
    const struct {
        const char* name;
        float mode;
        int channels;
        float leftIn, rightIn;
        // Ends shortly after the last listed echo and before the next would fall due, so the list
        // is complete for the rendered stretch.
        int frames;
        std::vector<Echo> echoes;
    } cases[] = {
        {"stereo",
         0.5f,
         2,
         1.0f,
         1.0f,
         2 * T1 + 100,
         {{0, 0, 1.0f},
          {0, T1 - 1, level},
          {0, 2 * T1 - 1, fb * level},
          {1, 0, 1.0f},
          {1, T2 - 1, right},
          {1, 2 * T2 - 1, fb2 * right},
          {1, 3 * T2 - 1, fb2 * fb2 * right},
          {1, 4 * T2 - 1, fb2 * fb2 * fb2 * right},
          {1, 5 * T2 - 1, fb2 * fb2 * fb2 * fb2 * right}}},
        {"pingpong",
         4.0f / 6.0f,
         2,
         1.0f,
         0.0f,
         2 * T1 + 2 * T2 + 100,
         {{0, 0, 1.0f},
          {0, T1 - 1, level},
          {1, T1 + T2 - 1, fb2 * right},
          {0, 2 * T1 + T2 - 1, fb2 * fb * level},
          {1, 2 * T1 + 2 * T2 - 1, fb2 * fb * fb2 * right}}},
        // One channel: both lines take the input and both outputs sum into it.
        {"stereo, one channel",
         0.5f,
         1,
         1.0f,
         0.0f,
         2 * T1 + 100,
         {{0, 0, 1.0f},
          {0, T2 - 1, level},
          {0, 2 * T2 - 1, fb2 * level},
          {0, T1 - 1, level},
          {0, 3 * T2 - 1, fb2 * fb2 * level},
          {0, 4 * T2 - 1, fb2 * fb2 * fb2 * level},
          {0, 5 * T2 - 1, fb2 * fb2 * fb2 * fb2 * level},
          {0, 2 * T1 - 1, fb * level}}},
    };
    for (const auto& c : cases) {
        auto fx = makeDelay();
        set(*fx, {{Fx::kMode, c.mode},
                  {Fx::kSync, 0.0f},
                  {Fx::kTime1, 0.6f},
                  {Fx::kTime2, 0.25f},
                  {Fx::kFeedback, fb},
                  {Fx::kFeedback2, fb2},
                  {Fx::kLevel, level},
                  {Fx::kRightLevel, right},
                  {Fx::kPan, 0.1f},
                  {Fx::kShape, 1.0f},
                  {Fx::kPitch, 1.0f}});
        // Sent after sync and both times, so that the divisions are worked out at 120 BPM before
        // the glides are settled.
        fx->setTempo(120.0f);
        ASSERT_EQ(fx->time1(), static_cast<float>(T1));
        ASSERT_EQ(fx->time2(), static_cast<float>(T2));
        start(*fx);
        std::vector<std::vector<float>> out;
        if (c.channels == 1) {
            // With one channel the right level has no say either: the expected echoes of both
            // lines carry `level`.
            out.push_back(zorv::test::renderMono(*fx, zorv::test::impulse(c.frames, 0, c.leftIn), 1000));
        } else {
            auto s = zorv::test::renderStereo(*fx, zorv::test::impulse(c.frames, 0, c.leftIn),
                                              zorv::test::impulse(c.frames, 0, c.rightIn), 1000);
            out = {s.left, s.right};
        }
        // Keyed by sample, so two echoes on the same sample would overwrite and not add. The
        // chosen times keep them apart: the second line answers at 8999, 17999, 26999 and so on,
        // the first at 23999 and 47999.
        std::vector<std::map<int, float>> expected(out.size());
        for (const Echo& e : c.echoes)
            if (e.value != 0.0f)
                expected[static_cast<size_t>(e.channel)][e.at] = e.value;
        for (size_t ch = 0; ch < out.size(); ++ch) {
            for (int n = 0; n < c.frames; ++n) {
                const auto it = expected[ch].find(n);
                // A sample without a listed echo has to be zero, which also shows that no filter
                // tail or interpolation spreads the impulses.
                const float want = it == expected[ch].end() ? 0.0f : it->second;
                ASSERT_FLOAT_EQ(out[ch][static_cast<size_t>(n)], want) << c.name << " channel " << ch << " at " << n;
            }
        }
    }
}

// Until their heads play, the tape modes pass the input through.
TEST(FxZorvPedalDelayI, TapeModesPassTheInput) {
    SampleRateScope rate(44100.0f);
    for (float mode : {5.0f / 6.0f, 1.0f}) {
        auto fx = makeDelay();
        set(*fx, {{Fx::kMode, mode}, {Fx::kDepth, 1.0f}, {Fx::kRate, 1.0f}});
        // No settling is needed, since the output is expected to equal the input whatever the
        // glides do.
        zorv::test::enable(*fx);
        const std::vector<float> left = zorv::test::noise(3000, 1, 0.5), right = zorv::test::noise(3000, 2, 0.5);
        EXPECT_EQ(zorv::test::renderMono(*fx, left, 100), left) << mode;
        const auto out = zorv::test::renderStereo(*fx, left, right, 100);
        EXPECT_EQ(out.left, left) << mode;
        EXPECT_EQ(out.right, right) << mode;
    }
}

// --- lifecycle ------------------------------------------------------------------------

TEST(FxZorvPedalDelayI, RefreshClearsTheLinesAndNothingElse) {
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kTime1, 0.0f}, {Fx::kTime2, 0.1f}, {Fx::kDepth, 0.5f}, {Fx::kRate, 0.5f}});
    // Each of the three renders moves the part its mode uses: the main lines, the stereo lines,
    // then the backward reader. The positions saved below are thus taken from an effect that has
    // run in these modes.
    zorv::test::enable(*fx);
    const std::vector<float> x = zorv::test::noise(6000, 2, 0.5);
    zorv::test::renderStereo(*fx, x, x);
    fx->setParameter(Fx::kMode, 0.5f);
    zorv::test::renderStereo(*fx, x, x);
    fx->setParameter(Fx::kMode, kReverse);
    zorv::test::renderStereo(*fx, x, x);
    // Taken just before the call, because refresh should leave positions, delays and the backward
    // index where they are.
    const int32_t mainAt = fx->mainLine(0).writePosition(), stereoAt = fx->stereoLine(1).writePosition();
    const float mainDelay = fx->mainLine(0).current(), stereoDelay = fx->stereoLine(1).current();
    const int32_t backward = fx->reverseReader().backwardIndex();
    fx->refresh();
    // Scans the full capacity, not just the part within the current delay, since a longer time set
    // later would reach the older samples.
    for (const DelayLine* line : {&fx->mainLine(0), &fx->mainLine(1), &fx->stereoLine(0), &fx->stereoLine(1)})
        for (int32_t i = 0; i < line->capacity(); ++i)
            ASSERT_EQ(line->samples()[i], 0.0f) << i;
    EXPECT_EQ(fx->mainLine(0).writePosition(), mainAt);
    EXPECT_EQ(fx->mainLine(1).writePosition(), mainAt);
    EXPECT_EQ(fx->stereoLine(1).writePosition(), stereoAt);
    EXPECT_EQ(fx->mainLine(0).current(), mainDelay);
    EXPECT_EQ(fx->stereoLine(1).current(), stereoDelay);
    EXPECT_EQ(fx->reverseReader().backwardIndex(), backward);
}

// A rate change keeps what depends on the rate true to its setting: times in
// seconds, depth, the shelves and every filter already designed. It also ends
// a running crossfade, whose indices belong to the ramp of the old rate.
TEST(FxZorvPedalDelayI, PrepareFollowsTheNewRateAndEndsACrossfade) {
    SampleRateScope rate(96000.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kMode, kReverse}, {Fx::kTime1, 0.001f}, {Fx::kDepth, 0.5f}});
    start(*fx);
    // Into a crossfade, past the length of a 44100 Hz ramp.
    const ReverseReader::Crossfade& fade = fx->reverseReader().crossfade();
    // Single frames stop it right after the index passes 200. A fade at 44100 Hz lasts 132
    // samples, so keeping this index after the change would point past the shorter ramp.
    ASSERT_TRUE(feedUntil(*fx, 2, 300000, 1, [&fade] { return fade.active && fade.fadeIn > 200; }));

    // The shared rate changes first and the effect is told second, so that it rebuilds at the new
    // value.
    const auto changeRate = [&fx](float fs) {
        LibCommon::setSharedSampleRate(fs);
        fx->sampleRateChanged();
    };
    changeRate(44100.0f);
    EXPECT_FALSE(fx->reverseReader().crossfade().active);
    EXPECT_EQ(fx->reverseReader().backwardIndex(), 0);
    EXPECT_EQ(fx->mainLine(0).writePosition(), 0);
    EXPECT_EQ(fx->mainLine(1).writePosition(), 0);
    EXPECT_EQ(fx->voice(0).rate(), 44100);
    // Nothing is compared here; the render makes the reader run on from its reset state before the
    // next change.
    zorv::test::renderStereo(*fx, zorv::test::noise(20000, 8, 0.5), zorv::test::noise(20000, 9, 0.5), 64);

    set(*fx, {{Fx::kTime1, 0.6f}, {Fx::kTime2, 0.6f}});
    changeRate(96000.0f);
    // The setting of 0.6 still means 1.84 s, now 176640 samples, and the text below keeps its
    // 1840ms.
    EXPECT_NEAR(fx->time1(), 176640.0f, 0.02f);
    EXPECT_NEAR(fx->time2(), 176640.0f, 0.02f);
    EXPECT_EQ(fx->getParameterText(Fx::kTime1), L"1840ms");
    EXPECT_FLOAT_EQ(fx->depthTarget(), 96.0f);
    // Designed after the rate change on purpose: the setters take no rate, so the expected filters
    // have to be made while the new one is in force.
    FiltBiQuad shelf;
    shelf.setHighShelf(-1.8000004f, 1500.0f, 1.0f);
    zorv::test::expectSameBiquad(fx->shelf(0), shelf, "shelf at 96 kHz");
    zorv::test::expectSameBiquad(fx->shelf(1), shelf, "right shelf at 96 kHz");
    FiltOnePole damping;
    // No tempo has been sent in this test yet, so 3500 Hz still applies; after the tempo call
    // below it is 3000 Hz.
    damping.setCutoff(3500.0f);
    EXPECT_EQ(fx->damping(0).b0, damping.b0);
    EXPECT_EQ(fx->damping(1).a1, damping.a1);

    // Once a tempo has come, the Analog chain and the 3000 Hz damping follow too.
    fx->setTempo(100.0f);
    changeRate(48000.0f);
    damping.setCutoff(3000.0f);
    EXPECT_EQ(fx->damping(0).b0, damping.b0);
    EXPECT_EQ(fx->damping(1).a1, damping.a1);
    // The stages in playing order: high-pass, cut, boost, low-pass. A row with neither flag set is
    // a peak filter.
    const struct {
        float gainDb, hz, q;
        bool highPass, lowPass;
    } chain[] = {{0.0f, 100.0f, 1.0f, true, false},
                 {-4.05f, 251.0f, 1.0f, false, false},
                 {1.92f, 774.0f, 0.38f, false, false},
                 {0.0f, 4000.0f, 1.0f, false, true}};
    for (int32_t k = 0; k < 4; ++k) {
        FiltBiQuad stage;
        const auto& c = chain[k];
        c.highPass ? stage.setHighPass(c.gainDb, c.hz, c.q)
                   : c.lowPass ? stage.setLowPass(c.gainDb, c.hz, c.q) : stage.setPeak(c.gainDb, c.hz, c.q);
        zorv::test::expectSameBiquad(fx->analogStage(0, k), stage, "left chain at 48 kHz");
        zorv::test::expectSameBiquad(fx->analogStage(1, k), stage, "right chain at 48 kHz");
    }
}

// --- bad input ----------------------------------------------------------------------------

TEST(FxZorvPedalDelayI, ValuesAreLimitedWhereTheyAreUsed) {
    SampleRateScope rate(44100.0f);
    auto fx = makeDelay();
    // The rows run in order on one effect without a reset, so each check looks only at what its
    // own row has just set.
    const struct {
        int32_t index;
        float value;
        std::function<void(Fx&)> check;
    } cases[] = {
        {Fx::kRate, kNaN, [](Fx& f) { EXPECT_FLOAT_EQ(f.rateTarget(), 0.1f); }},
        {Fx::kRate, 5.0f, [](Fx& f) { EXPECT_NEAR(f.rateTarget(), 9.988f, 0.0005f); }},
        {Fx::kPitch, 3.0f, [](Fx& f) { EXPECT_EQ(f.voice(1).pitchCents(), 50); }},
        {Fx::kPitch, -kInf, [](Fx& f) { EXPECT_EQ(f.voice(0).pitchCents(), -50); }},
        {Fx::kPitch, 0.6f, [](Fx& f) { EXPECT_EQ(f.voice(0).pitchCents(), 10); }},
        {Fx::kHeadFeedback, -1.0f, [](Fx& f) { EXPECT_EQ(f.headFeedback(1), 0.0f); }},
        {Fx::kHeadFeedback1 + 1, 4.0f, [](Fx& f) { EXPECT_EQ(f.headFeedback(1), 1.0f); }},
        {Fx::kHeadJitter, kNaN,
         [](Fx& f) {
             EXPECT_FLOAT_EQ(f.jitterMinimum(), 4.41f);
             EXPECT_FLOAT_EQ(f.jitterMaximum(), 13.23f);
         }},
        {Fx::kHeadTime1, 2.0f, [](Fx& f) { EXPECT_NEAR(f.headTime(0), 0.177f * 44100.0f, 0.01f); }},
        {Fx::kTime1, kInf, [](Fx& f) { EXPECT_EQ(f.time1(), 132300.0f); }},
        {Fx::kTime2, -2.0f, [](Fx& f) { EXPECT_NEAR(f.time2(), 4410.0f, 0.001f); }},
    };
    for (const auto& c : cases) {
        // Pitch shows the pattern: 3.0 is held to 1 and gives +50 cents, minus infinity to 0 and
        // gives -50, while 0.6 lies inside the range and gives +10.
        fx->setParameter(c.index, c.value);
        c.check(*fx);
        // Limiting leaves the stored value alone. The comparison is by bits so that the NaN rows
        // can pass.
        EXPECT_TRUE(sameFloat(fx->getParameter(c.index), c.value)) << c.index;
        EXPECT_FALSE(fx->getParameterText(c.index).empty()) << c.index;
    }
}

// A time the line cannot hold plays at the longest delay the bound allows
// (and shows it); a tempo so fast that a division falls under one sample
// plays one sample.
TEST(FxZorvPedalDelayI, TimesStayInsideTheLine) {
    {
        SampleRateScope rate(96000.0f);
        auto fx = makeDelay();
        fx->setParameter(Fx::kTime1, 1.0f);
        // Three seconds at 96000 Hz would be 288000 samples. The text follows the limited time:
        // 265039 / 96000 is about 2.761 s.
        EXPECT_EQ(fx->time1(), 265039.0f);
        EXPECT_EQ(fx->getParameterText(Fx::kTime1), L"2761ms");
    }
    SampleRateScope rate(48000.0f);
    auto fx = makeDelay();
    set(*fx, {{Fx::kSync, 0.0f}, {Fx::kTime1, 1.0f}, {Fx::kTime2, 1.0f}});
    // At 40 BPM a whole note lasts 6 s, again 288000 samples at 48000 Hz, so the synced path meets
    // the same limit.
    fx->setTempo(40.0f);
    EXPECT_EQ(fx->time1(), 265039.0f);
    EXPECT_EQ(fx->time2(), 265039.0f);
    set(*fx, {{Fx::kTime1, 0.0f}, {Fx::kTime2, 0.0f}});
    // A whole note now lasts 11.52 samples, and the division at value 0 falls below one.
    fx->setTempo(1e6f);
    EXPECT_EQ(fx->time1(), 1.0f);
    EXPECT_EQ(fx->time2(), 1.0f);
}

// Empty records change nothing; channels past two pass through; a record
// longer than 4096 frames plays as its pieces would.
TEST(FxZorvPedalDelayI, OddRecordsPlayAsTheirPieces) {
    SampleRateScope rate(44100.0f);
    for (float mode : {0.0f, kReverse, 0.5f}) {
        // Two equal effects get the same settings and input and differ only in how the records are
        // cut, so any difference in output comes from the cutting.
        auto whole = makeDelay();
        auto pieces = makeDelay();
        for (Fx* fx : {whole.get(), pieces.get()}) {
            set(*fx, {{Fx::kMode, mode}, {Fx::kTime1, 0.05f}, {Fx::kTime2, 0.02f}, {Fx::kDepth, 0.3f}, {Fx::kRate, 0.6f},
                      {Fx::kPitch, 0.8f}});
            zorv::test::enable(*fx);
        }
        const int total = 10300;
        std::vector<std::vector<float>> in = {zorv::test::noise(total, 1, 0.5), zorv::test::noise(total, 2, 0.5),
                                              zorv::test::noise(total, 3, 0.5)};
        // Filled with 9, well outside the noise, so a sample that just one of the two effects
        // wrote stands out.
        std::vector<std::vector<float>> outWhole(3, std::vector<float>(total, 9.0f)), outPieces(outWhole);
        std::vector<float> third(total);
        ScopedDenormalGuard denormals;
        // Inputs and outputs move along with `at`, while the third buffer is read from its start
        // each time and so has to hold the longest record.
        const auto run = [&](Fx& fx, std::vector<std::vector<float>>& out, int32_t channels, int at, int32_t frames) {
            float* ins[] = {in[0].data() + at, in[1].data() + at, in[2].data() + at};
            float* outs[] = {out[0].data() + at, out[1].data() + at, out[2].data() + at};
            float* aux[] = {third.data(), third.data(), third.data()};
            fx.processBlock(FxBlock{channels, frames, ins, outs, aux});
        };
        // Neither a record of no frames nor one of no channels may advance the state. If one did,
        // the outputs would part from those of the second effect, which never gets such records.
        run(*whole, outWhole, 3, 0, 0);
        run(*whole, outWhole, 0, 0, 512);
        run(*whole, outWhole, 3, 0, 10000);
        run(*whole, outWhole, 0, 0, 0);
        run(*whole, outWhole, 3, 10000, 300);
        // 4096 + 4096 + 1808 makes up the 10000-frame record, and the 300 after it match the
        // second one.
        const std::pair<int, int32_t> split[] = {{0, 4096}, {4096, 4096}, {8192, 1808}, {10000, 300}};
        for (const auto& [at, frames] : split)
            run(*pieces, outPieces, 2, at, frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 0; n < total; ++n)
                ASSERT_EQ(outWhole[static_cast<size_t>(ch)][static_cast<size_t>(n)],
                          outPieces[static_cast<size_t>(ch)][static_cast<size_t>(n)])
                    << "mode " << mode << " channel " << ch << " at " << n;
        // The third channel is handed on unchanged, sample for sample, while the first two are
        // processed.
        EXPECT_EQ(outWhole[2], in[2]) << mode;
    }
}

// At the host rates above 96 kHz every mode reads inside its lines, with the
// longest times, the deepest modulation and full feedback (ASan watches).
TEST(FxZorvPedalDelayI, EveryModePlaysAtTheHighestRates) {
    for (float fs : {176400.0f, 192000.0f}) {
        SampleRateScope rate(fs);
        auto fx = makeDelay();
        // One effect goes through the modes in turn, so each starts from the positions the one
        // before left behind. A time of 1.0 asks for 3 s, 529200 samples at 176400 Hz, far more
        // than the 265039 found as the limit above.
        for (float mode : {0.0f, 1.0f / 12.0f, kReverse, 0.5f, 4.0f / 6.0f, 5.0f / 6.0f, 1.0f}) {
            set(*fx, {{Fx::kMode, mode}, {Fx::kTime1, 1.0f}, {Fx::kTime2, 1.0f}, {Fx::kDepth, 1.0f}, {Fx::kRate, 1.0f},
                      {Fx::kFeedback, 1.0f}, {Fx::kFeedback2, 1.0f}});
            zorv::test::enable(*fx);
            // Blocks of 4096 frames let the reads and writes cover long stretches within a single
            // call.
            const auto out = zorv::test::renderStereo(*fx, zorv::test::noise(8192, 5, 0.5), zorv::test::noise(8192, 6, 0.5), 4096);
            for (size_t n = 0; n < out.left.size(); ++n)
                ASSERT_TRUE(std::isfinite(out.left[n]) && std::isfinite(out.right[n])) << fs << " mode " << mode;
        }
    }
}

}  // namespace
