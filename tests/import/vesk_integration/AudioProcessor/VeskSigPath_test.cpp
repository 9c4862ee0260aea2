/*
 * Exercises a signal path whose top-level chain can hold one splitter and mixer pair with two
 * parallel paths, checking lookup, walks, selection, insertion, removal, moves and loading.
 * Positions are section and row: section 0 is the top-level chain, and sections 1 and 2 are the
 * splitter's paths 0 and 1. Most tests share a fixture that builds one known layout, then compare
 * node names in order. Counted nodes report their destruction, so the tests also pin down who owns
 * a node after each call. The move cases build their own path for each table row instead.
 */
#include "import/vesk_integration/AudioProcessor/VeskSigPath.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/CFxMidiDeco.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "import/vesk_integration/AudioProcessor/Splitter.h"
#include "tests/import/vesk_integration/AudioProcessor/SlotNodes.h"

using qz::audioprocessor::AudioProcessor;
using qz::audioprocessor::AudioProcessorGroup;
using zorv::test::NodeCounts;
using zorv::test::KindRecorder;
using zorv::test::RemovalCounter;
using zorv::test::TaggedNode;

namespace {

using Names = std::vector<std::string>;

// The names of a chain's nodes, in order.
Names namesOf(const AudioProcessorGroup* group) {
    Names names;
    // A null group gives an empty list, so a path that is absent and a path with no nodes look the
    // same here. Tests that care about the difference check the group or the splitter's size as
    // well.
    for (int i = 0; group && i < group->size(); ++i)
        names.push_back(group->at(i) ? group->at(i)->getName() : "null");
    return names;
}

std::string nameOf(const AudioProcessor* node) {
    if (!node)
        return "none";
    // The splitter and mixer get fixed letters whatever their own names are, which lets the
    // expected lists show where the pair sits.
    return node->isSplitter() ? "S" : node->isMixer() ? "M" : node->getName();
}

// [A, S(path 0: x, y; path 1: z, w, q), M, B], every node counted.
class SlotStructure : public testing::Test {
protected:
    SlotStructure() {
        path.addSlotObserver(observer);
        add({0, 0}, "A");
        splitter = new Splitter;
        // Inserting the splitter also brings in its mixer at the next row. That takes rows 1 and
        // 2, which is why B goes in at row 3, and it creates sections 1 and 2 for the inserts that
        // follow.
        EXPECT_TRUE(path.insertSplitterAt(1, splitter));
        add({0, 3}, "B");
        add({1, 0}, "x");
        add({1, 1}, "y");
        add({2, 0}, "z");
        add({2, 1}, "w");
        add({2, 2}, "q");
    }

    TaggedNode* add(SPIndex position, const std::string& tag) {
        auto* node = new TaggedNode(tag, &counts);
        // An accepted insert hands the node to the path. The pointer recorded below is only
        // borrowed and dangles once the path destroys the node, so after that it serves for
        // identity at most.
        EXPECT_TRUE(path.insertSlotAt(position, node)) << tag;
        nodes.push_back({tag, node});
        return node;
    }
    // By the tag it was made with (the node itself may be gone).
    AudioProcessor* nodeNamed(const std::string& tag) const {
        for (const auto& [name, node] : nodes)
            if (name == tag)
                return node;
        return nullptr;
    }
    Names top() const { return namesOf(path.getCFxs()); }
    Names pathNames(int section) const { return namesOf(path.findSplitterPath(section)); }
    Names topRows() const {
        Names names;
        for (int i = 0; i < path.getSlotCount(); ++i)
            names.push_back(nameOf(path.getProcessorAt(i)));
        return names;
    }

    // Declared before path, so it is destroyed after it: the nodes still in the path hold a
    // pointer to these counts and report to them while the path is torn down.
    NodeCounts counts;
    std::vector<std::pair<std::string, TaggedNode*>> nodes;
    std::shared_ptr<KindRecorder> observer = std::make_shared<KindRecorder>();
    VeskSigPath path;
    // Borrowed from path after the constructor's insert; not to be dereferenced once a test has
    // removed the splitter.
    Splitter* splitter = nullptr;
};

TEST_F(SlotStructure, FindsPositionsAndGroupsAlike) {
    EXPECT_EQ(path.findPosition(nodeNamed("q")), (SPIndex{2, 2}));
    EXPECT_EQ(path.findPosition(nodeNamed("x")), (SPIndex{1, 0}));
    EXPECT_EQ(path.findPosition(splitter), (SPIndex{0, 1}));
    EXPECT_EQ(path.findPosition(splitter->getMixer()), (SPIndex{0, 2}));
    TaggedNode stray("stray");
    EXPECT_EQ(path.findPosition(&stray), SPIndex::none());
    EXPECT_EQ(path.findPosition(nullptr), SPIndex::none());
    EXPECT_EQ(path.getCurrentPosition(), SPIndex::none());
    // Section 0 is included on purpose: both lookups return the top-level chain for it, not just
    // the parallel paths for 1 and 2.
    for (int section : {0, 1, 2})
        EXPECT_EQ(path.findGroupAt(section), path.findSplitterPath(section)) << section;
    // Sections are one ahead of the splitter's own indexes, so section 1 is child 0.
    EXPECT_EQ(path.findGroupAt(1), splitter->at(0));
    for (int section : {-1, 3, 4}) {
        EXPECT_EQ(path.findGroupAt(section), nullptr) << section;
        EXPECT_EQ(path.findSplitterPath(section), nullptr) << section;
    }
    // The argument here is a top-level row, not a section: row 1 holds the splitter, row 0 holds
    // A. The path counts below work the same way, with B at row 3 giving 0.
    EXPECT_EQ(path.getParallelGroupAt(1), splitter);
    EXPECT_EQ(path.getParallelGroupAt(0), nullptr);
    EXPECT_EQ(path.getPathCount(1), 2);
    EXPECT_EQ(path.getPathCount(3), 0);
    EXPECT_EQ(path.countSplitters(), 1);
    EXPECT_EQ(topRows(), (Names{"A", "S", "M", "B"}));
}

TEST_F(SlotStructure, WalksVisitInTheirOrderAndStopAtOnce) {
    Names reverse;
    path.forEachSlotReverse([&](int32_t row, AudioProcessorGroup* group, bool&) {
        // The reverse walk also reports each path as a whole, with the splitter as the group and
        // the path index as the row. That entry comes after the path's own nodes, so a callback
        // can remove contents before their container.
        reverse.push_back(group == splitter ? "path " + std::to_string(row) : nameOf(group->at(row)));
    });
    EXPECT_EQ(reverse, (Names{"B", "M", "q", "w", "z", "path 1", "y", "x", "path 0", "S", "A"}));

    Names forward;
    path.forEachSlot([&](SPIndex position, int32_t row, AudioProcessorGroup* group, bool&) {
        EXPECT_EQ(position.row, row);
        EXPECT_EQ(path.findGroupAt(position.section), group);
        forward.push_back(nameOf(group->at(row)) + "@" + std::to_string(position.section));
    });
    // The splitter comes before its paths' nodes and the mixer after them, which follows the order
    // of the signal.
    EXPECT_EQ(forward, (Names{"A@0", "S@0", "x@1", "y@1", "z@2", "w@2", "q@2", "M@0", "B@0"}));

    Names effects;
    path.forEachCFx([&](CFx* node, bool&) { effects.push_back(nameOf(node)); });
    // The splitter is left out of this walk, but the mixer is visited as an effect.
    EXPECT_EQ(effects, (Names{"A", "x", "y", "z", "w", "q", "M", "B"}));

    int splitters = 0;
    path.forEachSplitter([&](int32_t row, Splitter* s, bool&) {
        EXPECT_EQ(row, 1);
        EXPECT_EQ(s, splitter);
        ++splitters;
    });
    EXPECT_EQ(splitters, 1);

    int visits = 0;
    // Stop is assigned the result of the comparison, so it turns true on the third visit. A walk
    // that checked it late would raise the count to 4.
    path.forEachSlot([&](SPIndex, int32_t, AudioProcessorGroup*, bool& stop) { stop = ++visits == 3; });
    EXPECT_EQ(visits, 3);
    visits = 0;
    path.forEachSlotReverse([&](int32_t, AudioProcessorGroup*, bool& stop) { stop = ++visits == 4; });
    EXPECT_EQ(visits, 4);
    visits = 0;
    path.forEachCFx([&](CFx*, bool& stop) { stop = ++visits == 2; });
    EXPECT_EQ(visits, 2);
}

TEST_F(SlotStructure, SelectionFindsTheDecoratorAndTellsTheObservers) {
    auto bare = std::make_shared<TaggedNode>("bare", &counts);
    auto* decorator = new CFxMidiDeco(bare, false);
    ASSERT_TRUE(path.insertSlotAt({2, 1}, decorator));

    // The caller passes the inner node, but the slot holds its decorator. Selection must resolve
    // to the object in the slot, since that is what has a position.
    path.setCurrentProcessor(bare.get(), 7);
    EXPECT_EQ(path.getCurrentProcessor(), decorator);
    EXPECT_EQ(path.getCurrentPosition(), (SPIndex{2, 1}));
    TaggedNode stray("stray");
    path.setCurrentProcessor(&stray, 8);
    EXPECT_EQ(path.getCurrentProcessor(), decorator) << "a node in no slot leaves the selection";
    path.setCurrentProcessor(splitter, 1);
    EXPECT_EQ(path.getCurrentProcessor(), splitter);
    path.setCurrentProcessor(nodeNamed("B"), 1);
    EXPECT_EQ(path.getCurrentProcessor(), nodeNamed("B"));
    // The observers hear of all four calls, including kind 8 for the stray node that changed
    // nothing.
    EXPECT_EQ(observer->kinds, (std::vector<int32_t>{7, 8, 1, 1}));

    // Unlike setCurrentProcessor, selecting by position stays silent when nothing changes: the
    // slot is already current, section 3 does not exist, and path 0 has rows 0 and 1 only. The
    // count therefore stays at 4.
    path.selectSlotAt({0, 3}, 5);  // already current
    path.selectSlotAt({3, 0}, 5);
    path.selectSlotAt({1, 2}, 5);
    EXPECT_EQ(observer->kinds.size(), 4u);
    path.selectSlotAt({1, 1}, 6);
    EXPECT_EQ(path.getCurrentProcessor(), nodeNamed("y"));
    EXPECT_EQ(observer->kinds.back(), 6);
    path.setCurrentProcessor(nullptr, 1);
    EXPECT_EQ(path.getCurrentProcessor(), nullptr);
}

TEST_F(SlotStructure, DualPathGoesInAndOutWhole) {
    EXPECT_EQ(splitter->getMixer()->getSplitter(), splitter);
    EXPECT_FALSE(splitter->getMixer()->isActive()) << "the splitter was not active";
    auto second = std::make_unique<Splitter>();
    // One dual path is the limit. A refused insert leaves ownership with the caller, so second can
    // still be used and inserted further down.
    EXPECT_FALSE(path.insertSplitterAt(0, second.get()));
    EXPECT_EQ(path.countSplitters(), 1);
    EXPECT_FALSE(path.insertSlotAt({0, 0}, second.get())) << "the dual path enters through insertSplitterAt";

    EXPECT_FALSE(path.removeSplitterAt(0));
    // Removing the splitter takes its mixer along. The five destroyed nodes are x, y, z, w and q.
    EXPECT_TRUE(path.removeSplitterAt(1));
    EXPECT_EQ(topRows(), (Names{"A", "B"}));
    EXPECT_EQ(counts.destroyed, 5) << "the paths' nodes went with their splitter";

    // Activated before it is inserted, because the mixer takes its active state from the splitter
    // on insertion; the fixture's inactive splitter gave an inactive mixer.
    second->activateAndNotify(0);
    Splitter* active = second.release();
    EXPECT_TRUE(path.insertSplitterAt(2, active));
    EXPECT_EQ(topRows(), (Names{"A", "B", "S", "M"}));
    EXPECT_TRUE(active->getMixer()->isActive());
}

TEST_F(SlotStructure, RemovingASlotKeepsTheNodeOnlyWhenAsked) {
    RemovalCounter removals;
    AudioProcessorGroup* path1 = path.findGroupAt(2);
    path1->addObserver(&removals);
    AudioProcessor* w = nodeNamed("w");
    // With true the node leaves its slot alive and belongs to the caller, who here puts it back at
    // the top level. The group's owns flag must be on again afterwards, or later removals would
    // leak.
    EXPECT_TRUE(path.removeSlotAt({2, 1}, true));
    EXPECT_EQ(counts.destroyed, 0);
    EXPECT_TRUE(path1->ownsElements()) << "the owns flag is back";
    EXPECT_EQ(removals.removed, 1);
    EXPECT_EQ(path.findPosition(w), SPIndex::none());
    ASSERT_TRUE(path.insertSlotAt({0, 0}, w));
    EXPECT_EQ(path.findPosition(w), (SPIndex{0, 0}));

    // Path 1 is now z, q, so this destroys z. The observer is told of a removal whether or not the
    // node is kept.
    EXPECT_TRUE(path.removeSlotAt({2, 0}, false));
    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(removals.removed, 2);
    EXPECT_EQ(pathNames(2), Names{"q"});
    // The observer is a local while the group lives on in the fixture, so it has to be detached
    // before this test body ends.
    path1->removeObserver(&removals);

    // A current processor destroyed with its slot leaves no selection behind.
    path.selectSlotAt({2, 0}, 1);
    ASSERT_EQ(path.getCurrentProcessor(), nodeNamed("q"));
    EXPECT_TRUE(path.replaceSlotAt({2, 0}, new TaggedNode("r", &counts)));
    EXPECT_EQ(path.getCurrentProcessor(), nullptr);
    EXPECT_EQ(counts.destroyed, 2);
}

TEST_F(SlotStructure, BadPositionsAndNodesChangeNothing) {
    const Names before = topRows();
    // Each position is just outside the layout or far from it: row 4 is one past the four
    // top-level rows, and row 2 is one past x and y.
    for (SPIndex bad : {SPIndex{3, 0}, SPIndex{-1, 0}, SPIndex{0, -1}, SPIndex{0, 4}, SPIndex{1, 2}, SPIndex{7, 7}}) {
        SCOPED_TRACE(testing::Message() << bad.section << ", " << bad.row);
        EXPECT_FALSE(path.removeSlotAt(bad, false));
        EXPECT_FALSE(path.removeSlotAt(bad, true));
        auto node = std::make_unique<TaggedNode>("n");
        EXPECT_FALSE(path.replaceSlotAt(bad, node.get()));
        EXPECT_FALSE(path.moveSlot(bad, {0, 0}));
        EXPECT_FALSE(path.moveSlot({0, 0}, bad));
        path.selectSlotAt(bad, 9);
    }
    auto node = std::make_unique<TaggedNode>("n");
    // Inserting accepts a row equal to the group's size, as an append, so the bad rows lie one
    // further out than above: 5 at the top level and 3 in path 0.
    for (SPIndex bad : {SPIndex{3, 0}, SPIndex{0, 5}, SPIndex{1, 3}, SPIndex{-1, -1}})
        EXPECT_FALSE(path.insertSlotAt(bad, node.get()));
    EXPECT_FALSE(path.insertSlotAt({0, 0}, nullptr));
    EXPECT_FALSE(path.replaceSlotAt({0, 0}, nullptr));
    Mixer stray;
    EXPECT_FALSE(path.insertSlotAt({1, 0}, &stray)) << "a mixer never goes into a path";
    EXPECT_FALSE(path.insertSplitterAt(-1, nullptr));
    EXPECT_EQ(topRows(), before);
    EXPECT_EQ(pathNames(1), (Names{"x", "y"}));
    EXPECT_EQ(pathNames(2), (Names{"z", "w", "q"}));
    EXPECT_TRUE(observer->kinds.empty());
    EXPECT_EQ(counts.destroyed, 0);
}

TEST_F(SlotStructure, ClearingRemovesEveryNodeOnceOrKeepsTheDualPath) {
    // True keeps the splitter, its two paths and the mixer but empties them of effects, so all
    // seven counted nodes go.
    path.removeAllSlots(true);
    EXPECT_EQ(topRows(), (Names{"S", "M"}));
    ASSERT_EQ(splitter->size(), 2);
    EXPECT_TRUE(pathNames(1).empty());
    EXPECT_TRUE(pathNames(2).empty());
    EXPECT_EQ(counts.destroyed, 7);
    EXPECT_EQ(splitter->getMixer()->getSplitter(), splitter);

    add({1, 0}, "again");
    // This clears the dual path too, along with the node just added to path 0, which brings the
    // count from 7 to 8.
    path.clearSlots();
    EXPECT_EQ(path.getSlotCount(), 0);
    EXPECT_EQ(counts.destroyed, 8);
    path.destroyCFxs();
    EXPECT_EQ(path.getCFxs(), nullptr);
    EXPECT_EQ(path.getSlotCount(), 0);
    observer->kinds.clear();
    path.setCurrentProcessor(nullptr, 1);
    EXPECT_TRUE(observer->kinds.empty()) << "destroyCFxs lets the slot observers go";
    path.initCFxs();
    EXPECT_TRUE(path.getCFxs()->isActive());
    EXPECT_TRUE(path.getCFxs()->ownsElements());
}

TEST_F(SlotStructure, DestroyingThePathDestroysEveryNodeOnce) {
    auto whole = std::make_unique<VeskSigPath>();
    NodeCounts local;
    whole->insertSlotAt({0, 0}, new TaggedNode("a", &local));
    whole->insertSplitterAt(1, new Splitter);
    whole->insertSlotAt({1, 0}, new TaggedNode("b", &local));
    whole->insertSlotAt({2, 0}, new TaggedNode("c", &local));
    // Destroyed explicitly while local is still alive. Local is declared later, so at scope end it
    // would go first and the nodes would report to a dead counter.
    whole.reset();
    EXPECT_EQ(local.destroyed, 3);
}

TEST_F(SlotStructure, LoadingTakesTheChainsNodesWithoutOwningThemTwice) {
    path.selectSlotAt({0, 0}, 1);
    // Drops the notification from the selection above, so that the one checked below can only come
    // from loading.
    observer->kinds.clear();
    NodeCounts loaded;
    auto staging = std::make_unique<CFxs>(true);
    staging->insert(0, new TaggedNode("c", &loaded));
    staging->insert(1, new TaggedNode("d", &loaded));
    path.loadSerialGroup(staging.get());
    EXPECT_EQ(observer->kinds, std::vector<int32_t>{3});
    EXPECT_EQ(path.getCurrentProcessor(), nullptr);
    EXPECT_EQ(counts.destroyed, 7) << "everything that was there went";
    EXPECT_EQ(top(), (Names{"c", "d"}));
    // The nodes are moved out and the source group is left empty with its owns flag on, so
    // destroying it next touches neither c nor d.
    EXPECT_EQ(staging->size(), 0);
    EXPECT_TRUE(staging->ownsElements());
    staging.reset();
    EXPECT_EQ(loaded.destroyed, 0);
    path.loadSerialGroup(nullptr);
    EXPECT_EQ(top(), (Names{"c", "d"}));
    // The loaded nodes point to a counter local to this test, while path outlives it, so they must
    // be destroyed here.
    path.clearSlots();
    EXPECT_EQ(loaded.destroyed, 2);
}

// Moves on [A, B, C, S, M]; path rows are added where a case needs them.
TEST(SlotMoves, SwapTwoSlotsAndKeepTheDualPathTogether) {
    struct Case {
        const char* what;
        SPIndex from, to;
        Names top, path0, path1;
        // What moveSlot returns, which is not whether anything moved: swapping A and C gives
        // false. In these cases it is true when the dual path changes place or when rows of two
        // different paths are exchanged.
        bool result;
    };
    const Names start{"A", "B", "C", "S", "M"};
    const Names p0{"x", "y"};
    const Names p1{"z"};
    // Moves swap the two slots, and the mixer then follows its splitter. Moving B onto S gives A,
    // S, C, B, M after the swap, and pulling M up behind S gives A, S, M, C, B. The mixer itself
    // cannot be moved or targeted, and the dual path cannot enter one of its own paths.
    const Case cases[] = {
        {"two top-level effects", {0, 0}, {0, 2}, {"C", "B", "A", "S", "M"}, p0, p1, false},
        {"from the mixer", {0, 4}, {0, 0}, start, p0, p1, false},
        {"onto the mixer", {0, 0}, {0, 4}, start, p0, p1, false},
        {"onto the splitter", {0, 1}, {0, 3}, {"A", "S", "M", "C", "B"}, p0, p1, true},
        {"the splitter as source", {0, 3}, {0, 1}, {"A", "S", "M", "C", "B"}, p0, p1, true},
        {"the splitter to the front", {0, 3}, {0, 0}, {"S", "M", "B", "C", "A"}, p0, p1, true},
        {"a path row onto the splitter", {1, 0}, {0, 3}, start, p0, p1, false},
        {"the splitter into a path", {0, 3}, {2, 0}, start, p0, p1, false},
        {"the mixer into a path", {0, 4}, {1, 1}, start, p0, p1, false},
        {"path row to a top-level effect", {1, 1}, {0, 0}, {"y", "B", "C", "S", "M"}, {"x", "A"}, p1, false},
        {"top-level effect to a path row", {0, 2}, {2, 0}, {"A", "B", "z", "S", "M"}, p0, {"C"}, false},
        {"path 0 row with a path 1 row", {1, 0}, {2, 0}, start, {"z", "y"}, {"x"}, true},
        {"two rows of one path", {1, 0}, {1, 1}, start, {"y", "x"}, p1, false},
        {"the same position", {1, 1}, {1, 1}, start, p0, p1, false},
        {"a path row past its path", {1, 2}, {2, 0}, start, p0, p1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeCounts counts;
        VeskSigPath path;
        int row = 0;
        for (const char* tag : {"A", "B", "C"})
            ASSERT_TRUE(path.insertSlotAt({0, row++}, new TaggedNode(tag, &counts)));
        ASSERT_TRUE(path.insertSplitterAt(3, new Splitter));
        // The row is the path's current size, so each node is appended: x at 0, then y at 1.
        for (const char* tag : {"x", "y"})
            ASSERT_TRUE(path.insertSlotAt({1, path.findGroupAt(1)->size()}, new TaggedNode(tag, &counts)));
        ASSERT_TRUE(path.insertSlotAt({2, 0}, new TaggedNode("z", &counts)));

        EXPECT_EQ(path.moveSlot(c.from, c.to), c.result);
        Names top;
        for (int i = 0; i < path.getSlotCount(); ++i)
            top.push_back(nameOf(path.getProcessorAt(i)));
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(namesOf(path.findSplitterPath(1)), c.path0);
        EXPECT_EQ(namesOf(path.findSplitterPath(2)), c.path1);
        EXPECT_EQ(counts.destroyed, 0) << "a move destroys nothing";
        // A swap between groups must leave both owning their nodes, or a later removal would leak
        // them.
        for (int section : {0, 1, 2})
            EXPECT_TRUE(path.findGroupAt(section)->ownsElements()) << "owns flags restored";
    }
}

}  // namespace
