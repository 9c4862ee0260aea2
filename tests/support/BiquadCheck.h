#pragma once

#include <gtest/gtest.h>

#include "dsp/framework/FiltBiQuad.h"

namespace zorv::test {

// Expects two biquads to hold the same five active coefficients, bit for bit:
// a stage's filter against one designed directly with the same call.
inline void expectSameBiquad(const FiltBiQuad& a, const FiltBiQuad& b, const char* what) {
    EXPECT_EQ(a.b0, b.b0) << what;
    EXPECT_EQ(a.b1, b.b1) << what;
    EXPECT_EQ(a.b2, b.b2) << what;
    EXPECT_EQ(a.a1, b.a1) << what;
    EXPECT_EQ(a.a2, b.a2) << what;
}

}  // namespace zorv::test
