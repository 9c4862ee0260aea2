// The clean combos side by side: the Twin and its Yarvo variant, the Deluxe
// 65, the JC120 and its Tellan variant (the push-pull five) and the Deluxe
// 57. One table per behaviour, a row per model; white-box reads go through
// each model's blocks(), the rest is measured from what it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dsp/amps/AmpCleanVoicing.h"
#include "dsp/amps/AmpPushPull.h"
#include "dsp/amps/ampDeluxe57.h"
#include "dsp/amps/ampDeluxe65.h"
#include "dsp/amps/ampJC120.h"
#include "dsp/amps/ampTwin.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/support/TonestackCheck.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::biquadMagnitude;
using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::expectStackAt;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::StateWords;
using zorv::test::amps::moveTo;
using zorv::test::amps::peakGain;
using zorv::test::amps::shelfGain;
using zorv::test::amps::stateOf;

// NaN is unequal to itself, so tests that store it have to read it back with std::isnan instead of
// ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// An amplitude of about 0.251. It is const and not constexpr because std::pow is not portably
// usable in a constant expression.
const double kMinus12dB = std::pow(10.0, -12.0 / 20.0);

// Returning the base type gives every instantiation the same signature, which lets the model table
// hold them as plain function pointers. A model picks up the shared sample rate in force when this
// runs, so tests set the rate before calling it.
template <class Amp>
std::unique_ptr<AmpModel> make() {
    return std::make_unique<Amp>();
}

// One row per model. pushPull selects the models whose output must be odd-symmetric and exactly
// zero at rest; the Deluxe57 is the one row without it.
struct Model {
    const char* id;
    std::unique_ptr<AmpModel> (*make)();
    bool pushPull;
};

const Model kModels[] = {
    {"Twin", &make<ampTwin>, true},          {"TwinYarvo", &make<ampTwinYarvo>, true},
    {"Deluxe65", &make<ampDeluxe65>, true},  {"RolandJC120", &make<ampJC120>, true},
    {"JC120Tellan", &make<ampJC120Tellan>, true}, {"Deluxe57", &make<ampDeluxe57>, false},
};

// An unknown id throws, which fails the test with the id in the message instead of handing back
// something to dereference. The comparison is by content, since id is a std::string.
const Model& model(const std::string& id) {
    for (const Model& m : kModels)
        if (id == m.id)
            return m;
    throw std::invalid_argument(id);
}

using zorv::test::allFinite;

// Equality is by ==, so 0.0 and -0.0 count as the same and a NaN fails even against a NaN. A
// failed ASSERT leaves only this helper; the calling test carries on with its next line.
void expectBitIdentical(const std::vector<float>& a, const std::vector<float>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << "frame " << i;
}

// One differing frame is enough. The loop runs to the length of a, so b must be at least as long;
// the callers pass two renderings of the same input.
bool differ(const std::vector<float>& a, const std::vector<float>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return true;
    return false;
}

// A fresh amplifier with one parameter set, switched on, fed `in`.
std::vector<float> playWith(const Model& m, int32_t index, float value, const std::vector<float>& in) {
    // A new instance per call keeps filter state from leaking between the sounds compared. The
    // knob is set before enable(), so the switch-on silence already runs with the new value and
    // the input meets a settled amplifier.
    const auto amp = m.make();
    amp->setParameter(index, value);
    enable(*amp);
    return renderMono(*amp, in);
}


// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class CleanCombos : public testing::Test {
private:
    // Constructed before the test body and destroyed after it, so a test may change the shared
    // rate freely and needs no clean-up of its own.
    SampleRateScope rate_{44100.0f};
};

// A record's table is five rows of five floats: low, mid and high targets, then two crossover
// coefficients, so row 2 starts at offset 10. The coefficients are 1 - exp(-2*pi*f/fs). For 5790
// Hz that is about 0.56174 at 44100 Hz and 0.67918 at 32000 Hz, which is why a record is needed
// per rate.
TEST_F(CleanCombos, VoicingRecordsFollowTheCrossoverFormula) {
    struct RecordSet {
        const char* id;
        std::span<const AmpRateRecords> records;
        // A reference, so the rows must outlive the set. Twin and TwinYarvo share one set of rows,
        // as do the two JC120s; within a pair the records differ in how many rates they cover.
        const AmpToneRows& rows;
        std::vector<float> rates;
    };
    // The order matters as well as the contents: other tests pick records by position, with 44100
    // first and, in the list of six, 48000 at index 3.
    const std::vector<float> two{44100.0f, 32000.0f};
    const std::vector<float> six{44100.0f, 32000.0f, 22050.0f, 48000.0f, 88200.0f, 96000.0f};
    const RecordSet sets[] = {
        {"Twin", ampTwin::toneRecords(), clean_voicing::kTwinRows, two},
        {"TwinYarvo", ampTwinYarvo::toneRecords(), clean_voicing::kTwinRows, six},
        {"Deluxe65", ampDeluxe65::toneRecords(), clean_voicing::kDeluxe65Rows, two},
        {"RolandJC120", ampJC120::toneRecords(), clean_voicing::kJC120Rows, two},
        {"JC120Tellan", ampJC120Tellan::toneRecords(), clean_voicing::kJC120Rows, six},
    };
    for (const RecordSet& set : sets) {
        // Asserted because the loop indexes the records by the length of the expected rates.
        ASSERT_EQ(set.records.size(), set.rates.size()) << set.id;
        for (size_t k = 0; k < set.rates.size(); ++k) {
            const AmpRateRecords& r = set.records[k];
            EXPECT_EQ(r.rate, set.rates[k]) << set.id;
            for (size_t row = 0; row < 5; ++row) {
                SCOPED_TRACE(std::string(set.id) + " at " + std::to_string(r.rate) + ", row " + std::to_string(row));
                const float* t = r.tables[0] + row * 5;
                const AmpToneRow& given = set.rows[row];
                // The three targets do not depend on the rate and are compared exactly; the two
                // coefficients are computed in double here and stored as float, hence the small
                // tolerance below.
                EXPECT_EQ(t[0], given.low);
                EXPECT_EQ(t[1], given.mid);
                EXPECT_EQ(t[2], given.high);
                const double fs = r.rate;
                EXPECT_NEAR(t[3], 1.0 - std::exp(-2.0 * std::numbers::pi * given.crossover1Hz / fs), 1e-6);
                EXPECT_NEAR(t[4], 1.0 - std::exp(-2.0 * std::numbers::pi * given.crossover2Hz / fs), 1e-6);
            }
        }
    }

    // The printed coefficients of the Twin's rows.
    struct Printed {
        int record;  // index into the Yarvo's six
        int row;
        double first, second;
    };
    const Printed printed[] = {
        {0, 0, 0.0432063341, 0.561736166}, {0, 1, 0.153543741, 0.562360168}, {0, 2, 0.208369404, 0.471806079},
        {0, 3, 0.187804952, 0.454987794},  {0, 4, 0.0155501729, 0.347815365},
        // 0.679168582 is 7.8e-6 below the formula at 5790 Hz; the formula holds.
        {1, 0, 0.0590529032, 0.679168582}, {3, 0, 0.0397666, 0.5313548},
    };
    // The tolerance is 2e-5, wider than the 1e-6 used against the formula, because one printed
    // value is already 7.8e-6 away from it.
    for (const Printed& p : printed) {
        const float* t = ampTwinYarvo::toneRecords()[static_cast<size_t>(p.record)].tables[0] + p.row * 5;
        EXPECT_NEAR(t[3], p.first, 2e-5) << p.record << " " << p.row;
        EXPECT_NEAR(t[4], p.second, 2e-5) << p.record << " " << p.row;
    }
}

// The targets are read straight after setParameter, with no block processed, so they have to be
// set by the call itself and not by the next stretch of audio. The volume is index 0 on the Twins
// and the Deluxe65 but index 1 on the JC120s, whose Bright switch comes first.
TEST_F(CleanCombos, PreampVolumeSetsTheVoicingTargets) {
    struct Case {
        const char* id;
        int32_t index;
        float knob;
        float low, mid, high;
    };
    const Case cases[] = {
        // Full volume reads the last row alone; past the end limits to it.
        {"Twin", 0, 1.0f, 0.848454714f, 0.848454714f, 0.848454714f},
        {"Twin", 0, 1.5f, 0.848454714f, 0.848454714f, 0.848454714f},
        {"TwinYarvo", 0, 1.0f, 0.848454714f, 0.848454714f, 0.848454714f},
        {"Twin", 0, 0.75f, 0.145441f, 0.142441f, 0.224441f},
        {"Deluxe65", 0, 1.0f, 0.488727391f, 0.558727384f, 0.558727384f},
        {"Deluxe65", 0, 1.5f, 0.488727391f, 0.558727384f, 0.558727384f},
        {"Deluxe65", 0, 0.75f, 0.145441f, 0.142441f, 0.224441f},
        {"RolandJC120", 1, 1.0f, 0.908182f, 0.908182f, 0.908182f},
        {"RolandJC120", 1, 0.0f, 0.048f, 0.040845f, 0.322845f},
        {"JC120Tellan", 1, 0.75f, 0.581764f, 0.569764f, 0.897764f},
        // NaN reads the first row.
        {"JC120Tellan", 1, kNaN, 0.048f, 0.040845f, 0.322845f},
        {"Twin", 0, kNaN, 0.0048f, 0.0040845f, 0.0322845f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " = " + std::to_string(c.knob));
        const auto amp = model(c.id).make();
        amp->setParameter(c.index, c.knob);
        const FiltThreeBand* voicing = nullptr;
        // The pointer form of dynamic_cast yields null for another type, so the chain tries the
        // two shared bases in turn. The last branch is an unchecked static_cast: a case for a
        // model that is neither a Twin, a JC120 nor a Deluxe65 needs a branch of its own above it.
        if (const auto* twin = dynamic_cast<const TwinCombo*>(amp.get()))
            voicing = &twin->blocks().voicing;
        else if (const auto* jc = dynamic_cast<const JC120Combo*>(amp.get()))
            voicing = &jc->blocks().voicing;
        else
            voicing = &static_cast<const ampDeluxe65&>(*amp).blocks().voicing;
        EXPECT_EQ(voicing->targetLow, c.low);
        EXPECT_EQ(voicing->targetMid, c.mid);
        EXPECT_EQ(voicing->targetHigh, c.high);
    }
}

// A bright switch: the model and the index of the switch.
struct BrightSwitch {
    const char* id;
    int32_t index;
};

// The Deluxe57 has no entry, so looking it up with brightSwitch() throws.
const BrightSwitch kBrightSwitches[] = {
    {"Twin", ampTwin::kBright},           {"TwinYarvo", ampTwinYarvo::kBright}, {"Deluxe65", ampDeluxe65::kBright},
    {"RolandJC120", JC120Combo::kBright}, {"JC120Tellan", JC120Combo::kBright},
};

// A model's bright shelf and the normal shelf it alternates with (none for
// the JC120s, whose shelf is skipped while off).
std::pair<const FiltBiQuad*, const FiltBiQuad*> shelvesOf(const AmpModel& amp) {
    // The pointers lead into the amplifier's own blocks: they show later state changes and are
    // valid only while the amplifier lives. The last cast is to a reference, so a model of any
    // other type throws std::bad_cast instead of returning null.
    if (const auto* twin = dynamic_cast<const TwinCombo*>(&amp))
        return {&twin->blocks().brightShelf, &twin->blocks().normalShelf};
    if (const auto* d65 = dynamic_cast<const ampDeluxe65*>(&amp))
        return {&d65->blocks().brightShelf, &d65->blocks().normalShelf};
    return {&dynamic_cast<const JC120Combo&>(amp).blocks().brightShelf, nullptr};
}

const BrightSwitch& brightSwitch(const std::string& id) {
    for (const BrightSwitch& s : kBrightSwitches)
        if (id == s.id)
            return s;
    throw std::invalid_argument(id);
}

// The switch position cannot be read off the stored number, so it is judged by ear: a rendering at
// an odd value must match, bit for bit, the rendering at 0 or at 1. On the Twin 0.51 plays as
// bright, while on the JC120 even 1.01 plays as off. NaN plays as off on all five models, since it
// is neither above 0.5 nor equal to 1.
TEST_F(CleanCombos, BrightSwitchesCompareTheStoredValue) {
    struct Case {
        const char* id;
        std::vector<float> likeOff, likeOn;
    };
    // Twin, Yarvo and Deluxe 65: above 0.5 is bright. JC120: only exactly 1.0.
    const Case cases[] = {
        {"Twin", {0.5f, kNaN, -1.0f}, {0.51f, 2.0f, kInf}},
        {"TwinYarvo", {0.5f, kNaN}, {0.51f}},
        {"Deluxe65", {0.5f, kNaN}, {0.51f}},
        {"RolandJC120", {0.5f, 0.99f, 1.01f, 1.5f, kNaN, kInf}, {}},
        {"JC120Tellan", {0.5f, 0.99f, 1.01f, kNaN}, {}},
    };
    const std::vector<float> in = zorv::test::pluck(196.0, 44100.0, 8192, 0.5);
    for (const Case& c : cases) {
        const Model& m = model(c.id);
        const int32_t index = brightSwitch(c.id).index;
        const std::vector<float> off = playWith(m, index, 0.0f, in);
        const std::vector<float> on = playWith(m, index, 1.0f, in);
        // Were off and on to sound alike, the comparisons below would pass for any value.
        ASSERT_TRUE(differ(off, on)) << c.id;
        for (const float v : c.likeOff) {
            SCOPED_TRACE(std::string(c.id) + " off at " + std::to_string(v));
            expectBitIdentical(playWith(m, index, v, in), off);
        }
        for (const float v : c.likeOn) {
            SCOPED_TRACE(std::string(c.id) + " on at " + std::to_string(v));
            expectBitIdentical(playWith(m, index, v, in), on);
        }
    }
}

TEST_F(CleanCombos, TheShelfNotSelectedKeepsItsState) {
    // A new stretch of noise each block: a shelf fed the same block twice
    // would end it in the same state, running or not.
    uint32_t seed = 7;
    // The seed is captured by reference and raised before use, so the first block is made from
    // seed 8 and no two blocks repeat.
    const auto signal = [&seed] { return zorv::test::noise(512, ++seed, 0.3); };
    for (const BrightSwitch& s : kBrightSwitches) {
        SCOPED_TRACE(s.id);
        const auto amp = model(s.id).make();
        enable(*amp);
        // Both ways once, so every shelf carries state.
        amp->setParameter(s.index, 1.0f);
        // The order of these two passes matters: bright first, then off, so both shelves have run
        // and the loop goes on with the switch off.
        renderMono(*amp, signal());
        amp->setParameter(s.index, 0.0f);
        renderMono(*amp, signal());

        const auto [brightShelf, normal] = shelvesOf(*amp);
        const FiltBiQuad& bright = *brightShelf;
        // This is a copy, while bright still refers to the live filter, so comparing the two after
        // another block shows whether the shelf ran. The check for zero state comes first because
        // an untouched shelf would prove nothing.
        const StateWords brightBefore = stateOf(bright);
        ASSERT_NE(brightBefore, (StateWords{0.0, 0.0}));
        renderMono(*amp, signal());
        EXPECT_EQ(stateOf(bright), brightBefore) << "the bright shelf ran while off";
        // The JC120s have no second shelf to alternate with, so for them the check ends here.
        if (normal == nullptr)
            continue;
        amp->setParameter(s.index, 1.0f);
        const StateWords normalBefore = stateOf(*normal);
        // The switch is on now, so the roles swap: the normal shelf must stand still while the
        // bright one moves away from the state it was frozen in.
        renderMono(*amp, signal());
        EXPECT_EQ(stateOf(*normal), normalBefore) << "the normal shelf ran while bright";
        EXPECT_NE(stateOf(bright), brightBefore);
    }
}

// The knob gains 0.1 and the sum is then limited to 0..1: 0.63 is heard as 0.73, 0.95 would be
// 1.05 and becomes 1, and -0.5 would be -0.4 and becomes 0. Because the limit follows the
// addition, a knob at 0 still gives 0.1. NaN ends at 0. The bass and middle of 0.6 are the model's
// defaults.
TEST_F(CleanCombos, TwinYarvoLiftsTheTrebleAndLimitsItAtTheStack) {
    struct Case {
        float knob;
        float heard;  // the treble the stack interpolates at
    };
    const Case cases[] = {
        {0.63f, 0.73f}, {0.9f, 1.0f}, {0.95f, 1.0f}, {2.0f, 1.0f}, {0.0f, 0.1f}, {-0.5f, 0.0f}, {kNaN, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.knob);
        ampTwinYarvo amp;
        amp.setParameter(ampTwinYarvo::kTreble, c.knob);
        const Tonestack& t = amp.blocks().tonestack;
        expectStackAt(t, 6, 0.6f, 0.6f, c.heard);
        // 0.63 is the default treble, and its sum is also checked in the stack's own field, to the
        // last bit.
        if (c.knob == 0.63f) {
            EXPECT_EQ(t.treble, 0.73f);
        }
    }
    // The Twin's treble goes in unchanged, at the stack's treble.
    ampTwin twin;
    twin.setParameter(ampTwin::kTreble, 0.9f);
    expectStackAt(twin.blocks().tonestack, 6, 0.6f, 0.6f, 0.9f);
}

// Two values are followed: masterTarget(), which moves as soon as the knob is set, and
// master.current, which starts at 0 and closes in on the target sample by sample while the chain
// runs.
TEST_F(CleanCombos, TwinYarvoMasterGlidesUpToItsTaper) {
    ampTwinYarvo amp;
    EXPECT_NEAR(amp.masterTarget(), 0.4481695, 1e-6);
    EXPECT_EQ(amp.blocks().master.current, 0.0f);
    // Switched on, the chain runs from the switch point; one sample at a
    // time up to it, so the glide is counted from the chain's first sample.
    amp.setEnabled(true);
    // The bound of 10000 turns an amplifier that never leaves bypass into a failed assertion
    // instead of an endless loop. Larger blocks could run past the switch point and start the
    // glide uncounted.
    for (int i = 0; i < 10000 && amp.isBypassed(); ++i)
        renderMono(amp, {0.0f}, 1);
    ASSERT_FALSE(amp.isBypassed());
    EXPECT_EQ(amp.blocks().master.current, 0.0f);
    renderMono(amp, std::vector<float>(1000, 0.0f), 100);
    // Each sample closes 0.2 percent of the remaining gap. After 1000 samples 0.998^1000, about
    // 0.135, of it is left, so the gain stands near 0.4482 * 0.865 = 0.388.
    EXPECT_NEAR(amp.blocks().master.current, 0.4481695 * (1.0 - std::pow(0.998, 1000.0)), 1e-4);

    // Past the end and NaN are limited by the law; the stored value stays.
    amp.setParameter(ampTwinYarvo::kMaster, 1.0f);
    EXPECT_NEAR(amp.masterTarget(), 0.9988111, 1e-6);
    amp.setParameter(ampTwinYarvo::kMaster, 5.0f);
    // The limit applies to the target alone: the getter still returns 5, so what a preset stored
    // comes back unchanged.
    EXPECT_EQ(amp.getParameter(ampTwinYarvo::kMaster), 5.0f);
    EXPECT_NEAR(amp.masterTarget(), 0.9988111, 1e-6);
    amp.setParameter(ampTwinYarvo::kMaster, kNaN);
    EXPECT_EQ(amp.masterTarget(), 0.0f);
    // A rate change does not re-apply the master: its target keeps its value.
    amp.setParameter(ampTwinYarvo::kMaster, 0.65f);
    moveTo(amp, 48000.0f);
    EXPECT_NEAR(amp.masterTarget(), 0.4481695, 1e-6);
}

// One knob moves at a time while the other two keep the model's defaults, so a knob wired to the
// wrong place shifts the wrong coordinate of the stack. TwinYarvo and Deluxe65 are left to their
// own tests, because the first adds to the treble and the second takes its middle from PreampVol.
TEST_F(CleanCombos, EachToneControlReachesTheStackInItsOwnPlace) {
    struct Routing {
        const char* id;
        int32_t bass, middle, treble;  // middle −1: fixed at 0.5
        int32_t stackModel;
    };
    // The Deluxe57 has no bass knob, so its bass is the -1 here: the loop skips it and the stack
    // is expected to hold 0.5 in that place.
    const Routing routings[] = {
        {"Twin", ampTwin::kBass, ampTwin::kMiddle, ampTwin::kTreble, 6},
        {"RolandJC120", JC120Combo::kBass, JC120Combo::kMiddle, JC120Combo::kTreble, 6},
        {"Deluxe57", -1, ampDeluxe57::kMiddle, ampDeluxe57::kTreble, 5},
    };
    for (const Routing& r : routings) {
        for (const int32_t index : {r.bass, r.middle, r.treble}) {
            if (index < 0)
                continue;
            for (const float knob : {0.1f, 0.9f}) {
                SCOPED_TRACE(std::string(r.id) + " " + std::to_string(index) + " = " + std::to_string(knob));
                const auto amp = model(r.id).make();
                amp->setParameter(index, knob);
                // Reading the knobs back from the amplifier saves listing its defaults here; an
                // index of -1 stands for the fixed 0.5.
                const auto stored = [&](int32_t i) { return i < 0 ? 0.5f : amp->getParameter(i); };
                const Tonestack* t = nullptr;
                if (const auto* twin = dynamic_cast<const TwinCombo*>(amp.get()))
                    t = &twin->blocks().tonestack;
                else if (const auto* jc = dynamic_cast<const JC120Combo*>(amp.get()))
                    t = &jc->blocks().tonestack;
                else
                    t = &static_cast<const ampDeluxe57&>(*amp).blocks().tonestack;
                expectStackAt(*t, r.stackModel, stored(r.bass), stored(r.middle), stored(r.treble));
            }
        }
    }
}

// The stack's middle is refreshed from PreampVol when Treble, Bass or the rate changes, not when
// PreampVol does. With the volume raised from 0.6 to 1.0 the stack stays at middle 0.6, and the
// next Treble change moves both treble and middle. The order of the calls below is therefore what
// is tested.
TEST_F(CleanCombos, Deluxe65MiddleIsThePreampVolumeButFollowsItLate) {
    ampDeluxe65 amp;
    // A reference to the live stack, so the checks below see the changes without fetching it
    // again.
    const Tonestack& t = amp.blocks().tonestack;
    expectStackAt(t, 6, 0.4f, 0.6f, 0.7f);

    // PreampVol alone: the voicing moves at once, the stack stays.
    amp.setParameter(ampDeluxe65::kPreampVol, 1.0f);
    EXPECT_EQ(amp.blocks().voicing.targetLow, 0.488727391f);
    expectStackAt(t, 6, 0.4f, 0.6f, 0.7f);
    // Treble brings the middle up to date, and so does Bass.
    amp.setParameter(ampDeluxe65::kTreble, 0.3f);
    expectStackAt(t, 6, 0.4f, 1.0f, 0.3f);
    amp.setParameter(ampDeluxe65::kPreampVol, 0.2f);
    amp.setParameter(ampDeluxe65::kBass, 0.8f);
    expectStackAt(t, 6, 0.8f, 0.2f, 0.3f);
    // So does a rate change, whose re-apply runs through Bass.
    amp.setParameter(ampDeluxe65::kPreampVol, 0.55f);
    expectStackAt(t, 6, 0.8f, 0.2f, 0.3f);
    moveTo(amp, 48000.0f);
    expectStackAt(t, 6, 0.8f, 0.55f, 0.3f);
}

// Channel 0 feeds the stack from kMiddle and channel 1 from kChannel1Middle; at other numbers a
// tone knob is stored but the stack is left alone. Negative zero equals zero and so counts as
// channel 0. NaN is the exception among the odd values: it updates the stack with the first
// middle.
TEST_F(CleanCombos, Deluxe57ToneStackMovesOnlyOnAChannelOfExactlyZeroOrOne) {
    struct Case {
        float channel;
        std::optional<float> middle;  // the middle the stack takes; none: unchanged
    };
    constexpr float p2 = 0.2f, p3 = 0.8f, treble = 0.35f;
    const Case cases[] = {
        {0.0f, p2}, {1.0f, p3}, {-0.0f, p2}, {kNaN, p2}, {0.5f, std::nullopt}, {2.0f, std::nullopt},
        {0.999f, std::nullopt}, {-kInf, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        ampDeluxe57 amp;
        amp.setParameter(ampDeluxe57::kMiddle, p2);
        amp.setParameter(ampDeluxe57::kChannel1Middle, p3);
        // A stack to compare "unchanged" with: channel 0 at the defaults' treble.
        const Tonestack before = amp.blocks().tonestack;
        amp.setParameter(ampDeluxe57::kChannel, c.channel);
        amp.setParameter(ampDeluxe57::kTreble, treble);
        EXPECT_TRUE(std::isnan(c.channel) ? std::isnan(amp.getParameter(ampDeluxe57::kChannel))
                                          : amp.getParameter(ampDeluxe57::kChannel) == c.channel);
        const Tonestack& t = amp.blocks().tonestack;
        if (c.middle) {
            expectStackAt(t, 5, 0.5f, *c.middle, treble);
        } else {
            // Not even the treble moved.
            expectStackAt(t, 5, before.bass, before.middle, before.treble);
            // These two pin down the snapshot itself: it held the first middle and the untouched
            // treble, so the 0.35 set afterwards really was ignored.
            EXPECT_EQ(before.middle, p2);
            EXPECT_EQ(before.treble, 0.65f);
        }
    }
}

TEST_F(CleanCombos, Deluxe57PlaysTheSecondMiddleOnlyInChannelOne) {
    const std::vector<float> in = zorv::test::pluck(147.0, 44100.0, 8192, 0.5);
    // With channelAfterZero the channel is set to 0 first, which puts the stack in a known place
    // before an in-between value freezes it. The second middle is set before the final channel, so
    // the channel change is what would bring it into the stack.
    const auto play = [&](float channel, float p3, bool channelAfterZero) {
        ampDeluxe57 amp;
        if (channelAfterZero)
            amp.setParameter(ampDeluxe57::kChannel, 0.0f);
        amp.setParameter(ampDeluxe57::kChannel1Middle, p3);
        amp.setParameter(ampDeluxe57::kChannel, channel);
        enable(amp);
        return renderMono(amp, in);
    };
    // In channel 0 the second middle may not change a single bit; in channel 1 the same pair of
    // settings has to be audible.
    expectBitIdentical(play(0.0f, 0.2f, false), play(0.0f, 0.8f, false));
    EXPECT_TRUE(differ(play(1.0f, 0.2f, false), play(1.0f, 0.8f, false)));
    // The second input is quieter and darker.
    EXPECT_TRUE(differ(play(1.0f, 0.5f, false), play(0.0f, 0.5f, false)));
    // Between the positions: the first input, the stack as channel 0 left it.
    expectBitIdentical(play(0.5f, 0.8f, true), play(0.0f, 0.8f, false));
    expectBitIdentical(play(kNaN, 0.8f, true), play(0.0f, 0.8f, false));
}

// The two DC blockers hold 0.997 at any rate, so their corner in hertz moves with the rate, unlike
// the 20 Hz blockers of the other models, whose coefficient is worked out again. The power curve
// also keeps its constant term, and powerCurveRest() is the output that results from it at rest.
TEST_F(CleanCombos, Deluxe57CurvesAndFixedDcBlockers) {
    ampDeluxe57 amp;
    const auto& b = amp.blocks();
    EXPECT_NEAR(b.preampCurve.c0, 0.351578, 1e-6);
    EXPECT_FLOAT_EQ(b.preampCurve.inGain, 1.5488166f);
    EXPECT_FLOAT_EQ(b.powerCurve.inGain, 5.4325033f);
    EXPECT_EQ(b.powerCurve.c0, 0.49206388f);  // not re-zeroed
    EXPECT_NEAR(amp.powerCurveRest(), -0.5126296, 1e-6);
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        moveTo(amp, rate);
        EXPECT_EQ(b.raisedDcBlock.dcCoeff, 0.997f) << rate;
        EXPECT_EQ(b.dcBlock.dcCoeff, 0.997f) << rate;
    }
}

// The chain subtracts the power curve's resting output, so a new instance
// starts silent instead of with a DC step through the cabinet.
TEST_F(CleanCombos, Deluxe57StartsWithoutAThump) {
    for (const float rate : {44100.0f, 48000.0f}) {
        LibCommon::setSharedSampleRate(rate);
        ampDeluxe57 amp;
        enable(amp);
        // Blocks of 64 frames instead of the usual 256. The limit of 1e-5 lies 100 dB below full
        // scale, so even a small leftover offset would show.
        const std::vector<float> out = renderMono(amp, std::vector<float>(static_cast<size_t>(rate / 2), 0.0f), 64);
        EXPECT_LT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 1e-5) << rate;
    }
}

// The five push-pull models: odd-symmetric and silent at rest.
TEST_F(CleanCombos, PushPullIsOddAndSilentAtRest) {
    const std::vector<float> x = zorv::test::pluck(110.0, 44100.0, 8192, 0.9);
    std::vector<float> negated(x);
    for (float& v : negated)
        v = -v;
    for (const Model& m : kModels) {
        // The Deluxe57 is passed over: its power curve rests away from 0, and the resting value is
        // subtracted instead of being cancelled by a mirrored half.
        if (!m.pushPull)
            continue;
        SCOPED_TRACE(m.id);
        const auto a = m.make();
        const auto b = m.make();
        // Three separate instances, because filters and supply carry state: reusing one would let
        // the first rendering colour the next.
        const auto quiet = m.make();
        enable(*a);
        enable(*b);
        enable(*quiet);
        const std::vector<float> y = renderMono(*a, x), yNeg = renderMono(*b, negated);
        // Exact equality is a fair demand here: the stage forms f(x) - f(-x), and swapping the two
        // terms flips the sign without any change in rounding.
        for (size_t i = 0; i < y.size(); ++i)
            ASSERT_EQ(yNeg[i], -y[i]) << "frame " << i;
        const std::vector<float> silent = renderMono(*quiet, std::vector<float>(8192, 0.0f));
        for (size_t i = 0; i < silent.size(); ++i)
            ASSERT_EQ(silent[i], 0.0f) << "frame " << i;
    }
}

// The reference is worked out one sample at a time, the stage in one run over 8192 samples, and
// both must agree exactly. This also shows that the result for a sample does not depend on its
// neighbours.
TEST_F(CleanCombos, PushPullStageSubtractsTheMirroredHalf) {
    AmpPushPull stage;
    stage.setCurve(kCleanPowerTube, 89.125094f, 1.0f, 0.205f);
    const std::vector<float> x = zorv::test::noise(2 * 4096, 3, 0.05);
    // process() overwrites its buffer, so the original samples are kept in x for the comparison.
    std::vector<float> u(x);
    stage.process(u.data(), static_cast<int32_t>(u.size()));
    for (size_t i = 0; i < x.size(); ++i) {
        float plus = 0.0f, minus = 0.0f;
        const float neg = -x[i];
        stage.curve.processRational(&x[i], &plus, 1);
        stage.curve.processRational(&neg, &minus, 1);
        ASSERT_EQ(u[i], plus - minus) << i;
    }
    // The curve keeps its constant term: its halves rest away from 0.
    const float zero = 0.0f;
    float rest = 0.0f;
    stage.curve.processRational(&zero, &rest, 1);
    EXPECT_NE(rest, 0.0f);
    EXPECT_EQ(stage.curve.c0, 0.49206388f);
}

// One fixed biquad of a model: where it sits, the design call that makes it,
// and its gain where it acts.
struct FixedFilter {
    const char* id;
    const char* name;
    // Returns a reference into the amplifier, so the filter seen is the live one as redesigned by
    // the latest rate change.
    const FiltBiQuad& (*pick)(const AmpModel&);
    std::function<void(FiltBiQuad&)> design;
    double actsAtHz;
    // Linear gain at actsAtHz. A peak reaches its full gain there, so -1.5 dB gives about 0.841; a
    // shelf has half its decibels at its midpoint, so 1.5 dB gives about 1.090; a high-pass or
    // low-pass has its Q, such as 0.7.
    double gainThere;
};

// Taking the member as a template argument makes each instantiation a plain function that fits the
// table. The static_cast is unchecked, so the Amp named in a row must be the type that the row's
// id builds.
template <class Amp, class Blocks, FiltBiQuad Blocks::*Member>
const FiltBiQuad& pick(const AmpModel& amp) {
    return static_cast<const Amp&>(amp).blocks().*Member;
}


// Two checks back each other up. Comparing with a freshly designed filter shows that the model
// uses the listed settings at the current rate; the measured gain shows that this design does what
// the numbers say, which the first check would miss if the design routine itself were off.
TEST_F(CleanCombos, FixedFiltersAreTheirDesignsAtEveryRate) {
    using TB = TwinCombo::Blocks;
    using JB = JC120Combo::Blocks;
    using DB = ampDeluxe65::Blocks;
    using SB = ampDeluxe57::Blocks;
    // The same member can hold different kinds of filter: lastPostFilter is a high-pass at 95 Hz
    // in the Twin and a low shelf at 135 Hz in TwinYarvo, so a row has to match its model and not
    // just its block.
    const FixedFilter filters[] = {
        {"Twin", "bright shelf", &pick<ampTwin, TB, &TB::brightShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(1.5f, 3184.0f, 2.0f); }, 3184.0, shelfGain(1.5)},
        {"Twin", "normal shelf", &pick<ampTwin, TB, &TB::normalShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-3.5f, 3184.0f, 2.0f); }, 3184.0, shelfGain(-3.5)},
        {"Twin", "input low shelf", &pick<ampTwin, TB, &TB::inputLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-6.5f, 84.0f, 4.0f); }, 84.0, shelfGain(-6.5)},
        {"Twin", "post peak", &pick<ampTwin, TB, &TB::postPeak>, [](FiltBiQuad& f) { f.setPeak(-1.5f, 504.0f, 0.71f); },
         504.0, peakGain(-1.5)},
        {"Twin", "post high shelf", &pick<ampTwin, TB, &TB::postHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(3.1f, 3000.0f, 2.0f); }, 3000.0, shelfGain(3.1)},
        {"Twin", "post high-pass", &pick<ampTwin, TB, &TB::lastPostFilter>,
         [](FiltBiQuad& f) { f.setHighPass(0.0f, 95.0f, 0.7f); }, 95.0, 0.7},
        {"TwinYarvo", "bright shelf", &pick<ampTwinYarvo, TB, &TB::brightShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(6.0f, 2584.0f, 2.0f); }, 2584.0, shelfGain(6.0)},
        {"TwinYarvo", "normal shelf", &pick<ampTwinYarvo, TB, &TB::normalShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-3.5f, 2584.0f, 2.0f); }, 2584.0, shelfGain(-3.5)},
        {"TwinYarvo", "post low shelf", &pick<ampTwinYarvo, TB, &TB::lastPostFilter>,
         [](FiltBiQuad& f) { f.setLowShelf(-6.5f, 135.0f, 3.0f); }, 135.0, shelfGain(-6.5)},
        {"Deluxe65", "bright shelf", &pick<ampDeluxe65, DB, &DB::brightShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(3.5f, 3184.0f, 2.0f); }, 3184.0, shelfGain(3.5)},
        {"Deluxe65", "normal shelf", &pick<ampDeluxe65, DB, &DB::normalShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-3.5f, 3184.0f, 2.0f); }, 3184.0, shelfGain(-3.5)},
        {"Deluxe65", "post high-pass", &pick<ampDeluxe65, DB, &DB::postHighPass>,
         [](FiltBiQuad& f) { f.setHighPass(0.0f, 65.8f, 0.7f); }, 65.8, 0.7},
        {"RolandJC120", "input low shelf", &pick<ampJC120, JB, &JB::inputLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-15.0f, 560.0f, 2.0f); }, 560.0, shelfGain(-15.0)},
        {"RolandJC120", "bright shelf", &pick<ampJC120, JB, &JB::brightShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(6.0f, 1500.0f, 2.0f); }, 1500.0, shelfGain(6.0)},
        {"RolandJC120", "post peak", &pick<ampJC120, JB, &JB::postPeak>,
         [](FiltBiQuad& f) { f.setPeak(-0.95f, 504.0f, 0.71f); }, 504.0, peakGain(-0.95)},
        {"JC120Tellan", "post high shelf", &pick<ampJC120Tellan, JB, &JB::postHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(0.2f, 2700.0f, 2.0f); }, 2700.0, shelfGain(0.2)},
        {"JC120Tellan", "post high-pass", &pick<ampJC120Tellan, JB, &JB::postHighPass>,
         [](FiltBiQuad& f) { f.setHighPass(0.0f, 94.0f, 1.2f); }, 94.0, 1.2},
        {"Deluxe57", "input low shelf", &pick<ampDeluxe57, SB, &SB::inputLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-7.38f, 130.0f, 4.0f); }, 130.0, shelfGain(-7.38)},
        {"Deluxe57", "channel-1 low-pass", &pick<ampDeluxe57, SB, &SB::channel1LowPass>,
         [](FiltBiQuad& f) { f.setLowPass(0.0f, 3500.0f, 0.7f); }, 3500.0, 0.7},
        {"Deluxe57", "post low shelf", &pick<ampDeluxe57, SB, &SB::postLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-3.33f, 198.0f, 0.7f); }, 198.0, shelfGain(-3.33)},
        {"Deluxe57", "post peak", &pick<ampDeluxe57, SB, &SB::postPeak>,
         [](FiltBiQuad& f) { f.setPeak(-3.1f, 409.0f, 0.52f); }, 409.0, peakGain(-3.1)},
        {"Deluxe57", "post high shelf", &pick<ampDeluxe57, SB, &SB::postHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(4.67f, 3000.0f, 2.0f); }, 3000.0, shelfGain(4.67)},
    };
    for (const FixedFilter& f : filters) {
        SCOPED_TRACE(std::string(f.id) + ", " + f.name);
        // The previous filter's loop left the shared rate at 32000, so it is set back before the
        // next model is built.
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = model(f.id).make();
        // As built at 44100, then as moved to each other rate.
        for (const float rate : {44100.0f, 48000.0f, 96000.0f, 32000.0f}) {
            SCOPED_TRACE(rate);
            moveTo(*amp, rate);
            FiltBiQuad fresh;
            // The design calls take no rate, so the fresh filter has to be made after moveTo has
            // set the shared one.
            f.design(fresh);
            const FiltBiQuad& used = f.pick(*amp);
            expectSameBiquad(used, fresh, f.name);
            EXPECT_NEAR(biquadMagnitude(used.b0, used.b1, used.b2, used.a1, used.a2, f.actsAtHz, rate), f.gainThere,
                        1e-3 * f.gainThere);
        }
    }
}

// What follows the rate: the voicing record, the cabinet length and the
// 20 Hz DC blockers; what each model keeps wherever it plays.
TEST_F(CleanCombos, RateChangesSelectRecordsTapsAndDcBlockers) {
    struct Row {
        const char* id;
        int recordAt48;  // index into the model's records; −1 none
        // Two models scale the cabinet from 512 taps at 44100 Hz: 512 * 48000 / 44100 is 557.3,
        // cut to 557, with 1114 at 96000 Hz and 256 at 22050 Hz. The other four keep 512 taps at
        // every rate tested.
        int tapsAt48, tapsAt96, tapsAt22;
        int cabinet;
        int32_t stackModel;
        float outputGain;
        float sagThreshold, sagRatio;
    };
    const Row rows[] = {
        {"Twin", 0, 512, 512, 512, 30, 6, 0.3f, 0.35196542f, 3.5f},
        {"TwinYarvo", 3, 557, 1114, 256, 32, 6, 0.3f, 0.35196542f, 3.5f},
        {"Deluxe65", 0, 512, 512, 512, 33, 6, 0.25f, 0.24266101f, 4.5f},
        {"RolandJC120", 0, 512, 512, 512, 23, 6, 0.9f, 0.44668359f, 3.0f},
        {"JC120Tellan", 3, 557, 1114, 256, 28, 6, 0.9f, 0.44668359f, 3.0f},
        {"Deluxe57", -1, 512, 512, 512, 27, 5, 0.707f, 0.31622777f, 4.5f},
    };
    struct Views {
        // A common view of differently typed blocks. The pointers lead into the amplifier and stay
        // valid while it lives; voicing is null and dcBlockers empty for the Deluxe57, which has
        // no voicing records and whose blockers do not follow the rate.
        const FiltThreeBand* voicing = nullptr;
        std::span<const AmpRateRecords> records;
        std::vector<const FiltOnePole*> dcBlockers;  // the 20 Hz ones
        const CabSim* cabinet;
        const Tonestack* tonestack;
        const PowerSupply* sag;
    };
    const auto viewsOf = [](const AmpModel& amp) {
        Views v;
        if (const auto* twin = dynamic_cast<const TwinCombo*>(&amp)) {
            const auto& b = twin->blocks();
            v = {&b.voicing, twin->variant().records(), {&b.dcBlock}, &b.cabinet, &b.tonestack, &b.sag};
        } else if (const auto* jc = dynamic_cast<const JC120Combo*>(&amp)) {
            const auto& b = jc->blocks();
            v = {&b.voicing,   jc->variant().records(), {&b.inputDcBlock, &b.outputDcBlock},
                 &b.cabinet,   &b.tonestack,            &b.sag};
        } else if (const auto* d65 = dynamic_cast<const ampDeluxe65*>(&amp)) {
            const auto& b = d65->blocks();
            v = {&b.voicing, ampDeluxe65::toneRecords(), {&b.inputDcBlock, &b.outputDcBlock}, &b.cabinet, &b.tonestack,
                 &b.sag};
        } else {
            const auto& b = static_cast<const ampDeluxe57&>(amp).blocks();
            v = {nullptr, {}, {}, &b.cabinet, &b.tonestack, &b.sag};
        }
        return v;
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // A previous row ends at another rate, and the first checks need a model built at 44100
        // Hz.
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = model(r.id).make();
        EXPECT_EQ(amp->outputGain(), r.outputGain);
        Views v = viewsOf(*amp);
        EXPECT_EQ(v.cabinet->cabinetIndex(), r.cabinet);
        EXPECT_EQ(v.cabinet->tapCount(), 512);
        EXPECT_FLOAT_EQ(v.sag->threshold, r.sagThreshold);
        EXPECT_EQ(v.sag->ratio, r.sagRatio);
        // The coefficient is exp(-2*pi*20/fs): 0.9971545 at 44100 Hz and, after the move below,
        // 0.9973854 at 48000 Hz.
        for (const FiltOnePole* dc : v.dcBlockers)
            EXPECT_NEAR(dc->dcCoeff, 0.9971545, 1e-6);
        if (v.voicing) {
            // Pointers are compared, not contents: the voicing must use the record's own table.
            EXPECT_EQ(v.voicing->toneTable, v.records[0].tables[0]);
        }

        moveTo(*amp, 48000.0f);
        v = viewsOf(*amp);
        EXPECT_EQ(v.tonestack->model, r.stackModel);
        // The impulse is the one listed for 48000 Hz even for the models that keep their length of
        // 512 taps.
        EXPECT_EQ(v.cabinet->impulse(), cabinetEntry(48000.0f, r.cabinet).impulse);
        EXPECT_EQ(v.cabinet->tapCount(), r.tapsAt48);
        for (const FiltOnePole* dc : v.dcBlockers)
            EXPECT_NEAR(dc->dcCoeff, 0.9973854, 1e-6);
        if (v.voicing) {
            // Twin, Deluxe65 and RolandJC120 list no record for 48000 Hz and so stay on index 0,
            // their 44100 record; the two six-rate models switch to index 3.
            EXPECT_EQ(v.voicing->toneTable, v.records[static_cast<size_t>(r.recordAt48)].tables[0]);
        }
        moveTo(*amp, 96000.0f);
        EXPECT_EQ(v.cabinet->tapCount(), r.tapsAt96);
        moveTo(*amp, 88200.0f);
        EXPECT_EQ(v.cabinet->tapCount(), r.tapsAt96 == 512 ? 512 : 1024);
        moveTo(*amp, 22050.0f);
        EXPECT_EQ(v.cabinet->tapCount(), r.tapsAt22);
        if (v.voicing) {
            // The two-rate models stay on their last listed record (32000 here).
            moveTo(*amp, 32000.0f);
            moveTo(*amp, 48000.0f);
            // The record in use can depend on the way to a rate. With two records, 48000 Hz
            // reached from 32000 Hz keeps index 1, whereas reached from 44100 Hz it kept index 0.
            // With six records the answer is index 3 either way.
            const size_t expected = r.recordAt48 == 0 ? 1 : 3;
            EXPECT_EQ(v.voicing->toneTable, v.records[expected].tables[0]);
        }
    }
}

TEST_F(CleanCombos, PlayAToneAtEveryRateAndFallSilentAfterIt) {
    for (const Model& m : kModels) {
        for (const float rate : {22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
            SCOPED_TRACE(std::string(m.id) + " at " + std::to_string(rate));
            LibCommon::setSharedSampleRate(rate);
            const auto amp = m.make();
            enable(*amp);
            const int second = static_cast<int>(rate);
            std::vector<float> in = zorv::test::sine(110.0, rate, second, kMinus12dB);
            // The second half of the input is silence, one second long, in which the tail has to
            // die away.
            in.resize(2 * static_cast<size_t>(second), 0.0f);
            const std::vector<float> out = renderMono(*amp, in);
            ASSERT_TRUE(allFinite(out));
            // The level is taken after the first tenth of a second, so the onset does not count.
            // At 44100 Hz that is from frame 4410 on, and the silence check covers frames 83790 to
            // 88199, the last tenth.
            const int from = second / 10;
            EXPECT_GT(zorv::test::toDb(zorv::test::rms(out.data() + from, second - from)), -50.0);
            // Within a second of the end of the tone, the tail is gone.
            const int quiet = second + second * 9 / 10;
            EXPECT_LT(zorv::test::peak(out.data() + quiet, 2 * second - quiet), 1e-6);
        }
    }
}

TEST_F(CleanCombos, WildParameterValuesAreStoredAndPlayFinite) {
    const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 4096, 0.9);
    for (const Model& m : kModels) {
        // Each value gets a new amplifier, and within it the knobs are changed one after another
        // without being reset, so by the end they all hold the same wild value together. The
        // amplifier is already enabled, as it would be during play.
        for (const float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
            SCOPED_TRACE(std::string(m.id) + " = " + std::to_string(v));
            const auto amp = m.make();
            enable(*amp);
            for (int32_t i = 0; i < amp->getNumParameters(); ++i) {
                amp->setParameter(i, v);
                const float stored = amp->getParameter(i);
                EXPECT_TRUE(stored == v || (std::isnan(v) && std::isnan(stored))) << i;
            }
            // The rate change makes the model work from what it has stored, so limits applied only
            // while a knob is being set would not be enough to pass.
            moveTo(*amp, 48000.0f);
            EXPECT_TRUE(allFinite(renderMono(*amp, in)));
            // Back to 44100 Hz, so that the next model is built at the same rate as the first.
            moveTo(*amp, 44100.0f);
        }
    }
}

}  // namespace
