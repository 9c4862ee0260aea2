/*
 * Pins down a reverb built from a left and a right network of combs and all-passes: line lengths
 * per sample rate, channel routing, freezing, setter scalings, denormal flushing and the two ways
 * of clearing. The cases read the object's public fields, such as lengths, positions and filter
 * states, beside its output, so they fix internal behaviour as well as sound. Audio mostly goes
 * through one helper around process(). State carries over between calls on the same object, which
 * the freeze, rate-change and clearing cases depend on.
 */
#include "dsp/pedals/delay/revmodel.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "tests/support/DenormalsKept.h"
#include "tests/support/Signals.h"

namespace {

using Side = revmodel::Side;
using Line = revmodel::Line;

// Every line's length, in the order comb L 1..8, comb R 1..8, all-pass L 1..4, all-pass R 1..4.
using Lengths = std::array<int, revmodel::kLines>;

// Walks the lines in the same order as storages(), so the two arrays can be compared element by
// element. A new order here needs the same order there and in the literal tables of the length
// test.
Lengths lengthsOf(const revmodel& r) {
    Lengths out{};
    std::size_t k = 0;
    for (const auto* combs : {&r.combL, &r.combR})
        for (const auto& c : *combs)
            out[k++] = c.length;
    for (const auto* allpasses : {&r.allpassL, &r.allpassR})
        for (const auto& a : *allpasses)
            out[k++] = a.length;
    return out;
}

// Asks storageOf for each line's capacity without needing an object. The loops must yield exactly
// kLines entries (2 × 8 combs and 2 × 4 all-passes), because k is not checked against the array's
// size.
Lengths storages() {
    Lengths out{};
    std::size_t k = 0;
    for (Line line : {Line::comb, Line::allpass})
        for (Side side : {Side::left, Side::right})
            for (int i = 0; i < (line == Line::comb ? revmodel::kCombs : revmodel::kAllpasses); ++i)
                out[k++] = revmodel::storageOf(side, line, i);
    return out;
}

// Runs both networks over a block of left and right input.
void run(revmodel& r, const std::vector<float>& left, const std::vector<float>& right, std::vector<float>& outL,
         std::vector<float>& outR, int32_t channels = 2) {
    // The frame count comes from left alone, so the other buffers in use must be at least that
    // long.
    const float* in[] = {left.data(), right.data()};
    float* out[] = {outL.data(), outR.data()};
    r.process(in, out, channels, static_cast<int32_t>(left.size()));
}

// Needs from + count to stay within x and count to be above zero, since the sum is divided by it.
double rms(const std::vector<float>& x, std::size_t from, std::size_t count) {
    double sum = 0.0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// Lengths have to come from the tuning for the current rate, not from rescaling another rate's
// whole numbers: all-pass L 4 is 223 at 44100 Hz, and 223 × 96000 / 44100 is about 485.4, yet 487
// is expected at 96000 Hz.
TEST(revmodel, LineLengthsFollowTheTuningTableAtEveryRate) {
    const struct {
        int32_t rate;
        Lengths lengths;
    } cases[] = {
        {44100, {1116, 1188, 1276, 1356, 1422, 1490, 1556, 1615, 1162, 1240, 1322, 1401, 1468, 1536, 1602, 1662,
                 556, 440, 340, 223, 602, 486, 385, 270}},
        {96000, {2429, 2586, 2777, 2951, 3095, 3243, 3387, 3517, 2529, 2699, 2877, 3051, 3195, 3343, 3487, 3617,
                 1210, 957, 740, 487, 1310, 1057, 840, 587}},
    };
    // The storage holds each line at 96000 Hz exactly: 55971 floats in all.
    EXPECT_EQ(storages(), cases[1].lengths);
    int total = 0;
    for (int n : storages())
        total += n;
    EXPECT_EQ(total, 55971);

    auto r = std::make_unique<revmodel>();
    EXPECT_EQ(lengthsOf(*r), cases[0].lengths) << "attached at 44100 Hz from construction";
    for (const auto& c : cases) {
        r->setSampleRate(c.rate);
        EXPECT_EQ(r->rate, c.rate);
        EXPECT_EQ(lengthsOf(*r), c.lengths) << c.rate;
    }
    // A rate outside the table shows that lengths are worked out, not picked from two fixed sets.
    r->setSampleRate(48000);
    EXPECT_EQ(r->combL[0].length, 1214);
    EXPECT_EQ(r->allpassL[3].length, 243);
}

// A line's length is its tuned length, cut to its storage where that is smaller. Storage matches
// 96000 Hz, so the three higher rates all end at the same lengths.
TEST(revmodel, RatesAboveTheStorageKeepTheLinesInsideItAndNonPositiveRatesAreIgnored) {
    auto r = std::make_unique<revmodel>();
    for (int32_t rate : {176400, 192000, 384000}) {
        r->setSampleRate(rate);
        EXPECT_EQ(lengthsOf(*r), storages()) << rate;
        // A tail at that rate stays inside every line (ASan watches the storage).
        std::vector<float> in = zorv::test::noise(8000, 3), outL(in.size()), outR(in.size());
        run(*r, in, in, outL, outR);
        EXPECT_TRUE(std::isfinite(outL.back()));
    }
    // At 44100 Hz the lengths are below the storage limit, so a 0 or negative rate that was acted
    // on would show as a change.
    r->setSampleRate(44100);
    const Lengths before = lengthsOf(*r);
    for (int32_t rate : {0, -48000})
        r->setSampleRate(rate);
    EXPECT_EQ(lengthsOf(*r), before);
    EXPECT_EQ(r->rate, 44100);
    // Swapped tunings also keep to each network's own storage.
    r->setSampleRate(96000);
    r->swapSides();
    EXPECT_EQ(r->combL[0].length, 2429);  // the right tuning's 2529 would not fit
    EXPECT_EQ(r->combR[0].length, 2429);  // the left tuning in the right storage
    // The swap outlasts a rate change. Both tunings fit at 44100 Hz, so comb L 1 now takes the
    // right side's 1162 and all-pass R 4 the left side's 223.
    r->setSampleRate(44100);
    EXPECT_EQ(r->combL[0].length, 1162);
    EXPECT_EQ(r->allpassR[3].length, 223);
}

// The outputs start at 7 so that an unwritten sample cannot pass for silence. The zeros also show
// that the default settings add no dry signal, which would appear at the start of the left output,
// and no cross-feed, which would appear on the right.
TEST(revmodel, AnImpulseReachesTheLeftOutputAfterTheShortestCombAndNeverTheRight) {
    auto r = std::make_unique<revmodel>();
    r->setSampleRate(44100);
    EXPECT_EQ(r->wet1, 1.0f);
    const std::vector<float> left = zorv::test::impulse(3000), right(3000, 0.0f);
    std::vector<float> outL(3000, 7.0f), outR(3000, 7.0f);
    run(*r, left, right, outL, outR);
    for (int i = 0; i < 1116; ++i)
        ASSERT_EQ(outL[static_cast<std::size_t>(i)], 0.0f) << i;
    EXPECT_EQ(outL[1116], 0.015f);  // through the comb and four all-passes, each −1 for a new input
    for (float v : outR)
        ASSERT_EQ(v, 0.0f);
}

// The reference is a two-channel run, yet its left output can stand for the left network alone,
// because the default width mixes nothing across. The 7s in outR reveal any write to the right
// side.
TEST(revmodel, ChannelCountsOtherThanTwoRunTheLeftNetworkOnlyAndZeroFramesChangeNothing) {
    const std::vector<float> noise = zorv::test::noise(2000, 5);
    auto reference = std::make_unique<revmodel>();
    std::vector<float> refL(noise.size()), refR(noise.size());
    run(*reference, noise, noise, refL, refR);

    for (int32_t channels : {1, 3, 0}) {
        auto r = std::make_unique<revmodel>();
        std::vector<float> outL(noise.size()), outR(noise.size(), 7.0f);
        run(*r, noise, noise, outL, outR, channels);
        EXPECT_EQ(outL, refL) << channels;
        EXPECT_EQ(outR, std::vector<float>(noise.size(), 7.0f)) << channels;
        EXPECT_EQ(r->combR[0].position, 0) << channels;
    }
    // The effect entry is the left network too, with no fade or bypass.
    auto viaBlock = std::make_unique<revmodel>();
    std::vector<float> in = noise, out(noise.size()), aux(noise.size());
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    float* auxs[] = {aux.data()};
    viaBlock->processBlock(FxBlock{1, static_cast<int32_t>(noise.size()), ins, outs, auxs});
    EXPECT_EQ(out, refL);

    // Zero frames: outputs, positions and lines as they were.
    std::vector<float> outL(4, 7.0f), outR(4, 7.0f);
    const float* inp[] = {noise.data(), noise.data()};
    float* outp[] = {outL.data(), outR.data()};
    // After 2000 samples comb L 3, 1276 long at 44100 Hz, stands at 2000 − 1276 = 724, so a
    // position reset by the empty call would be noticed as well as an advanced one.
    const int position = reference->combL[2].position;
    const float store = reference->combL[2].filterStore;
    reference->process(inp, outp, 2, 0);
    EXPECT_EQ(outL, std::vector<float>(4, 7.0f));
    EXPECT_EQ(reference->combL[2].position, position);
    EXPECT_EQ(reference->combL[2].filterStore, store);
}

// Freezing sets the input gain to 0 and the comb feedback and damp2 to 1, so the lines recirculate
// without loss. Two objects get the same head, then one gets noise and the other silence; exact
// equality proves that no input leaks in.
TEST(revmodel, FreezeHoldsTheTailWhateverArrives) {
    ScopedDenormalGuard denormals;
    const int32_t rate = 44100;
    const std::size_t half = rate / 2, second = rate;
    const std::vector<float> noise = zorv::test::noise(static_cast<int>(half + second), 9, 0.5);
    const std::vector<float> head(noise.begin(), noise.begin() + static_cast<std::ptrdiff_t>(half));
    const std::vector<float> more(noise.begin() + static_cast<std::ptrdiff_t>(half), noise.end());
    const std::vector<float> silence(second, 0.0f);

    auto fed = std::make_unique<revmodel>();
    auto quiet = std::make_unique<revmodel>();
    std::vector<float> l(half), r(half);
    for (revmodel* m : {fed.get(), quiet.get()}) {
        m->setSampleRate(rate);
        run(*m, head, head, l, r);
        m->setMode(1.0f);
        EXPECT_EQ(m->getMode(), 1.0f);
        EXPECT_EQ(m->gain, 0.0f);
        EXPECT_EQ(m->combL[0].feedback, 1.0f);
        EXPECT_EQ(m->combL[0].damp2, 1.0f);
    }
    std::vector<float> fedL(second), fedR(second), quietL(second), quietR(second);
    run(*fed, more, more, fedL, fedR);
    run(*quiet, silence, silence, quietL, quietR);
    EXPECT_EQ(fedL, quietL);
    EXPECT_EQ(fedR, quietR);

    // The frozen tail neither dies nor grows: 250 ms windows within 1 dB.
    double lo = 1e9, hi = 0.0;
    // Each window is 11025 samples. The 1 dB limit allows the loudest to exceed the quietest by a
    // factor of about 1.122.
    for (std::size_t w = 0; w < 4; ++w) {
        const double level = rms(quietL, w * second / 4, second / 4);
        lo = std::min(lo, level);
        hi = std::max(hi, level);
    }
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(20.0 * std::log10(hi / lo), 1.0);

    // NaN is not frozen; 0.5 is.
    quiet->setMode(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(quiet->getMode(), 0.0f);
    EXPECT_EQ(quiet->gain, revmodel::kFixedGain);
    EXPECT_EQ(quiet->combL[0].feedback, quiet->roomSize);
    quiet->setMode(0.5f);
    EXPECT_EQ(quiet->getMode(), 1.0f);
}

// Worked values: room size 0.3 × 0.28 + 0.7 = 0.784, wet 0.25 × 3 = 0.75, dry 0.4 × 2 = 0.8. wet1
// is wet × (1 + width) / 2, giving the full 0.75 at width 1 and half of it at width 0.
TEST(revmodel, SettersStoreTheirScalingsAndGettersReadThemBack) {
    auto r = std::make_unique<revmodel>();
    EXPECT_EQ(r->roomSize, 0.84f);
    EXPECT_EQ(r->wet, 1.0f);
    r->setRoomSize(0.3f);
    EXPECT_FLOAT_EQ(r->roomSize, 0.784f);
    EXPECT_FLOAT_EQ(r->getRoomSize(), 0.3f);
    EXPECT_EQ(r->combR[7].feedback, r->roomSize);
    r->setDamp(0.2f);
    EXPECT_EQ(r->getDamp(), 0.2f);
    EXPECT_EQ(r->combL[4].damp1, 0.2f);
    EXPECT_EQ(r->combL[4].damp2, 0.8f);
    r->setWet(0.25f);
    EXPECT_EQ(r->wet, 0.75f);
    EXPECT_EQ(r->getWet(), 0.25f);
    EXPECT_EQ(r->wet1, 0.75f);  // width 1
    r->setWidth(0.0f);
    EXPECT_EQ(r->wet1, 0.5f * r->wet);
    EXPECT_EQ(r->wet2, 0.5f * r->wet);
    const float wet1 = r->wet1;
    r->setDry(0.4f);
    EXPECT_EQ(r->dry, 0.8f);
    EXPECT_EQ(r->getDry(), 0.4f);
    EXPECT_EQ(r->wet1, wet1);

    // Settings that would make the combs grow or ring negative are limited
    // where the combs use them; the settings stay as written.
    r->roomSize = 1.5f;
    r->damp = -0.5f;
    // Fields written directly reach the combs only through update(); the setters need no such
    // extra call.
    r->update();
    EXPECT_EQ(r->roomSize, 1.5f);
    EXPECT_EQ(r->combL[0].feedback, 1.0f);
    EXPECT_EQ(r->combL[0].damp1, 0.0f);
    // Feedback 0 for NaN keeps it from being multiplied into the lines, where it would
    // recirculate.
    r->roomSize = std::numeric_limits<float>::quiet_NaN();
    r->update();
    EXPECT_EQ(r->combL[0].feedback, 0.0f);
}

TEST(revmodel, FlushesTheLoopsWithTheProcessorFlushModeOff) {
    zorv::test::DenormalsKept keep;
    auto r = std::make_unique<revmodel>();
    volatile float tiny = 1e-40f;
    const float denormal = tiny;
    // This also proves the mode is off: if the processor read denormals as zero, 1e-40 would
    // compare equal to 0.
    ASSERT_NE(denormal, 0.0f);
    // 6000 samples pass more than three times through the longest line, 1662 at 44100 Hz, so the
    // feedback paths are exercised too.
    const std::vector<float> in(6000, denormal);
    std::vector<float> outL(in.size(), 7.0f), outR(in.size(), 7.0f);
    run(*r, in, in, outL, outR);
    for (std::size_t i = 0; i < in.size(); ++i) {
        // Comparing bits accepts only +0; a float comparison would let −0 through.
        ASSERT_EQ(std::bit_cast<uint32_t>(outL[i]), 0u) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(outR[i]), 0u) << i;
    }
    for (const auto& c : r->combL)
        EXPECT_EQ(c.filterStore, 0.0f);
}

// 4029 samples through a line of 2529 leave the position at 1500. That lies beyond the new length
// of 1162 but inside the storage, so keeping it is only sound because the storage does not shrink
// with the rate.
TEST(revmodel, ARateChangeKeepsPositionsAndFilterStatesAndClearsTheLines) {
    ScopedDenormalGuard denormals;
    auto r = std::make_unique<revmodel>();
    r->setSampleRate(96000);
    // Comb R 1 (2529 samples here) has played and sits past its 1162 of 44100 Hz.
    const std::vector<float> noise = zorv::test::noise(2529 + 1500, 11);
    std::vector<float> outL(noise.size()), outR(noise.size());
    run(*r, noise, noise, outL, outR);
    const int position = r->combR[0].position;
    const float store = r->combR[0].filterStore;
    ASSERT_EQ(position, 1500);
    ASSERT_NE(store, 0.0f);

    r->setSampleRate(44100);
    EXPECT_EQ(r->combR[0].position, position);
    EXPECT_EQ(r->combR[0].filterStore, store);
    for (const auto* combs : {&r->combL, &r->combR})
        for (const auto& c : *combs)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ(c.line[i], 0.0f);
    for (const auto* allpasses : {&r->allpassL, &r->allpassR})
        for (const auto& a : *allpasses)
            for (int i = 0; i < a.length; ++i)
                ASSERT_EQ(a.line[i], 0.0f);

    // Playing on: the stale positions are used once and wrap inside the lines.
    run(*r, noise, noise, outL, outR);
    for (const auto& c : r->combR)
        EXPECT_LT(c.position, c.length);
    EXPECT_TRUE(std::isfinite(outR.back()));
}

// clear() empties the lines but keeps each comb's filter state, which goes back into the line on
// the next sample. The 4000 silent samples outlast the longest comb, 1662, so that remainder has
// time to reach the output.
TEST(revmodel, ClearAllSilencesTheTailAtOnceWhereClearLeavesABurst) {
    ScopedDenormalGuard denormals;
    const std::vector<float> noise = zorv::test::noise(20000, 12);
    const std::vector<float> silence(4000, 0.0f);
    std::vector<float> outL(noise.size()), outR(noise.size()), quietL(silence.size()), quietR(silence.size());
    for (bool all : {false, true}) {
        SCOPED_TRACE(all);
        auto r = std::make_unique<revmodel>();
        run(*r, noise, noise, outL, outR);
        all ? r->clearAll() : r->clear();
        run(*r, silence, silence, quietL, quietR);
        const double residue = rms(quietL, 0, quietL.size()) + rms(quietR, 0, quietR.size());
        if (all)
            EXPECT_EQ(residue, 0.0);
        else
            EXPECT_GT(residue, 0.0);  // the damping states feed the combs once more
    }
}

// 0 stands for "no rate", which setSampleRate ignores. 0.5 truncates to it, while 3.0e9 exceeds
// the int32_t maximum of 2147483647, where a plain cast would be undefined behaviour.
TEST(revmodel, TruncatedRateRefusesWhatIsNoRate) {
    EXPECT_EQ(revmodel::truncatedRate(44100.9f), 44100);
    EXPECT_EQ(revmodel::truncatedRate(192000.0f), 192000);
    for (float bad : {0.0f, -48000.0f, 0.5f, 3.0e9f, std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(revmodel::truncatedRate(bad), 0) << bad;
}

}  // namespace
