#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dsp/framework/DelayBPM.h"
#include "dsp/framework/TempoDivisions.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(TempoDivisions, FourteenRowsInKnobOrderWithSinglePrecisionThirds) {
    ASSERT_EQ(tempoDivisions.size(), 14u);
    const wchar_t* names[] = {L"1/32", L"1/16", L"1/16t", L"1/16d", L"1/8",  L"1/8t", L"1/8d",
                              L"1/4",  L"1/4t", L"1/4d",  L"1/2",   L"1/2t", L"1/2d", L"1/1"};
    const float lengths[] = {0.03125f, 0.0625f, 0.041666668f, 0.09375f, 0.125f, 0.083333336f, 0.1875f,
                             0.25f,    0.16666667f, 0.375f,   0.5f,     0.33333334f, 0.75f, 1.0f};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tempoDivisions[i].name, names[i]);
        EXPECT_EQ(tempoDivisions[i].length, lengths[i]);
    }
    // A triplet is two thirds of its straight value, a dotted note one and a half.
    EXPECT_EQ(tempoDivisions[8].length, 1.0f / 6.0f);
    EXPECT_FLOAT_EQ(tempoDivisions[9].length, tempoDivisions[7].length * 1.5f);
}

TEST(DelayBPM, KnobPicksTheRowByTruncatedProduct) {
    struct Case {
        float v;
        int index;
        const wchar_t* name;
    };
    const Case cases[] = {
        {0.0f, 0, L"1/32"},       {0.0769f, 0, L"1/32"}, {1.0f / 13.0f, 1, L"1/16"}, {0.5f, 6, L"1/8d"},
        {0.62f, 8, L"1/4t"},      {0.999f, 12, L"1/2d"}, {1.0f, 13, L"1/1"},         {-0.3f, 0, L"1/32"},
        {kNaN, 0, L"1/32"},       {1.7f, 13, L"1/1"},    {kInf, 13, L"1/1"},         {-kInf, 0, L"1/32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(DelayBPM::divisionIndex(c.v), c.index);
        EXPECT_EQ(DelayBPM::divisionName(c.v), std::wstring(c.name));
    }
}

TEST(DelayBPM, SecondsAtATempo) {
    struct Case {
        float v, bpm, seconds;
    };
    const Case cases[] = {
        {0.5f, 120.0f, 0.375f},          // "1/8d"
        {2.0f / 13.0f, 60.0f, 0.16666667f},  // "1/16t"
        {0.55f, 120.0f, 0.5f},           // "1/4"
        {1.0f, 120.0f, 2.0f},            // "1/1"
        {0.62f, 60.0f, 0.6666667f},      // "1/4t": the float 1/6 times 4 in double, then rounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(DelayBPM::divisionSeconds(c.v, c.bpm), c.seconds);
    }
    EXPECT_EQ(DelayBPM::divisionIndex(2.0f / 13.0f), 2);
}

TEST(DelayBPM, BadTempoCountsAsSixty) {
    const float expected = DelayBPM::divisionSeconds(0.55f, 60.0f);
    EXPECT_EQ(expected, 1.0f);
    for (float bpm : {0.0f, -120.0f, kNaN, kInf, -kInf}) {
        SCOPED_TRACE(bpm);
        EXPECT_EQ(DelayBPM::divisionSeconds(0.55f, bpm), expected);
    }
}

}  // namespace
