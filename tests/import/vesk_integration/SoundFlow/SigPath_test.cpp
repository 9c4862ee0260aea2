/*
 * Tests a flat signal path whose chain owns the nodes put into it, one of which may be selected.
 * The fixture fills the chain with tagged nodes that count their destruction, and an observer
 * records the number that comes with each change of selection. The tests edit the chain or the
 * selection, then compare who is selected with what the observer heard and, where nodes leave,
 * with how many were deleted.
 */
#include "import/vesk_integration/SoundFlow/SigPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/FxCategory.h"
#include "tests/import/vesk_integration/AudioProcessor/SlotNodes.h"

using zorv::test::KindRecorder;
using zorv::test::NodeCounts;
using zorv::test::TaggedNode;

namespace {

using Kinds = std::vector<int32_t>;

// A descriptor in a category of the given kind (1 is the amp category).
class KindDescriptor : public IFxDescriptor {
public:
    explicit KindDescriptor(int32_t kind) : category_(kind == FxCategory::kAmpKind ? L"Amp" : L"Drive") {
        category_.setKind(kind);
    }
    std::wstring getId() const override { return L"stand-in"; }
    std::unique_ptr<CFx> createFx() override { return nullptr; }
    // Hands out the address of its own member, so a descriptor has to outlive the nodes that refer
    // to it.
    IFxCategory* getCategory() override { return &category_; }
    void setProvider(IFxDescriptorProvider*) override {}
    std::wstring getTypeName() const override { return getId(); }

private:
    FxCategory category_;
};

class FlatPath : public testing::Test {
protected:
    FlatPath() { path->addObserver(observer); }

    // Appends "fx…" or "amp…" nodes, the latter in the amp category.
    void build(const std::vector<std::string>& tags) {
        for (const std::string& tag : tags) {
            IFxDescriptor* descriptor = tag.starts_with("amp") ? &amp : &drive;
            ASSERT_TRUE(chain().insert(chain().size(), new TaggedNode(tag, &counts, descriptor)));
        }
    }
    CFxs& chain() { return path->getChain(); }
    std::string selected() const {
        const auto* node = path->getSelected();
        return node ? node->getName() : "none";
    }

    // The descriptors and the counts are declared before the path, so they are destroyed after it
    // and stay valid while its nodes are being deleted.
    KindDescriptor amp{FxCategory::kAmpKind};
    KindDescriptor drive{0};
    NodeCounts counts;
    std::shared_ptr<KindRecorder> observer = std::make_shared<KindRecorder>();
    std::unique_ptr<SigPath> path = std::make_unique<SigPath>();
};

TEST_F(FlatPath, OwnsAnActiveChainThatReportsToIt) {
    EXPECT_TRUE(chain().isActive());
    EXPECT_TRUE(chain().ownsElements());
    build({"fx1", "amp1"});
    EXPECT_EQ(selected(), "none");
    path.reset();
    EXPECT_EQ(counts.destroyed, 2) << "destruction deletes every processor once";
    EXPECT_TRUE(observer->kinds.empty());
}

TEST_F(FlatPath, SetSelectedTellsOnlyOfAChange) {
    build({"fx1", "fx2"});
    path->setSelected(chain().at(1), 2);
    // The same node again is no change, so 3 is never heard; the observer gets the numbers passed
    // with the two real changes, 2 and 4.
    path->setSelected(chain().at(1), 3);
    EXPECT_EQ(selected(), "fx2");
    path->setSelected(nullptr, 4);
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(observer->kinds, (Kinds{2, 4}));
}

TEST_F(FlatPath, SelectDefaultPrefersTheLastAmp) {
    struct Case {
        std::vector<std::string> chain;
        bool selectFirst;
        const char* selected;
        Kinds told;
    };
    const Case cases[] = {
        {{"fx1", "amp1", "fx2", "amp2"}, false, "amp2", {1}},
        {{"fx1", "fx2"}, false, "fx1", {1}},
        {{}, false, "none", {}},
        {{"fx1", "amp1"}, true, "fx1", {}},
    };
    for (const Case& c : cases) {
        path = std::make_unique<SigPath>();
        build(c.chain);
        if (c.selectFirst)
            path->setSelected(chain().at(0), 7);
        // Added only after the optional first selection, so the observer hears nothing but
        // selectDefault: 1 when it chooses a node, nothing when one is already selected or the
        // chain is empty.
        path->addObserver(observer);
        observer->kinds.clear();
        path->selectDefault();
        EXPECT_EQ(selected(), c.selected) << c.chain.size();
        EXPECT_EQ(observer->kinds, c.told) << c.selected;
    }
}

TEST_F(FlatPath, ClearDeletesEachOnceAndForgetsTheSelection) {
    build({"fx1", "amp1", "fx2"});
    path->setSelected(chain().at(1), 2);
    observer->kinds.clear();
    path->clear();
    EXPECT_EQ(chain().size(), 0);
    EXPECT_EQ(counts.destroyed, 3);
    EXPECT_EQ(selected(), "none");
    EXPECT_EQ(observer->kinds, (Kinds{1}));

    build({"fx3"});
    observer->kinds.clear();
    path->clear();
    EXPECT_EQ(counts.destroyed, 4);
    EXPECT_TRUE(observer->kinds.empty()) << "nothing was selected";
}

TEST_F(FlatPath, ASelectionThatLeavesTheChainIsCleared) {
    build({"fx1", "amp1", "fx2"});
    path->setSelected(chain().at(1), 2);
    observer->kinds.clear();
    // [fx1, amp1, fx2] becomes [fx2, amp1, fx1], then [amp1, fx1], then [amp1, fx4]. amp1 moves to
    // row 0 but stays selected, since the selection follows the node and not its index.
    ASSERT_TRUE(chain().swap(0, 2));
    ASSERT_TRUE(chain().remove(0));
    EXPECT_EQ(selected(), "amp1") << "others come and go";
    ASSERT_TRUE(chain().set(1, new TaggedNode("fx4", &counts, &drive)));
    EXPECT_EQ(selected(), "amp1");
    EXPECT_TRUE(observer->kinds.empty());

    ASSERT_TRUE(chain().set(0, new TaggedNode("fx5", &counts, &drive)));
    EXPECT_EQ(selected(), "none") << "replaced";
    EXPECT_EQ(observer->kinds, (Kinds{1}));

    path->setSelected(chain().at(1), 2);
    ASSERT_TRUE(chain().remove(1));
    EXPECT_EQ(selected(), "none") << "removed";
    EXPECT_EQ(observer->kinds, (Kinds{1, 2, 1}));
    path->selectDefault();
    EXPECT_EQ(selected(), "fx5") << "a default is chosen again";
    // Deleted so far are fx2, fx1, amp1 and fx4; only fx5 is left in the chain.
    EXPECT_EQ(counts.destroyed, 4);
}

}  // namespace
