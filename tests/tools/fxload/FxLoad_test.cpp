#include "tools/fxload/FxLoad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dsp/framework/DenormalGuard.h"
#include "tests/support/SampleRateScope.h"

namespace {

// The runner's load through the dual-path effects: they take four pointers
// per array (path B at channel c + 2), and the runner hands them that at
// every block size, with signal on path B's inputs too, so the mixer mixes
// two paths. Run under AddressSanitizer, a write or read past the arrays
// stops the test. (The splitter's own default routes to path B only.)
TEST(FxLoad, DualPathEffectsRunOnFourPointerRecords) {
    zorv::test::SampleRateScope rate(48000.0f);
    struct Case {
        const char* id;
        int32_t written;  // the splitter writes both paths, the mixer one stereo pair
    };
    for (const Case& c : {Case{"VESK.Splitter", 4}, Case{"VESK.Mixer", 2}}) {
        const std::string id = c.id;
        for (int32_t frames : {1, 64, 4096}) {
            SCOPED_TRACE(id + " in blocks of " + std::to_string(frames));
            zorv::fxload::LoadRig rig(id, frames);
            ASSERT_TRUE(rig.isStereoEffect());
            ASSERT_EQ(rig.channels(), 2);
            ScopedDenormalGuard denormals;
            rig.warm();
            double energy = 0.0;
            for (int b = 0; b < 4; ++b) {
                rig.run();
                for (int32_t ch = 0; ch < c.written; ++ch)
                    for (int32_t i = 0; i < frames; ++i) {
                        const float v = rig.output(ch)[i];
                        ASSERT_TRUE(std::isfinite(v));
                        energy += static_cast<double>(v) * v;
                    }
            }
            EXPECT_GT(energy, 0.0);
        }
    }
}

}  // namespace
