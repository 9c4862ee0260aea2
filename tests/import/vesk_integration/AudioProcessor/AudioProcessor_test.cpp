/*
 * Checks the behaviour audio nodes share: the stored format, the block size put to use, activation
 * listeners, and the names, kinds and identity of the four group types. A FakeNode stands for a
 * leaf and records what the base hands to its format hook. The groups are built and inspected
 * without processing any audio. The tests build their own nodes, so none depends on another having
 * run first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/ExclusiveAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SplitAndMixAudioProcessorGroup.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"

namespace {

using namespace qz::audioprocessor;
using zorv::test::FakeNode;

TEST(AudioProcessor, NewNodeIsInactiveWithAZeroFormat) {
    FakeNode node = FakeNode::plusOne();
    EXPECT_FALSE(node.isActive());
    EXPECT_EQ(node.getAudioFormat(), AudioFormat{});
    EXPECT_EQ(node.getAudioFormat().tempo, 0.0);

    const AudioFormat f{44100, 256, 2, 97.5};
    node.setAudioFormat(f);
    EXPECT_EQ(node.getAudioFormat(), f);
    EXPECT_EQ(node.lastFormat, f);  // audioFormatChanged saw the stored copy
    EXPECT_EQ(node.formatCount, 1);
}

TEST(AudioProcessor, EffectiveBlockSize) {
    // Sizes outside 1 to 4096 give 4096, so 4097 falls back to the limit just as 0 and -1 do; 1
    // and 4096 are the edges that are kept.
    for (const auto& [asked, used] : std::vector<std::pair<int, int>>{
             {0, 4096}, {-1, 4096}, {4097, 4096}, {1, 1}, {512, 512}, {4096, 4096}}) {
        AudioFormat f;
        f.blockSize = asked;
        EXPECT_EQ(AudioProcessor::effectiveBlockSize(f), used) << asked;
    }
}

TEST(AudioProcessor, ActivationCallsEveryListenerInOwnerKeyOrderEvenWithoutChange) {
    FakeNode node = FakeNode::plusOne();
    std::vector<std::string> log;
    int owners[3] = {0, 0, 0};  // addresses in key order
    // The adding order is c1, a1, c2, b, yet the expected log is sorted by owner address.
    // Callbacks of one owner keep their adding order, so c1 comes before c2.
    node.addActivationListener(&owners[2], [&] { log.push_back("c1"); });
    node.addActivationListener(&owners[0], [&] { log.push_back("a1"); });
    node.addActivationListener(&owners[2], [&] { log.push_back("c2"); });
    // A callback that drops listeners while being notified: the round in
    // progress still completes.
    node.addActivationListener(&owners[1], [&] {
        log.push_back(node.isActive() ? "b on" : "b off");
        // a1 has already run when b removes its owner, so the first round still logs it; from the
        // second round on it is gone.
        node.removeActivationListeners(&owners[0]);
    });

    node.activate();
    EXPECT_TRUE(node.isActive());
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b on", "c1", "c2"}));
    log.clear();
    node.activate();  // already active: told again
    EXPECT_EQ(log, (std::vector<std::string>{"b on", "c1", "c2"}));
    log.clear();
    node.removeActivationListeners(&owners[2]);
    node.deactivate();
    EXPECT_FALSE(node.isActive());
    EXPECT_EQ(log, (std::vector<std::string>{"b off"}));
}

TEST(AudioProcessor, NamesKindsAndIdentity) {
    SerialAudioProcessorGroup serial;
    ParallelAudioProcessorGroup parallel;
    ExclusiveAudioProcessorGroup exclusive;
    SplitAndMixAudioProcessorGroup mix;
    const std::vector<std::pair<AudioProcessor*, std::string>> nodes = {
        {&serial, "Serial group"}, {&parallel, "Parallel group"}, {&exclusive, "Exclusive group"}, {&mix, "Mixer"}};
    for (const auto& [node, name] : nodes) {
        EXPECT_EQ(node->getName(), name);
        EXPECT_FALSE(node->isSplitter());
        EXPECT_FALSE(node->isMixer());
        EXPECT_TRUE(node->matches(node));
        EXPECT_FALSE(node->matches(&serial == node ? static_cast<AudioProcessor*>(&parallel) : &serial));
        EXPECT_FALSE(node->matches(nullptr));
        // The node is a virtual base: a node pointer finds its group again.
        EXPECT_NE(dynamic_cast<AudioProcessorGroup*>(node), nullptr);
    }
    FakeNode leaf = FakeNode::plusOne();
    // The cast up to the base comes first, so the answer has to be found at run time from the
    // object itself.
    EXPECT_EQ(dynamic_cast<AudioProcessorGroup*>(static_cast<AudioProcessor*>(&leaf)), nullptr);
    EXPECT_NE(dynamic_cast<ParallelAudioProcessorGroup*>(static_cast<AudioProcessor*>(&mix)), nullptr);
}

}  // namespace
