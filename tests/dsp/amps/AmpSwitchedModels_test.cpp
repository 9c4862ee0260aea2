// The Laney GH50, Matchless DC30, the three Gurus channels and the two EVH
// models side by side: one table per behaviour, a row per model. White-box
// reads go through each model's blocks(); the rest is measured from what it
// plays.
#include <gtest/gtest.h>

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/amps/ampAC30TB.h"
#include "dsp/amps/ampEVH.h"
#include "dsp/amps/ampGurus.h"
#include "dsp/amps/ampJCM800.h"
#include "dsp/amps/AmpStages.h"
#include "dsp/amps/ampLaneyGH50.h"
#include "dsp/amps/ampMatchlessDC30.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"
#include "tests/dsp/amps/AmpTestSupport.h"

using zorv::test::AllocationGuard;
using zorv::test::biquadMagnitude;
using zorv::test::enable;
using zorv::test::expectSameBiquad;
using zorv::test::renderMono;
using zorv::test::SampleRateScope;

namespace {

using zorv::test::amps::StateWords;
using zorv::test::amps::moveTo;
using zorv::test::amps::peakGain;
using zorv::test::amps::sameOrBothNaN;
using zorv::test::amps::shelfGain;
using zorv::test::amps::stateOf;

// Stands for an unusable knob value in the tables below. It compares unequal even to itself, so
// values read back from a model go through sameOrBothNaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// What every model holds under its own name; a block only some have is null elsewhere.
struct Views {
    // The pointers lead into the model that was viewed. They follow its later changes and are good
    // only while that model lives.
    const AudioNonLinearCurve* tube1;
    const AudioNonLinearCurve* tube2;
    // Copies taken when the view is made, like masterTarget, so they go stale after a parameter or
    // rate change. Take a new view to read them again.
    float drive1, drive2;  // the stage drives the next block plays
    const FiltOnePole* inputHighPass;  // the one-pole form only
    const FiltOnePole* dcBlock1;
    const FiltOnePole* dcBlock2;
    const FiltThreeBand* gainSplitter;
    const FiltThreeBand* presenceSplitter;
    const Tonestack* tonestack;
    const PotTaper* master;
    const PowerSupply* sag;
    const CabSim* cabinet;
    const AmpOversampling* oversampling;
    float masterTarget;
};

// Gives the address of the member only when its type is exactly FiltOnePole, and null otherwise.
template <class B>
const FiltOnePole* onePoleHighPass(const B& b) {
    // The name alone would not decide it: the EVH core also has an inputHighPass, but that one is
    // a FiltBiQuad. Since b is const, the expression has to be a const lvalue reference for
    // same_as to match.
    if constexpr (requires { { b.inputHighPass } -> std::same_as<const FiltOnePole&>; })
        return &b.inputHighPass;
    return nullptr;
}

// The same role goes by two member names, and the first one that compiles is taken. A model with
// neither gets null, and the tests then look for its presence table at index 0 of a record instead
// of 1.
template <class B>
const FiltThreeBand* gainSplitterOf(const B& b) {
    if constexpr (requires { b.gainSplitter; })
        return &b.gainSplitter;
    else if constexpr (requires { b.preampSplitter; })
        return &b.preampSplitter;
    return nullptr;
}

// Flattens one model into the common shape, so that a test can loop over rows without knowing the
// concrete class. Amp may be a shared base, as with AmpGurusChannel for the three channels and
// AmpEVHCore for the two EVH models.
template <class Amp>
Views viewsOf(const AmpModel& model) {
    // The cast is unchecked, so each table row has to pair an instantiation with the model its own
    // make function builds.
    const Amp& amp = static_cast<const Amp&>(model);
    const auto& b = amp.blocks();
    // The initialisers are matched by position. Neighbouring fields often share a type, so a
    // swapped pair would compile and show up only as wrong readings.
    Views v{&b.tube1,     &b.tube2,        b.tube1.inGain, b.tube2.inGain, onePoleHighPass(b), &b.dcBlock1,
            &b.dcBlock2,  gainSplitterOf(b), &b.presenceSplitter, &b.tonestack, &b.master, &b.sag,
            &b.cabinet,   &b.oversampling, amp.masterTarget()};
    // Where a model keeps its drives apart from its curves, tube1.inGain takes the new value only
    // once a block plays. The stored drives are right straight after a parameter change, so they
    // replace the curve's figures here.
    if constexpr (requires { amp.stage1Drive(); }) {
        v.drive1 = amp.stage1Drive();
        v.drive2 = amp.stage2Drive();
    }
    return v;
}

// A plain function per model, so its address can stand in a table row. The model is built at
// whatever shared rate is set at the time of the call, so tests set the rate first.
template <class Amp>
std::unique_ptr<AmpModel> make() {
    return std::make_unique<Amp>();
}

// A one-pole coefficient at 44100 and at 48000 Hz; NaN where the model has none.
struct AtRates {
    // The coefficients move with the rate. For kDc20 they equal exp(−2π·20/f): 0.9971545 at 44100
    // and 0.9973854 at 48000. kDc10 is the same with 10 in place of 20.
    double at44, at48;
};
// Only at44 carries the marker. The stage test looks at that field with isnan to decide whether a
// one-pole should exist at all.
constexpr AtRates kNone{std::numeric_limits<double>::quiet_NaN(), 0.0};

// In these rows c0 goes with the offset and not with the drive: an offset of 0.123 has c0
// 0.2350995 at drives of 3.98, 5.01 and 17.78 alike.
struct Stage {
    float drive, offset;
    double c0;
};

struct Model {
    // The key that model() searches by. Other tables refer to a row through this string, so it has
    // to be unique.
    const char* id;
    std::unique_ptr<AmpModel> (*make)();
    // Has to be the viewsOf instantiation for the class that make builds, or for a base of it,
    // because the view downcasts without a check.
    Views (*views)(const AmpModel&);
    std::span<const AmpRateRecords> (*records)();
    Stage stage1, stage2;  // at the defaults
    int toneStackModel;
    // The tap count is the one at 44100. The stage test replaces it for the one model whose count
    // follows the rate.
    int cabinet, taps;
    float sagAttack, sagRelease, sagThreshold, sagRatio;
    float outputGain;
    double masterTarget;
    AtRates inputHighPass, dcBlock1, dcBlock2;
};

// The drive is a linear gain: 5.0118723 is 10^0.7, which is 14 dB.
constexpr Stage kOn1{5.0118723f, 0.123f, 0.2350995};
constexpr Stage kHigh1{43.651583f, 0.17f, 0.33414313};
constexpr Stage kHigh2{53.088444f, 0.15f, 0.29147953};
constexpr AtRates kDc20{0.9971545, 0.9973854};
constexpr AtRates kDc10{0.9985763, 0.9986919};

// The table is built on the first call and never changes afterwards, so references to its rows
// stay valid for the whole run.
const std::vector<Model>& models() {
    static const std::vector<Model> rows{
        {"LaneyGH50", &make<ampLaneyGH50>, &viewsOf<ampLaneyGH50>, &ampLaneyGH50::toneRecords, kOn1,
         {10.0f, 0.12f, 0.2289277}, 1, 3, 512, 0.005f, 0.075f, 0.14962357f, 6.5f, 1.0f, 0.5082943,
         {0.9782977, 0.9800433}, {0.9957349, 0.9960807}, {0.9978651, 0.9980384}},
        {"MatchlessDC30", &make<ampMatchlessDC30>, &viewsOf<ampMatchlessDC30>, &ampMatchlessDC30::toneRecords,
         {1.5848932f, 0.53f, 1.1295009}, {5.0118723f, 0.12328f, 0.23567654}, 10, 38, 512, 0.005f, 0.075f,
         0.14962357f, 6.5f, 2.0f, 0.3930446, kNone, kDc20, kDc10},
        {"CrunchChannel", &make<ampGurusCrunch>, &viewsOf<AmpGurusChannel>, &AmpGurusChannel::toneRecords, kOn1,
         {6.3095734f, 0.12f, 0.2289277}, 1, 20, 512, 0.005f, 0.075f, 0.14962357f, 6.5f, 0.8f, 0.2149990,
         {0.9782977, 0.9800433}, kDc20, kDc10},
        {"SexyChannel", &make<ampGurusSexy>, &viewsOf<AmpGurusChannel>, &AmpGurusChannel::toneRecords,
         {3.9810717f, 0.123f, 0.2350995}, {3.9810717f, 0.12f, 0.2289277}, 1, 20, 512, 0.005f, 0.075f, 0.14962357f,
         6.5f, 0.8f, 0.2149990, {0.9923358, 0.9929563}, kDc20, kDc10},
        {"LeadChannel", &make<ampGurusClean>, &viewsOf<AmpGurusChannel>, &AmpGurusChannel::toneRecords,
         {17.782794f, 0.123f, 0.2350995}, {10.0f, 0.12f, 0.2289277}, 1, 20, 512, 0.005f, 0.075f, 0.14962357f, 6.5f,
         0.8f, 0.3930446, {0.9741251, 0.9762022}, kDc20, kDc10},
        {"EVH", &make<ampEVH>, &viewsOf<AmpEVHCore>, &ampEVH::toneRecords, kHigh1, kHigh2, 2, 32, 513, 0.001f, 0.08f,
         0.17988709f, 6.5f, 3.0f, 0.5082943, kNone, kDc10, kDc20},
        {"EvhMarrik", &make<ampEVHMarrik>, &viewsOf<AmpEVHCore>, &ampEVHMarrik::toneRecords, kHigh1, kHigh2, 2, 20,
         512, 0.001f, 0.08f, 0.17988709f, 6.5f, 3.0f, 0.5082943, kNone, kDc10, kDc20},
    };
    return rows;
}

// Finds a row by id with a linear search.
const Model& model(const std::string& id) {
    for (const Model& m : models())
        if (id == m.id)
            return m;
    // A mistyped id in a test table ends that test with an exception instead of quietly checking
    // some other row.
    throw std::invalid_argument(id);
}


// Every field a tube stage plays with, for exact comparison.
struct Curve {
    float inGain, outGain, offset, lo, hi, c0, c1, c2, c3, c4, zeroShift;
    // Compares member by member with no tolerance. A NaN in any field makes two curves differ,
    // even two copies of the same one.
    bool operator==(const Curve&) const = default;
};
// Takes a snapshot by value, in the order the fields are declared. Later writes to the stage do
// not reach it, so a curve can be saved first and compared after the stage has been overwritten.
Curve curveOf(const AudioNonLinearCurve& c) {
    return {c.inGain, c.outGain, c.offset, c.lo, c.hi, c.c0, c.c1, c.c2, c.c3, c.c4, c.zeroShift};
}
// A stage set up from scratch for one state.
Curve freshCurve(float drive, float offset) {
    // Starts from a newly made curve, so nothing left over from an earlier setting can enter the
    // reference. It goes through the library's own fixTriodeStage, so equality shows that the
    // state does not depend on history; the literal numbers in the tests are what fix the values.
    AudioNonLinearCurve c;
    fixTriodeStage(c, drive, offset);
    return curveOf(c);
}

// The state of a filter that has not run on a signal. Silence could leave the words at zero too,
// so the tests that rely on this feed noise.
constexpr StateWords kUntouched{0.0, 0.0};

// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class AmpSwitchedModels : public testing::Test {
private:
    // GoogleTest builds a new fixture for each TEST_F, so the rate is set before the test body
    // starts and put back after the body's own models are destroyed.
    SampleRateScope rate_{44100.0f};
};

// Compares each model with its table row, first as built at 44100 and then after a move to 48000.
// The drives, curves, supply and pot are expected to be the same at both rates, while the one-pole
// coefficients have a value for each.
TEST_F(AmpSwitchedModels, StagesAndFixedBlocksAtBothRates) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.id);
        // The row before ended at 48000. Every model has to be built at 44100, so that its 48000
        // state comes from a move and not from its constructor.
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = m.make();
        for (const float rate : {44100.0f, 48000.0f}) {
            SCOPED_TRACE(rate);
            moveTo(*amp, rate);
            // Viewed after the move, because the drives and the master target are copied at this
            // point.
            const Views v = m.views(*amp);
            const bool at44 = rate == 44100.0f;
            const std::pair<const AudioNonLinearCurve*, Stage> stages[] = {{v.tube1, m.stage1}, {v.tube2, m.stage2}};
            const float drives[] = {v.drive1, v.drive2};
            for (int k = 0; k < 2; ++k) {
                const auto& [stage, given] = stages[k];
                EXPECT_FLOAT_EQ(drives[k], given.drive) << "stage " << k + 1;
                EXPECT_EQ(stage->offset, given.offset) << "stage " << k + 1;
                EXPECT_NEAR(stage->c0, given.c0, 1e-6) << "stage " << k + 1;
                // c1 to c4, the two clamps and the output gain have one expected value for all
                // models and both stages. Only drive, offset and c0 tell the stages apart.
                EXPECT_NEAR(stage->c1, -1.7458496, 1e-6);
                EXPECT_NEAR(stage->c2, -1.4632617, 1e-6);
                EXPECT_NEAR(stage->c3, 0.82414556, 1e-6);
                EXPECT_NEAR(stage->c4, 1.0662631, 1e-6);
                EXPECT_FLOAT_EQ(stage->lo, -0.61768f);
                EXPECT_FLOAT_EQ(stage->hi, 0.83328f);
                EXPECT_EQ(stage->outGain, 1.0f);
            }
            EXPECT_NEAR(v.dcBlock1->dcCoeff, at44 ? m.dcBlock1.at44 : m.dcBlock1.at48, 1e-6);
            EXPECT_NEAR(v.dcBlock2->dcCoeff, at44 ? m.dcBlock2.at44 : m.dcBlock2.at48, 1e-6);
            // Checked in both directions: a one-pole that appears where the row has none fails
            // just like one that is missing. The pointer is tested again before use because
            // EXPECT_EQ does not stop the test.
            EXPECT_EQ(v.inputHighPass != nullptr, !std::isnan(m.inputHighPass.at44));
            if (v.inputHighPass) {
                EXPECT_NEAR(v.inputHighPass->hpCoeff, at44 ? m.inputHighPass.at44 : m.inputHighPass.at48, 1e-6);
            }
            EXPECT_EQ(v.tonestack->model, m.toneStackModel);
            EXPECT_EQ(v.cabinet->cabinetIndex(), m.cabinet);
            EXPECT_TRUE(v.cabinet->enabled());
            // The Marrik's cabinet spans 512 taps of 44100 at every rate.
            EXPECT_EQ(v.cabinet->tapCount(), std::string(m.id) == "EvhMarrik" && !at44 ? 557 : m.taps);
            // A reference supply is set up from the row's figures inside the rate loop, and its
            // two coefficients then have to match the model's exactly.
            PowerSupply sag;
            sag.setParameters(m.sagAttack, m.sagRelease, m.sagThreshold, m.sagRatio);
            EXPECT_EQ(v.sag->attackCoeff, sag.attackCoeff);
            EXPECT_EQ(v.sag->releaseCoeff, sag.releaseCoeff);
            EXPECT_FLOAT_EQ(v.sag->threshold, m.sagThreshold);
            EXPECT_EQ(v.sag->ratio, m.sagRatio);
            EXPECT_EQ(v.master->kind, 3);
            EXPECT_NEAR(v.masterTarget, m.masterTarget, 1e-6);
            EXPECT_EQ(v.oversampling->factor, 2);
            EXPECT_EQ(v.oversampling->antiAlias1.factor(), 2);
            EXPECT_EQ(v.oversampling->antiAlias2.factor(), 2);
            EXPECT_EQ(amp->outputGain(), m.outputGain);
        }
    }

    // The Laney's preamp volume is a second pot of the default law.
    ampLaneyGH50 laney;
    EXPECT_EQ(laney.blocks().gain.kind, 3);
    EXPECT_NEAR(laney.gainTarget(), 0.3930446, 1e-6);
}

// Checks single table entries against known coefficients at two rates, then which models share
// their rows.
TEST_F(AmpSwitchedModels, ToneRecordsFollowTheCrossoverFormula) {
    struct Case {
        const char* id;
        bool presence;    // table B, else the gain table
        // A table is flat with five floats to a row: low, mid, high, then the two crossovers. Row
        // 4, column 3 is therefore index 4·5 + 3 = 23.
        int row, column;  // column 3: crossover 1, 4: crossover 2
        double at44, at32;
    };
    // A crossover coefficient is 1 − exp(−2π·f/rate). For 500 Hz that gives 0.0687597 at 44100 and
    // 0.0935095 at 32000, the first pair of the EVH rows.
    const Case cases[] = {
        {"MatchlessDC30", false, 0, 3, 0.2596439, 0.3391957}, {"MatchlessDC30", false, 0, 4, 0.3570415, 0.4559334},
        {"MatchlessDC30", false, 4, 3, 0.0845459, 0.1146186},
        // Table B keeps its 44100 coefficients at 32000, where the formula would give 0.0232865 and 0.1669029.
        {"MatchlessDC30", true, 0, 3, 0.0169518, 0.0169518},  {"MatchlessDC30", true, 0, 4, 0.1240993, 0.1240993},
        {"EVH", false, 0, 3, 0.0687597, 0.0935095},           {"EVH", false, 0, 4, 0.3393987, 0.4352528},
        {"LaneyGH50", true, 2, 3, 0.0363660, 0.0497697},
    };
    for (const float rate : {44100.0f, 32000.0f}) {
        // The splitters get their tables during construction, so the rate has to be in place
        // before make is called.
        LibCommon::setSharedSampleRate(rate);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.id) + (c.presence ? " B" : " A") + " at " + std::to_string(rate));
            const Model& m = model(c.id);
            const auto amp = m.make();
            const Views v = m.views(*amp);
            const float* table = (c.presence ? v.presenceSplitter : v.gainSplitter)->toneTable;
            // The presence table is second in a record when the model also has a gain splitter,
            // and first when it has none, as in the Laney row.
            const std::size_t splitter = c.presence && v.gainSplitter ? 1 : 0;
            // Compares addresses and not contents: the splitter has to point into the model's own
            // static records. These models list 44100 at index 0 and 32000 at index 1.
            EXPECT_EQ(table, m.records()[rate == 44100.0f ? 0 : 1].tables[splitter]);
            EXPECT_NEAR(table[c.row * 5 + c.column], rate == 44100.0f ? c.at44 : c.at32, 1e-6);
        }
    }

    // The Matchless's table A row 4 passes mids and highs at unity, no lows.
    const float* a = ampMatchlessDC30::toneRecords()[0].tables[0];
    // Indices 20 to 22 are the low, mid and high gains of row 4, the row that a knob at 1.0 reads.
    EXPECT_EQ(a[20], 0.0f);
    EXPECT_EQ(a[21], 1.0f);
    EXPECT_EQ(a[22], 1.0f);

    // Shared rows are one set: the JCM800's presence table in the Laney and
    // both EVH models (the Gurus channels take the JCM800's records
    // themselves), the AC30's in the Matchless, whose 32000 record is its
    // 44100 one float for float.
    const auto sameRecord = [](const float* table, const AmpToneRecord& expected, const char* what) {
        // Compares value by value, since the expected record is a newly computed one at another
        // address.
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(table[k], expected[k]) << what << " " << k;
    };
    for (const double rate : {44100.0, 32000.0}) {
        const std::size_t r = rate == 44100.0 ? 0 : 1;
        const AmpToneRecord jcm800 = makeToneRecord(ampJCM800::presenceRows(), rate);
        sameRecord(ampLaneyGH50::toneRecords()[r].tables[0], jcm800, "Laney");
        sameRecord(ampEVH::toneRecords()[r].tables[1], jcm800, "EVH");
        sameRecord(ampMatchlessDC30::toneRecords()[r].tables[1], makeToneRecord(ampAC30TB::presenceRows(), 44100.0),
                   "Matchless");
        EXPECT_EQ(AmpGurusChannel::toneRecords()[r].rate, ampJCM800::toneRecords()[r].rate);
        EXPECT_EQ(AmpGurusChannel::toneRecords()[r].tables, ampJCM800::toneRecords()[r].tables);
    }
    EXPECT_EQ(AmpGurusChannel::toneRecords().size(), 2u);

    // The Marrik plays the EVH's 44100 records at all six rates.
    const std::span<const AmpRateRecords> marrik = ampEVHMarrik::toneRecords();
    // An assertion and not an expectation, because the loop below indexes a six-entry array with
    // this size.
    ASSERT_EQ(marrik.size(), 6u);
    // This is the order of the records themselves. The rate-change test relies on 48000 being at
    // index 3.
    const float rates[] = {44100.0f, 32000.0f, 22050.0f, 48000.0f, 88200.0f, 96000.0f};
    for (std::size_t i = 0; i < marrik.size(); ++i) {
        EXPECT_EQ(marrik[i].rate, rates[i]);
        EXPECT_EQ(marrik[i].tables, ampEVH::toneRecords()[0].tables) << rates[i];
    }
}

// Sets the gain knob on a new model and reads the splitter's targets straight away, with no block
// played. The targets are therefore in place as soon as setParameter returns.
TEST_F(AmpSwitchedModels, GainTargetsFollowTheirKnobAtEachRate) {
    struct Case {
        const char* id;
        float rate;
        float knob;
        float low, mid, high;
        // A NaN here means that the row makes no claim about that crossover, and the check is
        // skipped.
        double crossover1, crossover2;  // the splitter's low-pass coefficients at the knob
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For the EVH the gains differ between the rates as well as the crossovers. At knob 0.5 the
    // mid target is 0.14889 at 44100 and a fifth of that, 0.029778, at 32000; at 1.0 the two rates
    // agree.
    const Case cases[] = {
        {"EVH", 44100.0f, 0.0f, 0.0f, 0.0f, 0.008f, 0.0687597, 0.3393987},
        {"EVH", 32000.0f, 0.0f, 0.0f, 0.0f, 0.0008f, 0.0935095, 0.4352528},
        {"EVH", 44100.0f, 0.5f, 0.0f, 0.14889f, 0.43689f, nan, nan},
        {"EVH", 32000.0f, 0.5f, 0.0f, 0.029778f, 0.087378f, nan, nan},
        {"EVH", 44100.0f, 1.0f, 0.017293f, 1.129293f, 0.509293f, nan, nan},
        {"EVH", 32000.0f, 1.0f, 0.017293f, 1.129293f, 0.509293f, nan, nan},
        // The Marrik's records do not follow the rate.
        {"EvhMarrik", 32000.0f, 0.0f, 0.0f, 0.0f, 0.008f, 0.0687597, 0.3393987},
        {"EvhMarrik", 48000.0f, 0.0f, 0.0f, 0.0f, 0.008f, 0.0687597, 0.3393987},
        {"EvhMarrik", 96000.0f, 0.0f, 0.0f, 0.0f, 0.008f, 0.0687597, 0.3393987},
        {"MatchlessDC30", 44100.0f, 0.0f, 0.0f, 0.007f, 0.01f, 0.2596439, 0.3570415},
        {"MatchlessDC30", 44100.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0845459, nan},
        // Limited at the lookup: past the end reads the last row, NaN the first.
        {"MatchlessDC30", 44100.0f, 3.0f, 0.0f, 1.0f, 1.0f, 0.0845459, nan},
        {"EVH", 44100.0f, kNaN, 0.0f, 0.0f, 0.008f, 0.0687597, 0.3393987},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(c.rate) + ", knob " + std::to_string(c.knob));
        LibCommon::setSharedSampleRate(c.rate);
        const Model& m = model(c.id);
        const auto amp = m.make();
        amp->setParameter(0, c.knob);
        // The knob is stored as written, even 3.0 or NaN. Limiting happens only in the table
        // lookup, so reading the parameter back does not give the limited value.
        EXPECT_TRUE(sameOrBothNaN(amp->getParameter(0), c.knob));
        const FiltThreeBand& s = *m.views(*amp).gainSplitter;
        EXPECT_EQ(s.targetLow, c.low);
        EXPECT_EQ(s.targetMid, c.mid);
        EXPECT_EQ(s.targetHigh, c.high);
        if (!std::isnan(c.crossover1)) {
            EXPECT_NEAR(s.lowPass1.b0, c.crossover1, 1e-6);
        }
        if (!std::isnan(c.crossover2)) {
            EXPECT_NEAR(s.lowPass2.b0, c.crossover2, 1e-6);
        }
    }
}

// One fixed biquad of a model: the design call that makes it, and its gain
// where it acts (at twice the rate inside the oversampled section).
struct FixedFilter {
    const char* id;
    const char* name;
    // A plain function pointer, filled by an instantiation of pick. The design next to it is a
    // std::function because those lambdas carry their figures with them.
    const FiltBiQuad& (*pick)(const AmpModel&);
    std::function<void(FiltBiQuad&)> design;
    double actsAtHz;
    double gainThere;
    // True for filters inside the oversampled section. Their coefficients are designed at the base
    // rate but run at twice that rate.
    bool raised;
};

// The member to read is a template argument, so each filter gets an ordinary function of its own.
// The cast is a checked one: a row with the wrong model throws std::bad_cast.
template <class Amp, FiltBiQuad Amp::Blocks::*Member>
const FiltBiQuad& pick(const AmpModel& amp) {
    return dynamic_cast<const Amp&>(amp).blocks().*Member;
}


TEST_F(AmpSwitchedModels, FixedFiltersAreTheirDesignsAndActWhereTheyShould) {
    using L = ampLaneyGH50;
    using M = ampMatchlessDC30;
    using G = AmpGurusChannel;
    using E = AmpEVHCore;
    // The inner lambda has to capture by value, since it is called long after the parameters of
    // the outer one are gone.
    const auto shelf = [](float db, float hz, float slope) {
        return [=](FiltBiQuad& f) { f.setLowShelf(db, hz, slope); };
    };
    const auto highShelf = [](float db, float hz, float slope) {
        return [=](FiltBiQuad& f) { f.setHighShelf(db, hz, slope); };
    };
    const auto peak = [](float db, float hz, float q) { return [=](FiltBiQuad& f) { f.setPeak(db, hz, q); }; };
    // A second-order low-pass or high-pass has a gain equal to its Q at the cutoff, hence the
    // 0.700 expected for these filters below.
    const auto lowPass = [](float hz) { return [=](FiltBiQuad& f) { f.setLowPass(0.0f, hz, 0.7f); }; };
    const auto highPass = [](float hz) { return [=](FiltBiQuad& f) { f.setHighPass(0.0f, hz, 0.7f); }; };
    std::vector<FixedFilter> filters{
        {"LaneyGH50", "high shelf", &pick<L, &L::Blocks::speakerHighShelf>, highShelf(2.5f, 2000.0f, 2.7f), 2000.0,
         shelfGain(2.5), false},
        {"LaneyGH50", "peak 470 Hz", &pick<L, &L::Blocks::speakerPeak470>, peak(-2.95f, 470.0f, 0.67f), 470.0,
         peakGain(-2.95), false},
        {"LaneyGH50", "peak 100 Hz", &pick<L, &L::Blocks::speakerPeak100>, peak(4.0f, 100.0f, 1.0f), 100.0,
         peakGain(4.0), false},
        {"MatchlessDC30", "high shelf", &pick<M, &M::Blocks::speakerHighShelf>, highShelf(6.5f, 2000.0f, 2.7f), 2000.0,
         shelfGain(6.5), false},
        {"MatchlessDC30", "peak 470 Hz", &pick<M, &M::Blocks::speakerPeak470>, peak(-2.95f, 470.0f, 0.67f), 470.0,
         peakGain(-2.95), false},
        {"MatchlessDC30", "peak 100 Hz", &pick<M, &M::Blocks::speakerPeak100>, peak(3.0f, 100.0f, 1.0f), 100.0,
         peakGain(3.0), false},
    };
    struct Gurus {
        const char* id;
        float shelfSlope, peak100Db;
    };
    // Of the five filters checked here, the three channels differ only in the slope of the high
    // shelf and in the height of the 100 Hz peak.
    for (const Gurus& g : {Gurus{"CrunchChannel", 2.0f, 4.5f}, Gurus{"SexyChannel", 3.0f, 4.5f},
                           Gurus{"LeadChannel", 2.0f, 8.5f}}) {
        filters.push_back(FixedFilter{g.id, "post high shelf", &pick<G, &G::Blocks::postHighShelf>,
                           highShelf(2.5f, 3500.0f, g.shelfSlope), 3500.0, shelfGain(2.5), false});
        filters.push_back(FixedFilter{g.id, "post peak 58 Hz", &pick<G, &G::Blocks::postPeak58>, peak(7.0f, 58.0f, 6.0f), 58.0,
                           peakGain(7.0), false});
        filters.push_back(FixedFilter{g.id, "post peak 100 Hz", &pick<G, &G::Blocks::postPeak100>, peak(g.peak100Db, 100.0f, 1.0f),
                           100.0, peakGain(g.peak100Db), false});
        // Designed for 1100 Hz at the base rate, it acts at 2200 Hz when run twice as fast. A
        // shelf has half its decibels at the corner: −4.25 dB is a gain of 0.6131.
        filters.push_back(FixedFilter{g.id, "inter-stage shelf", &pick<G, &G::Blocks::interStageShelf>, shelf(-8.5f, 1100.0f, 2.0f),
                           2200.0, 0.6131, true});
        // Freq at its default 0.
        filters.push_back(FixedFilter{g.id, "mid cut", &pick<G, &G::Blocks::midCut>, peak(-6.0f, 560.0f, 0.7f), 560.0, 0.5012,
                           false});
    }
    for (const char* id : {"EVH", "EvhMarrik"}) {
        filters.push_back(FixedFilter{id, "input low-pass", &pick<E, &E::Blocks::inputLowPass>, lowPass(1520.0f), 1520.0, 0.700,
                           false});
        filters.push_back(FixedFilter{id, "input low shelf", &pick<E, &E::Blocks::inputLowShelf>, shelf(-6.0f, 320.0f, 2.0f), 320.0,
                           shelfGain(-6.0), false});
        // The high voice's, the default.
        filters.push_back(FixedFilter{id, "input high-pass", &pick<E, &E::Blocks::inputHighPass>, highPass(194.0f), 194.0, 0.700,
                           false});
        filters.push_back(FixedFilter{id, "inter-stage low-pass 1", &pick<E, &E::Blocks::interStageLowPass1>, lowPass(1154.0f),
                           2308.0, 0.700, true});
        filters.push_back(FixedFilter{id, "inter-stage low-pass 2", &pick<E, &E::Blocks::interStageLowPass2>, lowPass(1275.0f),
                           2550.0, 0.700, true});
    }
    // The post filters belong to the EVH alone and the low-voice shelf to the Marrik alone. The
    // end of this test checks that the other model leaves them undesigned.
    filters.push_back(FixedFilter{"EVH", "post low shelf", &pick<E, &E::Blocks::postLowShelf>, shelf(3.5f, 180.0f, 3.0f), 180.0,
                       shelfGain(3.5), false});
    filters.push_back(FixedFilter{"EVH", "post peak", &pick<E, &E::Blocks::postPeak>, peak(-4.67f, 860.0f, 0.67f), 860.0,
                       peakGain(-4.67), false});
    filters.push_back(FixedFilter{"EvhMarrik", "low-voice shelf", &pick<E, &E::Blocks::lowVoiceShelf>,
                       shelf(-8.5f, 1100.0f, 2.0f), 2200.0, 0.6131, true});

    for (const FixedFilter& f : filters) {
        SCOPED_TRACE(std::string(f.id) + ", " + f.name);
        // The filter before left off at 48000, and this model has to be built at 44100 again.
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = model(f.id).make();
        // At 44100 as built, then at 48000 as moved there.
        for (const float rate : {44100.0f, 48000.0f}) {
            SCOPED_TRACE(rate);
            moveTo(*amp, rate);
            // The design calls take no rate argument, so the reference has to be designed after
            // the move, while the rate under test is in force.
            FiltBiQuad fresh;
            f.design(fresh);
            const FiltBiQuad& used = f.pick(*amp);
            expectSameBiquad(used, fresh, f.name);
            // Matching the reference shows only that the same design call was made. The measured
            // gain is a separate check, and for raised filters it has to be taken at the doubled
            // rate.
            const double runsAt = f.raised ? 2.0 * rate : rate;
            EXPECT_NEAR(biquadMagnitude(used.b0, used.b1, used.b2, used.a1, used.a2, f.actsAtHz, runsAt), f.gainThere,
                        1e-3 * f.gainThere);
        }
    }

    // Filters a model leaves alone are never designed: identities.
    const FiltBiQuad identity;
    const auto evh = model("EVH").make();
    expectSameBiquad(pick<E, &E::Blocks::lowVoiceShelf>(*evh), identity, "EVH low-voice shelf");
    const auto marrik = model("EvhMarrik").make();
    expectSameBiquad(pick<E, &E::Blocks::postLowShelf>(*marrik), identity, "Marrik post low shelf");
    expectSameBiquad(pick<E, &E::Blocks::postPeak>(*marrik), identity, "Marrik post peak");
}

// Compares the stored knobs as well as the gains and split coefficients worked out from them, all
// without tolerance. A stack that holds the right knobs but was not recomputed fails.
void expectSameStack(const Tonestack& t, const Tonestack& fresh) {
    EXPECT_EQ(t.model, fresh.model);
    EXPECT_EQ(t.bass, fresh.bass);
    EXPECT_EQ(t.middle, fresh.middle);
    EXPECT_EQ(t.treble, fresh.treble);
    EXPECT_EQ(t.gainLow, fresh.gainLow);
    EXPECT_EQ(t.gainMid, fresh.gainMid);
    EXPECT_EQ(t.gainHigh, fresh.gainHigh);
    EXPECT_EQ(t.lowSplit.b0, fresh.lowSplit.b0);
    EXPECT_EQ(t.lowSplit.a1, fresh.lowSplit.a1);
    EXPECT_EQ(t.highSplit.b0, fresh.highSplit.b0);
    EXPECT_EQ(t.highSplit.a1, fresh.highSplit.a1);
}

Tonestack freshStack(int model, float bass, float middle, float treble) {
    Tonestack t;
    t.setModel(model);
    t.setKnobs(bass, middle, treble);
    return t;
}

// Turns one control at a time and compares the whole stack with one set up from scratch. A control
// wired to the wrong knob, or one that disturbs the other two, therefore fails.
TEST_F(AmpSwitchedModels, EachToneControlReachesTheStackWithTheOtherStoredValues) {
    struct Routing {
        const char* id;
        int32_t bass, middle, treble;
        float voice;  // the EVH models' voice (parameter 6); −1 elsewhere
        int toneStackModel;
    };
    // The EVH keeps stack model 2 in both voices, while the Marrik changes to model 1 in the low
    // voice.
    const Routing routings[] = {
        {"LaneyGH50", 1, 2, 3, -1.0f, 1},     {"CrunchChannel", 2, 3, 4, -1.0f, 1},
        {"SexyChannel", 2, 3, 4, -1.0f, 1},   {"LeadChannel", 2, 3, 4, -1.0f, 1},
        {"EVH", 1, 2, 3, 1.0f, 2},            {"EVH", 1, 2, 3, 0.0f, 2},
        {"EvhMarrik", 1, 2, 3, 1.0f, 2},      {"EvhMarrik", 1, 2, 3, 0.0f, 1},
    };
    for (const Routing& r : routings) {
        const Model& m = model(r.id);
        for (const int32_t index : {r.bass, r.middle, r.treble}) {
            // 2.0 lies beyond the normal travel. The reference is built from what getParameter
            // returns, so both stacks are given the same out-of-range number.
            for (const float knob : {0.1f, 0.9f, 2.0f}) {
                SCOPED_TRACE(std::string(r.id) + " voice " + std::to_string(r.voice) + ", " + std::to_string(index) +
                             " = " + std::to_string(knob));
                const auto amp = m.make();
                // The voice is set before the knob because it can change the stack model. The knob
                // then has to land in the newly chosen one.
                if (r.voice >= 0.0f)
                    amp->setParameter(6, r.voice);
                amp->setParameter(index, knob);
                expectSameStack(*m.views(*amp).tonestack,
                                freshStack(r.toneStackModel, amp->getParameter(r.bass), amp->getParameter(r.middle),
                                           amp->getParameter(r.treble)));
            }
        }
    }
}

TEST_F(AmpSwitchedModels, MatchlessMiddleTakesTheGainKnobOnlyWhenBassOrTrebleIsApplied) {
    ampMatchlessDC30 amp;
    // A reference, so each expectation below sees the stack as it is at that moment.
    const Tonestack& t = amp.blocks().tonestack;
    const auto expectStack = [&](float bass, float middle, float treble) {
        expectSameStack(t, freshStack(10, bass, middle, treble));
    };
    expectStack(0.6f, 0.6f, 0.7f);
    // Setting the preamp volume stores 0.2 but leaves the stack's middle at 0.6. The stored value
    // gets in with the next bass or treble change, as the following two lines show.
    amp.setParameter(ampMatchlessDC30::kPreampVol, 0.2f);
    expectStack(0.6f, 0.6f, 0.7f);
    amp.setParameter(ampMatchlessDC30::kBass, 0.5f);
    expectStack(0.5f, 0.2f, 0.7f);
    amp.setParameter(ampMatchlessDC30::kPreampVol, 0.9f);
    expectStack(0.5f, 0.2f, 0.7f);
    // A rate change sets the stack up again and so picks up the waiting 0.9 as the middle, without
    // a tone control being touched.
    moveTo(amp, 48000.0f);
    expectStack(0.5f, 0.9f, 0.7f);
    amp.setParameter(ampMatchlessDC30::kPreampVol, 0.3f);
    amp.setParameter(ampMatchlessDC30::kTreble, 0.1f);
    expectStack(0.5f, 0.3f, 0.1f);
}

// One switch: where it sits and what it sets in each position.
struct Switch {
    const char* id;
    int32_t index;
    // Checks the state the model should be in. The figures in these checks hold for 44100, so call
    // it only at that rate.
    std::function<void(const AmpModel&, bool up)> expect;
    std::vector<float> alsoUp = {};  // values beyond 0.5 and 1.0 that count as up
};

void expectDrives(const Views& v, float drive1, float drive2) {
    EXPECT_FLOAT_EQ(v.drive1, drive1);
    EXPECT_FLOAT_EQ(v.drive2, drive2);
}

// Used for both EVH models, since the voice changes the stage curves in each of them.
void expectVoice(const AmpModel& amp, bool high) {
    const Views v = viewsOf<AmpEVHCore>(amp);
    const Stage s1 = high ? kHigh1 : Stage{12.589254f, 0.123f, 0.2350995};
    const Stage s2 = high ? kHigh2 : Stage{12.589254f, 0.12f, 0.2289277};
    // The full curve is compared with a reference built by the same helper. The drive and c0
    // checks that follow use literal numbers, so an error in the helper itself would also be
    // noticed.
    EXPECT_EQ(curveOf(*v.tube1), freshCurve(s1.drive, s1.offset));
    EXPECT_EQ(curveOf(*v.tube2), freshCurve(s2.drive, s2.offset));
    EXPECT_FLOAT_EQ(v.tube1->inGain, s1.drive);
    EXPECT_NEAR(v.tube1->c0, s1.c0, 1e-6);
    EXPECT_FLOAT_EQ(v.tube2->inGain, s2.drive);
    EXPECT_NEAR(v.tube2->c0, s2.c0, 1e-6);
}

// Several models share a kind of switch under different parameter numbers, so freq and presence
// build those rows from an id and an index.
const std::vector<Switch>& switches() {
    const auto freq = [](const char* id, int32_t index) {
        return Switch{id, index, [](const AmpModel& amp, bool up) {
                          FiltBiQuad fresh;
                          fresh.setPeak(-6.0f, up ? 780.0f : 560.0f, 0.7f);
                          const FiltBiQuad& cut = dynamic_cast<const AmpGurusChannel&>(amp).blocks().midCut;
                          expectSameBiquad(cut, fresh, "mid cut");
                          EXPECT_NEAR(biquadMagnitude(cut.b0, cut.b1, cut.b2, cut.a1, cut.a2, up ? 780.0 : 560.0,
                                                      44100.0),
                                      0.5012, 1e-3);
                      }};
    };
    const auto presence = [](const char* id, int32_t index) {
        return Switch{id, index, [](const AmpModel& amp, bool up) {
                          const FiltThreeBand& s = dynamic_cast<const AmpGurusChannel&>(amp).blocks().presenceSplitter;
                          // The switch does not choose gains itself. It puts the splitter's knob
                          // at 0.9 or 0.5, and the ordinary table lookup does the rest.
                          EXPECT_EQ(s.knob, up ? 0.9f : 0.5f);
                          if (up) {
                              // 0.4 of the 0.75 row and 0.6 of the 1.0 row.
                              EXPECT_NEAR(s.targetLow, 0.2066824, 1e-6);
                              EXPECT_NEAR(s.targetMid, 0.5801344, 1e-6);
                              EXPECT_NEAR(s.targetHigh, 0.8489342, 1e-6);
                              EXPECT_NEAR(s.lowPass1.b0, 0.0426790, 1e-6);
                              EXPECT_NEAR(s.lowPass2.b0, 0.2457944, 1e-6);
                          } else {
                              // The 0.5 row alone: 260 Hz and 3000 Hz.
                              EXPECT_EQ(s.targetLow, 0.21145016f);
                              EXPECT_EQ(s.targetMid, 0.33745006f);
                              EXPECT_EQ(s.targetHigh, 0.33745006f);
                              // 260 Hz at 44100 gives 0.0363660, the same figure that the
                              // crossover test expects in row 2 of the Laney's table.
                              EXPECT_NEAR(s.lowPass1.b0, 1.0 - std::exp(-2.0 * std::numbers::pi * 260.0 / 44100.0), 1e-6);
                              EXPECT_NEAR(s.lowPass2.b0, 1.0 - std::exp(-2.0 * std::numbers::pi * 3000.0 / 44100.0), 1e-6);
                          }
                      },
                      {0.64f}};
    };
    static const std::vector<Switch> all{
        {"LaneyGH50", ampLaneyGH50::kGainSwitch,
         [](const AmpModel& amp, bool up) {
             // Up makes both drives 6 dB higher: 2.5118864 to 5.0118723 and 5.0118723 to 10. The
             // operating points stay at 0.123 and 0.12.
             const Views v = viewsOf<ampLaneyGH50>(amp);
             if (up)
                 expectDrives(v, 5.0118723f, 10.0f);
             else
                 expectDrives(v, 2.5118864f, 5.0118723f);
             // The reference takes the drive read from the model and not the literal. The literal
             // is matched only to within a few rounding steps, and the curves are compared
             // exactly.
             EXPECT_EQ(curveOf(*v.tube1), freshCurve(v.drive1, 0.123f));
             EXPECT_EQ(curveOf(*v.tube2), freshCurve(v.drive2, 0.12f));
         }},
        freq("CrunchChannel", 5),
        freq("SexyChannel", 5),
        freq("LeadChannel", 6),
        presence("CrunchChannel", 6),
        presence("SexyChannel", 6),
        presence("LeadChannel", 7),
        {"LeadChannel", ampGurusClean::kLead,
         [](const AmpModel& amp, bool up) {
             const Views v = viewsOf<AmpGurusChannel>(amp);
             if (up)
                 expectDrives(v, 17.782794f, 10.0f);
             else
                 expectDrives(v, 6.3095734f, 6.3095734f);
             // Only the drives: the operating points stay.
             EXPECT_EQ(v.tube1->offset, 0.123f);
             EXPECT_EQ(v.tube2->offset, 0.12f);
         }},
        {"EVH", AmpEVHCore::kVoice, [](const AmpModel& amp, bool up) { expectVoice(amp, up); }},
        {"EvhMarrik", AmpEVHCore::kVoice,
         [](const AmpModel& amp, bool up) {
             expectVoice(amp, up);
             const auto& m = dynamic_cast<const AmpEVHCore&>(amp);
             EXPECT_EQ(m.voiceFlag(), up ? 1.0f : 0.0f);
             // In this model the voice also selects the tone stack and the cutoff of the input
             // high-pass, on top of the two curves.
             EXPECT_EQ(m.blocks().tonestack.model, up ? 2 : 1);
             EXPECT_STREQ(m.blocks().tonestack.modelName(), up ? "EVH3" : "JCM800");
             FiltBiQuad fresh;
             fresh.setHighPass(0.0f, up ? 194.0f : 104.0f, 0.7f);
             const FiltBiQuad& hp = m.blocks().inputHighPass;
             expectSameBiquad(hp, fresh, "input high-pass");
             EXPECT_NEAR(biquadMagnitude(hp.b0, hp.b1, hp.b2, hp.a1, hp.a2, up ? 194.0 : 104.0, 44100.0), 0.700, 1e-3);
         }},
    };
    return all;
}

// Tries values on both sides of the threshold: 0.49 is down and 0.5 is up. NaN counts as down, as
// it does with any test of the form x >= 0.5.
TEST_F(AmpSwitchedModels, SwitchesTurnAtExactlyOneHalf) {
    for (const Switch& s : switches()) {
        std::vector<float> upValues{0.5f, 1.0f};
        upValues.insert(upValues.end(), s.alsoUp.begin(), s.alsoUp.end());
        for (const bool up : {false, true}) {
            for (const float v : up ? upValues : std::vector<float>{0.49f, 0.0f, kNaN}) {
                SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.index) + " = " + std::to_string(v));
                const auto amp = model(s.id).make();
                // The other way first, so that the change is a real one.
                amp->setParameter(s.index, up ? 0.0f : 1.0f);
                amp->setParameter(s.index, v);
                // The value reads back as written and is not rounded to 0 or 1, so 0.64 stays
                // 0.64.
                EXPECT_TRUE(sameOrBothNaN(amp->getParameter(s.index), v));
                s.expect(*amp, up);
                // A rate change keeps the position.
                moveTo(*amp, 48000.0f);
                // The return to 44100 is needed as well as the move away, because the expected
                // coefficients and gains are those of 44100.
                moveTo(*amp, 44100.0f);
                s.expect(*amp, up);
            }
        }
    }
}

// The Lead switch is never re-applied, and the chain hands its drives to the stages.
TEST_F(AmpSwitchedModels, LeadDrivesReachTheStagesAndOutliveRateChanges) {
    ampGurusClean amp;
    // Construction ends with Lead on; the stages take the drives with the first block.
    EXPECT_FLOAT_EQ(amp.stage1Drive(), 17.782794f);
    enable(amp);
    EXPECT_EQ(amp.blocks().tube1.inGain, amp.stage1Drive());
    EXPECT_EQ(amp.blocks().tube2.inGain, amp.stage2Drive());
    // With Lead off both drives are 6.3095734. The rate change that follows must not bring back
    // the values from construction.
    amp.setParameter(ampGurusClean::kLead, 0.2f);
    moveTo(amp, 48000.0f);
    EXPECT_FLOAT_EQ(amp.stage1Drive(), 6.3095734f);
    EXPECT_FLOAT_EQ(amp.stage2Drive(), 6.3095734f);
    // The new drives are only stored until now. This render passes them to the curves, which the
    // next two lines compare exactly.
    renderMono(amp, std::vector<float>(64, 0.0f));
    EXPECT_EQ(amp.blocks().tube1.inGain, amp.stage1Drive());
    EXPECT_EQ(amp.blocks().tube2.inGain, amp.stage2Drive());
}

TEST_F(AmpSwitchedModels, SwitchedCurvesNeverDriftAndDirectWritesAreRestored) {
    struct Case {
        const char* id;
        int32_t index;
        float drive1Up, offset1Up, drive2Up, offset2Up;  // the state after the last (upward) change
    };
    const Case cases[] = {
        {"LaneyGH50", ampLaneyGH50::kGainSwitch, 5.0118723f, 0.123f, 10.0f, 0.12f},
        {"EVH", AmpEVHCore::kVoice, 43.651583f, 0.17f, 53.088444f, 0.15f},
        {"EvhMarrik", AmpEVHCore::kVoice, 43.651583f, 0.17f, 53.088444f, 0.15f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Model& m = model(c.id);
        const auto amp = m.make();
        // The last pass has k = 99, which is odd, so the switch ends up. Any rounding error that
        // built up from one change to the next would show after a hundred of them.
        for (int k = 0; k < 100; ++k)
            amp->setParameter(c.index, k % 2 ? 1.0f : 0.0f);
        const Views v = m.views(*amp);
        // Saved before the direct writes below, so it still holds the proper curve when the stage
        // is compared again.
        const Curve up1 = freshCurve(v.tube1->inGain, c.offset1Up);
        const Curve up2 = freshCurve(v.tube2->inGain, c.offset2Up);
        EXPECT_FLOAT_EQ(v.tube1->inGain, c.drive1Up);
        EXPECT_FLOAT_EQ(v.tube2->inGain, c.drive2Up);
        EXPECT_EQ(curveOf(*v.tube1), up1);
        EXPECT_EQ(curveOf(*v.tube2), up2);

        // Another block writes the fields directly; the next change writes the
        // whole curve again.
        auto& stage = const_cast<AudioNonLinearCurve&>(*v.tube1);
        stage.c0 = 0.7f;
        stage.c2 = 0.0f;
        stage.hi = 0.1f;
        stage.outGain = 4.0f;
        stage.offset = 0.3f;
        // The switch is already up, so it goes down first. The final write is then a real change
        // of position and not a repeat of the same one.
        amp->setParameter(c.index, 0.0f);
        amp->setParameter(c.index, 1.0f);
        EXPECT_EQ(curveOf(*v.tube1), up1);
        EXPECT_EQ(curveOf(*v.tube2), up2);
    }
}

TEST_F(AmpSwitchedModels, MarrikVoiceRunsOnlyItsOwnFilters) {
    ampEVHMarrik amp;
    const AmpEVHCore::Blocks& b = amp.blocks();
    enable(amp);
    const std::vector<float> signal = zorv::test::noise(512, 7, 0.3);
    // High voice (the default): the input pair and the inter-stage pair run,
    // the low-voice shelf and the post filters never do.
    renderMono(amp, signal);
    EXPECT_EQ(stateOf(b.lowVoiceShelf), kUntouched);
    EXPECT_EQ(stateOf(b.postLowShelf), kUntouched);
    EXPECT_EQ(stateOf(b.postPeak), kUntouched);
    // The input high-pass is left out of this list because it runs in both voices, with a
    // different cutoff in each.
    const FiltBiQuad* highOnly[] = {&b.inputLowPass, &b.inputLowShelf, &b.interStageLowPass1, &b.interStageLowPass2};
    for (const FiltBiQuad* f : highOnly)
        EXPECT_NE(stateOf(*f), kUntouched);

    // Low voice: the high voice's filters keep their state words bit for bit.
    amp.setParameter(AmpEVHCore::kVoice, 0.2f);
    // Taken after the switch and before any rendering, so the comparison covers only what the
    // blocks do and not what the switch itself may do to the state.
    std::vector<StateWords> kept;
    for (const FiltBiQuad* f : highOnly)
        kept.push_back(stateOf(*f));
    const StateWords highPass = stateOf(b.inputHighPass);
    renderMono(amp, signal);
    renderMono(amp, signal);
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(stateOf(*highOnly[k]), kept[k]) << k;
    EXPECT_NE(stateOf(b.lowVoiceShelf), kUntouched);
    // The one input filter shared by both voices has to have moved, which shows that the blocks
    // really ran through the low-voice path.
    EXPECT_NE(stateOf(b.inputHighPass), highPass);

    // Back to the high voice: now the shelf rests.
    amp.setParameter(AmpEVHCore::kVoice, 0.5f);
    const StateWords shelf = stateOf(b.lowVoiceShelf);
    // Another signal, so that the running filters end somewhere new.
    renderMono(amp, zorv::test::noise(512, 11, 0.3));
    EXPECT_EQ(stateOf(b.lowVoiceShelf), shelf);
    // The high voice's filters have to start again. kept[0] is the input low-pass as it stood
    // through the whole low-voice stretch.
    EXPECT_NE(stateOf(b.inputLowPass), kept[0]);

    // The EVH runs its full voicing in either voice.
    ampEVH evh;
    enable(evh);
    evh.setParameter(AmpEVHCore::kVoice, 0.0f);
    // The parameter is at 0 but the flag stays 1: in this model the voice changes the stage curves
    // without moving the filters or the stack to a low-voice path.
    EXPECT_EQ(evh.voiceFlag(), 1.0f);
    EXPECT_EQ(evh.blocks().tonestack.model, 2);
    renderMono(evh, signal);
    EXPECT_EQ(stateOf(evh.blocks().lowVoiceShelf), kUntouched);
    EXPECT_NE(stateOf(evh.blocks().interStageLowPass1), kUntouched);
    EXPECT_NE(stateOf(evh.blocks().postPeak), kUntouched);
}

// Switches and plays in turn, as a host would while audio is running, and expects no heap
// allocation from either.
TEST_F(AmpSwitchedModels, SwitchingBetweenBlocksAllocatesNothing) {
    for (const Switch& s : switches()) {
        SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.index));
        const auto amp = model(s.id).make();
        enable(*amp);
        std::vector<float> input = zorv::test::noise(512, 5, 0.3), output(512), dry(input);
        float* inputs[] = {input.data()};
        float* outputs[] = {output.data()};
        float* aux[] = {dry.data()};
        // The model and all the buffers exist before the guard starts, so only setParameter and
        // processBlock are watched.
        AllocationGuard guard;
        for (int k = 0; k < 8; ++k) {
            amp->setParameter(s.index, k % 2 ? 1.0f : 0.0f);
            // The block length grows from 64 to 512 frames, so changing sizes are covered too. The
            // last one just fills the 512-sample buffers.
            amp->processBlock(FxBlock{1, 64 * (k + 1), inputs, outputs, aux});
        }
    }
}

TEST_F(AmpSwitchedModels, LaneyPreampVolGlidesLikeAMaster) {
    ampLaneyGH50 amp;
    amp.setParameter(ampLaneyGH50::kPreampVol, 1.0f);
    EXPECT_NEAR(amp.gainTarget(), 0.9988111, 1e-6);
    amp.setEnabled(true);
    // Samples one at a time until the chain runs, then 999 more.
    std::vector<float> in(1, 0.0f), out(1), dry(1);
    float* inputs[] = {in.data()};
    float* outputs[] = {out.data()};
    float* aux[] = {dry.data()};
    int played = 0;
    // A change in the pot's current value marks the first block that reached the chain, and that
    // block counts as sample one. The upper limit keeps a model that never starts from looping for
    // ever.
    for (int guard = 0; guard < 100000 && played < 1000; ++guard) {
        amp.processBlock(FxBlock{1, 1, inputs, outputs, aux});
        if (played > 0 || amp.blocks().gain.current != 0.0f)
            ++played;
    }
    ASSERT_EQ(played, 1000);
    // The pot closes 0.2 % of the remaining distance with each sample. After 1000 samples
    // 0.998^1000 = 0.1351 of it is left, so the value is 0.9988111 · 0.8649 = 0.8639.
    EXPECT_NEAR(amp.blocks().gain.current, 0.9988111 * (1.0 - std::pow(0.998, 1000)), 1e-4);
    EXPECT_NEAR(amp.blocks().gain.current, 0.8639, 1e-4);
}

TEST_F(AmpSwitchedModels, RateChangesKeepTheSplittersAndChooseTheCabinet) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.id);
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = m.make();
        // 48000 is a rate that most of these models have no tone records for, so the move shows
        // what they hold on to.
        moveTo(*amp, 48000.0f);
        const Views v = m.views(*amp);
        const std::span<const AmpRateRecords> records = m.records();
        // The Marrik has records at 48000 (the EVH's 44100 ones).
        const AmpRateRecords& playing = std::string(m.id) == "EvhMarrik" ? records[3] : records[0];
        // Addresses are compared: the splitter has to stay on the very record it was playing, and
        // a copy with the same numbers would fail.
        if (v.gainSplitter) {
            EXPECT_EQ(v.gainSplitter->toneTable, playing.tables[0]);
        }
        EXPECT_EQ(v.presenceSplitter->toneTable, playing.tables[v.gainSplitter ? 1 : 0]);
        // Only the EVH keeps its cabinet away from the listed rates.
        const bool evh = std::string(m.id) == "EVH";
        const bool marrik = std::string(m.id) == "EvhMarrik";
        EXPECT_EQ(v.cabinet->impulse(), cabinetEntry(evh ? 44100.0f : 48000.0f, m.cabinet).impulse);
        // 512 taps at 44100 last as long as 512 · 48000 / 44100 = 557.3 taps at 48000, cut down to
        // 557. The other models keep their count.
        EXPECT_EQ(v.cabinet->tapCount(), marrik ? 557 : m.taps);
    }

    // The EVH stays on the last listed rate's records and impulse.
    ampEVH amp;
    // Going through 32000 first makes the result telling: a model that fell back to its first
    // record would show the 44100 tables at 96000.
    moveTo(amp, 32000.0f);
    moveTo(amp, 96000.0f);
    EXPECT_EQ(amp.blocks().preampSplitter.toneTable, ampEVH::toneRecords()[1].tables[0]);
    EXPECT_EQ(amp.blocks().presenceSplitter.toneTable, ampEVH::toneRecords()[1].tables[1]);
    EXPECT_EQ(amp.blocks().cabinet.impulse(), cabinetEntry(32000.0f, ampEVH::kCabinet).impulse);
    EXPECT_EQ(amp.blocks().cabinet.tapCount(), ampEVH::kCabinetTaps);
}

// An EVH made away from the listed rates has its own cabinet from the start:
// the 44100 Hz impulse of entry 32 at 513 taps, not the cabinet's first entry.
TEST_F(AmpSwitchedModels, EVHBuiltAwayFromItsRatesHasItsOwnCabinet) {
    for (const float rate : {48000.0f, 88200.0f, 96000.0f, 50000.0f}) {
        // The rate is set before construction, so no listed rate has been played that the model
        // could keep.
        LibCommon::setSharedSampleRate(rate);
        ampEVH amp;
        const CabSim& cabinet = amp.blocks().cabinet;
        EXPECT_EQ(cabinet.cabinetIndex(), ampEVH::kCabinet) << rate;
        EXPECT_TRUE(cabinet.enabled()) << rate;
        EXPECT_EQ(cabinet.impulse(), cabinetEntry(44100.0f, ampEVH::kCabinet).impulse) << rate;
        EXPECT_EQ(cabinet.tapCount(), ampEVH::kCabinetTaps) << rate;
        EXPECT_EQ(amp.blocks().preampSplitter.toneTable, ampEVH::toneRecords()[0].tables[0]) << rate;
    }
}

TEST_F(AmpSwitchedModels, MarrikCabinetSpansTheSameTimeAtEveryRate) {
    struct Case {
        float rate;
        int taps;
        float tableRate;  // whose impulse plays
    };
    // The order matters, because one model goes through all the rows. The last row has no impulse
    // of its own and expects the one left by the 96000 row before it.
    const Case cases[] = {
        {22050.0f, 256, 22050.0f},  {32000.0f, 371, 32000.0f},  {44100.0f, 512, 44100.0f},
        {48000.0f, 557, 48000.0f},  {88200.0f, 1024, 88200.0f}, {96000.0f, 1114, 96000.0f},
        // No table: the count (past every stored length) is kept, the impulse of the rate before too.
        {192000.0f, 2229, 96000.0f},
    };
    LibCommon::setSharedSampleRate(44100.0f);
    ampEVHMarrik moved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        moveTo(moved, c.rate);
        EXPECT_EQ(moved.blocks().cabinet.tapCount(), c.taps);
        EXPECT_EQ(moved.blocks().cabinet.impulse(), cabinetEntry(c.tableRate, ampEVHMarrik::kCabinet).impulse);
        EXPECT_EQ(moved.blocks().preampSplitter.toneTable, ampEVH::toneRecords()[0].tables[0]);
        // The count is 512 · rate / 44100 with the fraction dropped: 32000 gives 371.5 and so 371,
        // 96000 gives 1114.6 and so 1114.
        EXPECT_EQ(AmpEVHCore::scaledCabinetTaps(c.rate), c.taps);
    }
    // Output stays finite where the count exceeds the stored length.
    enable(moved);
    // The model is still at 192000 from the last row, so the sine is made for that rate.
    const std::vector<float> out = renderMono(moved, zorv::test::sine(1000.0, 192000.0, 4096, 0.25));
    for (const float x : out)
        ASSERT_TRUE(std::isfinite(x));
}

}  // namespace
