// The JCM900, Plexi, AC30 top-boost and Hiwatt 103 models side by side: one
// table per behaviour, a row per model. White-box reads go through each
// model's blocks(); the rest is measured from what it plays.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dsp/amps/ampAC30TB.h"
#include "dsp/amps/ampHiwatt103.h"
#include "dsp/amps/ampJCM800.h"
#include "dsp/amps/ampJCM900.h"
#include "dsp/amps/ampPlexi.h"
#include "dsp/framework/FxRegistry.h"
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
using zorv::test::amps::energyAt;
using zorv::test::amps::moveTo;
using zorv::test::amps::peakGain;
using zorv::test::amps::sameOrBothNaN;
using zorv::test::amps::shelfGain;
using zorv::test::amps::stateOf;

// Fed to knobs and switches to pin what a model does with an input that fails every ordered
// comparison. NaN also differs from itself, so read-backs of it go through sameOrBothNaN, not
// EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// An amplitude ratio, hence the 20 in the exponent: about 0.2512.
const double kMinus12dB = std::pow(10.0, -12.0 / 20.0);

// What every model holds under the same name; the blocks only some have are null elsewhere.
struct Views {
    // The pointers own nothing and point into the model handed to viewsOf, so a Views must not
    // outlive that model. Through them a test sees later changes to the blocks; masterTarget is a
    // copied float and needs a new Views after each change.
    const AudioNonLinearCurve* tube1;
    const AudioNonLinearCurve* tube2;
    // These two default to null, so a model without the block leaves them that way, and the stage
    // test compares the null with the NaN in the model's row.
    const FiltOnePole* inputHighPass = nullptr;
    const FiltOnePole* inputLowPass = nullptr;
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

// The cast is unchecked, so the model must really be an Amp. The table keeps to this by pairing
// make<X> with viewsOf<X> in the same row.
template <class Amp>
Views viewsOf(const AmpModel& model) {
    const Amp& amp = static_cast<const Amp&>(model);
    const auto& b = amp.blocks();
    // Positional initialisation: the order must follow the fields of Views. Several neighbours
    // have the same type, so swapping dcBlock1 and dcBlock2, for example, would still compile and
    // compare the wrong blocks.
    Views v{&b.tube1,     &b.tube2,   nullptr,  nullptr,   &b.dcBlock1,       &b.dcBlock2,
            &b.gainSplitter, &b.presenceSplitter, &b.tonestack, &b.master, &b.sag, &b.cabinet,
            &b.oversampling, amp.masterTarget()};
    // Asked at compile time by member name, so one template serves models with and without the
    // block. If a model renamed the block, this would still compile and leave null; the null check
    // in the stage test is what catches it.
    if constexpr (requires { b.inputHighPass; })
        v.inputHighPass = &b.inputHighPass;
    if constexpr (requires { b.inputLowPass; })
        v.inputLowPass = &b.inputLowPass;
    return v;
}

// A plain function with the base type as its result, so that a table row can hold it as a pointer
// and each test can build as many fresh models as it needs.
template <class Amp>
std::unique_ptr<AmpModel> make() {
    return std::make_unique<Amp>();
}

// Two values of a one-pole coefficient: at 44100 and at 48000 Hz. NaN where
// the model has no such block.
struct AtRates {
    // Most pairs in the table fit exp(-2 pi f / rate). With f = 20 Hz that gives 0.9971545 at
    // 44100 and 0.9973854 at 48000; with 10 Hz, 0.9985763 and 0.9986919. The AC Boost's 0.997 is
    // the same at both rates.
    double at44, at48;
};
constexpr AtRates kNone{std::numeric_limits<double>::quiet_NaN(), 0.0};

// One tube stage as expected. The value of c0 goes with the offset: it makes c0 + c1 x + c2 x^2 +
// c3 x^3 + c4 x^4 zero at x = offset. For 0.12 the other four terms add up to -0.2289277, so c0 is
// 0.2289277; a changed offset therefore needs a new c0.
struct Stage {
    float drive, offset;
    double c0;
};

// One row of expectations. The rows are filled by position, so a new field has to be added at the
// same place in every row.
struct Model {
    const char* id;
    std::unique_ptr<AmpModel> (*make)();
    Views (*views)(const AmpModel&);
    // Index 0 is the set for 44100 Hz and index 1 the one for 32000 Hz; within a set, tables[0] is
    // table A (gain) and tables[1] table B (presence).
    std::span<const AmpRateRecords> (*records)();
    Stage stage1, stage2;
    int toneStackModel;
    int cabinet, taps;
    float sagThreshold, sagRatio;
    int masterKind;
    float outputGain;
    // For the low-pass only b0 is listed, because the stage test derives a1 from it.
    AtRates inputHighPass, inputLowPassB0, dcBlock1, dcBlock2;
};

const std::vector<Model>& models() {
    // Built on the first call and kept to the end of the program, so references handed out by
    // model() stay valid.
    static const std::vector<Model> rows{
        {"JCM900", &make<ampJCM900>, &viewsOf<ampJCM900>, &ampJCM900::toneRecords,
         {12.589254f, 0.12f, 0.2289277}, {10.0f, 0.123f, 0.2350995}, 1, 24, 513, 0.12302688f, 3.5f, 3, 0.8f,
         kNone, kNone, {0.9971545, 0.9973854}, {0.9985763, 0.9986919}},
        {"Plexi", &make<ampPlexi>, &viewsOf<ampPlexi>, &ampPlexi::toneRecords,
         {5.3088444f, 0.123f, 0.2350995}, {5.0118723f, 0.01369f, 0.024172783}, 1, 3, 512, 0.26607251f, 6.5f, 0, 1.5f,
         {0.9658332, 0.9685652}, kNone, {0.9985763, 0.9986919}, {0.9971545, 0.9973854}},
        {"AC Boost", &make<ampAC30TB>, &viewsOf<ampAC30TB>, &ampAC30TB::toneRecords,
         {3.9810717f, 0.53f, 1.1295009}, {7.0794578f, 0.12328f, 0.23567654}, 4, 18, 512, 0.1428894f, 4.5f, 0, 3.0f,
         kNone, kNone, {0.997, 0.997}, {0.997, 0.997}},
        {"Hiwatt103", &make<ampHiwatt103>, &viewsOf<ampHiwatt103>, &ampHiwatt103::toneRecords,
         {3.9810717f, 0.123f, 0.2350995}, {3.9810717f, 0.12f, 0.2289277}, 11, 39, 512, 0.14962357f, 6.5f, 3, 3.0f,
         {0.9727382, 0.9749252}, {0.4180718, 0.3919018}, {0.9971545, 0.9973854}, {0.9985763, 0.9986919}},
    };
    return rows;
}

// A linear search over the few rows. An id that is not listed throws, so a typing error fails the
// test instead of checking some other model.
const Model& model(const std::string& id) {
    for (const Model& m : models())
        if (id == m.id)
            return m;
    throw std::invalid_argument(id);
}

using zorv::test::allFinite;


// Every test runs at 44100 Hz unless it moves the rate, and leaves the
// process-wide rate as it found it.
class AmpModels : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(AmpModels, StagesAndFixedBlocksAtBothRates) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.id);
        // The inner loop leaves the shared rate at 48000, and the fixture restores it per test,
        // not per row. Without this line every model after the first would be built at the wrong
        // rate.
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = m.make();
        // The first pass stays at the rate the model was built at; the second shows that the
        // rate-dependent coefficients are worked out again and the others stay put.
        for (const float rate : {44100.0f, 48000.0f}) {
            SCOPED_TRACE(rate);
            moveTo(*amp, rate);
            // Taken after the move, because masterTarget is copied at this moment.
            const Views v = m.views(*amp);
            const bool at44 = rate == 44100.0f;
            for (const auto& [stage, given] : {std::pair{v.tube1, m.stage1}, std::pair{v.tube2, m.stage2}}) {
                EXPECT_FLOAT_EQ(stage->inGain, given.drive);
                EXPECT_EQ(stage->offset, given.offset);
                EXPECT_NEAR(stage->c0, given.c0, 1e-6);
                // The four higher coefficients are the same for all eight stages; what sets one
                // stage apart is its drive, its offset and the c0 that goes with it.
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
            // Checks presence both ways: a block the table does not expect fails just as a missing
            // one does. The if below then keeps a null from being read.
            EXPECT_EQ(v.inputHighPass != nullptr, !std::isnan(m.inputHighPass.at44));
            if (v.inputHighPass) {
                EXPECT_NEAR(v.inputHighPass->hpCoeff, at44 ? m.inputHighPass.at44 : m.inputHighPass.at48, 1e-6);
            }
            EXPECT_EQ(v.inputLowPass != nullptr, !std::isnan(m.inputLowPassB0.at44));
            if (v.inputLowPass) {
                const double b0 = at44 ? m.inputLowPassB0.at44 : m.inputLowPassB0.at48;
                EXPECT_NEAR(v.inputLowPass->b0, b0, 1e-6);
                // This relation gives a one-pole low-pass a gain of one at 0 Hz, as b0 / (1 + a1)
                // = 1. With b0 = 0.4180718, a1 is -0.5819282.
                EXPECT_NEAR(v.inputLowPass->a1, b0 - 1.0, 1e-6);
            }
            EXPECT_EQ(v.tonestack->model, m.toneStackModel);
            EXPECT_EQ(v.cabinet->cabinetIndex(), m.cabinet);
            EXPECT_TRUE(v.cabinet->enabled());
            EXPECT_EQ(v.cabinet->tapCount(), m.taps);
            EXPECT_FLOAT_EQ(v.sag->threshold, m.sagThreshold);
            EXPECT_EQ(v.sag->ratio, m.sagRatio);
            EXPECT_EQ(v.master->kind, m.masterKind);
            // Kinds 0 and 3 share the default law.
            EXPECT_NEAR(v.masterTarget, 0.5082943, 1e-6);
            // The model's own factor and both anti-alias filters have to agree; the raised entries
            // in the fixed-filter test count on the same doubling.
            EXPECT_EQ(v.oversampling->factor, 2);
            EXPECT_EQ(v.oversampling->antiAlias1.factor(), 2);
            EXPECT_EQ(v.oversampling->antiAlias2.factor(), 2);
            EXPECT_EQ(amp->outputGain(), m.outputGain);
        }
    }
}

TEST_F(AmpModels, ToneRecordsFollowTheCrossoverFormula) {
    struct Case {
        const char* id;
        bool presence;  // table B, else table A
        // Index into a flat table with five values to a row: row 4, column 3 is element 4 * 5 + 3
        // = 23.
        int row, column;  // column 3: crossover 1, 4: crossover 2
        double at44, at32;
    };
    // Each value fits 1 - exp(-2 pi f / rate). The JCM900's first crossover comes out at f = 550
    // Hz: 0.0753701 at 44100 and 0.1023654 at 32000. A lower rate gives a larger coefficient for
    // the same frequency.
    const Case cases[] = {
        {"JCM900", false, 0, 3, 0.0753701, 0.1023654},   {"JCM900", false, 0, 4, 0.4503088, 0.5616195},
        {"Plexi", false, 0, 3, 0.0700856, 0.0952877},    {"Plexi", false, 0, 4, 0.4088798, 0.5154477},
        {"AC Boost", false, 0, 3, 0.0418422, 0.0572035}, {"AC Boost", true, 4, 3, 0.0793138, 0.1076374},
        {"AC Boost", true, 4, 4, 0.0923383, 0.1249880},  {"Hiwatt103", false, 0, 3, 0.0127410, 0.0175162},
        {"Hiwatt103", false, 0, 4, 0.3487439, 0.4462335},
    };
    for (const float rate : {44100.0f, 32000.0f}) {
        // Set before the models are made, since a model chooses its record set while it is built.
        LibCommon::setSharedSampleRate(rate);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.id) + (c.presence ? " B" : " A") + " at " + std::to_string(rate));
            const Model& m = model(c.id);
            const auto amp = m.make();
            const Views v = m.views(*amp);
            const float* table = (c.presence ? v.presenceSplitter : v.gainSplitter)->toneTable;
            // Compares addresses, not contents: the splitter must point into the model's shared
            // records for this rate, not at a copy or at the other rate's set.
            EXPECT_EQ(table, m.records()[rate == 44100.0f ? 0 : 1].tables[c.presence ? 1 : 0]);
            EXPECT_NEAR(table[c.row * 5 + c.column], rate == 44100.0f ? c.at44 : c.at32, 1e-6);
        }
    }

    // The JCM800's presence rows are one set: the JCM900, the Plexi and the
    // Hiwatt build their table B from them.
    const AmpToneRecord jcm800 = makeToneRecord(ampJCM800::presenceRows(), 44100.0);
    // Exact equality is right here, because the same rows go through the same formula at the same
    // rate. The 44100 Hz set is picked by index, so it does not matter that the loop above ended
    // at 32000.
    for (const char* id : {"JCM900", "Plexi", "Hiwatt103"}) {
        const float* table = model(id).records()[0].tables[1];
        for (size_t k = 0; k < jcm800.size(); ++k)
            EXPECT_EQ(table[k], jcm800[k]) << id << " " << k;
    }
    // The JCM900's table A is the JCM800's but for the 0.75 row.
    for (size_t r = 0; r < 5; ++r) {
        const AmpToneRow& a = ampJCM900::gainRows()[r];
        const AmpToneRow& b = ampJCM800::gainRows()[r];
        // Tests both directions at once: rows 0, 1, 2 and 4 must match in all three gains, and row
        // 3 must differ in at least one. Copying the JCM800 row over row 3 would fail.
        EXPECT_EQ(r != 3, a.low == b.low && a.mid == b.mid && a.high == b.high) << r;
    }
}

TEST_F(AmpModels, SplitterTargetsFollowTheirKnobs) {
    struct Case {
        const char* id;
        int32_t index;
        float knob;
        bool presence;
        float low, mid, high;
    };
    // The in-range knobs 0, 0.75 and 1 fall on table rows, row 3 being the one for 0.75, so the
    // targets can be compared exactly, with no rounding from a position between rows.
    const Case cases[] = {
        {"Plexi", ampPlexi::kPreampVol, 0.0f, false, 0.0f, 0.0f, 0.0035f},
        {"Hiwatt103", ampHiwatt103::kPreampVol, 0.0f, false, 0.0004f, 0.003f, 0.005f},
        {"AC Boost", ampAC30TB::kPreampVol, 0.0f, false, 0.003f, 0.003f, 0.015f},
        {"JCM900", ampJCM900::kPreampVol, 0.75f, false, 0.223251f, 0.226051f, 0.7f},
        {"Plexi", ampPlexi::kPresence, 1.0f, true, 0.2044709f, 0.79247028f, 0.9604702f},
        {"AC Boost", ampAC30TB::kPresence, 1.0f, true, 0.69171715f, 0.44371739f, 0.0f},
        // Limited at the lookup: past the end reads the last row, NaN the first.
        {"AC Boost", ampAC30TB::kPresence, 7.0f, true, 0.69171715f, 0.44371739f, 0.0f},
        {"Hiwatt103", ampHiwatt103::kPreampVol, kNaN, false, 0.0004f, 0.003f, 0.005f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.index) + " = " + std::to_string(c.knob));
        const Model& m = model(c.id);
        const auto amp = m.make();
        amp->setParameter(c.index, c.knob);
        // The knob reads back as it was set, even 7.0 or NaN. The limit acts on the lookup alone,
        // not on the stored value.
        EXPECT_TRUE(sameOrBothNaN(amp->getParameter(c.index), c.knob));
        const FiltThreeBand& s = *(c.presence ? m.views(*amp).presenceSplitter : m.views(*amp).gainSplitter);
        // No block is processed before this, so setParameter itself has to write the targets.
        EXPECT_EQ(s.targetLow, c.low);
        EXPECT_EQ(s.targetMid, c.mid);
        EXPECT_EQ(s.targetHigh, c.high);
    }
}

// One fixed biquad of a model: where it sits, the design call that makes it,
// and its gain where it acts (at twice the rate inside the oversampled section).
struct FixedFilter {
    const char* id;
    const char* name;
    const FiltBiQuad& (*pick)(const AmpModel&);
    // Repeats the setter call on a fresh filter. It uses the shared rate at the time of the call,
    // so the rate must be set first.
    std::function<void(FiltBiQuad&)> design;
    double actsAtHz;
    // A linear gain. A shelf has half its decibels at its corner, so 3.5 dB gives 10^(3.5/40) =
    // 1.2232; a low-pass has its Q as gain at the cutoff, so 0.95 there means 0.95.
    double gainThere;
    // Set for a filter designed at the base rate but run at twice that rate. The same coefficients
    // then act an octave higher: designed for 1250 Hz, it acts at 2500 Hz.
    bool raised;
};

// The block is a template argument, so each use is an ordinary function with the same signature
// and fits the pointer fields of the tables. As in viewsOf, the cast relies on the row naming the
// right model.
template <class Amp, FiltBiQuad Amp::Blocks::*Member>
const FiltBiQuad& pick(const AmpModel& amp) {
    return static_cast<const Amp&>(amp).blocks().*Member;
}


TEST_F(AmpModels, FixedFiltersAreTheirDesignsAndActWhereTheyShould) {
    using J = ampJCM900;
    using P = ampPlexi;
    using A = ampAC30TB;
    using H = ampHiwatt103;
    // Each entry needs the id to match the model type in its pick, since the cast there is not
    // checked. The frequency in the design call equals actsAtHz except in the raised entries,
    // where actsAtHz is double.
    const FixedFilter filters[] = {
        {"JCM900", "input low shelf", &pick<J, &J::Blocks::inputLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-6.64f, 739.0f, 4.0f); }, 739.0, shelfGain(-6.64), false},
        {"JCM900", "input peak", &pick<J, &J::Blocks::inputPeak>, [](FiltBiQuad& f) { f.setPeak(-5.0f, 1000.0f, 0.13f); },
         1000.0, peakGain(-5.0), false},
        {"JCM900", "input high shelf", &pick<J, &J::Blocks::inputHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-5.9f, 4100.0f, 4.0f); }, 4100.0, shelfGain(-5.9), false},
        {"JCM900", "inter-stage low-pass", &pick<J, &J::Blocks::interStageLowPass>,
         [](FiltBiQuad& f) { f.setLowPass(0.0f, 1250.0f, 0.7f); }, 2500.0, 0.700, true},
        {"JCM900", "speaker low-pass", &pick<J, &J::Blocks::speakerLowPass>,
         [](FiltBiQuad& f) { f.setLowPass(0.0f, 7800.0f, 0.95f); }, 7800.0, 0.95, false},
        {"JCM900", "speaker high shelf", &pick<J, &J::Blocks::speakerHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(4.2f, 3000.0f, 2.0f); }, 3000.0, shelfGain(4.2), false},
        {"JCM900", "speaker peak", &pick<J, &J::Blocks::speakerPeak>, [](FiltBiQuad& f) { f.setPeak(3.5f, 100.0f, 1.0f); },
         100.0, peakGain(3.5), false},
        {"Plexi", "speaker low-pass", &pick<P, &P::Blocks::speakerLowPass>,
         [](FiltBiQuad& f) { f.setLowPass(0.0f, 7500.0f, 0.95f); }, 7500.0, 0.95, false},
        {"Plexi", "speaker high shelf", &pick<P, &P::Blocks::speakerHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-4.0f, 600.0f, 0.54f); }, 600.0, shelfGain(-4.0), false},
        {"AC Boost", "input low shelf", &pick<A, &A::Blocks::inputLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(-6.0f, 500.0f, 4.0f); }, 500.0, shelfGain(-6.0), false},
        {"AC Boost", "boost-on shelf", &pick<A, &A::Blocks::boostOnShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(3.5f, 1592.0f, 2.0f); }, 3184.0, 1.2232, true},
        {"AC Boost", "boost-off shelf", &pick<A, &A::Blocks::boostOffShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(-6.5f, 1592.0f, 2.0f); }, 3184.0, 0.6879, true},
        {"AC Boost", "speaker peak 500 Hz", &pick<A, &A::Blocks::speakerPeak500>,
         [](FiltBiQuad& f) { f.setPeak(-3.33f, 500.0f, 0.42f); }, 500.0, peakGain(-3.33), false},
        {"AC Boost", "speaker high shelf", &pick<A, &A::Blocks::speakerHighShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(8.18f, 3000.0f, 2.0f); }, 3000.0, shelfGain(8.18), false},
        {"AC Boost", "speaker peak 100 Hz", &pick<A, &A::Blocks::speakerPeak100>,
         [](FiltBiQuad& f) { f.setPeak(2.86f, 100.0f, 0.7f); }, 100.0, peakGain(2.86), false},
        {"Hiwatt103", "bright-off low-pass", &pick<H, &H::Blocks::brightOffLowPass>,
         [](FiltBiQuad& f) { f.setLowPass(0.0f, 2300.0f, 0.7f); }, 2300.0, 0.7, false},
        {"Hiwatt103", "bright-on shelf", &pick<H, &H::Blocks::brightOnShelf>,
         [](FiltBiQuad& f) { f.setHighShelf(6.0f, 3500.0f, 4.0f); }, 3500.0, shelfGain(6.0), false},
        {"Hiwatt103", "speaker low shelf", &pick<H, &H::Blocks::speakerLowShelf>,
         [](FiltBiQuad& f) { f.setLowShelf(5.0f, 180.0f, 3.0f); }, 180.0, shelfGain(5.0), false},
    };
    for (const FixedFilter& f : filters) {
        SCOPED_TRACE(std::string(f.id) + ", " + f.name);
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = model(f.id).make();
        // At 44100 as built, then at 48000 as moved there.
        for (const float rate : {44100.0f, 48000.0f}) {
            SCOPED_TRACE(rate);
            moveTo(*amp, rate);
            // Designed after moveTo, so that both filters use the same rate. Designing it earlier
            // would compare coefficients of two different rates.
            FiltBiQuad fresh;
            f.design(fresh);
            const FiltBiQuad& used = f.pick(*amp);
            expectSameBiquad(used, fresh, f.name);
            // The coefficient check alone would not show which rate the section runs at; the
            // magnitude is worked out at the rate the filter really sees, 88200 for a raised one
            // at 44100.
            const double runsAt = f.raised ? 2.0 * rate : rate;
            EXPECT_NEAR(biquadMagnitude(used.b0, used.b1, used.b2, used.a1, used.a2, f.actsAtHz, runsAt), f.gainThere,
                        1e-3 * f.gainThere);
        }
    }
}

// Moves one control at a time on a new model and compares the whole stack with one set by hand. A
// swapped pair, such as bass and treble, shows up because the knob then lands in the wrong field.
TEST_F(AmpModels, EachToneControlReachesTheStackInItsOwnPlace) {
    struct Routing {
        const char* id;
        int32_t bass, middle, treble;  // middle −1: fixed at 0.5
    };
    // The parameter order differs between models: the AC Boost has treble at 1 and bass at 2, the
    // Hiwatt103 bass at 1, treble at 2 and middle at 3.
    const Routing routings[] = {
        {"JCM900", ampJCM900::kBass, ampJCM900::kMiddle, ampJCM900::kTreble},
        {"Plexi", ampPlexi::kBass, ampPlexi::kMiddle, ampPlexi::kTreble},
        {"AC Boost", 2, -1, 1},
        {"Hiwatt103", 1, 3, 2},
    };
    for (const Routing& r : routings) {
        const Model& m = model(r.id);
        for (const int32_t index : {r.bass, r.middle, r.treble}) {
            if (index < 0)
                continue;
            // Three positions, so that a control which happens to rest at one of them by default
            // still moves in the other two.
            for (const float knob : {0.1f, 0.5f, 0.9f}) {
                SCOPED_TRACE(std::string(r.id) + " " + std::to_string(index) + " = " + std::to_string(knob));
                const auto amp = m.make();
                amp->setParameter(index, knob);
                // The two controls not being moved are read back from the model, so the test does
                // not repeat their defaults. A negative index stands for the fixed middle of 0.5.
                const auto stored = [&](int32_t i) { return i < 0 ? 0.5f : amp->getParameter(i); };
                Tonestack fresh;
                fresh.setModel(m.toneStackModel);
                fresh.setKnobs(stored(r.bass), stored(r.middle), stored(r.treble));
                const Tonestack& t = *m.views(*amp).tonestack;
                EXPECT_EQ(t.bass, fresh.bass);
                EXPECT_EQ(t.middle, fresh.middle);
                EXPECT_EQ(t.treble, fresh.treble);
                EXPECT_EQ(t.gainLow, fresh.gainLow);
                EXPECT_EQ(t.gainMid, fresh.gainMid);
                EXPECT_EQ(t.gainHigh, fresh.gainHigh);
                // The splits are compared too, because equal gains on different crossover points
                // would still sound different.
                EXPECT_EQ(t.lowSplit.b0, fresh.lowSplit.b0);
                EXPECT_EQ(t.lowSplit.a1, fresh.lowSplit.a1);
                EXPECT_EQ(t.highSplit.b0, fresh.highSplit.b0);
                EXPECT_EQ(t.highSplit.a1, fresh.highSplit.a1);
            }
        }
    }
}

TEST_F(AmpModels, MasterIsLimitedWhereItBecomesAGain) {
    for (const Model& m : models()) {
        const auto amp = m.make();
        // The master sits at index 4 in all four models, which is why no per-model constant is
        // used.
        amp->setParameter(4, 7.0f);
        EXPECT_EQ(amp->getParameter(4), 7.0f) << m.id;
        // Out of range, 7.0 is held to the top of the law, which ends at 0.9988111 and not at
        // exactly 1. The stored parameter stays 7.0.
        EXPECT_NEAR(m.views(*amp).masterTarget, 0.9988111, 1e-6) << m.id;
        amp->setParameter(4, kNaN);
        // NaN must end as a gain of exactly zero: a NaN gain would turn every sample it multiplies
        // into NaN.
        EXPECT_EQ(m.views(*amp).masterTarget, 0.0f) << m.id;
    }
}

// A model's switched filter pair, and the value that turns the switch each way.
struct SwitchPair {
    const char* id;
    int32_t index;
    const FiltBiQuad& (*on)(const AmpModel&);
    const FiltBiQuad& (*off)(const AmpModel&);
    // Plain values well inside each position, used to drive the switch; the edges of the ranges
    // are in the cases of the switch test.
    float onValue, offValue;
};

const SwitchPair& switchOf(const std::string& id) {
    static const SwitchPair pairs[] = {
        {"AC Boost", ampAC30TB::kBoost, &pick<ampAC30TB, &ampAC30TB::Blocks::boostOnShelf>,
         &pick<ampAC30TB, &ampAC30TB::Blocks::boostOffShelf>, 1.0f, 0.0f},
        {"Hiwatt103", ampHiwatt103::kBright, &pick<ampHiwatt103, &ampHiwatt103::Blocks::brightOnShelf>,
         &pick<ampHiwatt103, &ampHiwatt103::Blocks::brightOffLowPass>, 1.0f, 0.0f},
    };
    for (const SwitchPair& p : pairs)
        if (id == p.id)
            return p;
    throw std::invalid_argument(id);
}


TEST_F(AmpModels, SwitchesRunOneFilterOfTheirPairAndLeaveTheOtherAsItWas) {
    struct Case {
        const char* id;
        std::vector<float> values;
        bool on;
    };
    // The two switches read their value differently. Boost is on from 1 up to just under 2, so
    // 1.999 is on while 0.99 and 2.0 are off; Bright is on above 0.5, with 0.5 itself off. NaN
    // means off for both.
    const Case cases[] = {
        {"AC Boost", {1.0f, 1.5f, 1.999f}, true},
        {"AC Boost", {0.99f, 0.0f, -0.5f, -1.0f, 2.0f, 2.5f, kNaN, kInf, -kInf, 1e30f}, false},
        {"Hiwatt103", {0.51f, 1.0f}, true},
        {"Hiwatt103", {0.5f, 0.0f, kNaN}, false},
    };
    const std::vector<float> signal = zorv::test::noise(512, 11, 0.3);
    for (const Case& c : cases) {
        const SwitchPair& pair = switchOf(c.id);
        for (const float v : c.values) {
            SCOPED_TRACE(std::string(c.id) + " = " + std::to_string(v));
            const auto amp = model(c.id).make();
            enable(*amp);
            // A block the other way first, so both filters carry state.
            amp->setParameter(pair.index, c.on ? pair.offValue : pair.onValue);
            renderMono(*amp, signal);
            // The second block runs on the side under test, so the value v set next should change
            // nothing about which filter runs.
            amp->setParameter(pair.index, c.on ? pair.onValue : pair.offValue);
            renderMono(*amp, signal);

            amp->setParameter(pair.index, v);
            EXPECT_TRUE(sameOrBothNaN(amp->getParameter(pair.index), v));
            // References into the live model, so every later stateOf reads the current state; the
            // StateWords are copies to compare with.
            const FiltBiQuad& runs = (c.on ? pair.on : pair.off)(*amp);
            const FiltBiQuad& idle = (c.on ? pair.off : pair.on)(*amp);
            const StateWords idleBefore = stateOf(idle);
            const StateWords runsBefore = stateOf(runs);
            // With an idle state of zero, a filter that was wrongly reset would look the same as
            // one left alone, so the checks below would prove nothing.
            ASSERT_NE(idleBefore, (StateWords{0.0, 0.0}));
            renderMono(*amp, signal);
            EXPECT_EQ(stateOf(idle), idleBefore) << "the idle filter ran or was reset";
            EXPECT_NE(stateOf(runs), runsBefore) << "the chosen filter did not run";

            // Back the other way: the filter idle so far picks up its own state.
            amp->setParameter(pair.index, c.on ? pair.offValue : pair.onValue);
            EXPECT_EQ(stateOf(idle), idleBefore);
            // From here the names are reversed: the switch has been turned, so the filter called
            // runs must stand still and the one called idle must move on.
            const StateWords runsAfter = stateOf(runs);
            renderMono(*amp, signal);
            EXPECT_EQ(stateOf(runs), runsAfter);
            EXPECT_NE(stateOf(idle), idleBefore);
        }
    }
}

TEST_F(AmpModels, SwitchStatesThroughConstructionAndRateChanges) {
    // The first prepare of the AC30 applied the stored 0 (off); its defaults
    // then stored "Boost Swtich" 1.0 with the boost on.
    ampAC30TB ac;
    EXPECT_EQ(ac.getParameter(ampAC30TB::kBoost), 1.0f);
    EXPECT_EQ(ac.boostFlag(), 1);
    moveTo(ac, 48000.0f);
    EXPECT_EQ(ac.boostFlag(), 1);
    // Just below the edge of the on range: applying the stored value again during the rate change
    // must leave the boost off, not round 0.99 up to 1.
    ac.setParameter(ampAC30TB::kBoost, 0.99f);
    moveTo(ac, 44100.0f);
    EXPECT_EQ(ac.boostFlag(), 0);

    // "Bright" is never re-applied: its flag outlives a rate change.
    ampHiwatt103 hiwatt;
    EXPECT_EQ(hiwatt.getParameter(ampHiwatt103::kBright), 0.0f);
    EXPECT_EQ(hiwatt.brightFlag(), 0.0f);
    hiwatt.setParameter(ampHiwatt103::kBright, 0.8f);
    moveTo(hiwatt, 48000.0f);
    // The flag keeps the value as given, 0.8, not 1; the AC30's boost flag is a plain 0 or 1.
    EXPECT_EQ(hiwatt.brightFlag(), 0.8f);
    enable(hiwatt);
    // Taken before the render, because a flag that survived only in name would let the low-pass
    // run and change this state.
    const StateWords lowPass = stateOf(hiwatt.blocks().brightOffLowPass);
    renderMono(hiwatt, zorv::test::noise(256, 3, 0.3));
    EXPECT_EQ(stateOf(hiwatt.blocks().brightOffLowPass), lowPass);
    EXPECT_NE(stateOf(hiwatt.blocks().brightOnShelf), (StateWords{0.0, 0.0}));
}

TEST_F(AmpModels, SwitchingBetweenBlocksAllocatesNothing) {
    for (const char* id : {"AC Boost", "Hiwatt103"}) {
        const SwitchPair& pair = switchOf(id);
        const auto amp = model(id).make();
        enable(*amp);
        // All buffers are allocated before the guard starts, so what happens inside the loop comes
        // from the model alone. They hold 512 samples, the longest block used.
        std::vector<float> input = zorv::test::noise(512, 5, 0.3), output(512), dry(input);
        float* inputs[] = {input.data()};
        float* outputs[] = {output.data()};
        float* aux[] = {dry.data()};
        AllocationGuard guard;
        for (int k = 0; k < 8; ++k) {
            // Starts with off and alternates, so every block runs on the other side from the one
            // before it.
            amp->setParameter(pair.index, k % 2 ? pair.onValue : pair.offValue);
            // Block lengths grow from 64 to 8 * 64 = 512, so a buffer sized on demand for a longer
            // block would show up as an allocation.
            amp->processBlock(FxBlock{1, 64 * (k + 1), inputs, outputs, aux});
        }
    }
}

TEST_F(AmpModels, RateChangesKeepTheSplittersAndReselectTheCabinet) {
    for (const Model& m : models()) {
        SCOPED_TRACE(m.id);
        LibCommon::setSharedSampleRate(44100.0f);
        const auto amp = m.make();
        moveTo(*amp, 48000.0f);
        const Views v = m.views(*amp);
        // There is no record set for 48000 Hz, so the splitters must still point at the 44100 Hz
        // one they were built with.
        EXPECT_EQ(v.gainSplitter->toneTable, m.records()[0].tables[0]);
        EXPECT_EQ(v.presenceSplitter->toneTable, m.records()[0].tables[1]);
        // Only the JCM900 keeps its cabinet away from the listed rates.
        const float cabinetRate = std::string(m.id) == "JCM900" ? 44100.0f : 48000.0f;
        EXPECT_EQ(v.cabinet->impulse(), cabinetEntry(cabinetRate, m.cabinet).impulse);
        EXPECT_EQ(v.cabinet->tapCount(), m.taps);
    }

    // The JCM900 stays on the last listed rate's records and impulse.
    ampJCM900 amp;
    // The stop at 32000 matters: going straight to 48000 could not tell keeping the last listed
    // rate from falling back to 44100.
    moveTo(amp, 32000.0f);
    moveTo(amp, 48000.0f);
    EXPECT_EQ(amp.blocks().gainSplitter.toneTable, ampJCM900::toneRecords()[1].tables[0]);
    EXPECT_EQ(amp.blocks().presenceSplitter.toneTable, ampJCM900::toneRecords()[1].tables[1]);
    EXPECT_EQ(amp.blocks().cabinet.impulse(), cabinetEntry(32000.0f, ampJCM900::kCabinet).impulse);
    EXPECT_EQ(amp.blocks().cabinet.tapCount(), ampJCM900::kCabinetTaps);
}

// A JCM900 made away from the listed rates has its own cabinet from the
// start, the 44100 Hz impulse of entry 24, not the cabinet's first entry.
TEST_F(AmpModels, JCM900BuiltAwayFromItsRatesHasItsOwnCabinet) {
    for (const float rate : {48000.0f, 88200.0f, 96000.0f, 50000.0f}) {
        // Set before the model is made, so the constructor itself meets a rate without records;
        // the test above covers moving there later.
        LibCommon::setSharedSampleRate(rate);
        ampJCM900 amp;
        const CabSim& cabinet = amp.blocks().cabinet;
        EXPECT_EQ(cabinet.cabinetIndex(), ampJCM900::kCabinet) << rate;
        EXPECT_TRUE(cabinet.enabled()) << rate;
        EXPECT_EQ(cabinet.impulse(), cabinetEntry(44100.0f, ampJCM900::kCabinet).impulse) << rate;
        EXPECT_EQ(cabinet.tapCount(), ampJCM900::kCabinetTaps) << rate;
        EXPECT_EQ(amp.blocks().gainSplitter.toneTable, ampJCM900::toneRecords()[0].tables[0]) << rate;
    }
}

TEST_F(AmpModels, DistortA1kHzToneAtEveryRateAndAreQuietOnSilence) {
    struct Case {
        const char* id;
        double minimumShare;  // of the 2nd and 3rd harmonics against the fundamental
    };
    // These go by registry id and are judged by their output alone, so models without a row in
    // models() can be listed too.
    const Case cases[] = {{"JCM900", 0.01},        {"Plexi", 0.01},         {"AC Boost", 0.01},
                          {"Hiwatt103", 0.01},     {"LaneyGH50", 0.01},     {"MatchlessDC30", 0.01},
                          {"CrunchChannel", 0.01}, {"SexyChannel", 0.01},   {"LeadChannel", 0.01},
                          {"EVH", 0.01},           {"EvhMarrik", 0.01}};
    for (const Case& c : cases) {
        for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
            SCOPED_TRACE(std::string(c.id) + " at " + std::to_string(rate));
            LibCommon::setSharedSampleRate(rate);
            const int frames = static_cast<int>(rate);
            // Leaves out the first tenth of a second, so that settling at the start is not
            // measured. The remaining 0.9 s holds whole periods of all three tones: 900, 1800 and
            // 2700.
            const size_t from = static_cast<size_t>(rate / 10);
            {
                // Each half gets a model of its own, so the silence check below cannot hear a tail
                // of this tone.
                const auto amp = DSPLib::createFxById(c.id);
                enable(*amp);
                const std::vector<float> out = renderMono(*amp, zorv::test::sine(1000.0, rate, frames, kMinus12dB));
                ASSERT_TRUE(allFinite(out));
                const double fundamental = energyAt(out, from, 1000.0, rate);
                const double harmonics = energyAt(out, from, 2000.0, rate) + energyAt(out, from, 3000.0, rate);
                // Needed for the next check: with a fundamental of zero, any harmonics, even none,
                // would meet the required share.
                EXPECT_GT(fundamental, 0.0);
                EXPECT_GE(harmonics, c.minimumShare * fundamental) << "ratio " << harmonics / fundamental;
            }
            {
                const auto amp = DSPLib::createFxById(c.id);
                enable(*amp);
                const std::vector<float> out = renderMono(*amp, std::vector<float>(static_cast<size_t>(frames), 0.0f));
                // Only the part after the start-up has to be quiet; 1e-6 is 120 dB below full
                // scale.
                EXPECT_LT(zorv::test::peak(out.data() + from, frames - static_cast<int>(from)), 1e-6);
            }
        }
    }
}

}  // namespace
