#include "dsp/framework/BodyVoicing.h"

#include <gtest/gtest.h>

#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"

using zorv::test::biquadMagnitude;
using zorv::test::toDb;

namespace {

double gainDb(const FiltBiQuad& f, double hz, double fs) {
    return toDb(biquadMagnitude(f.b0, f.b1, f.b2, f.a1, f.a2, hz, fs));
}

}  // namespace

// Each filter at its own design point: the high-pass rises by its Q at
// 80 Hz, each peak reaches its gain at its centre; far away they pass.
TEST(BodyVoicing, FiltersMeetTheirDesignPoints) {
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        zorv::test::SampleRateScope scope(fs);
        BodyVoicing voicing;
        designBodyVoicing(voicing);
        EXPECT_NEAR(gainDb(voicing[0], 80.0, fs), toDb(1.24), 0.01) << fs;
        EXPECT_LT(gainDb(voicing[0], 20.0, fs), -20.0) << fs;
        EXPECT_NEAR(gainDb(voicing[0], 5000.0, fs), 0.0, 0.01) << fs;
        const struct {
            double hz, db;
        } peaks[] = {{251.0, -4.05}, {774.0, 1.92}, {1600.0, -2.69}};
        for (int k = 0; k < 3; ++k) {
            const FiltBiQuad& peak = voicing[static_cast<size_t>(k + 1)];
            EXPECT_NEAR(gainDb(peak, peaks[k].hz, fs), peaks[k].db, 0.01) << fs << " " << peaks[k].hz;
            EXPECT_NEAR(gainDb(peak, 15000.0, fs), 0.0, 0.1) << fs << " " << peaks[k].hz;
        }
    }
}
