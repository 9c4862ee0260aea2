/*
 * Checks the spring reverb engine from its all-pass sections up to whole renders: parameter
 * mappings and texts, filter designs, loop timing, half-rate running, block-size independence,
 * reset and rate changes. Parameters are set as raw values around 0 to 1 and compared with the
 * derived settings the engine exposes. Sound is tested by rendering impulses or noise and
 * comparing sample positions or raw bytes. The sample rate comes from a scope object, so an engine
 * or a reference filter takes the rate in force where it is built or prepared.
 */
#include "dsp/pedals/delay/springrevb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "tests/dsp/pedals/delay/SpringRig.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::firstDifference;
using zorv::test::renderInBlocks;
using zorv::test::SampleRateScope;

constexpr double kPi = 3.14159265358979323846;

// output − input of a mono run.
std::vector<float> wetOf(const std::vector<float>& out, const std::vector<float>& in) {
    // The engine passes its input at full level even at mix 1, so subtracting it leaves the wet
    // part. With an impulse the dry sample cancels exactly, and the result stays zero until the
    // first wet sample arrives.
    std::vector<float> wet(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        wet[i] = out[i] - in[i];
    return wet;
}

size_t firstNonZero(const std::vector<float>& x) {
    // Returns x.size() when all samples are zero, so a silent run fails an index comparison
    // instead of passing.
    return static_cast<size_t>(std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
}

// An engine set for the loop experiments: no room, all wet.
std::unique_ptr<springrevb> loopEngine(float feedback = 0.5f) {
    // The rate scope must already be open, since the engine picks up the rate here. The feedback
    // argument is the raw parameter: 0 still means a loop gain of 0.6, and 1 means 0.95.
    auto e = std::make_unique<springrevb>();
    e->setParameter(springrevb::kRoomWet, 0.0f);
    e->setParameter(springrevb::kMix, 1.0f);
    e->setParameter(springrevb::kFeedback, feedback);
    return e;
}

// The engine keeps its state between calls, so tests that compare renders build a new engine or
// call reset() first.
std::vector<float> monoRun(springrevb& e, const std::vector<float>& in, std::vector<int32_t> blocks = {256}) {
    return renderInBlocks(e, {in}, blocks)[0];
}

TEST(SprAllPassVesk, TickClearAndBlock) {
    sprAllPassVesk s;
    s.setCoefficients(0.5, 0.25, 0.125, -0.5, 0.25);
    EXPECT_EQ(s.tick(1.0), 0.5);
    // With x1 = 1 and y1 = 0.5 from the first tick, the result is b1 × 1 − a1 × 0.5 = 0.25 + 0.25
    // = 0.5. The coefficients are binary fractions, so exact comparison holds.
    EXPECT_EQ(s.tick(0.0), 0.25 - (-0.5 * 0.5));
    EXPECT_EQ(s.x1, 0.0);
    EXPECT_EQ(s.x2, 1.0);
    EXPECT_EQ(s.y2, 0.5);

    sprAllPassVesk kept = s;
    kept.clearState();
    EXPECT_EQ(kept.tick(1.0), 0.5);  // coefficients kept, states gone

    // Unlike clearState(), clear() also replaces the coefficients, so a unit input now gives 3.0
    // instead of 0.5.
    s.clear();
    EXPECT_EQ(s.tick(1.0), 3.0);  // the set-up form
    EXPECT_EQ(s.a1, 0.0);

    // processBlock is tick over floats, in place allowed.
    sprAllPassVesk a, b;
    a.setCoefficients(0.98, -1.97, 1.0, -1.97, 0.98);
    // b is copied before a runs, so both start from the same state. The recursion stays in double
    // and only the output is rounded to float, which is why the tick result is cast before
    // comparing.
    b = a;
    std::vector<float> x = zorv::test::noise(100, 7);
    std::vector<float> y = x;
    a.processBlock(y.data(), y.data(), static_cast<int>(y.size()));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_EQ(y[i], static_cast<float>(b.tick(x[i]))) << i;
}

// A second-order section has gain 1 at every frequency when its numerator is its denominator
// reversed: b0 = a2, b1 = a1, b2 = 1. The response is also measured at 20 points between 0 and π,
// taken at the middle of each step so that neither end is hit.
TEST(SprAllPassVesk, DispersionSectionsAreAllPass) {
    springrevb e;
    for (int k = 0; k < springrevb::kSections; ++k) {
        const sprAllPassVesk& s = e.section(k);
        for (int f = 0; f < 20; ++f) {
            const double w = kPi * (f + 0.5) / 20.0;
            const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
            const std::complex<double> h = (s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2);
            ASSERT_NEAR(std::abs(h), 1.0, 1e-12) << "section " << k << " at " << w;
        }
        EXPECT_EQ(s.b0, s.a2);
        EXPECT_EQ(s.b1, s.a1);
        EXPECT_EQ(s.b2, 1.0);
        EXPECT_EQ(s.a1, springrevb::kDispersion[static_cast<size_t>(k)][0]);
        EXPECT_EQ(s.a2, springrevb::kDispersion[static_cast<size_t>(k)][1]);
    }
}

class SpringEngineTest : public ::testing::Test {
protected:
    // As a fixture member it exists before the test body runs, so engines built there see 44100 Hz
    // unless the test opens a scope of its own.
    SampleRateScope rate_{44100.0f};
};

TEST_F(SpringEngineTest, AfterConstruction) {
    springrevb e;
    ASSERT_EQ(e.getNumParameters(), 21);
    int32_t mode = 0;
    e.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    const float raw[21] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f,
                           0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    for (int32_t i = 0; i < 21; ++i)
        EXPECT_EQ(e.getParameter(i), raw[i]) << i;
    // The raw defaults map linearly: feedback 0.6 + 0.35 × 0.5 = 0.775, delay 5000 × 0.5 = 2500,
    // tank cutoff 1000 + 10000 × 0.1 = 2000 Hz, and the gains sit at 0 dB, midway between −15 and
    // 15.
    EXPECT_FLOAT_EQ(e.gainSpring(), 1.0f);
    EXPECT_FLOAT_EQ(e.gainRoom(), 1.0f);
    EXPECT_FLOAT_EQ(e.feedback(), 0.775f);
    EXPECT_EQ(e.delaySamples(), 2500);
    EXPECT_EQ(e.mix(), 0.5f);
    EXPECT_FALSE(e.tankIsHigh());
    EXPECT_FLOAT_EQ(e.tankCutoff(), 2000.0f);
    // Reference filters are designed from the engine's own derived values, so this checks that the
    // filter in use matches the settings reported; the values themselves are checked separately.
    FiltBiQuad lowPass;
    lowPass.setLowPass(0.0f, e.tankCutoff(), 1.0f);
    zorv::test::expectSameBiquad(e.tankFilter(), lowPass, "tank low-pass");
    const double frequencies[3] = {550.0, 5500.0, 5500.0};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(e.shelf(k).lowGain, 1.0, 1e-6) << k;
        EXPECT_NEAR(e.shelf(k).highGain, 1.0, 1e-6) << k;
        EXPECT_NEAR(e.shelf(k).frequency, frequencies[k], 1e-3) << k;
        FiltBiQuad shelf;
        shelf.setShelfFromGains(e.shelf(k).lowGain, e.shelf(k).highGain, e.shelf(k).frequency);
        zorv::test::expectSameBiquad(e.shelfFilter(k), shelf, "shelf");
    }
    for (int k = 0; k < 4; ++k) {
        const auto& c = springrevb::kResonance[static_cast<size_t>(k)];
        EXPECT_EQ(e.resonance(k).b0, c[0]);
        EXPECT_EQ(e.resonance(k).a2, c[4]);
        EXPECT_EQ(e.resonance(k).committedB2, c[2]);
    }
    EXPECT_FLOAT_EQ(e.room().roomSize, 0.84f);
    EXPECT_FLOAT_EQ(e.room().damp, 0.5f);
    EXPECT_FLOAT_EQ(e.room().width, 0.5f);
    // The room's raw 0.5 values become wet 0.5 × 3 = 1.5, then wet1 = 1.5 × (1 + 0.5) / 2 = 1.125,
    // and dry 0.5 × 2 = 1.
    EXPECT_FLOAT_EQ(e.room().wet, 1.5f);
    EXPECT_FLOAT_EQ(e.room().wet1, 1.125f);
    EXPECT_FLOAT_EQ(e.room().dry, 1.0f);
}

TEST_F(SpringEngineTest, MappingsAtTheEnds) {
    springrevb e;
    for (int32_t i : {0, 1}) {
        e.setParameter(i, 0.0f);
        EXPECT_NEAR(20.0 * std::log10(i == 0 ? e.gainSpring() : e.gainRoom()), -15.0, 1e-5);
        e.setParameter(i, 1.0f);
        EXPECT_NEAR(20.0 * std::log10(i == 0 ? e.gainSpring() : e.gainRoom()), 15.0, 1e-5);
    }
    const struct {
        float v;
        float feedback;
        int delay;
        double shelfA, shelfBC, tank;
    } rows[] = {{0.0f, 0.6f, 0, 100.0, 3000.0, 1000.0}, {1.0f, 0.95f, 5000, 1000.0, 8000.0, 11000.0}};
    for (const auto& r : rows) {
        // One raw value drives all six parameters of a row. Within a shelf's group the offsets are
        // 0 for the low gain, 1 for the high gain and 2 for the frequency.
        e.setParameter(springrevb::kFeedback, r.v);
        e.setParameter(springrevb::kDelay, r.v);
        e.setParameter(springrevb::kShelfA + 2, r.v);
        e.setParameter(springrevb::kShelfB + 2, r.v);
        e.setParameter(springrevb::kShelfC + 2, r.v);
        e.setParameter(springrevb::kTankCutoff, r.v);
        EXPECT_FLOAT_EQ(e.feedback(), r.feedback);
        EXPECT_EQ(e.delaySamples(), r.delay);
        EXPECT_NEAR(e.shelf(0).frequency, r.shelfA, 1e-3);
        EXPECT_NEAR(e.shelf(1).frequency, r.shelfBC, 1e-3);
        EXPECT_NEAR(e.shelf(2).frequency, r.shelfBC, 1e-3);
        EXPECT_FLOAT_EQ(e.tankCutoff(), static_cast<float>(r.tank));
    }
    // A shelf's gains: low at −15 dB, high at +15 dB.
    e.setParameter(springrevb::kShelfB, 0.0f);
    e.setParameter(springrevb::kShelfB + 1, 1.0f);
    EXPECT_NEAR(20.0 * std::log10(e.shelf(1).lowGain), -15.0, 1e-5);
    EXPECT_NEAR(20.0 * std::log10(e.shelf(1).highGain), 15.0, 1e-5);
}

// The rows share one engine, and each sets its parameter before reading the text. Values outside 0
// to 1 show the nearest end, so 7 on the delay gives 5000, and NaN shows the lower end.
TEST_F(SpringEngineTest, Texts) {
    springrevb e;
    const struct {
        int32_t index;
        float v;
        const wchar_t* text;
    } rows[] = {
        {0, 0.5f, L"0dB"},      {0, 0.0f, L"-15dB"},           {0, 1.0f, L"15dB"},
        {1, 0.5f, L"0dB"},      {1, 0.0f, L"-15dB"},           {1, 1.0f, L"15dB"},
        {2, 0.5f, L"1"},        {3, 0.5f, L"2500"},            {4, 0.49f, L"Reverb Twin"},
        {4, 0.5f, L"Fender Reverb"}, {4, std::numeric_limits<float>::quiet_NaN(), L"Reverb Twin"},
        {5, 0.5f, L"50%"},      {8, 0.5f, L"550Hz"},           {11, 0.5f, L"5500Hz"},
        {15, 0.1f, L"2000Hz"},  {17, 0.5f, L"125"},            {18, 0.5f, L"50"},
        {19, 0.5f, L"4dB"},     {20, 0.5f, L"0dB"},            {3, 7.0f, L"5000"},
        {3, std::numeric_limits<float>::quiet_NaN(), L"0"},
    };
    for (const auto& r : rows) {
        e.setParameter(r.index, r.v);
        EXPECT_EQ(e.getParameterText(r.index), r.text) << r.index << " at " << r.v;
    }
    FxCommon& base = e;
    for (int32_t index : {-1, 21, 22})
        EXPECT_EQ(e.getParameterText(index), base.FxCommon::getParameterText(index)) << index;
}

TEST_F(SpringEngineTest, TankTypeSwitchesAboveHalf) {
    springrevb e;
    // Raw 0.3 is 4000 Hz. Both reference filters are designed before the type changes, so the
    // later checks also prove that switching the type leaves the cutoff alone.
    e.setParameter(springrevb::kTankCutoff, 0.3f);
    FiltBiQuad low, high;
    low.setLowPass(0.0f, e.tankCutoff(), 1.0f);
    high.setHighPass(0.0f, e.tankCutoff(), 1.0f);
    // The text and the filter have different boundaries: the name changes at 0.5 itself, the
    // filter only above it.
    e.setParameter(springrevb::kTankType, 0.5f);
    EXPECT_EQ(e.getParameterText(springrevb::kTankType), L"Fender Reverb");
    EXPECT_FALSE(e.tankIsHigh());
    zorv::test::expectSameBiquad(e.tankFilter(), low, "0.5 stays low-pass");
    e.setParameter(springrevb::kTankType, 0.51f);
    EXPECT_TRUE(e.tankIsHigh());
    zorv::test::expectSameBiquad(e.tankFilter(), high, "0.51 is a high-pass at the stored cutoff");
    e.setParameter(springrevb::kTankCutoff, 0.3f);
    zorv::test::expectSameBiquad(e.tankFilter(), high, "the cutoff keeps the type");
}

TEST_F(SpringEngineTest, MixZeroPassesTheInputAndOneChannelWritesOutputZeroOnly) {
    auto e = std::make_unique<springrevb>();
    e->setParameter(springrevb::kMix, 0.0f);
    const std::vector<float> left = zorv::test::noise(3000, 3, 0.5), right = zorv::test::noise(3000, 4, 0.5);
    const auto stereo = renderInBlocks(*e, {left, right}, {128});
    EXPECT_EQ(std::memcmp(stereo[0].data(), left.data(), left.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(stereo[1].data(), right.data(), right.size() * sizeof(float)), 0);
    // The same engine runs on with its spring and room still full of the stereo noise; at mix 0
    // none of that may reach the output.
    const auto mono = renderInBlocks(*e, {left}, {128});
    EXPECT_EQ(std::memcmp(mono[0].data(), left.data(), left.size() * sizeof(float)), 0);

    // A one-channel record leaves a second output alone.
    e->setParameter(springrevb::kMix, 0.5f);
    std::vector<float> in(64, 0.25f), out0(64, 7.0f), out1(64, 7.0f), aux(64, 0.0f);
    float* ins[] = {in.data(), in.data()};
    float* outs[] = {out0.data(), out1.data()};
    float* third[] = {aux.data(), aux.data()};
    // Both rows point at valid buffers although the channel count is 1, so a stray write to the
    // second output shows up as a changed 7.
    e->processBlock(FxBlock{1, 64, ins, outs, third});
    EXPECT_NE(out0[0], 7.0f);
    EXPECT_TRUE(std::all_of(out1.begin(), out1.end(), [](float v) { return v == 7.0f; }));
}

// Both engines feed back, at 0.6 and 0.95, so their outputs agree until the first sample that has
// been round the loop, at 2499 + 2563 = 5062. The 7000 samples rendered are enough to reach it.
TEST_F(SpringEngineTest, LoopTimingAtFullRate) {
    const std::vector<float> in = zorv::test::impulse(7000);
    auto weak = loopEngine(0.0f);
    auto strong = loopEngine(1.0f);
    const std::vector<float> a = wetOf(monoRun(*weak, in), in);
    const std::vector<float> b = wetOf(monoRun(*strong, in), in);
    EXPECT_EQ(firstNonZero(a), 2499u);  // delaySamples − 1
    EXPECT_EQ(firstDifference(a, b), 2499u + 2563u);  // one pass: delaySamples + 63
}

TEST_F(SpringEngineTest, EveryBlockLengthGivesTheSameOutput) {
    // The default engine, room included, with enough input to pass the loop several times.
    const std::vector<float> in = zorv::test::noise(20000, 11, 0.5);
    auto reference = std::make_unique<springrevb>();
    const std::vector<float> expected = monoRun(*reference, in, {64});
    // The fixed seed repeats the same sequence on each run with a given standard library. The
    // lengths mix odd, even, short and long blocks within one render.
    std::mt19937 random(5);
    std::vector<int32_t> mixed;
    for (int k = 0; k < 200; ++k)
        mixed.push_back(std::uniform_int_distribution<int32_t>(1, 700)(random));
    for (const std::vector<int32_t>& blocks : std::vector<std::vector<int32_t>>{{1}, {17}, {512}, {4096}, mixed}) {
        // A new engine for each list is needed, because leftovers from the previous render would
        // make the outputs differ.
        auto e = std::make_unique<springrevb>();
        const std::vector<float> out = monoRun(*e, in, blocks);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0) << blocks[0];
    }
    // A direct record longer than 4096 frames runs in pieces, to the same output.
    auto e = std::make_unique<springrevb>();
    EXPECT_EQ(std::memcmp(monoRun(*e, in, {10000}).data(), expected.data(), in.size() * sizeof(float)), 0);
}

TEST_F(SpringEngineTest, DelayZeroReadsTheOldestSlot) {
    auto e = loopEngine(0.0f);
    e->setParameter(springrevb::kDelay, 0.0f);
    const std::vector<float> in = zorv::test::impulse(9000);
    // The first wet sample normally comes at delay − 1. Delay 0 behaves like a delay of 8820, a
    // full turn of the line, hence 8819; the 9000-sample input is just long enough to show it.
    EXPECT_EQ(firstNonZero(wetOf(monoRun(*e, in), in)), 8819u);
}

// At half rate the loop advances once per two input samples, so the full-rate timings double: 2499
// × 2 = 4998 and 5062 × 2 = 10124. The inner braces end the 88198 Hz scope before the 88200 Hz one
// opens.
TEST_F(SpringEngineTest, HalfRateFrom88199) {
    {
        SampleRateScope below(88198.0f);
        springrevb e;
        EXPECT_FALSE(e.halfRate());
    }
    SampleRateScope rate(88200.0f);
    const std::vector<float> in = zorv::test::impulse(12000);
    auto weak = loopEngine(0.0f);
    auto strong = loopEngine(1.0f);
    ASSERT_TRUE(weak->halfRate());
    const std::vector<float> a = wetOf(monoRun(*weak, in), in);
    const std::vector<float> b = wetOf(monoRun(*strong, in), in);
    EXPECT_EQ(firstNonZero(a), 4998u);
    EXPECT_EQ(firstDifference(a, b), 10124u);

    const std::vector<float> noise = zorv::test::noise(12000, 2, 0.5);
    auto even = std::make_unique<springrevb>();
    const std::vector<float> expected = monoRun(*even, noise, {64});
    // Odd block lengths split a pair of samples across two calls, so the pair phase has to carry
    // over from block to block.
    for (const std::vector<int32_t>& blocks : std::vector<std::vector<int32_t>>{{1}, {17}, {3, 64, 5}}) {
        auto e = std::make_unique<springrevb>();
        const std::vector<float> out = monoRun(*e, noise, blocks);
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size() * sizeof(float)), 0) << blocks[0];
    }
}

TEST_F(SpringEngineTest, ResetClearsEveryState) {
    // A used engine, reset, plays exactly as a new one; with the default room
    // too, since the room's damping states go as well.
    const std::vector<float> noise = zorv::test::noise(9000, 9, 0.5);
    const std::vector<float> probe = zorv::test::noise(9000, 10, 0.5);
    auto fresh = std::make_unique<springrevb>();
    const std::vector<float> expected = monoRun(*fresh, probe, {100});
    auto used = std::make_unique<springrevb>();
    monoRun(*used, noise, {100});
    used->reset();
    EXPECT_EQ(std::memcmp(monoRun(*used, probe, {100}).data(), expected.data(), probe.size() * sizeof(float)), 0);

    // At half rate the pair phase goes too: stop after an odd count.
    SampleRateScope rate(96000.0f);
    auto freshHalf = std::make_unique<springrevb>();
    const std::vector<float> expectedHalf = monoRun(*freshHalf, probe, {100});
    auto usedHalf = std::make_unique<springrevb>();
    monoRun(*usedHalf, std::vector<float>(noise.begin(), noise.begin() + 4999), {100});
    usedHalf->reset();
    // The first wet sample comes at 4998 at this rate, so 5000 silent samples are enough for
    // anything left in the delay line to start coming out.
    const std::vector<float> silence(5000, 0.0f);
    const std::vector<float> quiet = monoRun(*usedHalf, silence, {100});
    EXPECT_TRUE(std::all_of(quiet.begin(), quiet.end(), [](float v) { return v == 0.0f; }));
    usedHalf->reset();
    EXPECT_EQ(std::memcmp(monoRun(*usedHalf, probe, {100}).data(), expectedHalf.data(), probe.size() * sizeof(float)),
              0);
}

// The engine is built and set up at 44100 Hz, then prepared at 96000 Hz, so prepare() has to
// redesign the filters from the stored parameters. Raw 0.8 puts shelf A's high gain at −15 + 30 ×
// 0.8 = 9 dB, so the shelf is not flat.
TEST_F(SpringEngineTest, PrepareFollowsTheRate) {
    springrevb e;
    e.setParameter(springrevb::kShelfA + 1, 0.8f);
    e.setParameter(springrevb::kTankType, 1.0f);
    {
        SampleRateScope rate(96000.0f);
        e.prepare();
        // The reference filters have to be designed inside this scope, because their coefficients
        // depend on the rate in force.
        FiltBiQuad tank, shelfA;
        tank.setHighPass(0.0f, e.tankCutoff(), 1.0f);
        shelfA.setShelfFromGains(e.shelf(0).lowGain, e.shelf(0).highGain, e.shelf(0).frequency);
        zorv::test::expectSameBiquad(e.tankFilter(), tank, "tank at 96000");
        zorv::test::expectSameBiquad(e.shelfFilter(0), shelfA, "shelf A at 96000");
        EXPECT_EQ(e.room().rate, 96000);
        EXPECT_TRUE(e.halfRate());

        // One preset sounds the same whether the rate changed before or after it was made.
        springrevb made;
        made.setParameter(springrevb::kShelfA + 1, 0.8f);
        made.setParameter(springrevb::kTankType, 1.0f);
        const std::vector<float> in = zorv::test::noise(6000, 1, 0.5);
        const std::vector<float> x = monoRun(e, in), y = monoRun(made, in);
        EXPECT_EQ(std::memcmp(x.data(), y.data(), x.size() * sizeof(float)), 0);
    }
    // A rate that is none changes nothing.
    const FiltBiQuad before = e.tankFilter();
    for (float bad : {0.0f, -44100.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        SampleRateScope rate(bad);
        e.prepare();
        zorv::test::expectSameBiquad(e.tankFilter(), before, "bad rate");
        EXPECT_EQ(e.room().rate, 96000);
        EXPECT_TRUE(e.halfRate());
    }
}

TEST_F(SpringEngineTest, BadValuesAndRecords) {
    springrevb e;
    e.setParameter(-1, 0.3f);
    e.setParameter(21, 0.3f);
    EXPECT_EQ(e.getParameter(-1), 0.0f);
    EXPECT_EQ(e.getParameter(21), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    e.setParameter(springrevb::kFeedback, 7.0f);
    // The raw value is stored as given and limited only where the setting is derived, so
    // getParameter returns 7 while the feedback stops at 0.95. NaN falls to the lower end, 0.6.
    EXPECT_EQ(e.getParameter(springrevb::kFeedback), 7.0f);
    EXPECT_FLOAT_EQ(e.feedback(), 0.95f);
    e.setParameter(springrevb::kFeedback, nan);
    EXPECT_FLOAT_EQ(e.feedback(), 0.6f);
    e.setParameter(springrevb::kDelay, -3.0f);
    EXPECT_EQ(e.delaySamples(), 0);
    e.setParameter(springrevb::kDelay, 3.0f);
    EXPECT_EQ(e.delaySamples(), 5000);
    e.setParameter(springrevb::kTankCutoff, nan);
    EXPECT_FLOAT_EQ(e.tankCutoff(), 1000.0f);

    // 0 frames or 0 channels write nothing; a third channel is copied.
    std::vector<float> a(32, 0.5f), b(32, -0.5f), c(32, 0.25f), oa(32, 9.0f), ob(32, 9.0f), oc(32, 9.0f);
    float* ins[] = {a.data(), b.data(), c.data()};
    float* outs[] = {oa.data(), ob.data(), oc.data()};
    float* aux[] = {a.data(), b.data(), c.data()};
    e.processBlock(FxBlock{3, 0, ins, outs, aux});
    e.processBlock(FxBlock{0, 32, ins, outs, aux});
    EXPECT_EQ(oa[0], 9.0f);
    // With three channels the first two go through the reverb, while the third must equal its
    // input exactly.
    e.processBlock(FxBlock{3, 32, ins, outs, aux});
    EXPECT_EQ(oc, c);
    EXPECT_NE(ob[0], 9.0f);
}

}  // namespace
