// The response hand-over: a set waits in the standby until the audio thread
// takes it, the last set wins, and the take allocates nothing.
#include "dsp/designer/ResponseHandover.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/AllocationGuard.h"

namespace {

using Handover = ResponseHandover<2>;

// A set of two convolvers of `taps` taps, each answering `mark` for a unit input.
Handover::Set makeSet(int taps, float mark) {
    Handover::Set set;
    std::vector<float> h(static_cast<size_t>(taps), 0.0f);
    h[0] = mark;
    for (IrBuffer& ir : set) {
        ir.resize(taps);
        ir.setResponse(h.data());
    }
    return set;
}

// What channel ch of the active set answers to a unit impulse.
float activeMark(Handover& handover, std::size_t ch) {
    float x[1] = {1.0f}, y[1] = {0.0f};
    handover.active(ch).convolve(x, y, 1);
    return y[0];
}

TEST(ResponseHandover, APublishedSetPlaysOnlyOnceTaken) {
    Handover handover;
    EXPECT_FALSE(handover.takeIfReady());
    EXPECT_EQ(handover.active(0).size(), 0);

    Handover::Set built = makeSet(100, 0.5f);
    handover.publish(built);
    // What came back is the empty standby.
    EXPECT_EQ(built[0].size(), 0);
    EXPECT_TRUE(handover.isReady());
    EXPECT_EQ(handover.active(0).size(), 0);

    EXPECT_TRUE(handover.takeIfReady());
    EXPECT_FALSE(handover.isReady());
    EXPECT_FALSE(handover.takeIfReady());
    for (std::size_t ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(handover.active(ch).size(), 100);
        EXPECT_EQ(activeMark(handover, ch), 0.5f);
    }
}

TEST(ResponseHandover, TheLastSetWinsAndRetiredSetsComeBackToTheCaller) {
    Handover handover;
    Handover::Set first = makeSet(10, 0.25f);
    handover.publish(first);
    Handover::Set second = makeSet(20, 0.75f);
    handover.publish(second);
    // The untaken first set is handed back, not played.
    EXPECT_EQ(second[0].size(), 10);
    ASSERT_TRUE(handover.takeIfReady());
    EXPECT_EQ(handover.active(1).size(), 20);
    EXPECT_EQ(activeMark(handover, 1), 0.75f);

    // The next publish hands back the set the audio thread retired (the empty start).
    Handover::Set third = makeSet(30, 2.0f);
    handover.publish(third);
    EXPECT_EQ(third[0].size(), 0);
    // Until taken, the second set keeps playing.
    EXPECT_EQ(activeMark(handover, 0), 0.75f);
    ASSERT_TRUE(handover.takeIfReady());
    EXPECT_EQ(activeMark(handover, 0), 2.0f);
}

TEST(ResponseHandover, TakingAllocatesNothing) {
    Handover handover;
    Handover::Set built = makeSet(4096, 1.0f);
    handover.publish(built);
    zorv::test::AllocationGuard guard;
    EXPECT_TRUE(handover.takeIfReady());
    EXPECT_FALSE(handover.takeIfReady());
}

}  // namespace
