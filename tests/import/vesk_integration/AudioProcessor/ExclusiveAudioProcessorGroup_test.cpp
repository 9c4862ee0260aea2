#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/ExclusiveAudioProcessorGroup.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"

namespace {

using namespace qz::audioprocessor;
using zorv::test::Block;
using zorv::test::FakeNode;
using zorv::test::stereo48k;

// A node that is heard only while active, as an effect node is.
class Switchable : public FakeNode {
public:
    Switchable(std::string tag, float offset) : FakeNode(std::move(tag), 1, offset) {}
    bool process(AudioBuffers& b) override { return isActive() && FakeNode::process(b); }
};

std::string states(const std::vector<Switchable*>& nodes) {
    std::string s;
    for (const Switchable* n : nodes)
        s += n->isActive() ? '1' : '0';
    return s;
}

struct ExclusiveFixture : ::testing::Test {
    void SetUp() override {
        group = std::make_unique<ExclusiveAudioProcessorGroup>();
        group->activate();
        group->setAudioFormat(stereo48k());
        for (int i = 0; i < 3; ++i) {
            owned.push_back(std::make_unique<Switchable>("n" + std::to_string(i), static_cast<float>(10 * (i + 1))));
            nodes.push_back(owned.back().get());
            group->insert(i, nodes.back());
        }
    }
    void TearDown() override { group.reset(); }  // before the children it listens to
    float heard() {
        Block block(2, 8, 0.0f);
        AudioBuffers b = block.buffers();
        return group->process(b) ? block.left() : -1.0f;
    }
    std::vector<std::unique_ptr<Switchable>> owned;
    std::vector<Switchable*> nodes;
    std::unique_ptr<ExclusiveAudioProcessorGroup> group;
};

TEST_F(ExclusiveFixture, SelectionFollowsSelectAndOutsideActivation) {
    EXPECT_EQ(group->getSelected(), nullptr);
    EXPECT_EQ(heard(), -1.0f);

    group->select(nodes[1]);
    EXPECT_EQ(states(nodes), "010");
    EXPECT_EQ(heard(), 20.0f);

    group->select(nodes[2]);  // the previous selection is deactivated
    EXPECT_EQ(states(nodes), "001");
    EXPECT_EQ(heard(), 30.0f);

    // Activated from outside: it becomes the selection, the others go off.
    nodes[1]->activate();
    nodes[0]->activate();
    EXPECT_EQ(group->getSelected(), nodes[0]);
    EXPECT_EQ(states(nodes), "100");
    EXPECT_EQ(heard(), 10.0f);

    // Without keep-one-active, deactivating the selection leaves silence.
    nodes[0]->deactivate();
    EXPECT_EQ(states(nodes), "000");
    EXPECT_EQ(heard(), -1.0f);

    group->select(nullptr);
    EXPECT_EQ(group->getSelected(), nullptr);
}

TEST_F(ExclusiveFixture, InsertingAnActiveChildSelectsIt) {
    group->select(nodes[0]);
    auto extra = std::make_unique<Switchable>("n3", 40);
    extra->activate();
    group->insert(1, extra.get());
    EXPECT_EQ(group->getSelected(), extra.get());
    EXPECT_EQ(states(nodes), "000");
    EXPECT_EQ(heard(), 40.0f);
    group->remove(1);
}

TEST_F(ExclusiveFixture, KeepOneActiveSelectsTheLastOtherChild) {
    group->setKeepOneActive(true);
    group->select(nodes[2]);
    nodes[2]->deactivate();
    EXPECT_EQ(group->getSelected(), nodes[1]);
    EXPECT_EQ(states(nodes), "010");
    nodes[1]->deactivate();
    EXPECT_EQ(group->getSelected(), nodes[2]);

    // Alone in the group: nothing else to select.
    while (group->size() > 1)
        group->remove(0);
    ASSERT_EQ(group->at(0), nodes[2]);
    nodes[2]->deactivate();
    EXPECT_EQ(states(nodes), "000");
}

TEST(ExclusiveAudioProcessorGroup, RemovingOrReplacingTheSelectionClearsIt) {
    // An owning group deletes what it drops; the next select must not touch
    // the deleted child (the address sanitizer would see it).
    ExclusiveAudioProcessorGroup group;
    group.setOwnsElements(true);
    auto* a = new Switchable("a", 1);
    auto* b = new Switchable("b", 2);
    auto* c = new Switchable("c", 3);
    group.insert(0, a);
    group.insert(1, b);
    group.select(a);
    group.remove(0);  // deletes a
    EXPECT_EQ(group.getSelected(), nullptr);
    group.select(b);
    EXPECT_TRUE(b->isActive());

    group.set(0, c);  // replaces and deletes b
    EXPECT_EQ(group.getSelected(), nullptr);
    EXPECT_FALSE(c->isActive());  // a replacement is not selected
    c->activate();                // but it is listened to
    EXPECT_EQ(group.getSelected(), c);

    // A child that left the group no longer reaches it.
    group.setOwnsElements(false);
    group.remove(0);
    c->deactivate();
    c->activate();
    EXPECT_EQ(group.getSelected(), nullptr);
    delete c;
}

}  // namespace
