/*
 * Drives a tuner node with synthetic tones and checks its readings, the audio it passes on and the
 * settings it hands to the tuner inside it. A test usually sets the format and activates the node
 * with prepared, then play cuts a signal into blocks and sends them through process. Results come
 * from the node's getters, or from the inner tuner through tunerOf. Settings and a new sample rate
 * reach that tuner only with a processed block, so some tests play 64 silent samples before they
 * look at it.
 */
#include "import/QzModel/TunerModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "dsp/pedals/dynamics/Tuner.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioBuffers;
using zorv::test::sine;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Input and output channels of one block, the outputs filled with a sentinel.
struct Block {
    std::vector<FloatBuffer> in, out;

    Block(int channels, int frames) : in(static_cast<size_t>(channels)), out(static_cast<size_t>(channels)) {
        for (int c = 0; c < channels; ++c) {
            in[static_cast<size_t>(c)].resize(frames);
            out[static_cast<size_t>(c)].resize(frames);
        }
        // The value 7 is not produced by the tests that look for it, so a 7 left in an output
        // means that nothing was written there.
        fillOutputs();
    }
    void fillOutputs() {
        for (FloatBuffer& b : out)
            for (int i = 0; i < b.size(); ++i)
                b[i] = 7.0f;
    }
    // Channel c holds the signal from pos on, scaled by c + 1.
    void load(const std::vector<float>& x, size_t pos) {
        // The different scales tell the channels apart: an output copied from the wrong input
        // would not match its own.
        for (size_t c = 0; c < in.size(); ++c)
            for (int i = 0; i < in[c].size(); ++i)
                in[c][i] = static_cast<float>(c + 1) * x[pos + static_cast<size_t>(i)];
    }
    // The record points into this block's vectors, so the block must outlive it and its channels
    // must not be resized while it is in use.
    AudioBuffers buffers() { return AudioBuffers{static_cast<int32_t>(in.size()), in.data(), out.data(), nullptr}; }
};

// Runs x through the node in blocks of `frames` on `channels` channels.
void play(TunerModel& node, const std::vector<float>& x, int frames, int channels = 1) {
    Block block(channels, frames);
    // Only whole blocks are played and a shorter rest is dropped: 44100 samples in blocks of 512
    // give 86 blocks and leave 68 samples unheard.
    for (size_t pos = 0; pos + static_cast<size_t>(frames) <= x.size(); pos += static_cast<size_t>(frames)) {
        block.load(x, pos);
        AudioBuffers b = block.buffers();
        // A failed assertion leaves play only; the calling test goes on with its next line.
        ASSERT_TRUE(node.process(b));
    }
}

TunerModel& prepared(TunerModel& node, int rate = 44100) {
    node.setAudioFormat({rate, 0, 2, 120.0});
    node.activate();
    return node;
}

// The cast to a reference throws std::bad_cast if the node holds another kind of tuner.
const Tuner& tunerOf(const TunerModel& node) { return dynamic_cast<const Tuner&>(*node.tuner()); }

TEST(TunerModel, NewNodeIsInactiveAndTouchesNothing) {
    TunerModel node;
    EXPECT_EQ(node.getName(), "TunerModel");
    EXPECT_EQ(node.getReference(), 440.0f);
    EXPECT_FALSE(node.isActive());
    EXPECT_FALSE(node.isEnabled());
    EXPECT_EQ(node.getNoteName(), L"C");
    EXPECT_EQ(node.getNoPitch(), 1.0f);

    Block block(2, 256);
    block.load(sine(440.0, 44100.0, 256), 0);
    AudioBuffers b = block.buffers();
    EXPECT_FALSE(node.process(b));
    for (const FloatBuffer& out : block.out)
        for (int i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 7.0f);

    // Active, but a record without channels: nothing written either.
    node.activate();
    AudioBuffers none{0, block.in.data(), block.out.data(), nullptr};
    EXPECT_FALSE(node.process(none));
    EXPECT_EQ(block.out[0][0], 7.0f);
}

TEST(TunerModel, ActiveNodeReadsChannelZeroAndPassesEveryChannel) {
    TunerModel node;
    prepared(node, 48000);
    // A bare tuner gets the same samples in one call that the node gets in 100 blocks of 480. No
    // rest is dropped, so the readings can be compared exactly, which also shows that they don't
    // depend on the block size.
    Tuner reference;
    reference.setSampleRate(48000.0f);
    const std::vector<float> x = sine(329.6, 48000.0, 48000, 0.3);
    play(node, x, 480, 3);
    reference.processMono(x.data(), 48000);

    EXPECT_EQ(node.getFrequency(), reference.getParameter(0));
    EXPECT_EQ(node.getCents(), reference.getParameter(1));
    EXPECT_EQ(node.getOctave(), reference.getParameter(2));
    EXPECT_EQ(node.getNoPitch(), 0.0f);
    EXPECT_EQ(node.getNoteName(), L"E");
    EXPECT_EQ(node.getNoteName(), reference.getParameterText(0));
    EXPECT_NEAR(node.getFrequency(), 329.6, 0.1);

    Block block(3, 480);
    block.load(x, 0);
    AudioBuffers b = block.buffers();
    ASSERT_TRUE(node.process(b));
    for (size_t c = 0; c < 3; ++c)
        for (int i = 0; i < 480; ++i)
            ASSERT_EQ(block.out[c][i], block.in[c][i]) << c;

    // Muting silences the first channel only.
    node.setEnabled(true);
    // Enabled means muted here: the node goes on processing, but channel 0 comes out as zeros.
    EXPECT_TRUE(node.isEnabled());
    block.fillOutputs();
    ASSERT_TRUE(node.process(b));
    for (int i = 0; i < 480; ++i) {
        ASSERT_EQ(block.out[0][i], 0.0f);
        ASSERT_EQ(block.out[1][i], block.in[1][i]);
        ASSERT_EQ(block.out[2][i], block.in[2][i]);
    }
}

TEST(TunerModel, LongBlocksReadAsTheirHalves) {
    TunerModel whole, halves;
    prepared(whole);
    prepared(halves);
    const std::vector<float> x = zorv::test::pluck(110.0, 44100.0, 20 * 4096, 0.5);
    // Both nodes have heard the same samples at the end of each round, so their readings must be
    // equal after every 4096 and not just at the end.
    for (size_t pos = 0; pos < x.size(); pos += 4096) {
        std::vector<float> piece(x.begin() + static_cast<std::ptrdiff_t>(pos),
                                 x.begin() + static_cast<std::ptrdiff_t>(pos + 4096));
        play(whole, piece, 4096);
        play(halves, piece, 2048);
        ASSERT_EQ(whole.getFrequency(), halves.getFrequency()) << pos;
        ASSERT_EQ(whole.getCents(), halves.getCents()) << pos;
        ASSERT_EQ(whole.getNoPitch(), halves.getNoPitch()) << pos;
    }
    EXPECT_EQ(whole.getNoteName(), L"A");
}

TEST(TunerModel, ReferenceIsCheckedStoredAndPassedOn) {
    TunerModel node;
    prepared(node);
    EXPECT_TRUE(node.setReference(442.0f));
    EXPECT_EQ(node.getReference(), 442.0f);
    play(node, sine(442.0, 44100.0, 44100, 0.5), 512);
    EXPECT_EQ(node.getNoteName(), L"A");
    EXPECT_LT(std::abs(node.getCents()), 1.0f);
    // The note table counts semitones from C0, so A4 is 4 * 12 + 9 = 57.
    EXPECT_EQ(tunerOf(node).notes()[57].frequency, 442.0f);

    for (const float bad : {0.0f, -440.0f, kNaN, std::numeric_limits<float>::infinity(), 399.0f, 481.0f}) {
        // A fresh capture for each value makes the count below that value's own single message.
        zorv::test::LogCapture log;
        EXPECT_FALSE(node.setReference(bad)) << bad;
        EXPECT_EQ(node.getReference(), 442.0f) << bad;
        EXPECT_EQ(log.count("reference A4"), 1) << bad;
    }
    // Another block gives a rejected value the chance to reach the tuner; its table must still be
    // built on 442.
    play(node, sine(442.0, 44100.0, 2048, 0.5), 512);
    EXPECT_EQ(tunerOf(node).notes()[57].frequency, 442.0f);
}

TEST(TunerModel, SettingsReachTheTunerAtTheNextBlock) {
    TunerModel node;
    prepared(node);
    node.selectScale(3);
    node.setReservedSetting(0);
    node.setMagnitudeThreshold(0.024f);
    node.setNormalisationFloor(0.3f);
    node.setReservedValue(0.5f);
    EXPECT_EQ(tunerOf(node).scaleKind(), 0);  // not before the block
    play(node, std::vector<float>(64, 0.0f), 64);
    EXPECT_EQ(tunerOf(node).scaleKind(), 3);
    // The tuner works with scaled values: 0.024 / 8 = 0.003 for the threshold and 0.3 / 2 = 0.15
    // for the floor.
    EXPECT_FLOAT_EQ(tunerOf(node).magnitudeThreshold(), 0.003f);
    EXPECT_FLOAT_EQ(tunerOf(node).normalisationFloor(), 0.15f);
    // In the just scale C4 lies a major sixth of 5/3 below A4: 440 * 3 / 5 = 264. Equal
    // temperament would give about 261.6.
    EXPECT_NEAR(tunerOf(node).notes()[48].frequency, 264.0, 0.01);  // just C4
}

TEST(TunerModel, OnlyANewRateReprepares) {
    TunerModel node;
    prepared(node, 44100);
    const std::vector<float> x = sine(246.9, 44100.0, 44100 + 2048, 0.5);
    play(node, std::vector<float>(x.begin(), x.begin() + 44100), 441);
    ASSERT_EQ(node.getNoPitch(), 0.0f);
    EXPECT_EQ(tunerOf(node).sampleRate(), 44100.0f);

    // Tempo and channel changes at the same rate keep the history: the next
    // analysis reads the tone as finely as before.
    node.setAudioFormat({44100, 0, 1, 97.0});
    play(node, std::vector<float>(x.begin() + 44100, x.end()), 2048);
    EXPECT_EQ(node.getNoPitch(), 0.0f);
    // The distance in cents; a tuner that had lost its history would have only these 2048 samples
    // to read from.
    EXPECT_LT(std::abs(1200.0 * std::log2(node.getFrequency() / 246.9)), 0.5);

    node.setAudioFormat({96000, 0, 1, 97.0});
    play(node, std::vector<float>(64, 0.0f), 64);
    EXPECT_EQ(tunerOf(node).sampleRate(), 96000.0f);
    EXPECT_EQ(tunerOf(node).decimation(), 8);
}

TEST(TunerModel, ProcessAllocatesNothing) {
    TunerModel node;
    prepared(node, 48000);
    const std::vector<float> x = sine(82.41, 48000.0, 48000, 0.5);
    Block block(2, 4096);
    // Taking up the rate may allocate, so it happens before the guard exists.
    play(node, std::vector<float>(64, 0.0f), 64);  // applies the rate
    node.setReference(445.0f);
    node.selectScale(0);
    // The loop calls process itself because play would allocate a Block under the guard. The
    // reference is changed just before, so the first guarded block runs with a new setting.
    zorv::test::AllocationGuard guard;
    for (size_t pos = 0; pos + 4096 <= x.size(); pos += 4096) {
        block.load(x, pos);
        AudioBuffers b = block.buffers();
        node.process(b);
    }
}

}  // namespace
