/*
 * Pins the two level conversions to known values, where a gain at or below the threshold, negative
 * ones included, gives -1000 dB.
 */
#include "src/AudioProcessor/utility/LevelConversion.h"

#include <gtest/gtest.h>

TEST(LevelConversion, GainToDecibels) {
    // 0.00001f lies just below 0.00001 in double: silent too.
    for (float silent : {0.0f, 0.000009f, 0.00001f, -1.0f})
        EXPECT_EQ(gainToDecibels(silent), -1000.0f) << silent;
    EXPECT_EQ(gainToDecibels(1.0f), 0.0f);
    EXPECT_NEAR(gainToDecibels(0.0001f), -80.0f, 1e-4);
    // 20 * log10(0.0000101) is about -99.914, far above the silent value.
    EXPECT_NEAR(gainToDecibels(0.0000101f), -99.914f, 1e-3);  // just above the threshold
}

TEST(LevelConversion, DecibelsToGain) {
    EXPECT_EQ(decibelsToGain(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(decibelsToGain(-20.0f), 0.1f);
    EXPECT_FLOAT_EQ(decibelsToGain(6.0f), 1.9952623f);
}
