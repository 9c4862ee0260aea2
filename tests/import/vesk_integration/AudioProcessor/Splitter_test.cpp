/*
 * Checks the Splitter and Mixer nodes against recording fakes and against the real effects.
 * FakeDualPath builds a Splitter whose split hands path A the input and path B ten times the
 * input, and whose mix adds the two, so a single output number tells which paths and buffers took
 * part. Nodes inserted into a path add their own offset to that number. Tests with the real
 * effects cover start values, parameter ranges, gain and allocation. The Mixer tests write through
 * the mixer and read through the splitter, because the settings live there.
 */
#include "import/vesk_integration/AudioProcessor/Splitter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "import/vesk_integration/AudioProcessor/CFxs.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"
#include "tests/import/vesk_integration/AudioProcessor/FakeNodes.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/SampleRateScope.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using qz::audioprocessor::AudioProcessorGroup;
using zorv::test::AllocationGuard;
using zorv::test::Block;
using zorv::test::FakeNode;
using zorv::test::Recorder;

namespace {

// Every ordered comparison with it is false, so it shows which way a range check or a rounding
// step falls.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An effect with four parameters that records the calls a node makes on it.
class FakeFx : public FxCommon {
public:
    // The room reserved here is also the limit on recorded calls.
    FakeFx() { calls.reserve(64); }
    std::vector<std::string> calls;
    const std::vector<std::string>& names() const { return calls; }

    int32_t getNumParameters() override { return 4; }
    void setParameter(int32_t index, float value) override {
        // Recorded before the range check, so a call with an index outside 0 to 3 shows as well.
        record("setParameter(" + std::to_string(index) + ")");
        if (index >= 0 && index < 4)
            values_[index] = value;
    }
    float getParameter(int32_t index) override { return index >= 0 && index < 4 ? values_[index] : 0.0f; }
    void setSampleRate(float rate) override { record("setSampleRate(" + std::to_string(static_cast<int>(rate)) + ")"); }
    void setTempo(float bpm) override { record("setTempo(" + std::to_string(static_cast<int>(bpm)) + ")"); }
    void setEnabled(bool) override { record("setEnabled"); }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

private:
    void record(std::string call) {
        // Stops recording when full, so the vector never reallocates.
        if (calls.size() < calls.capacity())
            calls.push_back(std::move(call));
    }
    float values_[4] = {};
};

// Counts the parameter changes an effect node reports.
class CountingObserver : public IFxObserver {
public:
    int changes = 0;
    void parameterChanged(CFx*, int32_t) override { ++changes; }
};

// A splitting effect whose layout shows: path A (outputs c) gets the input,
// path B (outputs c + 2) ten times the input. It keeps every block's
// pointers.
class FakeSplit : public FakeFx {
public:
    // The four output pointers are kept whatever the channel count, so tests can compare them with
    // what the paths read.
    struct Seen {
        int32_t channels, frames;
        float* outputs[4];
    };
    std::vector<Seen> seen = std::vector<Seen>();
    FakeSplit() { seen.reserve(64); }
    void processBlock(const FxBlock& b) override {
        if (seen.size() < seen.capacity())
            seen.push_back({b.channels, b.frames, {b.outputs[0], b.outputs[1], b.outputs[2], b.outputs[3]}});
        // With one channel this writes outputs 0 and 2. Path B keeps its place two above path A
        // and doesn't move down to output 1.
        for (int32_t c = 0; c < b.channels; ++c)
            for (int32_t i = 0; i < b.frames; ++i) {
                b.outputs[c][i] = b.inputs[c][i];
                b.outputs[c + 2][i] = 10.0f * b.inputs[c][i];
            }
    }
};

// A mixing effect: output c is input c + input c + 2.
class FakeMix : public FakeFx {
public:
    struct Seen {
        int32_t channels;
        float* inputs[4];
    };
    // Inputs 0 and 1 come from path A, 2 and 3 from path B.
    std::vector<Seen> seen = std::vector<Seen>();
    FakeMix() { seen.reserve(64); }
    void processBlock(const FxBlock& b) override {
        if (seen.size() < seen.capacity())
            seen.push_back({b.channels, {b.inputs[0], b.inputs[1], b.inputs[2], b.inputs[3]}});
        for (int32_t c = 0; c < b.channels; ++c)
            for (int32_t i = 0; i < b.frames; ++i)
                b.outputs[c][i] = b.inputs[c][i] + b.inputs[c + 2][i];
    }
};

// A splitter over the two fakes, formatted and active.
struct FakeDualPath {
    // The raw pointers are taken before ownership moves into the node and stay valid as long as
    // the node lives. Clearing the calls drops those made during construction, so the logs begin
    // with the format set here.
    explicit FakeDualPath(int blockSize = 512) {
        auto s = std::make_unique<FakeSplit>();
        auto m = std::make_unique<FakeMix>();
        split = s.get();
        mix = m.get();
        node = std::make_unique<Splitter>(std::move(s), std::move(m));
        split->calls.clear();
        mix->calls.clear();
        node->setAudioFormat(zorv::test::stereo48k(blockSize));
        node->activate();
    }
    // Valid while the node still holds a group at p: the result of the cast is dereferenced
    // without a check.
    AudioProcessorGroup& path(int p) { return *dynamic_cast<AudioProcessorGroup*>(node->at(p)); }

    FakeSplit* split;
    FakeMix* mix;
    std::unique_ptr<Splitter> node;
};

// The reference cast throws if the effect isn't a MultiChannelFx, which fails the calling test
// instead of handing it a null.
IFxCommon* instanceOf(IFxCommon* fx) { return dynamic_cast<DSPLib::MultiChannelFx&>(*fx).getInstance(0); }

TEST(SplitterNode, StartsWithBothPathsAtFullGainCentredAndRoutedToBoth) {
    Splitter node;
    EXPECT_TRUE(node.isSplitter());
    EXPECT_FALSE(node.isMixer());
    EXPECT_EQ(node.getName(), "VESK.Splitter");
    EXPECT_FALSE(node.isActive());
    EXPECT_EQ(node.getDescriptor(), &Splitter::SplitterDescriptor::instance());
    for (IFxCommon* fx : {node.splittingEffect(), node.mixingEffect()}) {
        EXPECT_EQ(dynamic_cast<DSPLib::MultiChannelFx&>(*fx).getChannelCount(), 2);
        EXPECT_TRUE(dynamic_cast<FxCommon&>(*instanceOf(fx)).isEnabled());
    }
    // The first two parameters are switches stored in thousandths, so 0.001 is the middle of three
    // positions.
    const float split[] = {0.0f, 0.001f, 0.0f, 0.0f};
    // Gain, pan and delay of path 0, then the same three of path 1. A pan of 0.5 is the centre.
    const float mix[] = {1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f};
    EXPECT_EQ(node.getNumParameters(), 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(node.getParameter(i), split[i]) << i;
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(node.mixingEffect()->getParameter(i), mix[i]) << i;
    EXPECT_TRUE(node.isPathEnabled(0));
    EXPECT_TRUE(node.isPathEnabled(1));
    EXPECT_FALSE(node.isGainLinked());
    ASSERT_EQ(node.size(), 2);
    EXPECT_EQ(node.at(0)->getName(), "CFxs");
    // The path groups start active although the node itself doesn't.
    EXPECT_TRUE(node.at(0)->isActive());
}

TEST(SplitterNode, DescriptorsAreOnePerProcessEachInItsOwnCategory) {
    struct Case {
        IFxDescriptor& descriptor;
        const wchar_t* id;
        bool splitter;
    };
    // The same checks serve both descriptors; `splitter` tells which kind of node createFx must
    // return.
    for (const Case& c : {Case{Splitter::SplitterDescriptor::instance(), L"VESK.Splitter", true},
                          Case{Mixer::MixerDescriptor::instance(), L"VESK.Mixer", false}}) {
        EXPECT_EQ(c.descriptor.getId(), c.id);
        EXPECT_EQ(c.descriptor.getTypeName(), c.id);
        ASSERT_NE(c.descriptor.getCategory(), nullptr);
        EXPECT_EQ(c.descriptor.getCategory()->getName(), c.id);
        ASSERT_EQ(c.descriptor.getCategory()->getDescriptors().size(), 1u);
        EXPECT_EQ(c.descriptor.getCategory()->getDescriptors()[0], &c.descriptor);
        const std::unique_ptr<CFx> node = c.descriptor.createFx();
        EXPECT_EQ(node->isSplitter(), c.splitter);
        EXPECT_EQ(node->isMixer(), !c.splitter);
        EXPECT_EQ(node->getDescriptor(), &c.descriptor);
    }
}

TEST(SplitterNode, MixSettingsKeepTheirRangesAndLinkTheGains) {
    Splitter node;
    // Values out of range are dropped, not clamped: a pan of -0.1 leaves 0.5 where clamping would
    // give 0, and a delay of 1.5 leaves 0 where it would give 1. NaN is dropped too.
    node.setGain(0, 1.2f);
    node.setPan(1, -0.1f);
    node.setPan(0, kNaN);
    node.setDelay(0, 1.5f);
    EXPECT_EQ(node.getGain(0), 1.0f);
    EXPECT_EQ(node.getPan(1), 0.5f);
    EXPECT_EQ(node.getPan(0), 0.5f);
    EXPECT_EQ(node.getDelay(0), 0.0f);

    node.setPan(1, 0.25f);
    node.setDelay(1, 0.5f);
    node.setGain(1, 0.3f);
    // A setting of path p lies at 3 * p plus 0 for gain, 1 for pan and 2 for delay, so path 1's
    // pan is parameter 4.
    EXPECT_EQ(node.mixingEffect()->getParameter(4), 0.25f);
    EXPECT_EQ(node.mixingEffect()->getParameter(5), 0.5f);
    EXPECT_EQ(node.getGain(1), 0.3f);
    EXPECT_EQ(node.getGain(0), 1.0f);

    // Paths other than 0 and 1 read nothing and write nothing.
    for (int path : {-1, 2}) {
        node.setGain(path, 0.2f);
        node.setPan(path, 0.2f);
        node.setDelay(path, 0.2f);
        node.setPathEnabled(path, false);
        EXPECT_EQ(node.getGain(path), 0.0f);
        EXPECT_EQ(node.getPan(path), 0.0f);
        EXPECT_EQ(node.getDelay(path), 0.0f);
        EXPECT_FALSE(node.isPathEnabled(path));
    }
    // Path 1's values are those set before the loop, so the writes to paths -1 and 2 changed
    // neither path.
    const float expected[] = {1.0f, 0.5f, 0.0f, 0.3f, 0.25f, 0.5f};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(node.mixingEffect()->getParameter(i), expected[i]) << i;
    EXPECT_TRUE(node.isPathEnabled(0) && node.isPathEnabled(1));

    node.setGain(0, 0.4f);
    // Linking at once copies path 0's gain to path 1, replacing 0.3 with 0.4. From then on a write
    // to either path sets both.
    node.setGainLinked(true);
    EXPECT_EQ(node.getGain(1), 0.4f);
    node.setGain(1, 0.7f);
    EXPECT_EQ(node.getGain(0), 0.7f);
    EXPECT_EQ(node.getGain(1), 0.7f);
    // Unlinking keeps the current values; path 1 stays at 0.7 while path 0 moves on its own.
    node.setGainLinked(false);
    node.setGain(0, 0.1f);
    EXPECT_EQ(node.getGain(1), 0.7f);
}

TEST(SplitterNode, SwitchCodesReadAsPositionsAndMidiSetsThem) {
    Splitter node;
    struct Normalized {
        int32_t index;
        float stored, position;
    };
    // Stored codes 0, 0.001 and 0.002 read as positions 0, 0.5 and 1. Values between them go to
    // the nearest code and halves go up: 0.0004 reads as 0, 0.0005 as 0.5 and 0.0015 as 1. NaN
    // reads as 0. Parameter 2 is no switch, so 0.37 comes back unchanged.
    for (const Normalized& c : {Normalized{0, 0.0004f, 0.0f}, Normalized{0, 0.0005f, 0.5f}, Normalized{0, 0.001f, 0.5f},
                                Normalized{0, 0.0015f, 1.0f}, Normalized{1, 0.002f, 1.0f}, Normalized{1, kNaN, 0.0f},
                                Normalized{2, 0.37f, 0.37f}}) {
        node.setParameter(c.index, c.stored);
        EXPECT_EQ(node.getNormalizedParameter(c.index), c.position) << c.index << " = " << c.stored;
    }

    CountingObserver observer;
    node.addObserver(&observer);
    struct Controller {
        int32_t parameter, value;
        float stored;
    };
    // The 128 controller values split into three ranges for a switch: up to 41, 42 to 85, and from
    // 86. Parameter 2 takes the plain fraction, 64 / 127 = 0.503937.
    for (const Controller& c : {Controller{0, 41, 0.0f}, Controller{0, 42, 0.001f}, Controller{0, 85, 0.001f},
                                Controller{0, 86, 0.002f}, Controller{1, 127, 0.002f}, Controller{2, 64, 0.503937f}}) {
        // Each parameter gets a controller number of its own, 20 to 22, so one message can't set
        // two of them.
        node.setCcMapping(20 + c.parameter, c.parameter);
        node.onMidiCc(20 + c.parameter, c.value);
        EXPECT_NEAR(node.getParameter(c.parameter), c.stored, 1e-6f) << "parameter " << c.parameter << ", CC " << c.value;
    }
    // One change for each of the six messages, including the one with value 85, which stores the
    // 0.001 that was already there.
    EXPECT_EQ(observer.changes, 6);

    // Binds slot 3 to parameter 0. Automation brings a position and not a stored code, so 0.5
    // stores 0.001. Slot 4 is bound to nothing and answers false.
    node.setAutomationSlot(3, 0);
    EXPECT_TRUE(node.applyAutomation(3, 0.5f));
    EXPECT_EQ(node.getParameter(0), 0.001f);
    EXPECT_TRUE(node.applyAutomation(3, kNaN));
    EXPECT_EQ(node.getParameter(0), 0.0f);
    EXPECT_FALSE(node.applyAutomation(4, 0.9f));
    EXPECT_EQ(node.getNumMidiParameters(), 4);
    // The observer is declared after the node and destroyed before it, so it has to be removed
    // first.
    node.removeObserver(&observer);
}

TEST(SplitterNode, ParameterIndexesOutsideTheSplitNeverReachTheEffect) {
    FakeDualPath d;
    // Drops the format and tempo calls from the setup, so that an empty list means that no index
    // got through.
    d.split->calls.clear();
    for (int32_t index : {-1, 4, 1000}) {
        d.node->setParameterLocked(index, 0.5f);
        EXPECT_EQ(d.node->getParameterValue(index), 0.0f);
        EXPECT_EQ(d.node->getParameterText(index), L"");
        EXPECT_EQ(d.node->getParameterName(index), L"");
    }
    EXPECT_TRUE(d.split->calls.empty()) << d.split->names()[0];
    // The last valid index does arrive, which shows that the empty list above wasn't due to a deaf
    // fake.
    d.node->setParameterLocked(3, 0.5f);
    EXPECT_EQ(d.split->names(), std::vector<std::string>{"setParameter(3)"});
}

// Path A at channel c and path B at c + 2, for two channels and for one;
// each path chain reads its split and writes its own buffers, and the mix
// reads the four.
TEST(SplitterNode, PathsLieAtCAndCPlusTwo) {
    for (int channels : {2, 1}) {
        SCOPED_TRACE(std::to_string(channels) + " channel(s)");
        FakeDualPath d;
        Recorder recorder;
        d.path(0).insert(0, new FakeNode("A", 1.0f, 1.0f, true, &recorder));
        d.path(1).insert(0, new FakeNode("B", 1.0f, 2.0f, true, &recorder));
        Block b(channels, 64, 1.0f);
        AudioBuffers buffers = b.buffers();
        // Path A gives 2 and path B gives 12, so each channel must come out as 14.
        ASSERT_TRUE(d.node->process(buffers));
        // A: 1 + 1, B: 10 + 2.
        for (int c = 0; c < channels; ++c)
            EXPECT_EQ(b.out[static_cast<size_t>(c)][63], 14.0f);
        ASSERT_EQ(d.split->seen.size(), 1u);
        ASSERT_EQ(recorder.calls.size(), 2u);
        EXPECT_EQ(d.split->seen[0].channels, channels);
        // The paths run last to first.
        EXPECT_EQ(recorder.calls[0].tag, "B");
        // Path B's chain must read split output 2 even for one channel, where a packed layout
        // would put it at 1.
        EXPECT_EQ(recorder.calls[0].input, d.split->seen[0].outputs[2]);
        EXPECT_EQ(recorder.calls[1].input, d.split->seen[0].outputs[0]);
        EXPECT_EQ(recorder.calls[0].channels, channels);
        ASSERT_EQ(d.mix->seen.size(), 1u);
        // The mix must read what the chains wrote. Reading the split's own buffers would skip the
        // nodes in the paths.
        EXPECT_EQ(d.mix->seen[0].inputs[0], recorder.calls[1].output);
        EXPECT_EQ(d.mix->seen[0].inputs[2], recorder.calls[0].output);
        EXPECT_NE(d.mix->seen[0].inputs[0], d.split->seen[0].outputs[0]);
    }
}

TEST(SplitterNode, PathsThatDoNotProcessPassTheirSplitAndDisabledOnesAreSilent) {
    struct Case {
        const char* what;
        bool pathZeroAnswers;
        bool pathOneEnabled;
        bool processed;
        float left;  // input 1: path A 1 (+1 when its node runs), path B 10
    };
    const Case cases[] = {
        {"both paths pass", true, true, true, 2.0f + 10.0f},
        {"path 0 reports false", false, true, false, 1.0f + 10.0f},
        {"path 1 disabled", true, false, true, 2.0f},
        {"path 0 false, path 1 disabled", false, false, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDualPath d;
        Recorder recorder;
        d.path(0).insert(0, new FakeNode("A", 1.0f, 1.0f, c.pathZeroAnswers, &recorder));
        // Path B's node reports false in every case, so the node's answer depends on path 0 alone.
        // Its split still sounds: the first case expects 2 + 10 = 12.
        d.path(1).insert(0, new FakeNode("B", 1.0f, 0.0f, false, &recorder));
        // A disabled path is silent and doesn't pass its split: the third case expects 2, not 12.
        d.node->setPathEnabled(1, c.pathOneEnabled);
        Block b(2, 64, 1.0f);
        AudioBuffers buffers = b.buffers();
        EXPECT_EQ(d.node->process(buffers), c.processed);
        EXPECT_EQ(recorder.calls.size(), c.pathOneEnabled ? 2u : 1u) << "a disabled path's chain is not run";
        // The mix runs even when neither path processed; just the write to the caller's outputs is
        // left out.
        ASSERT_EQ(d.mix->seen.size(), 1u) << "the mix runs on";
        if (c.processed)
            EXPECT_EQ(b.left(), c.left);
        else
            EXPECT_EQ(b.left(), Block::kSentinel) << "no path processed: the outputs stay as they were";
    }
}

// What the processing tree may bring: more than two channels, blocks longer
// than the format's, a missing path, nothing at all.
TEST(SplitterNode, ToleratesEveryShapeOfBlock) {
    {
        // 200 frames with a block size of 64 are split in four passes: 64 + 64 + 64 + 8. Frame 199
        // lies in the short last one, so checking it shows that the remainder is processed too.
        FakeDualPath d(64);
        d.path(0).insert(0, new FakeNode("A", 1.0f, 1.0f));
        Block b(3, 200, 1.0f);
        AudioBuffers buffers = b.buffers();
        ASSERT_TRUE(d.node->process(buffers));
        for (const auto& seen : d.split->seen)
            EXPECT_LE(seen.frames, 64);
        EXPECT_EQ(d.split->seen.size(), 4u);
        EXPECT_EQ(b.out[0][199], 12.0f);
        EXPECT_EQ(b.out[1][0], 12.0f);
        EXPECT_EQ(b.out[2][100], 1.0f) << "a third channel passes through";
        // The block has three channels, but the effect is handed two.
        EXPECT_EQ(d.split->seen[0].channels, 2);
    }
    {
        // Mid preset load or clearing: a missing path is an empty one.
        FakeDualPath d;
        d.path(0).insert(0, new FakeNode("A", 1.0f, 1.0f));
        // The missing path B still passes its split, so the output is 2 + 10 = 12.
        d.node->remove(1);
        Block b(2, 32, 1.0f);
        AudioBuffers buffers = b.buffers();
        EXPECT_TRUE(d.node->process(buffers));
        EXPECT_EQ(b.left(), 12.0f);
        d.node->remove(0);
        b.fill(1.0f);
        buffers = b.buffers();
        // With both paths gone nothing processes and the answer is false, yet the mix has run a
        // second time.
        EXPECT_FALSE(d.node->process(buffers));
        EXPECT_EQ(d.mix->seen.size(), 2u);
    }
    {
        FakeDualPath d;
        d.path(0).insert(0, new FakeNode("A", 1.0f, 1.0f));
        Block empty(2, 0);
        AudioBuffers buffers = empty.buffers();
        EXPECT_FALSE(d.node->process(buffers));
        d.node->deactivate();
        Block b(2, 16, 1.0f);
        buffers = b.buffers();
        EXPECT_FALSE(d.node->process(buffers));
        // Covers both calls above: neither a block of no frames nor a deactivated node gets as far
        // as the splitting effect.
        EXPECT_TRUE(d.split->seen.empty());
        EXPECT_EQ(b.left(), Block::kSentinel);
    }
}

// A format passes on only what changed: no rate, no re-preparation for a
// tempo change or a new block size; a format of no channels is ignored.
TEST(SplitterNode, FormatsPassOnOnlyWhatChanged) {
    zorv::test::SampleRateScope rate(44100.0f);
    FakeDualPath d;  // formatted at 48 kHz
    // Returns the calls and clears them, so each expectation covers just what happened since the
    // one before.
    auto seen = [&](FakeFx* fx) {
        std::vector<std::string> names = fx->names();
        fx->calls.clear();
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(seen(d.split), (Names{"setTempo(120)", "setSampleRate(48000)"}));
    EXPECT_EQ(seen(d.mix), (Names{"setTempo(120)", "setSampleRate(48000)"}));
    // The rate stays at 48000 in both formats, so no setSampleRate may follow. The tempo is sent
    // with each of them, even the second time with the same 90.
    for (const AudioFormat& format : {AudioFormat{48000, 64, 2, 90.0}, AudioFormat{48000, 4096, 1, 90.0}}) {
        d.node->setAudioFormat(format);
        EXPECT_EQ(seen(d.split), Names{"setTempo(90)"});
        EXPECT_EQ(seen(d.mix), Names{"setTempo(90)"});
    }
    // The new rate and tempo are dropped together with the zero channel count, and the path keeps
    // the block size of 4096 from the format before.
    d.node->setAudioFormat({96000, 0, 0, 60.0});
    EXPECT_TRUE(seen(d.split).empty());
    EXPECT_TRUE(seen(d.mix).empty());
    EXPECT_EQ(dynamic_cast<CFxs&>(d.path(0)).getAudioFormat().blockSize, 4096);
}

// With the real effects and the node's own start values, once their
// switch-on fades are over: routing to both, path 0 one unity node, path 1
// empty. Both paths sound at full gain, 10^(5.995 / 20) = 1.9942 of their
// mono sum, half of it on each side: +6.0 dB for a mono input, +12.0 dB for
// an equal stereo one.
TEST(SplitterNode, ANewDualPathPlaysBothPathsAtFullGain) {
    zorv::test::SampleRateScope rate(44100.0f);
    struct Case {
        int channels;
        float gain;
    };
    // Each path puts half of 1.9942 times the mono sum on each side. For one channel the sum is
    // the input, so two paths give 1.9942; for two equal channels it is twice the input, which
    // gives 3.9884.
    for (const Case& c : {Case{1, 1.9942f}, Case{2, 3.9884f}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channel(s)");
        Splitter node;
        node.setAudioFormat({44100, 512, c.channels, 120.0});
        node.activate();
        // One path needs a node that reports processing, because process answers false when
        // neither does.
        dynamic_cast<AudioProcessorGroup&>(*node.at(0)).insert(0, new FakeNode("unity", 1.0f, 0.0f));
        Block b(c.channels, 512, 0.25f);
        // Eight blocks of 512 are 4096 frames, about 93 ms at 44.1 kHz. The check below reads the
        // very last frame, when the fades are over.
        for (int i = 0; i < 8; ++i) {
            b.fill(0.25f);
            AudioBuffers buffers = b.buffers();
            ASSERT_TRUE(node.process(buffers));
        }
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR(b.out[static_cast<size_t>(ch)][511] / 0.25f, c.gain, 1e-4f);
    }
}

// The audio thread's work allocates and logs nothing while the block length
// goes from 1 to 4096 (and past it), in every split mode.
TEST(SplitterNode, ProcessAllocatesNothing) {
    zorv::test::SampleRateScope rate(48000.0f);
    Splitter node;
    node.setAudioFormat({48000, 4096, 2, 120.0});
    node.activate();
    Recorder recorder;
    dynamic_cast<AudioProcessorGroup&>(*node.at(1)).insert(0, new FakeNode("B", 0.5f, 0.0f, true, &recorder));
    // Longer than the format's 4096 frames, so the longest block can't be handled in one pass.
    Block b(2, 5000, 0.1f);
    // The stored codes of the three positions of switch 0.
    for (float mode : {0.0f, 0.001f, 0.002f}) {
        node.setParameter(0, mode);
        // Lengths go down as well as up, so buffers resized to fit each block would show as
        // allocations.
        for (int frames : {1, 17, 64, 1000, 4096, 333, 5000, 2048}) {
            for (auto& in : b.in)
                in.resize(frames);
            for (auto& out : b.out)
                out.resize(frames);
            b.fill(0.1f);
            AudioBuffers buffers = b.buffers();
            // Declared after the resizing and filling above, so that the test's own work on the
            // buffers isn't counted.
            AllocationGuard guard;
            ASSERT_TRUE(node.process(buffers));
        }
    }
}

TEST(MixerNode, ParametersAreTheSplittersMixSettings) {
    Splitter splitter;
    Mixer mixer(&splitter);
    EXPECT_TRUE(mixer.isMixer());
    EXPECT_FALSE(mixer.isSplitter());
    EXPECT_EQ(mixer.getName(), "VESK.Mixer");
    EXPECT_EQ(mixer.getSplitter(), &splitter);
    // Constructing the mixer sets the link in both directions.
    EXPECT_EQ(splitter.getMixer(), &mixer);
    // Six mix settings and the link switch; the switch is left out of the MIDI parameters.
    EXPECT_EQ(mixer.getNumParameters(), 7);
    EXPECT_EQ(mixer.getNumMidiParameters(), 6);

    struct Case {
        int32_t index;
        float value;
        // Reads the value back through the splitter's own getter, so a setting that lands on the
        // wrong path or kind shows up.
        float (*read)(const Splitter&);
    };
    const Case cases[] = {
        {0, 0.3f, [](const Splitter& s) { return s.getGain(0); }},
        {1, 0.2f, [](const Splitter& s) { return s.getPan(0); }},
        {2, 0.6f, [](const Splitter& s) { return s.getDelay(0); }},
        {3, 0.4f, [](const Splitter& s) { return s.getGain(1); }},
        {4, 0.9f, [](const Splitter& s) { return s.getPan(1); }},
        {5, 1.0f, [](const Splitter& s) { return s.getDelay(1); }},
    };
    for (const Case& c : cases) {
        mixer.setParameterLocked(c.index, c.value);
        EXPECT_EQ(c.read(splitter), c.value) << c.index;
        EXPECT_EQ(mixer.getParameterValue(c.index), c.value) << c.index;
        EXPECT_EQ(mixer.getParameterText(c.index), splitter.mixingEffect()->getParameterText(c.index)) << c.index;
    }
    // The value is dropped and the 0.3 from the table stays, where clamping would give 1.
    mixer.setParameterLocked(0, 1.2f);  // the splitter keeps its range
    EXPECT_EQ(splitter.getGain(0), 0.3f);
    // The switch turns on above 0.5: exactly 0.5 leaves it off and 0.51 turns it on. It then reads
    // back as 1, not as the value written.
    mixer.setParameterLocked(6, 0.5f);
    EXPECT_FALSE(splitter.isGainLinked());
    mixer.setParameterLocked(6, 0.51f);
    EXPECT_TRUE(splitter.isGainLinked());
    EXPECT_EQ(mixer.getParameterValue(6), 1.0f);
    // Turning the link on copied path 0's 0.3 over the 0.4 that the table had set for path 1.
    EXPECT_EQ(splitter.getGain(1), 0.3f);

    for (int32_t index : {-1, 7, 32}) {
        mixer.setParameterLocked(index, 0.77f);
        EXPECT_EQ(mixer.getParameterValue(index), 0.0f);
        EXPECT_EQ(mixer.getParameterText(index), L"");
        EXPECT_EQ(mixer.getParameterName(index), L"");
    }
    const float after[] = {0.3f, 0.2f, 0.6f, 0.3f, 0.9f, 1.0f};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(splitter.mixingEffect()->getParameter(i), after[i]) << i;
    const wchar_t* names[] = {L"Ch1 Gain", L"Ch1 Pan", L"Ch1 Delay", L"Ch2 Gain", L"Ch2 Pan", L"Ch2 Delay", L"Link"};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(mixer.getParameterName(i), names[i]);

    Block b(2, 16, 1.0f);
    AudioBuffers buffers = b.buffers();
    // Even when active the mixer processes nothing: it answers false and leaves the outputs alone,
    // since the mixing takes place in the splitter.
    mixer.activateAndNotify(0);
    EXPECT_FALSE(mixer.process(buffers));
    EXPECT_EQ(b.left(), Block::kSentinel);
}

TEST(MixerNode, MidiSetsThroughTheTableAndAutomationPassesTheValue) {
    Splitter splitter;
    Mixer mixer(&splitter);
    mixer.setCcMapping(7, 3);
    mixer.onMidiCc(7, 64);
    // Parameter 3 is path 1's gain. The expected value is divided as double and then narrowed,
    // because the comparison is exact.
    EXPECT_EQ(splitter.getGain(1), static_cast<float>(64 / 127.0));
    // Slot 2 is bound to parameter 1, path 0's pan. Slot 5 has no binding, so automating it
    // answers false.
    mixer.setAutomationSlot(2, 1);
    EXPECT_TRUE(mixer.applyAutomation(2, 0.3f));
    EXPECT_EQ(splitter.getPan(0), 0.3f);
    EXPECT_FALSE(mixer.applyAutomation(5, 0.3f));
}

// A mixer made before its splitter (a preset reader does so) reads 0 and sets
// nothing; a splitter clears its mixer's link when it goes, and a new mixer
// takes the link from an older one.
TEST(MixerNode, LinkToItsSplitterNeverDangles) {
    Mixer unlinked;
    unlinked.setParameterLocked(0, 0.5f);
    EXPECT_EQ(unlinked.getParameterValue(0), 0.0f);
    EXPECT_EQ(unlinked.getParameterText(0), L"");

    // On the heap so that it can be deleted while a mixer is still linked to it.
    auto* splitter = new Splitter;
    unlinked.setSplitter(splitter);
    unlinked.setParameterLocked(0, 0.5f);
    EXPECT_EQ(splitter->getGain(0), 0.5f);
    {
        // A splitter has one mixer at a time. Linking the newer one clears the older one's
        // pointer, which would otherwise outlive the splitter unnoticed.
        Mixer newer(splitter);
        EXPECT_EQ(unlinked.getSplitter(), nullptr);
        EXPECT_EQ(splitter->getMixer(), &newer);
    }
    // The newer mixer cleared the splitter's pointer when its scope ended, and the older link
    // doesn't come back.
    EXPECT_EQ(splitter->getMixer(), nullptr);
    Mixer last(splitter);
    delete splitter;
    EXPECT_EQ(last.getSplitter(), nullptr);
    EXPECT_EQ(last.getParameterValue(0), 0.0f);
    // Must cope with the cleared link, as the splitter is already deleted.
    last.refresh();
}

}  // namespace
