/*
 * Builds small trees of serial, parallel and split-and-mix groups over fake nodes and checks what
 * they put out, in which order the children run and what happens to formats, long blocks, bad
 * input and locking. A Tree makes and owns the nodes, and its recorder notes the calls and formats
 * the fakes receive. A test fills a Block, passes its buffers to the group's process and compares
 * the outputs, where an untouched sentinel shows that nothing was written. Groups must be active
 * and have a format with channels before they process. The locking tests use a second thread that
 * holds the group's lock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <tuple>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"
#include "import/vesk_integration/AudioProcessor/SplitAndMixAudioProcessorGroup.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"
#include "tests/support/AllocationGuard.h"

namespace {

using namespace qz::audioprocessor;
using zorv::test::AllocationGuard;
using zorv::test::Block;
using zorv::test::FakeNode;
using zorv::test::Recorder;
using zorv::test::stereo48k;

// Owns the nodes of one test tree; groups are made active and formatted.
struct Tree {
    // Declared before the nodes so that it is destroyed after them; the fakes keep a pointer to
    // it.
    Recorder recorder;
    std::vector<std::unique_ptr<AudioProcessor>> nodes;

    template <typename G>
    G* group(std::vector<AudioProcessor*> children, AudioFormat format = stereo48k()) {
        auto* g = new G;
        // The tree takes ownership at once. The raw pointers handed out, and those the groups hold
        // as children, are good for as long as the tree lives.
        nodes.emplace_back(g);
        g->activate();
        // The format is set before the children go in, so a child gets its format on insertion,
        // not from this call.
        g->setAudioFormat(format);
        for (AudioProcessor* c : children)
            g->insert(g->size(), c);
        return g;
    }
    AudioProcessor* node(std::string tag, float scale, float offset, bool answers = true) {
        nodes.emplace_back(new FakeNode(tag, scale, offset, answers, &recorder));
        return nodes.back().get();
    }
    AudioProcessor* plus1() { return node("+1", 1, 1); }
    AudioProcessor* times2() { return node("x2", 2, 0); }
    AudioProcessor* copy() { return node("copy", 1, 0); }
    // The offset of 100 makes a wrongly used result stand out: serial [+1, false, x2] has to give
    // 4, where using it would give (1 + 1 + 100) * 2 = 204.
    AudioProcessor* no() { return node("false", 1, 100, false); }
};

struct RuleCase {
    const char* name;
    int channels;
    std::function<AudioProcessorGroup*(Tree&)> build;
    bool processed;
    // For a mono case right is not looked at, as there is no second output.
    float left, right;  // the outputs; the sentinel when nothing processed
};

SplitAndMixAudioProcessorGroup* mixer(Tree& t, std::vector<AudioProcessor*> paths, float pan0, float gain0,
                                      int channels = 2) {
    auto* g = t.group<SplitAndMixAudioProcessorGroup>(paths, stereo48k(512, channels));
    // Only path 0 is set. Path 1 keeps its defaults, pan 0 and gain 1, so it adds its signal
    // unchanged.
    g->setPan(0, pan0);
    g->setGain(0, gain0);
    return g;
}

TEST(AudioProcessorGroup, CombinationRules) {
    const float s = Block::kSentinel;
    // Inputs are 1 throughout. Serial groups chain their children, parallel and mix groups add
    // them up, and a child that answers false counts as absent. Pan lowers the side it turns away
    // from and leaves the other at full gain: pan 0.5 with gain 0.5 gives left 1 * 0.5 * (1 - 0.5)
    // = 0.25 and right 0.5. A mono mix uses the left value, which is why pan +1 silences it.
    const std::vector<RuleCase> cases = {
        {"serial [+1]", 2, [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.plus1()}); }, true, 2, 2},
        {"serial [+1, x2]", 2,
         [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.plus1(), t.times2()}); }, true, 4, 4},
        {"serial [+1, x2, +1]", 2,
         [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.plus1(), t.times2(), t.plus1()}); }, true, 5, 5},
        {"serial [+1, false, x2]", 2,
         [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.plus1(), t.no(), t.times2()}); }, true, 4, 4},
        {"serial [+1, null, +1]", 2,
         [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.plus1(), nullptr, t.plus1()}); }, true, 3, 3},
        {"serial, all false", 2, [](Tree& t) { return t.group<SerialAudioProcessorGroup>({t.no(), t.no()}); },
         false, s, s},
        {"serial, empty", 2, [](Tree& t) { return t.group<SerialAudioProcessorGroup>({}); }, false, s, s},
        {"serial [+1, parallel [copy, x2]]", 2,
         [](Tree& t) {
             // The parallel group gets 1 + 1 = 2 and adds the copy, 2, to the doubled signal, 4,
             // which makes 6.
             auto* p = t.group<ParallelAudioProcessorGroup>({t.copy(), t.times2()});
             return t.group<SerialAudioProcessorGroup>({t.plus1(), p});
         },
         true, 6, 6},
        {"serial [+1, parallel [false]]: the inner false passes the signal on", 2,
         [](Tree& t) {
             // The inner group answers false, so the outer one carries its 2 past it and the last
             // child makes 3.
             auto* p = t.group<ParallelAudioProcessorGroup>({t.no()});
             return t.group<SerialAudioProcessorGroup>({t.plus1(), p, t.plus1()});
         },
         true, 3, 3},
        {"parallel [copy, copy]", 2,
         [](Tree& t) { return t.group<ParallelAudioProcessorGroup>({t.copy(), t.copy()}); }, true, 2, 2},
        {"parallel [+1, false]", 2,
         [](Tree& t) { return t.group<ParallelAudioProcessorGroup>({t.plus1(), t.no()}); }, true, 2, 2},
        {"parallel, all false", 2, [](Tree& t) { return t.group<ParallelAudioProcessorGroup>({t.no(), t.no()}); },
         false, s, s},
        {"mix, path 0 pan -1", 2, [](Tree& t) { return mixer(t, {t.copy()}, -1, 1); }, true, 1, 0},
        {"mix, path 0 pan +1", 2, [](Tree& t) { return mixer(t, {t.copy()}, 1, 1); }, true, 0, 1},
        {"mix, pan 0.5 gain 0.5", 2, [](Tree& t) { return mixer(t, {t.copy()}, 0.5f, 0.5f); }, true, 0.25f, 0.5f},
        {"mix, pan -0.25", 2, [](Tree& t) { return mixer(t, {t.copy()}, -0.25f, 1); }, true, 1, 0.75f},
        {"mix, mono pan +1 is silent", 1, [](Tree& t) { return mixer(t, {t.copy()}, 1, 1, 1); }, true, 0, 0},
        {"mix, mono pan -1 is full", 1, [](Tree& t) { return mixer(t, {t.copy()}, -1, 1, 1); }, true, 1, 0},
        {"mix, two paths", 2, [](Tree& t) { return mixer(t, {t.copy(), t.copy()}, 0, 1); }, true, 2, 2},
        {"mix, path 1 disabled but processing", 2,
         [](Tree& t) {
             // Path 1 would add 1 + 1 = 2. It still runs, but disabled it adds nothing, so the 1
             // of path 0 is left.
             auto* g = mixer(t, {t.copy(), t.plus1()}, 0, 1);
             g->setPathEnabled(1, false);
             return g;
         },
         true, 1, 1},
        {"mix, only path 1 processing and disabled: true, silence", 2,
         [](Tree& t) {
             // Path 0 answers false and path 1 is muted. Because a path did process, the group
             // answers true and writes zeros, unlike the all-false case, which leaves the
             // sentinel.
             auto* g = mixer(t, {t.no(), t.copy()}, 0, 1);
             g->setPathEnabled(1, false);
             return g;
         },
         true, 0, 0},
        {"mix, a third child never runs", 2,
         [](Tree& t) { return mixer(t, {t.copy(), t.copy(), t.plus1()}, 0, 1); }, true, 2, 2},
        {"mix, all false", 2, [](Tree& t) { return mixer(t, {t.no(), t.no()}, 0, 1); }, false, s, s},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tree for each case keeps nodes and recorded calls from carrying over to the next.
        Tree tree;
        AudioProcessorGroup* group = c.build(tree);
        Block block(c.channels, 64, 1.0f);
        AudioBuffers b = block.buffers();
        EXPECT_EQ(group->process(b), c.processed);
        for (int i = 0; i < 64; ++i) {
            ASSERT_FLOAT_EQ(block.out[0][i], c.left) << "frame " << i;
            if (c.channels > 1) {
                ASSERT_FLOAT_EQ(block.out[1][i], c.right) << "frame " << i;
            }
        }
        EXPECT_EQ(block.in[0][0], 1.0f);  // inputs are never written
    }
}

TEST(AudioProcessorGroup, SerialAlternatesBetweenCallerOutputsAndScratch) {
    Tree t;
    // Three of the four children produce output. Starting at the caller's outputs and switching
    // each time, an odd number of writes ends there again, with ((1 + 1) * 2) + 1 = 5.
    auto* g = t.group<SerialAudioProcessorGroup>({t.plus1(), t.no(), t.times2(), t.plus1()});
    Block block(2, 32);
    AudioBuffers b = block.buffers();
    ASSERT_TRUE(g->process(b));
    const auto& calls = t.recorder.calls;
    // The child that answers false is called and recorded too, so it has an entry although it has
    // no effect on the route.
    ASSERT_EQ(calls.size(), 4u);
    const float* in = block.in[0].data();
    const float* out = block.out[0].data();
    // first: caller in -> caller out; false changes nothing; then caller out
    // -> scratch, scratch -> caller out: no copy back needed.
    EXPECT_EQ(calls[0].input, in);
    EXPECT_EQ(calls[0].output, out);
    EXPECT_EQ(calls[1].input, out);
    EXPECT_EQ(calls[2].input, out);
    EXPECT_NE(calls[2].output, out);
    EXPECT_NE(calls[2].output, in);
    EXPECT_EQ(calls[3].input, calls[2].output);
    EXPECT_EQ(calls[3].output, out);
    EXPECT_EQ(block.left(), 5.0f);
}

TEST(AudioProcessorGroup, ChildOrderAndDryInputs) {
    Tree t;
    auto node = [&](const char* tag, float offset) { return t.node(tag, 1, offset); };
    auto* inner = t.group<SerialAudioProcessorGroup>({node("i1", 1), node("i2", 1)});
    auto* parallel = t.group<ParallelAudioProcessorGroup>({node("p0", 0), node("p1", 0)});
    auto* mix = t.group<SplitAndMixAudioProcessorGroup>({node("m0", 0), node("m1", 0)});
    auto* outer = t.group<SerialAudioProcessorGroup>({node("o1", 10), inner, parallel, mix});
    Block block(2, 16, 1.0f);
    AudioBuffers b = block.buffers(false);  // no dry array: the inputs stand in
    ASSERT_TRUE(outer->process(b));
    // Serial groups run their children first to last, parallel and mix groups last to first.
    EXPECT_EQ(t.recorder.tags(), (std::vector<std::string>{"o1", "i1", "i2", "p1", "p0", "m1", "m0"}));
    const auto& calls = t.recorder.calls;
    // The outer children see the outer group's copy of its input (1), the
    // inner ones the inner group's copy of its own input (11).
    EXPECT_EQ(calls[0].dryFirst, 1.0f);
    // The dry signal has to be a copy: a group's input may be a buffer that its children overwrite
    // later, as happens to the inner group here.
    EXPECT_NE(calls[0].dry, block.in[0].data());
    EXPECT_EQ(calls[1].dryFirst, 11.0f);
    EXPECT_EQ(calls[2].dryFirst, 11.0f);
    // The nested serial group keeps a dry copy of its own and leaves the outer group's alone,
    // which the parallel and mix groups after it still need.
    EXPECT_NE(calls[1].dry, calls[0].dry);
    EXPECT_EQ(calls[3].dry, calls[0].dry);  // parallel and mix pass the record on
    EXPECT_EQ(calls[6].dry, calls[0].dry);
    // The serial part gives 1 + 10 + 1 + 1 = 13; the two parallel paths double it to 26 and the
    // two mix paths to 52.
    EXPECT_FLOAT_EQ(block.left(), 2.0f * 2.0f * 13.0f);
}

TEST(AudioProcessorGroup, FormatsGoDownLastToFirstAndReachInsertedChildrenFirst) {
    Tree t;
    auto* g = t.group<SerialAudioProcessorGroup>({}, AudioFormat{});
    // The cast holds because Tree::node makes nothing but FakeNodes.
    FakeNode* a = static_cast<FakeNode*>(t.node("a", 1, 0));
    FakeNode* b = static_cast<FakeNode*>(t.node("b", 1, 0));
    g->insert(0, a);
    g->insert(1, nullptr);  // skipped, never formatted
    g->insert(2, b);
    EXPECT_EQ(a->formatCount, 0);  // a group without channels formats nobody it receives

    const AudioFormat f{44100, 128, 2, 90.0};
    g->setAudioFormat(f);
    // The list has just these two entries because the insertions above gave out no format and the
    // null child is passed over.
    EXPECT_EQ(t.recorder.formats, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(a->lastFormat, f);

    // willInsert already sees the new child formatted.
    struct Watcher : IVectorObserver<AudioProcessor*> {
        AudioFormat seen;
        void willInsert(int, AudioProcessor* e) override { seen = e->getAudioFormat(); }
        void didSet(int, AudioProcessor* e) override { seen = e->getAudioFormat(); }
    } watcher;
    g->addObserver(&watcher);
    g->insert(0, t.node("c", 1, 0));
    EXPECT_EQ(watcher.seen, f);
    // Cleared so that the check after set can't pass on the format seen during insert.
    watcher.seen = {};
    g->set(0, t.node("d", 1, 0));
    EXPECT_EQ(watcher.seen, f);
    // The watcher is destroyed before the tree, so the group must let go of its pointer first.
    g->removeObserver(&watcher);
}

TEST(AudioProcessorGroup, LongBlocksAreProcessedInPiecesUnderOneHold) {
    // Each row holds the block size of the format, the frames sent and the pieces expected. With
    // block size 0 the limit is 4096, and a larger size is cut to that as well: 5000 = 4096 + 904.
    // With size 64, 150 frames become 64 + 64 + 22.
    for (const auto& [blockSize, frames, pieces] : std::vector<std::tuple<int, int, std::vector<int>>>{
             {0, 5000, {4096, 904}}, {5000, 5000, {4096, 904}}, {64, 150, {64, 64, 22}}, {64, 64, {64}}}) {
        SCOPED_TRACE(blockSize);
        Tree t;
        auto* g = t.group<SerialAudioProcessorGroup>({t.times2(), t.plus1()}, stereo48k(blockSize));
        Block block(2, frames);
        // A ramp gives each frame its own value, so a piece read from or written to the wrong
        // offset shows up in the check of 2 * i + 1.
        for (int i = 0; i < frames; ++i)
            block.in[0][i] = block.in[1][i] = static_cast<float>(i);
        AudioBuffers b = block.buffers();
        ASSERT_TRUE(g->process(b));
        std::vector<int> seen;
        // Two children run for each piece, so every second call belongs to the first child and
        // stands for one piece.
        for (size_t i = 0; i < t.recorder.calls.size(); i += 2)
            seen.push_back(t.recorder.calls[i].frames);
        EXPECT_EQ(seen, pieces);
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ(block.out[1][i], 2.0f * static_cast<float>(i) + 1.0f) << i;
    }
}

TEST(AudioProcessorGroup, NothingAllocatesAfterTheFormat) {
    Tree t;
    // Block size 0 throughout, so the groups have to prepare for their largest piece without being
    // told a size.
    auto* serial = t.group<SerialAudioProcessorGroup>({t.plus1(), t.times2()}, stereo48k(0));
    auto* parallel = t.group<ParallelAudioProcessorGroup>({t.copy(), serial}, stereo48k(0));
    auto* mix = t.group<SplitAndMixAudioProcessorGroup>({parallel, t.copy()}, stereo48k(0));
    auto* root = t.group<SerialAudioProcessorGroup>({mix, t.plus1()}, stereo48k(0));
    std::vector<Block> blocks;
    // The sizes go up and down and pass the 4096 limit, so neither growth nor splitting may
    // allocate.
    for (int n : {64, 17, 1, 4096, 64, 5000})
        blocks.emplace_back(2, n);
    // Blocks and records are made ahead of the guard, which leaves only process and the tempo
    // change under it.
    std::vector<AudioBuffers> records;
    for (Block& block : blocks)
        records.push_back(block.buffers());
    AudioFormat tempoOnly = stereo48k(0);
    // Rate, block size and channels stay the same, so there is no reason to prepare the buffers
    // again.
    tempoOnly.tempo = 133.0;
    {
        AllocationGuard guard;
        for (AudioBuffers& b : records)
            ASSERT_TRUE(root->process(b));
        root->setAudioFormat(tempoOnly);  // the host's tempo, on the audio thread
        ASSERT_TRUE(root->process(records[0]));
    }
    // The tempo has come down three levels, from the root through mix and parallel to the serial
    // group.
    EXPECT_EQ(serial->getAudioFormat().tempo, 133.0);
    // (1 + 1) * 2 = 4 through the serial group, + 1 copy = 5, + 1 copy = 6, + 1.
    EXPECT_FLOAT_EQ(blocks[3].left(), 7.0f);
    // The last frame of the long block lies in its second piece and must have gone through the
    // whole tree too.
    EXPECT_FLOAT_EQ(blocks[5].out[1][4999], 7.0f);
}

TEST(AudioProcessorGroup, BadInput) {
    Tree t;
    auto* g = t.group<SerialAudioProcessorGroup>({t.plus1()});
    // 0 frames, no channels, no arrays: nothing runs.
    Block empty(2, 0);
    AudioBuffers none = empty.buffers();
    EXPECT_FALSE(g->process(none));
    Block block(2, 8);
    // The arrays are valid here; the count alone has to stop the group.
    for (int channels : {0, -3}) {
        AudioBuffers b = block.buffers();
        b.channelCount = channels;
        EXPECT_FALSE(g->process(b));
    }
    AudioBuffers noInputs{2, nullptr, block.out.data(), nullptr};
    EXPECT_FALSE(g->process(noInputs));
    // The return values alone wouldn't show whether a child ran; the empty call list does.
    EXPECT_TRUE(t.recorder.calls.empty());

    // A group never given a format has no buffers; a format without
    // channels prepares none.
    for (const AudioFormat& f : {AudioFormat{}, AudioFormat{48000, 64, 0, 120}, AudioFormat{48000, 64, -2, 120}}) {
        Tree u;
        auto* unformatted = u.group<SerialAudioProcessorGroup>({u.plus1()}, f);
        AudioBuffers b = block.buffers();
        EXPECT_FALSE(unformatted->process(b));
        // The same block is used again and again. The sentinel holds only because no call so far
        // has written to it.
        EXPECT_EQ(block.left(), Block::kSentinel);
    }
    // An inactive group does nothing.
    g->deactivate();
    AudioBuffers b = block.buffers();
    EXPECT_FALSE(g->process(b));
    EXPECT_EQ(block.left(), Block::kSentinel);
}

TEST(AudioProcessorGroup, ChannelsBeyondWhatIsPreparedPassThrough) {
    // 10 channels: 8 processed, 2 copied. A format of 1 channel with a
    // stereo block: channel 1 copied.
    for (const auto& [formatChannels, blockChannels, processedChannels] :
         std::vector<std::tuple<int, int, int>>{{10, 10, 8}, {8, 10, 8}, {1, 2, 1}}) {
        Tree t;
        auto* serial = t.group<SerialAudioProcessorGroup>({t.plus1(), t.times2()}, stereo48k(64, formatChannels));
        auto* mix = t.group<SplitAndMixAudioProcessorGroup>({t.copy()}, stereo48k(64, formatChannels));
        // Processed channels come out as 0.5 and copied ones as 1, so the two can't be confused.
        // Channels that are passed through don't get the path's gain.
        mix->setGain(0, 0.5f);
        for (AudioProcessorGroup* g : std::vector<AudioProcessorGroup*>{serial, mix}) {
            Block block(blockChannels, 8, 1.0f);
            AudioBuffers b = block.buffers();
            ASSERT_TRUE(g->process(b));
            // Serial gives (1 + 1) * 2 = 4, the mix 1 * 0.5.
            const float expected = g == serial ? 4.0f : 0.5f;
            for (int c = 0; c < blockChannels; ++c)
                EXPECT_EQ(block.out[static_cast<size_t>(c)][7], c < processedChannels ? expected : 1.0f)
                    << g->getName() << " channel " << c;
        }
    }
}

TEST(AudioProcessorGroup, ShortChannelsAreNeverOverrun) {
    // Channel 1 is a 6-sample view of a 10-sample array; the 4 beyond it
    // must survive every kind of group.
    Tree t;
    std::vector<AudioProcessorGroup*> groups = {
        t.group<SerialAudioProcessorGroup>({t.plus1(), t.times2()}, stereo48k(4)),
        t.group<ParallelAudioProcessorGroup>({t.plus1(), t.copy()}, stereo48k(4)),
        t.group<SplitAndMixAudioProcessorGroup>({t.plus1(), t.copy()}, stereo48k(4)),
    };
    for (AudioProcessorGroup* g : groups) {
        SCOPED_TRACE(g->getName());
        std::vector<float> inStore(10, 1.0f), outStore(10, 99.0f);
        // Channel 0 has 9 samples and channel 1 only 6. With a block size of 4 the short channel
        // ends in the middle of the second piece, so a length taken from channel 0 would run past
        // it.
        Block block(2, 9, 1.0f);
        block.in[1].refer(inStore.data(), 6);
        // The view doesn't own its memory. The arrays are declared before the block and so outlive
        // it.
        block.out[1].refer(outStore.data(), 6);
        AudioBuffers b = block.buffers();
        ASSERT_TRUE(g->process(b));
        for (int i = 6; i < 10; ++i)
            EXPECT_EQ(outStore[static_cast<size_t>(i)], 99.0f) << i;
    }
}

// A holder thread takes the group's lock; the operation runs on this thread.
// The holder sets `released` just before it lets go, so an operation that
// waited for the lock finds it set, and one that did not wait finds it clear.
struct LockHolder {
    explicit LockHolder(CppLock& lock) : thread_([this, &lock] {
        lock.enter();
        held = true;
        // Give the operation every chance to run into the lock.
        while (!operationStarted)
            std::this_thread::yield();
        // Once told that the operation is starting, the holder keeps the lock for another 20 ms so
        // that the other thread can reach it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        released = true;
        lock.exit();
    }) {
        // The constructor returns only when the lock is taken; otherwise the operation could get
        // there first and not have to wait.
        while (!held)
            std::this_thread::yield();
    }
    ~LockHolder() {
        // Set before the join, or the holder would spin forever in a test that ended without
        // starting its operation.
        operationStarted = true;
        thread_.join();
    }
    std::atomic<bool> held{false};
    std::atomic<bool> operationStarted{false};
    std::atomic<bool> released{false};
    // Declared last because members are initialised in this order: the thread reads and sets the
    // flags above as soon as it starts.
    std::thread thread_;
};

TEST(AudioProcessorGroup, ProcessingAndFormatChangesWaitForTheLock) {
    Tree t;
    auto* g = t.group<SerialAudioProcessorGroup>({t.plus1()});
    Block block(2, 8);
    // The order matters: remove(1) takes out the child that insert(1, ...) has just added.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"process", [&] { AudioBuffers b = block.buffers(); EXPECT_TRUE(g->process(b)); }},
        {"setAudioFormat", [&] { g->setAudioFormat(stereo48k(256)); }},
        {"getAudioFormat", [&] { EXPECT_EQ(g->getAudioFormat().channelCount, 2); }},
        {"insert", [&] { g->insert(1, t.copy()); }},
        {"remove", [&] { g->remove(1); }},
    };
    for (const auto& [name, operation] : operations) {
        LockHolder holder(g->getLock());
        // Must come before the call. The holder waits for this flag, so an operation that blocks
        // on the lock would otherwise never get it.
        holder.operationStarted = true;
        operation();
        EXPECT_TRUE(holder.released) << name << " returned while another thread held the lock";
    }
}

TEST(AudioProcessorGroup, InactiveGroupReturnsWithoutTheLock) {
    Tree t;
    auto* g = t.group<SerialAudioProcessorGroup>({t.plus1()});
    g->deactivate();
    Block block(2, 8);
    LockHolder holder(g->getLock());
    // From here the holder sleeps for 20 ms before it sets released. A process call that waited
    // for the lock would find the flag set.
    holder.operationStarted = true;
    AudioBuffers b = block.buffers();
    EXPECT_FALSE(g->process(b));
    EXPECT_FALSE(holder.released);
}

TEST(SplitAndMixAudioProcessorGroup, PanGainAndLinkSettings) {
    // Used without activation, format or children: the path settings don't depend on them.
    SplitAndMixAudioProcessorGroup g;
    EXPECT_EQ(g.getPan(0), 0.0f);
    EXPECT_EQ(g.getGain(1), 1.0f);
    EXPECT_TRUE(g.isPathEnabled(0) && g.isPathEnabled(1));
    EXPECT_FALSE(g.isGainLinked());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // NaN needs its own case because each ordered comparison with it is false, so a test for
    // "below -1 or above 1" would let it in.
    for (float bad : {-1.01f, 1.01f, nan}) {
        g.setPan(0, bad);
        EXPECT_EQ(g.getPan(0), 0.0f) << bad;
    }
    for (float bad : {-0.01f, 1.2f, nan}) {
        g.setGain(0, bad);
        EXPECT_EQ(g.getGain(0), 1.0f) << bad;
    }
    // Both ends of the pan range are allowed, and each path keeps its own pan.
    g.setPan(1, -1.0f);
    g.setPan(0, 1.0f);
    EXPECT_EQ(g.getPan(1), -1.0f);
    EXPECT_EQ(g.getPan(0), 1.0f);

    g.setGain(0, 0.25f);
    EXPECT_EQ(g.getGain(1), 1.0f);
    g.setGainLinked(true);
    EXPECT_EQ(g.getGain(1), 0.25f);  // linking copies path 0's gain
    // While linked, a gain set on either path goes to both.
    g.setGain(1, 0.75f);
    EXPECT_EQ(g.getGain(0), 0.75f);
    g.setGain(1, 2.0f);  // ignored for both
    EXPECT_EQ(g.getGain(0), 0.75f);
    // Unlinking leaves both gains at 0.75; after that path 0 goes to 0 alone. Zero is a valid
    // gain.
    g.setGainLinked(false);
    g.setGain(0, 0.0f);
    EXPECT_EQ(g.getGain(1), 0.75f);

    // For a path that doesn't exist the setters do nothing and the getters answer 0 or false, not
    // the defaults of 1 and true. The check after the loop shows that the real paths stayed
    // enabled.
    for (int path : {-1, 2}) {
        g.setPan(path, 0.5f);
        g.setGain(path, 0.5f);
        g.setPathEnabled(path, false);
        EXPECT_EQ(g.getPan(path), 0.0f);
        EXPECT_EQ(g.getGain(path), 0.0f);
        EXPECT_FALSE(g.isPathEnabled(path));
    }
    EXPECT_TRUE(g.isPathEnabled(0) && g.isPathEnabled(1));
    g.setPathEnabled(1, false);
    EXPECT_FALSE(g.isPathEnabled(1));
}

}  // namespace
