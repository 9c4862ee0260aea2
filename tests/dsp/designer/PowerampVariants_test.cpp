/*
 * Checks how three power amp variants turn parameter values into the gains, peak levels and
 * switches of their shared base stage. Each table row builds a new stage, sets one parameter, runs
 * a short silent block and compares the stage's blocks with a full expected state, so a parameter
 * that moves something it should not also fails. New stages are checked without a block, which
 * means their state must be complete once constructed. The last test renders audio instead, to
 * show that the push-pull switch changes the sound and not just a flag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "dsp/designer/zorvPowerampCrunch.h"
#include "dsp/designer/zorvPowerampGlassy.h"
#include "dsp/designer/zorvPowerampMetal.h"
#include "dsp/framework/PotTaper.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;
using Blocks = PowerampStage::Blocks;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rate member is built before the test body runs, so every stage made in a body is designed
// for 44100 Hz.
class PowerampVariants : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// Converts a linear gain, so 1.0 gives 0 dB and about 0.708 gives -3 dB. A gain of 0 gives minus
// infinity, which fails any finite expectation.
double dbOf(float gain) { return 20.0 * std::log10(static_cast<double>(gain)); }

// The silent block after the set gives a stage that defers its values to the next block the chance
// to take this one up before the test reads its state.
void set(IFxCommon& fx, int32_t index, float v) {
    fx.setParameter(index, v);
    renderMono(fx, std::vector<float>(16, 0.0f), 16);
}

using Make = std::function<std::unique_ptr<PowerampStage>()>;
template <class T>
Make maker() {
    // Returns a factory and not a stage, so that each table row can start from a fresh instance
    // with nothing left over from the row before.
    return [] { return std::make_unique<T>(); };
}

// What a stage plays: the gains in dB, the peak targets and the switches.
struct State {
    bool pushPull;
    // Not tied to the push-pull flag: glassy at topology 0.65 runs push-pull with 1.0, and at 0.75
    // push-pull with 0.4.
    float multiplier;
    double driverDb, inputDb, outputDb;
    // Totals of a fixed part and a resonance part, as summed in expectState.
    float lowPeakDb, highPeakDb;
    bool shelf;
};

// Both halves are held to the same input and output gain, also when the stage plays a single tube.
// The text in "at" names the row in a failure message.
void expectState(const PowerampStage& p, const State& s, const std::string& at) {
    const Blocks& b = p.blocks();
    EXPECT_EQ(b.pushPull, s.pushPull) << at;
    EXPECT_EQ(b.topology.multiplier, s.multiplier) << at;
    EXPECT_NEAR(dbOf(b.driver.inGain), s.driverDb, 1e-4) << at << " driver";
    EXPECT_NEAR(dbOf(b.half1.inGain), s.inputDb, 1e-4) << at << " half 1 input";
    EXPECT_NEAR(dbOf(b.half2.inGain), s.inputDb, 1e-4) << at << " half 2 input";
    EXPECT_NEAR(dbOf(b.half1.outGain), s.outputDb, 1e-4) << at << " half 1 output";
    EXPECT_NEAR(dbOf(b.half2.outGain), s.outputDb, 1e-4) << at << " half 2 output";
    // Only the sum is compared, so a row does not show which part moved. On crunch the low peak
    // goes from 2.25 to 5.25 dB with the EL 34 and to 4.5 dB with its knob at 1.0.
    EXPECT_FLOAT_EQ(b.constants.lowPeakDb + b.lowResonanceDb, s.lowPeakDb) << at << " low peak";
    EXPECT_FLOAT_EQ(b.constants.highPeakDb + b.highResonanceDb, s.highPeakDb) << at << " high peak";
    EXPECT_EQ(b.presenceOn, s.shelf) << at << " shelf";
}

TEST_F(PowerampVariants, NewStages) {
    struct Case {
        const char* name;
        Make make;
        int32_t count, presence;
        const wchar_t* presenceText;
        State state;
    };
    // The state values are positional: push-pull, multiplier, driver, input and output dB, low and
    // high peak, shelf. Adding or moving a field in State shifts every row in this file.
    const Case cases[] = {
        {"crunch", maker<zorvPowerampCrunch>(), 13, 9, L"Presence: Modern",
         {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
        {"glassy", maker<zorvPowerampGlassy>(), 10, 7, L"Presence: Modern",
         {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
        {"metal", maker<zorvPowerampMetal>(), 11, 6, L"Resonate: Normal",
         {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, true}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<PowerampStage> p = c.make();
        EXPECT_EQ(p->getNumParameters(), c.count) << c.name;
        // The presence parameter is the one exception to the 0.5 start. At 0 it leaves the shelf
        // off on crunch and glassy but on for metal, where low values switch it on.
        EXPECT_EQ(p->getParameter(c.presence), 0.0f) << c.name;
        EXPECT_EQ(p->getParameterText(c.presence), c.presenceText) << c.name;
        for (int32_t i = 0; i < c.count; ++i) {
            if (i != c.presence) {
                EXPECT_EQ(p->getParameter(i), 0.5f) << c.name << " " << i;
            }
        }
        const Blocks& b = p->blocks();
        EXPECT_EQ(b.tube, PowerampStage::kTubeEL84) << c.name;
        EXPECT_EQ(b.driver.curveRecord, AudioNonLinearCurve::kCurves[0]) << c.name;
        // The master uses the default law.
        EXPECT_EQ(b.master.kind, 0) << c.name;
        // Neighbouring floats near 0.3 lie about 3e-8 apart, so this tolerance allows only a few
        // steps of rounding.
        EXPECT_NEAR(b.master.target, 0.29624217f, 1e-7) << c.name;
        expectState(*p, c.state, c.name);
    }
}

struct MapCase {
    const char* name;
    int32_t index;
    float v;
    const wchar_t* text;
    State state;
};

// Checks the text of the parameter that was set and then the whole state, so each row must also
// repeat the values its parameter leaves alone.
void runMapCases(const Make& make, std::initializer_list<MapCase> cases) {
    for (const MapCase& c : cases) {
        const std::unique_ptr<PowerampStage> p = make();
        set(*p, c.index, c.v);
        const std::string at = std::string(c.name) + ": " + std::to_string(c.index) + " at " + std::to_string(c.v);
        EXPECT_EQ(p->getParameterText(c.index), c.text) << at;
        expectState(*p, c.state, at);
    }
}

// The output knob trades gain between the two sides of the halves: from 0.5 to 1.0 the input falls
// from 15.5 to 11 dB while the output rises from 4 to 11.5 dB, a net 3 dB. Its text reads 1 to 11,
// so 0.5 shows 6.0. Tube codes need not be exact here: 0.0012 still selects the 6V6GT. Presence
// shows Vintage from 0.5, but the shelf needs more than 0.5.
TEST_F(PowerampVariants, CrunchMap) {
    // A new stage: push-pull, −3 dB driver, 15.5 dB into and 4 dB out of the
    // halves, peaks 2.25 and 4.5 dB, no shelf.
    runMapCases(maker<zorvPowerampCrunch>(),
                {
                    {"6L6GB", 0, 0.0004f, L"Tube Type: 6L6GB", {true, 0.4f, -3.0, 12.5, 4.0, 2.25f, 1.5f, false}},
                    {"6V6GT", 0, 0.0012f, L"Tube Type: 6V6GT", {true, 0.4f, -3.0, 15.5, 1.0, 2.25f, -1.5f, false}},
                    {"EL 34", 0, 0.002f, L"Tube Type: EL 34", {true, 0.4f, -3.0, 15.5, 4.0, 5.25f, 4.5f, false}},
                    {"EL 84", 0, 0.003f, L"Tube Type: EL 84", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
                    {"NaN tube", 0, kNaN, L"Tube Type: 6L6GB", {true, 0.4f, -3.0, 12.5, 4.0, 2.25f, 1.5f, false}},
                    {"class A", 1, 0.4f, L"Topology: CLASS A", {false, 1.0f, -5.0, 13.5, 4.0, 2.25f, 4.5f, false}},
                    {"class AB", 1, 0.5f, L"Topology: CLASS AB", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
                    {"output up", 3, 1.0f, L"11.0", {true, 0.4f, -3.0, 11.0, 11.5f, 2.25f, 4.5f, false}},
                    {"output down", 3, 0.0f, L"1.0", {true, 0.4f, -3.0, 20.0, -3.5f, 2.25f, 4.5f, false}},
                    {"low push", 5, 0.6f, L"Resonate: Push", {true, 0.4f, -3.0, 15.5, 4.0, 6.0f, 4.5f, false}},
                    {"low normal", 5, 0.5f, L"Resonate: Normal", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
                    {"low knob", 6, 1.0f, L"10.0", {true, 0.4f, -3.0, 15.5, 4.0, 4.5f, 4.5f, false}},
                    {"high push", 7, 0.6f, L"Resonate: Push", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 9.0f, false}},
                    {"high knob", 8, 0.0f, L"0.0", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 3.0f, false}},
                    {"presence 0.5", 9, 0.5f, L"Presence: Vintage", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
                    {"presence on", 9, 0.6f, L"Presence: Vintage", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, true}},
                    {"stored", 11, 0.9f, L"9.0", {true, 0.4f, -3.0, 15.5, 4.0, 2.25f, 4.5f, false}},
                });
    // One instance takes all three sets below, so their values add up; each check reads something
    // that the other sets are not expected to move.
    zorvPowerampCrunch p;
    set(p, 2, 0.5f);
    EXPECT_EQ(p.getParameterText(2), L"6.0");
    set(p, 4, 1.0f);
    EXPECT_EQ(p.blocks().half1.offset, 0.35f);
    set(p, 10, 0.0f);
    // The target is a linear gain, so 3 dB stands for about 1.413.
    EXPECT_NEAR(dbOf(p.blocks().voicing.targetLow), 3.0, 1e-5);
}

// Unlike crunch, this stage falls back to the EL 84 for 0.0012, which is near a code but not one.
// The topology knob has two separate thresholds: the chain turns push-pull between 0.55 and 0.65,
// the offsets and the text change between 0.65 and 0.75. One resonance knob moves both peaks, the
// low one by 4.5 dB and the high one by 1.5 dB from its middle to 1.0.
TEST_F(PowerampVariants, GlassyMap) {
    // A new stage: single tube at split-load offsets, driver at unity, 13.5 dB
    // in and 2.5 dB out, peaks 4.5 and 4.5 dB, no shelf.
    runMapCases(maker<zorvPowerampGlassy>(),
                {
                    {"single ended", 1, 0.2f, L"Topology: Single Ended", {false, 0.8f, 0.0, 15.5, 2.5, 4.5f, 4.5f, false}},
                    {"split load", 1, 0.55f, L"Topology: Split Load", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                    // Split-load offsets, push-pull chain.
                    {"upper split load", 1, 0.65f, L"Topology: Split Load", {true, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                    {"push pull", 1, 0.75f, L"Topology: Push Pull", {true, 0.4f, 0.0, 15.5, 2.5, 4.5f, 4.5f, false}},
                    {"NaN topology", 1, kNaN, L"Topology: Single Ended", {false, 0.8f, 0.0, 15.5, 2.5, 4.5f, 4.5f, false}},
                    {"6V6GT", 0, 0.001f, L"Tube Type: 6V6GT", {false, 1.0f, 0.0, 13.5, -0.5, 4.5f, -1.5f, false}},
                    {"not a code", 0, 0.0012f, L"Tube Type: EL 84", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                    {"output up", 3, 1.0f, L"10.0", {false, 1.0f, 0.0, 9.0, 8.5, 4.5f, 4.5f, false}},
                    {"presence 0.5", 7, 0.5f, L"Presence: Vintage", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                    {"presence on", 7, 0.7f, L"Presence: Vintage", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, true}},
                    {"presence off", 7, 0.3f, L"Presence: Modern", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                    {"resonance", 8, 1.0f, L"10.0", {false, 1.0f, 0.0, 13.5, 2.5, 9.0f, 6.0f, false}},
                    {"stored", 4, 0.1f, L"1.0", {false, 1.0f, 0.0, 13.5, 2.5, 4.5f, 4.5f, false}},
                });
}

TEST_F(PowerampVariants, MetalMap) {
    // A new stage: push-pull, −3 dB driver, 17 dB in, 0 dB out, peaks 4.5 and
    // 6 dB, the shelf on.
    runMapCases(maker<zorvPowerampMetal>(),
                {
                    {"class A", 0, 0.3f, L"Topology: Class A", {false, 1.0f, -5.0, 15.0, 0.0, 4.5f, 6.0f, true}},
                    {"class AB", 0, 0.5f, L"Topology: Class AB", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, true}},
                    {"6L6GB", 2, 0.0f, L"Tube Type: 6L6GB", {true, 0.4f, -3.0, 14.0, 0.0, 4.5f, 3.0f, true}},
                    {"EL 34", 2, 0.002f, L"Tube Type: EL 34", {true, 0.4f, -3.0, 17.0, 0.0, 7.5f, 6.0f, true}},
                    {"tube drive", 4, 1.0f, L"10.0", {true, 0.4f, -3.0, 26.0, 0.0, 4.5f, 6.0f, true}},
                    {"presence 0.5", 6, 0.5f, L"5.0", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, false}},
                    {"presence off", 6, 0.6f, L"Resonate: Push", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, false}},
                    {"presence on", 6, 0.4f, L"Resonate: Normal", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, true}},
                    {"low resonance", 9, 1.0f, L"10.0", {true, 0.4f, -3.0, 17.0, 0.0, 9.0f, 6.0f, true}},
                    {"high resonance", 10, 1.0f, L"10.0", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 9.0f, true}},
                    {"stored", 8, 0.2f, L"2.0", {true, 0.4f, -3.0, 17.0, 0.0, 4.5f, 6.0f, true}},
                });
    // Index 1 picks the driver's curve, apart from the tube type at index 2. The same instance
    // must take both sets, because the result depends on their order.
    zorvPowerampMetal p;
    set(p, 1, 0.001f);
    EXPECT_EQ(p.getParameterText(1), L"Tube Type: 6V6GT");
    EXPECT_EQ(p.blocks().driver.curveRecord, AudioNonLinearCurve::kCurves[1]);
    set(p, 1, 0.5f);
    EXPECT_EQ(p.getParameterText(1), L"Tube Type: EL 84");
    // At 0.5 the text changes but the curve chosen by 0.001 stays. A new stage, also at 0.5, has
    // curve 0.
    EXPECT_EQ(p.blocks().driver.curveRecord, AudioNonLinearCurve::kCurves[1]);
}

TEST_F(PowerampVariants, PushPullPlaysOtherwiseThanASingleTube) {
    // Glassy 0.55 and 0.65 share the split-load offsets and differ only in the
    // chain. A sine with its second harmonic is asymmetric, so the push-pull
    // pair, which answers both half-waves alike, shapes it otherwise than one tube.
    const int n = 22050;
    std::vector<float> in(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double w = 2.0 * std::numbers::pi * 220.0 * i / 44100.0;
        // The sum peaks at about 0.52, where w is 60 degrees, so the input stays within full
        // scale.
        in[static_cast<size_t>(i)] = static_cast<float>(0.4 * std::sin(w) + 0.2 * std::sin(2.0 * w));
    }
    // Topology is set before switching on, so both renders start in their final chain and differ
    // in nothing else.
    const auto play = [&](float topology) {
        zorvPowerampGlassy p;
        p.setParameter(1, topology);
        enable(p);
        return renderMono(p, in, 64);
    };
    const std::vector<float> single = play(0.55f), pushPull = play(0.65f);
    double diff = 0.0, level = 0.0;
    // Skips the first quarter of a second, so that start-up glides and filter transients do not
    // count as a difference.
    for (int i = n / 2; i < n; ++i) {
        const double d = pushPull[static_cast<size_t>(i)] - single[static_cast<size_t>(i)];
        diff += d * d;
        level += static_cast<double>(single[static_cast<size_t>(i)]) * single[static_cast<size_t>(i)];
    }
    // This is a sum over 11025 samples, not a mean, so the limit is a very low level, near -80 dB
    // RMS. It keeps a silent stage from passing and gives the ratio below a meaningful divisor.
    EXPECT_GT(level, 1e-4);
    // The RMS of the difference must exceed a tenth of the single tube's RMS, that is, lie less
    // than 20 dB below it.
    EXPECT_GT(std::sqrt(diff / level), 0.1);
}

}  // namespace
