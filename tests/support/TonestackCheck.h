#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "dsp/framework/Tonestack.h"

namespace zorv::test {

// The coefficients a tone stack interpolated, against a fresh stack of the
// same model at the given knobs (made at the shared rate).
inline void expectStackAt(const Tonestack& t, int32_t stackModel, float bass, float middle, float treble) {
    Tonestack fresh;
    fresh.setModel(stackModel);
    fresh.setKnobs(bass, middle, treble);
    EXPECT_EQ(t.model, stackModel);
    EXPECT_EQ(t.gainLow, fresh.gainLow);
    EXPECT_EQ(t.gainMid, fresh.gainMid);
    EXPECT_EQ(t.gainHigh, fresh.gainHigh);
    EXPECT_EQ(t.lowSplit.b0, fresh.lowSplit.b0);
    EXPECT_EQ(t.lowSplit.a1, fresh.lowSplit.a1);
    EXPECT_EQ(t.highSplit.b0, fresh.highSplit.b0);
    EXPECT_EQ(t.highSplit.a1, fresh.highSplit.a1);
}

}  // namespace zorv::test
