/*
 * Checks the drive pedals through the common effect interface, making each by id as the graph
 * does. Two tables of ids feed the tests: one carries expected knob defaults, the other only
 * names. Both empty-block tests share one helper, which plays the same signal through two
 * instances and compares the outputs bit for bit. Every test sets the process-wide rate before it
 * makes a pedal, because instances are made at the rate then in force.
 */
#include "dsp/pedals/drive/DriveFactories.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/dsp/pedals/drive/DriveRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::drive::make;

namespace {

const struct {
    const char* id;
    // Position is the knob index, so the 0.0 of VESK.SparkBooster is knob 2.
    std::vector<float> defaults;
} kSimpleDrives[] = {
    {"Booster", {0.6f}},
    {"TrebleBooster", {0.6f}},
    {"VESK.TrebleBooster", {0.6f}},
    {"VESK.Booster", {0.6f, 0.4f, 0.7f, 0.7f}},
    {"VESK.SparkBooster", {0.7f, 0.7f, 0.0f, 0.6f, 0.4f}},
    {"VESK.KlonCentaur", {0.6f, 0.6f, 0.6f}},
    {"VESK.BKTubeDriver", {0.6f, 0.5f, 0.5f, 0.6f}},
    {"VESK.VoxV810", {0.5f, 0.6f, 0.4f}},
};

}  // namespace

TEST(SimpleDrives, MonoWithTheirDefaults) {
    zorv::test::SampleRateScope rate(44100.0f);
    for (const auto& d : kSimpleDrives) {
        auto fx = make(d.id);
        // Starts at 0 so that the 1 expected below can only come from the call.
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << d.id;
        // Stops here on a wrong count, since the loop below indexes knobs by the table's size.
        ASSERT_EQ(fx->getNumParameters(), static_cast<int32_t>(d.defaults.size())) << d.id;
        for (size_t i = 0; i < d.defaults.size(); ++i)
            EXPECT_EQ(fx->getParameter(static_cast<int32_t>(i)), d.defaults[i]) << d.id << " " << i;
    }
}

namespace {

// A block of 0 frames between two of 64 leaves the output as two blocks of 64 give it.
void expectEmptyBlockChangesNothing(const char* id) {
    const std::vector<float> in = zorv::test::pluck(110.0, 44100.0, 128, 0.8);
    auto plain = make(id), interrupted = make(id);
    zorv::test::enable(*plain);
    zorv::test::enable(*interrupted);
    // Cut into 64 + 64 like the interrupted run, so the empty block is the only difference; some
    // pedals' output depends on the block cut.
    const std::vector<float> expected = zorv::test::renderMono(*plain, in, 64);
    const std::vector<float> first = zorv::test::renderMono(*interrupted, {in.begin(), in.begin() + 64}, 64);
    zorv::test::processEmptyBlock(*interrupted);
    const std::vector<float> second = zorv::test::renderMono(*interrupted, {in.begin() + 64, in.end()}, 64);
    for (size_t i = 0; i < 128; ++i) {
        // Sample 70, for instance, is second[6].
        const float y = i < 64 ? first[i] : second[i - 64];
        // A failure leaves only this helper, so the caller's loop goes on to the next id.
        ASSERT_EQ(std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(expected[i])) << id << " at " << i;
    }
}

}  // namespace

TEST(SimpleDrives, EmptyBlockChangesNothing) {
    zorv::test::SampleRateScope rate(44100.0f);
    for (const auto& d : kSimpleDrives)
        expectEmptyBlockChangesNothing(d.id);
}

namespace {

// The asymmetric-clipper family and its symmetric-curve relatives.
const char* const kClipperDrives[] = {"VESK.FulltoneOCD", "SABdriver", "VESK.HarmonixBigMuff", "GuitarMuff",
                                      "BassBigMuff",      "Fuzz",      "VESK.Fuzz",            "VESK.FuzzFactory"};

}  // namespace

// A block of 0 frames changes nothing, the octave voice included (it is not called).
TEST(ClipperDrives, EmptyBlockChangesNothing) {
    zorv::test::SampleRateScope rate(44100.0f);
    for (const char* id : kClipperDrives)
        expectEmptyBlockChangesNothing(id);
}

// Made at a rate with neither FIR taps nor a tone record, each plays from the
// 44100 Hz data.
TEST(ClipperDrives, PlayAtRatesWithoutData) {
    for (float rate : {176400.0f, 192000.0f, 12345.0f}) {
        zorv::test::SampleRateScope scope(rate);
        for (const char* id : kClipperDrives) {
            auto fx = make(id);
            zorv::test::enable(*fx);
            const std::vector<float> out = zorv::test::renderMono(*fx, zorv::test::pluck(82.4, rate, 12000, 0.8));
            for (float y : out)
                ASSERT_TRUE(std::isfinite(y)) << id << " at " << rate;
            // An all-zero output would pass the finite check, so the peak must also show sound.
            EXPECT_GT(zorv::test::peak(out.data(), static_cast<int>(out.size())), 1e-3) << id << " at " << rate;
        }
    }
}
