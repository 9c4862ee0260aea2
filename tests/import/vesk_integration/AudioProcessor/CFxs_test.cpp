#include "import/vesk_integration/AudioProcessor/CFxs.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "import/vesk_integration/AudioProcessor/CFxPool.h"
#include "import/vesk_integration/AudioProcessor/SPIndex.h"
#include "tests/import/vesk_integration/AudioProcessor/FxTestDoubles.h"
#include "tests/import/vesk_integration/AudioProcessor/SlotNodes.h"

using zorv::test::heldElsewhere;
using zorv::test::NodeCounts;
using zorv::test::TaggedDescriptor;
using zorv::test::TaggedNode;

namespace {

TEST(CFxs, SwapRefreshesBothNodesUnderTheChainLockThenSwaps) {
    NodeCounts counts;
    CFxs chain(true);
    EXPECT_EQ(chain.getName(), "CFxs");
    auto* a = new TaggedNode("a", &counts);
    auto* b = new TaggedNode("b", &counts);
    chain.insert(0, a);
    chain.insert(1, b);
    int refreshedUnderLock = 0;
    for (TaggedNode* node : {a, b})
        node->onRefresh = [&] { refreshedUnderLock += heldElsewhere(chain.getLock()) ? 1 : 0; };
    EXPECT_TRUE(chain.swap(0, 1));
    EXPECT_EQ(counts.refreshed, 2);
    EXPECT_EQ(refreshedUnderLock, 2);
    EXPECT_EQ(chain.at(0), b);
    // The same row twice, or a row outside, is no swap and refreshes nothing.
    EXPECT_FALSE(chain.swap(1, 1));
    EXPECT_FALSE(chain.swap(0, 2));
    EXPECT_EQ(counts.refreshed, 2);
}

TEST(CFxs, AnOwningChainDestroysItsNodesWhenItGoes) {
    NodeCounts counts;
    TaggedNode kept("kept", &counts);
    {
        CFxs borrowing;
        borrowing.insert(0, &kept);
    }
    EXPECT_EQ(counts.destroyed, 0);
    {
        CFxs owning(true);
        for (int i = 0; i < 3; ++i)
            owning.insert(0, new TaggedNode("n", &counts));
    }
    EXPECT_EQ(counts.destroyed, 3);
}

TEST(SPIndex, PacksSectionLowRowHighAndRoundTripsNegativeHalves) {
    struct Case {
        SPIndex position;
        uint64_t packed;
        bool valid;
    };
    const Case cases[] = {
        {{2, 5}, 0x0000000500000002ull, true},
        {{-1, -1}, 0xFFFFFFFFFFFFFFFFull, false},
        {{0, 0}, 0, true},
        {{-3, 7}, 0x00000007FFFFFFFDull, false},
        {{7, -3}, 0xFFFFFFFD00000007ull, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.position.pack(), c.packed) << c.position.section << ", " << c.position.row;
        EXPECT_EQ(SPIndex::unpack(c.packed), c.position);
        EXPECT_EQ(isValidSlotPosition(c.position), c.valid);
    }
    EXPECT_EQ(SPIndex::none(), (SPIndex{-1, -1}));
}

class Pool : public testing::Test {
protected:
    NodeCounts counts;
    TaggedDescriptor amp{L"Amp", &counts};
    TaggedDescriptor delay{L"Delay", &counts};
    CFxPool pool;
};

TEST_F(Pool, HandsOutIdleNodesAgainAndMakesNewOnesWhileHeld) {
    std::shared_ptr<CFx> first = acquireCFx(pool, &amp);
    std::shared_ptr<CFx> second = acquireCFx(pool, &amp);
    EXPECT_NE(first, second);
    const CFx* firstNode = first.get();
    first.reset();
    std::shared_ptr<CFx> third = acquireCFx(pool, &amp);
    EXPECT_EQ(third.get(), firstNode);
    EXPECT_NE(acquireCFx(pool, &amp, true), third);
    EXPECT_NE(acquireCFx(pool, &delay).get(), firstNode) << "kept apart by id";
    EXPECT_EQ(amp.made, 3);
    EXPECT_EQ(pool.size(), 4u);
    EXPECT_EQ(acquireCFx(pool, nullptr), nullptr);
    EXPECT_EQ(&getCFxFactory(), &getCFxFactory());
}

TEST_F(Pool, AnIdleNodeSurvivesTenSweepsAndAHeldOneEveryOne) {
    std::shared_ptr<CFx> held = acquireCFx(pool, &amp);
    acquireCFx(pool, &delay);  // let go at once
    for (int sweep = 1; sweep <= 10; ++sweep) {
        sweepCFxPool(pool);
        ASSERT_EQ(pool.size(), 2u) << "after sweep " << sweep;
    }
    sweepCFxPool(pool);
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(counts.destroyed, 1);
    for (int sweep = 0; sweep < 20; ++sweep)
        sweepCFxPool(pool);
    EXPECT_EQ(pool.size(), 1u);
    // Handed out again, a node starts its idle count afresh.
    const CFx* node = held.get();
    held.reset();
    for (int sweep = 0; sweep < 5; ++sweep)
        sweepCFxPool(pool);
    held = acquireCFx(pool, &amp);
    EXPECT_EQ(held.get(), node);
    held.reset();
    for (int sweep = 0; sweep < 10; ++sweep)
        sweepCFxPool(pool);
    EXPECT_EQ(pool.size(), 1u);
}

TEST_F(Pool, AReusedNodeForgetsItsLastOwnersObserversAndListeners) {
    struct Observer : IFxObserver {
        int told = 0;
        void parameterChanged(CFx*, int32_t) override { ++told; }
    } observer;
    int listened = 0;
    std::shared_ptr<CFx> node = acquireCFx(pool, &amp);
    node->addObserver(&observer);
    node->addActivationListener(this, [&] { ++listened; });
    CFx* raw = node.get();
    node.reset();
    node = acquireCFx(pool, &amp);
    ASSERT_EQ(node.get(), raw);
    node->setParameterLocked(0, 0.5f);
    node->activate();
    EXPECT_EQ(observer.told, 0);
    EXPECT_EQ(listened, 0);
}

}  // namespace
