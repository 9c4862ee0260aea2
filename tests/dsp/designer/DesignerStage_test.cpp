// The designer-stage frame: sets are stored and marked, applied at the start
// of the next block in index order, and never lost to a direct re-apply.
#include "dsp/designer/DesignerStage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "tests/support/EffectRig.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A stage that only records what it is asked to apply.
class RecordingStage final : public DesignerStage {
public:
    // Below the 64 bits of the pending mask on purpose: indices 40 to 63 would fit a bit in the
    // mask but not the stage, so the range test can tell the two limits apart.
    static constexpr int32_t kCount = 40;
    RecordingStage() : DesignerStage(kCount) {}

    std::vector<std::pair<int32_t, float>> applied;

    // The span only points into the list's own array, which lives until the caller's statement
    // ends. That is long enough here, because the values are applied during the call.
    void reapply(std::initializer_list<int32_t> order) { applyDirect(std::span(order.begin(), order.size())); }
    void reapplyAll() { applyAll(); }

protected:
    // Each call is appended, so the vector shows order and repeats as well as values.
    void apply(int32_t index, float value) override { applied.emplace_back(index, value); }
};

void runOneBlock(IFxCommon& fx) { zorv::test::renderMono(fx, std::vector<float>(8, 0.0f)); }

// The one is widened to 64 bits before the shift, since index 39 lies past the end of a 32-bit
// integer.
uint64_t bits(std::initializer_list<int32_t> indices) {
    uint64_t mask = 0;
    for (const int32_t i : indices)
        mask |= uint64_t{1} << i;
    return mask;
}

TEST(DesignerStage, SetsAreStoredAtOnceAndAppliedAtTheNextBlockInIndexOrder) {
    RecordingStage stage;
    stage.setParameter(39, 0.25f);
    stage.setParameter(5, 2.0f);
    stage.setParameter(2, kNaN);
    stage.setParameter(5, -1.0f);  // the later value of an index wins
    EXPECT_TRUE(stage.applied.empty());
    EXPECT_EQ(stage.pendingMask(), bits({2, 5, 39}));
    EXPECT_EQ(stage.getParameter(5), -1.0f);
    EXPECT_TRUE(std::isnan(stage.getParameter(2)));

    // Bypassed (never enabled) the stage still takes its parameters.
    runOneBlock(stage);
    // Four sets leave three entries, because index 5 was set twice but has one bit. The assertion
    // is fatal so that the indexing below stays in range.
    ASSERT_EQ(stage.applied.size(), 3u);
    EXPECT_EQ(stage.applied[0].first, 2);
    EXPECT_TRUE(std::isnan(stage.applied[0].second));
    EXPECT_EQ(stage.applied[1], std::make_pair(5, -1.0f));
    EXPECT_EQ(stage.applied[2], std::make_pair(39, 0.25f));
    EXPECT_EQ(stage.pendingMask(), 0u);

    // The first block cleared the mask, so a second one without new sets must apply nothing.
    stage.applied.clear();
    runOneBlock(stage);
    EXPECT_TRUE(stage.applied.empty());
}

TEST(DesignerStage, IndicesOutsideTheStageAreIgnoredAndReadZero) {
    RecordingStage stage;
    // 40 is the first index past the stage, 63 the last that a 64-bit mask could hold, and 64 the
    // first whose shift would be undefined.
    for (const int32_t index : {-1, RecordingStage::kCount, 63, 64, 1000}) {
        stage.setParameter(index, 0.7f);
        EXPECT_EQ(stage.getParameter(index), 0.0f) << index;
        EXPECT_EQ(stage.getParameterText(index), L"0.0") << index;
    }
    EXPECT_EQ(stage.pendingMask(), 0u);
    EXPECT_EQ(stage.getNumParameters(), RecordingStage::kCount);
}

TEST(DesignerStage, ADirectReapplyClearsOnlyItsOwnBits) {
    RecordingStage stage;
    stage.setParameter(3, 0.3f);
    stage.setParameter(7, 0.7f);
    stage.setParameter(9, 0.9f);
    stage.reapply({9, 3});
    ASSERT_EQ(stage.applied.size(), 2u);
    EXPECT_EQ(stage.applied[0], std::make_pair(9, 0.9f));  // in the order given
    EXPECT_EQ(stage.applied[1], std::make_pair(3, 0.3f));
    // Index 7 was not in the list, so it still waits for the next block; 3 and 9 must not come a
    // second time there.
    EXPECT_EQ(stage.pendingMask(), bits({7}));

    stage.applied.clear();
    runOneBlock(stage);
    ASSERT_EQ(stage.applied.size(), 1u);
    EXPECT_EQ(stage.applied[0], std::make_pair(7, 0.7f));

    stage.setParameter(1, 0.1f);
    stage.applied.clear();
    stage.reapplyAll();
    // All 40 values are applied, including those never set, and entry 1 holding index 1 fits a run
    // in index order.
    EXPECT_EQ(stage.applied.size(), static_cast<size_t>(RecordingStage::kCount));
    EXPECT_EQ(stage.applied[1], std::make_pair(1, 0.1f));
    EXPECT_EQ(stage.pendingMask(), 0u);
}

TEST(DesignerStage, KnobsAreLimitedAndCodesReadNaNAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to come
    // out as 0, while the infinities go to the nearer end.
    const std::array<std::pair<float, float>, 7> knobs{
        {{0.5f, 0.5f}, {-0.1f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {kNaN, 0.0f}, {inf, 1.0f}, {-inf, 0.0f}}};
    for (const auto& [given, used] : knobs)
        EXPECT_EQ(knobAtUse(given), used) << given;
    // Codes are not limited to 0..1: only NaN is replaced, and large or negative values pass
    // unchanged.
    EXPECT_EQ(codeAtUse(kNaN), 0.0f);
    EXPECT_EQ(codeAtUse(1e9f), 1e9f);
    EXPECT_EQ(codeAtUse(-1.0f), -1.0f);
}

}  // namespace
