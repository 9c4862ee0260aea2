/*
 * Checks the effect node CFx: switching it, cutting and routing audio blocks, passing on format
 * changes, reading and writing parameters, and its text helpers. Most tests use a FakeNode, which
 * pairs a node with a FakeFx that records the calls it gets and whether the node lock was held.
 * Others put the pass-through "Dummy" behind the node to check channel limits and allocation.
 * Building a node already calls the effect once, so tests either clear the record first or count
 * that entry.
 */
#include "import/vesk_integration/AudioProcessor/CFx.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "tests/import/vesk_integration/AudioProcessor/FxTestDoubles.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using zorv::test::AllocationGuard;
using zorv::test::FakeFx;
using zorv::test::FakeNode;
using zorv::test::FxCall;
using zorv::test::LogCapture;
using zorv::test::RecordingObserver;

namespace {

using Names = std::vector<std::string>;

// Host-side buffers: input c holds 100 c + i, outputs hold a sentinel.
struct Block {
    // Inputs are never negative, so -7 cannot be mistaken for a copied or doubled sample and marks
    // output that nobody wrote.
    static constexpr float kSentinel = -7.0f;
    Block(int channels, int frames, bool withDry = true) : in(channels), out(channels), dry(channels) {
        for (int c = 0; c < channels; ++c) {
            in[c].resize(frames);
            out[c].resize(frames);
            dry[c].resize(frames);
            for (int i = 0; i < frames; ++i) {
                in[c][i] = static_cast<float>(100 * c + i);
                out[c][i] = kSentinel;
                dry[c][i] = 0.5f;
            }
        }
        // The dry vector is filled either way; withDry only decides whether the node is given its
        // address or null.
        buffers = {channels, in.data(), out.data(), withDry ? dry.data() : nullptr};
    }
    std::vector<FloatBuffer> in, out, dry;
    // Points into the vectors above, which is why they must not be resized as vectors after
    // construction. A copied Block would still refer to the buffers of the one it was copied from.
    AudioBuffers buffers;
};

// A node over the pass-through "Dummy" (64 values, no fades) in a wrapper.
std::unique_ptr<CFx> dummyNode(IFxDescriptor* descriptor, int channels = 2) {
    auto fx = std::make_unique<DSPLib::MultiChannelFx>("Dummy");
    // The channel count is set while the wrapper is still at hand, before the node takes it over.
    // The descriptor is passed as a plain pointer and has to outlive the node.
    fx->setChannelCount(channels);
    return std::make_unique<CFx>(descriptor, std::move(fx));
}

// A node that records the operations it calls on itself.
class FormatRecordingFx : public CFx {
public:
    using CFx::CFx;
    Names calls;
    // The format change in the base reaches this and the next override by virtual call, so the log
    // shows which of the two it decided were needed.
    void setSampleRate(double rate) override {
        calls.push_back("setSampleRate(" + std::to_string(static_cast<int>(rate)) + ")");
        CFx::setSampleRate(rate);
    }
    void setChannelMode(int32_t channels) override {
        calls.push_back("setChannelMode(" + std::to_string(channels) + ")");
        CFx::setChannelMode(channels);
    }
};

}  // namespace

TEST(CFx, SwitchingMovesTheFlagTheEffectAndTheObserversAsEachOperationPromises) {
    FxDescriptor descriptor(L"Fake");
    FakeNode f(&descriptor);
    CFx& node = *f.node;
    EXPECT_FALSE(node.isActive());
    // Construction itself switches the effect off, and does so without the lock, hence the false.
    EXPECT_EQ(f.fx->calls, (std::vector<FxCall>{{"setEnabled(false)", false}}));

    RecordingObserver observer;
    node.addObserver(&observer);
    int listened = 0;
    node.addActivationListener(&listened, [&] { ++listened; });

    struct Step {
        const char* call;
        std::function<void()> run;
        bool active;
        int listened;
        std::vector<FxCall> effect;
        Names observers;
    };
    // The steps build on one another. activateAndNotify acts on a change only, and its enable call
    // runs under the lock. deactivate acts even when the node is already inactive. activate moves
    // the flag and tells the listeners but reaches neither effect nor observers, so in the last
    // step activateAndNotify finds the flag set and does nothing, and the effect still has
    // setEnabled(false) as its latest order.
    const Step steps[] = {
        {"activateAndNotify, inactive", [&] { node.activateAndNotify(5); }, true, 1,
         {{"setEnabled(true)", true}}, {"stateChanged(Fake)"}},
        {"activateAndNotify, active", [&] { node.activateAndNotify(0); }, true, 0, {}, {}},
        {"deactivate, active", [&] { node.deactivate(); }, false, 1, {{"setEnabled(false)", false}},
         {"stateChanged(Fake)"}},
        {"deactivate, inactive", [&] { node.deactivate(); }, false, 1, {{"setEnabled(false)", false}},
         {"stateChanged(Fake)"}},
        {"activate", [&] { node.activate(); }, true, 1, {}, {}},
        {"activateAndNotify after activate", [&] { node.activateAndNotify(0); }, true, 0, {}, {}},
    };
    for (const Step& s : steps) {
        f.fx->calls.clear();
        observer.calls.clear();
        // The listener counter is reset per step, so listened means calls in this step and not a
        // running total.
        listened = 0;
        s.run();
        EXPECT_EQ(node.isActive(), s.active) << s.call;
        EXPECT_EQ(listened, s.listened) << s.call;
        EXPECT_EQ(f.fx->calls, s.effect) << s.call;
        EXPECT_EQ(observer.calls, s.observers) << s.call;
    }

    node.removeObserver(&observer);
    observer.calls.clear();
    // The node is active here, so this is a real change, one that an attached observer would have
    // heard.
    node.deactivate();
    EXPECT_TRUE(observer.calls.empty());
}

TEST(CFx, ProcessHandsTheEffectOneRecordUnderTheLockWhateverTheActiveFlag) {
    FakeNode f;
    f.fx->probeBlocks = true;
    Block b(2, 64);
    // The node is left inactive on purpose: the block reaches the effect all the same, so the flag
    // does not gate processing here.
    EXPECT_FALSE(f.node->isActive());
    EXPECT_TRUE(f.node->process(b.buffers));
    ASSERT_EQ(f.fx->blocks.size(), 1u);
    const FakeFx::Block& record = f.fx->blocks[0];
    EXPECT_EQ(record.channels, 2);
    EXPECT_EQ(record.frames, 64);
    EXPECT_EQ(record.input0, b.in[0].data());
    EXPECT_EQ(record.output0, b.out[0].data());
    EXPECT_EQ(record.aux0, b.dry[0].data());
    EXPECT_TRUE(record.locked);
    // Input channel 1 holds 103 at frame 3, and the fake effect doubles it to 206.
    EXPECT_EQ(b.out[1][3], 2.0f * 103.0f);
}

TEST(CFx, ProcessCutsLongBlocksLimitsChannelsAndNeverPassesANullDryArray) {
    struct Case {
        const char* what;
        int channels;
        int frames;
        bool withDry;
        std::vector<int> pieces;
        int handed;
    };
    // A block is cut at 4096 frames: 10000 becomes 4096 + 4096 + 1808, while exactly 4096 stays
    // whole with no empty piece after it. The effect is handed two channels even when the host
    // brings four or ten.
    const Case cases[] = {
        {"more than 4096 frames", 2, 10000, true, {4096, 4096, 1808}, 2},
        {"exactly 4096", 2, 4096, true, {4096}, 2},
        {"no dry array", 2, 32, false, {32}, 2},
        {"four channels to an effect of two", 4, 16, true, {16}, 2},
        {"ten channels", 10, 16, true, {16}, 2},
    };
    for (const Case& c : cases) {
        FakeNode f;
        Block b(c.channels, c.frames, c.withDry);
        EXPECT_TRUE(f.node->process(b.buffers)) << c.what;
        std::vector<int> pieces;
        int offset = 0;
        for (const FakeFx::Block& r : f.fx->blocks) {
            pieces.push_back(r.frames);
            EXPECT_EQ(r.channels, c.handed) << c.what;
            EXPECT_EQ(r.input0, b.in[0].data() + offset) << c.what;
            EXPECT_EQ(r.output0, b.out[0].data() + offset) << c.what;
            // Without a dry array the effect gets the input in its place, moved forward by the
            // same offset as the other pointers.
            EXPECT_EQ(r.aux0, (c.withDry ? b.dry[0].data() : b.in[0].data()) + offset) << c.what;
            // The running offset proves that pieces join without gap or overlap: for 10000 frames
            // they start at 0, 4096 and 8192.
            offset += r.frames;
        }
        EXPECT_EQ(pieces, c.pieces) << c.what;
        // Channels the effect does not take pass through; beyond 8 nothing is touched.
        for (int ch = 0; ch < c.channels; ++ch) {
            const int last = c.frames - 1;
            // With ten channels of 16 frames, the last frame of channels 0 and 1 is doubled to 30
            // and 230, channels 2 to 7 are copied, and 8 and 9 keep the sentinel. Checking the
            // last frame covers the final short piece too.
            const float expected = ch < c.handed ? 2.0f * b.in[ch][last] : ch < 8 ? b.in[ch][last] : Block::kSentinel;
            EXPECT_EQ(b.out[ch][last], expected) << c.what << " channel " << ch;
        }
    }
}

TEST(CFx, ProcessHandsAWrapperNoMoreChannelsThanItHasAndNothingWithoutAnEffect) {
    FxDescriptor descriptor(L"Dummy");
    const auto mono = dummyNode(&descriptor, 1);
    Block b(4, 32);
    {
        // The guard's scope holds the process call alone, because building a Block and formatting
        // test messages allocate.
        AllocationGuard guard;
        EXPECT_TRUE(mono->process(b.buffers));
    }
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(b.out[ch][31], b.in[ch][31]) << "channel " << ch;

    CFx empty(&descriptor, nullptr);
    Block e(2, 32);
    // With no effect the call still succeeds but writes nothing, not even a copy of the input, so
    // the sentinel stays in both channels.
    EXPECT_TRUE(empty.process(e.buffers));
    EXPECT_EQ(e.out[0][0], Block::kSentinel);
    EXPECT_EQ(e.out[1][31], Block::kSentinel);
}

TEST(CFx, FormatChangesPassOnOnlyWhatDiffers) {
    zorv::test::SampleRateScope rate(44100.0f);
    FxDescriptor descriptor(L"Dummy");
    auto fx = std::make_unique<DSPLib::MultiChannelFx>("Dummy");
    FormatRecordingFx node(&descriptor, std::move(fx));
    EXPECT_EQ(node.getSampleRate(), 0.0);
    EXPECT_EQ(node.getChannelMode(), 1);

    struct Step {
        AudioFormat format;
        Names calls;
        int channelMode;
    };
    // Rate and channel count are handled separately. A new tempo or block size alone calls neither
    // setter. Counts of 0 and -3 are ignored and the mode stays 1. In the step with rate 0 and 4
    // channels, the rate is skipped and the 4 is passed on as it is, ending as mode 2; the 8 that
    // follows causes no call because the mode already stands at its limit.
    const Step steps[] = {
        {{48000, 0, 2, 120.0}, {"setSampleRate(48000)", "setChannelMode(2)"}, 2},
        {{48000, 0, 2, 90.0}, {}, 2},
        {{48000, 512, 2, 90.0}, {}, 2},
        {{44100, 0, 1, 90.0}, {"setSampleRate(44100)", "setChannelMode(1)"}, 1},
        {{44100, 0, 0, 90.0}, {}, 1},
        {{44100, 0, -3, 90.0}, {}, 1},
        {{0, 0, 4, 90.0}, {"setChannelMode(4)"}, 2},
        {{-48000, 0, 8, 90.0}, {}, 2},
    };
    for (const Step& s : steps) {
        node.calls.clear();
        node.setAudioFormat(s.format);
        EXPECT_EQ(node.calls, s.calls) << s.format.sampleRate << "/" << s.format.channelCount;
        EXPECT_EQ(node.getChannelMode(), s.channelMode) << s.format.sampleRate << "/" << s.format.channelCount;
        // The stored format is the one given, even where its rate or channel count was not acted
        // on.
        EXPECT_EQ(node.getAudioFormat(), s.format);
    }
    // The last positive rate stays in force through the two steps that brought 0 and -48000.
    EXPECT_EQ(node.getSampleRate(), 44100.0);

    // The mode is limited to the two channels a path runs.
    node.setChannelMode(0);
    EXPECT_EQ(node.getChannelMode(), 1);
    node.setChannelMode(5);
    EXPECT_EQ(node.getChannelMode(), 2);
}

TEST(CFx, FormatChangesGiveTheEffectTempoAndRateUnderTheLock) {
    zorv::test::SampleRateScope rate(44100.0f);
    FakeNode f;
    f.fx->calls.clear();
    f.node->setAudioFormat({48000, 0, 2, 133.5});
    // Tempo comes before rate, and both calls run under the lock.
    EXPECT_EQ(f.fx->calls, (std::vector<FxCall>{{"setTempo(133.5)", true}, {"setSampleRate(48000)", true}}));
    EXPECT_EQ(f.node->getChannelMode(), 1);  // not a wrapper

    // The rate stays at 48000 in this loop, so an empty record shows that a zero, negative, NaN or
    // infinite tempo is not passed to the effect.
    const double tempi[] = {0.0, -120.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (const double tempo : tempi) {
        f.fx->calls.clear();
        f.node->setAudioFormat({48000, 0, 2, tempo});
        EXPECT_TRUE(f.fx->calls.empty()) << tempo;
    }
    // NaN is refused along with zero and negative rates, and the node goes on reporting the rate
    // it had.
    const double rates[] = {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()};
    for (const double r : rates) {
        f.fx->calls.clear();
        f.node->setSampleRate(r);
        EXPECT_TRUE(f.fx->calls.empty()) << r;
        EXPECT_EQ(f.node->getSampleRate(), 48000.0);
    }
}

TEST(CFx, ATempoChangeNeitherAllocatesNorPreparesAgain) {
    zorv::test::SampleRateScope rate(44100.0f);
    FxDescriptor descriptor(L"Dummy");
    const auto node = dummyNode(&descriptor);
    // Format and activation are settled before the guard starts; from then on nothing but the
    // tempo changes.
    node->setAudioFormat({48000, 0, 2, 120.0});
    node->activateAndNotify(0);
    // A borrowed pointer, since the node keeps ownership. The static cast holds because dummyNode
    // put exactly this type into the node.
    auto* fx = static_cast<DSPLib::MultiChannelFx*>(node->getEffect());
    Block b(2, 256);
    {
        AllocationGuard guard;
        for (double tempo = 60.0; tempo < 200.0; tempo += 7.5) {
            node->setAudioFormat({48000, 0, 2, tempo});
            EXPECT_TRUE(node->process(b.buffers));
        }
    }
    // The loop adds 7.5 from 60 and stops before 200: the last value below it is 60 + 18 * 7.5 =
    // 195, and the next would be 202.5.
    EXPECT_EQ(fx->getTempo(), 195.0f);
    EXPECT_EQ(fx->getInstanceCount(), 2);  // a mono model, twice
    EXPECT_EQ(b.out[1][255], b.in[1][255]);
}

TEST(CFx, ParameterReadsAnswerTheEffectInRangeAndLogOutside) {
    FxDescriptor descriptor(L"Fake");
    FakeNode f(&descriptor);
    CFx& node = *f.node;
    EXPECT_EQ(node.getNumParameters(), FakeFx::kParameters);
    f.fx->calls.clear();
    {
        // The inner scope ends this capture before the out-of-range part, which opens a fresh one
        // for every index.
        LogCapture log;
        EXPECT_EQ(node.getParameterName(1), L"name 1");
        EXPECT_EQ(node.getParameterValue(2), 0.3f);
        EXPECT_EQ(node.getParameterText(3), L"text 3");
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_EQ(f.fx->calls, (std::vector<FxCall>{{"getParameterName(1)", true},
                                                 {"getParameter(2)", true},
                                                 {"getParameterText(3)", true}}));

    // Index 4 equals the parameter count and is the first one past the end; the two extremes make
    // sure the range check itself does not overflow.
    const int outside[] = {-1, FakeFx::kParameters, INT_MIN, INT_MAX};
    for (const int index : outside) {
        f.fx->calls.clear();
        LogCapture log;
        EXPECT_EQ(node.getParameterName(index), L"");
        EXPECT_EQ(node.getParameterValue(index), 0.0f);
        EXPECT_EQ(node.getParameterText(index), L"");
        EXPECT_TRUE(f.fx->calls.empty()) << index;
        // The 4 is written out in this text, so it has to follow FakeFx::kParameters if that
        // changes. Three reads log two lines each, hence a count of 3 for either line.
        const std::string second =
            "Fake's total parameter count is 4,but trying to assign param index:" + std::to_string(index);
        EXPECT_EQ(log.count("Trying to assign parameter value which index exceeds fx's total parameter count."), 3)
            << index;
        EXPECT_EQ(log.count(second), 3) << index;
    }
}

TEST(CFx, OutOfRangeLinesNameTheNodeAndItsCount) {
    FxDescriptor dummy(L"Dummy");
    const auto node = dummyNode(&dummy);
    // With neither descriptor nor effect the name is empty and the count is 0, so even index 0 is
    // out of range.
    CFx empty(nullptr, nullptr);
    LogCapture log;
    EXPECT_EQ(node->getParameterValue(64), 0.0f);
    EXPECT_EQ(empty.getParameterText(0), L"");
    const std::vector<std::string> lines = log.lines();
    // Two failed reads give two lines each: 0 and 1 belong to the Dummy node, 2 and 3 to the empty
    // one.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("Trying to assign parameter value which index exceeds fx's total parameter count."),
              std::string::npos);
    EXPECT_NE(lines[1].find("] Dummy's total parameter count is 64,but trying to assign param index:64\t"),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[3].find("] 's total parameter count is 0,but trying to assign param index:0\t"),
              std::string::npos)
        << lines[3];
}

TEST(CFx, ParameterWritesReachTheEffectOnlyInRangeAndAlwaysTellTheObservers) {
    FxDescriptor descriptor(L"Fake");
    FakeNode f(&descriptor);
    RecordingObserver observer;
    f.node->addObserver(&observer);
    // Of these seven, 0 and 3 lie inside the effect's four parameters; the rest must be kept from
    // it.
    const int indexes[] = {0, 3, -1, -2, INT_MIN, 4, INT_MAX};
    for (const int index : indexes)
        f.node->setParameterLocked(index, 0.75f);
    // The record is not cleared in this test, so the entry from construction comes first and
    // calls[1] below is the write to parameter 0.
    EXPECT_EQ(f.fx->names(), (Names{"setEnabled(false)", "setParameter(0)", "setParameter(3)"}));
    EXPECT_TRUE(f.fx->calls[1].locked);
    EXPECT_EQ(f.fx->values[0], 0.75f);
    // Observers hear of every attempt in call order, refused indexes included, so an observer
    // cannot take a notification as proof that the index exists.
    Names told;
    for (const int index : indexes)
        told.push_back("parameterChanged(Fake," + std::to_string(index) + ")");
    EXPECT_EQ(observer.calls, told);

    CFx empty(&descriptor, nullptr);
    empty.addObserver(&observer);
    observer.calls.clear();
    empty.setParameterLocked(0, 1.0f);
    EXPECT_EQ(observer.calls, Names{"parameterChanged(Fake,0)"});
}

TEST(CFx, TextsAndPassThroughReads) {
    FxDescriptor delay(L"D\u00e9lai");
    CFx node(&delay, nullptr);
    // The name is converted to UTF-8, where the single character U+00E9 becomes the two bytes C3
    // A9; the id below stays wide and unchanged.
    EXPECT_EQ(node.getName(), "D\xC3\xA9lai");
    EXPECT_EQ(node.getId(), L"D\u00e9lai");
    EXPECT_EQ(node.getDescriptor(), &delay);
    EXPECT_EQ(CFx(nullptr, nullptr).getName(), "");

    EXPECT_EQ(intToString(-7), "-7");
    // The smallest int has no positive counterpart, so a conversion that negated first would
    // overflow here.
    EXPECT_EQ(intToString(INT_MIN), "-2147483648");
    EXPECT_EQ(pairToText({3, 4}), "3:4");
    EXPECT_EQ(pairToText({-1, -1}), "-1:-1");

    // Without an effect: no parameters, mono, and zero read-outs.
    uint8_t meter[4] = {};
    EXPECT_EQ(node.getNumParameters(), 0);
    EXPECT_EQ(node.getChannelMode(), 1);
    EXPECT_EQ(node.getMeterKind(0), 0);
    EXPECT_FALSE(node.getMeterValue(0, meter, 4));
    // Must simply return when there is no effect to pass the call to.
    node.refresh();

    FakeNode f;
    f.fx->calls.clear();
    EXPECT_EQ(f.node->getMeterKind(2), 8);
    EXPECT_TRUE(f.node->getMeterValue(2, meter, 4));
    EXPECT_EQ(meter[0], 0x5A);
    f.node->refresh();
    // With an effect present, the meter reads and the refresh all reach it under the lock, in the
    // order they were made.
    EXPECT_EQ(f.fx->calls, (std::vector<FxCall>{{"getMeterKind(2)", true},
                                                 {"getMeterValue(2,4)", true},
                                                 {"refresh", true}}));
    EXPECT_FALSE(f.node->isSplitter());
    EXPECT_FALSE(f.node->isMixer());
}
