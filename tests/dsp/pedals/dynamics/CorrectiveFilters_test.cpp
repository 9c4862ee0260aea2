// The hum reducers, hiss filters, bass high-pass and the two equalisers as
// the registry makes them: counts, defaults and channel modes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/SampleRateScope.h"

TEST(CorrectiveFilters, RegisteredWithTheirDefaults) {
    // The rate is set before an instance is made and stays in force until the test ends.
    zorv::test::SampleRateScope scope(44100.0f);
    const struct {
        const char* id;
        std::vector<float> defaults;
        int32_t mode;
    } cases[] = {
        {"zorv.humReduction", {1.0f, 0.0f}, 1},
        {"VESK.HumReduct", {1.0f, 1.0f}, 1},
        {"NoiseFilter", {0.6f}, 1},
        {"VESK.NoiseFilter", {0.6f}, 1},
        {"HPFPRObass", {0.6f, 0.5f}, 1},
        {"AttackEQ", {0.5f, 0.5f, 0.5f}, 1},
        {"VESK.ManleyEQ",
         {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.01f, 0.5f, 0.5f, 0.5f, 0.5f},
         2},
    };
    for (const auto& c : cases) {
        // The checks below print an index or nothing, so the trace is what names the failing id.
        SCOPED_TRACE(c.id);
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(c.id);
        ASSERT_TRUE(fx);
        // A wrong count ends the whole test here, before the loop asks for indices the effect does
        // not have.
        ASSERT_EQ(fx->getNumParameters(), static_cast<int32_t>(c.defaults.size()));
        for (size_t i = 0; i < c.defaults.size(); ++i)
            EXPECT_EQ(fx->getParameter(static_cast<int32_t>(i)), c.defaults[i]) << i;
        // Starts at 0, which no row expects, so a call that leaves it alone cannot pass.
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, c.mode);
    }
}
