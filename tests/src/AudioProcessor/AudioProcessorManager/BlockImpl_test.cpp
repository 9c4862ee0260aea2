/*
 * Tests one BlockImpl at a time: that its calls reach the wrapped effect, and what the block does
 * by itself, namely bounds checks, the learn flag, the channel limit and the spectrum. The effects
 * come from a test registry and leave their last arguments in FxRecord. That record is shared
 * between effects, so the fixture clears it first, and some tests plant -1 in it to prove that a
 * call never arrived. The spectrum tests must play blocks first, as a snapshot exists only from
 * the eleventh on.
 */
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "tests/src/AudioProcessor/AudioProcessorManager/ManagerRig.h"
#include "tests/support/RegistryScope.h"
#include "tests/support/Signals.h"
#include "tests/support/juce/LogCapture.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using qz::zorv::BlockImpl;
using qz::zorv::IBlock;
using zorv::test::FxRecord;
using zorv::test::HostBlock;
using zorv::test::LogCapture;
using zorv::test::RegistryScope;

namespace {

constexpr const char* kRecording = "zorv.noisegate";
constexpr const char* kLearning = "zorv.toneMatching";
const AudioFormat kFormat{48000, 0, 2, 120.0};

class Blocks : public testing::Test {
protected:
    Blocks() { FxRecord::reset(); }

    // Runs blocks of the given lengths through the block.
    void play(BlockImpl& block, const std::vector<int>& lengths, const std::vector<float>* signal = nullptr) {
        // Each length is one process call with its own host buffers; only the block's inner state
        // carries over.
        for (int n : lengths) {
            HostBlock host(2, n);
            // The signal starts again at its first sample for every block, so equal lengths give
            // equal blocks. It must hold at least as many samples as the longest one.
            if (signal)
                for (FloatBuffer& channel : host.in)
                    for (int i = 0; i < n; ++i)
                        channel[i] = (*signal)[static_cast<size_t>(i)];
            AudioBuffers b = host.buffers();
            ASSERT_TRUE(block.process(b));
        }
    }

    RegistryScope registry{zorv::test::managerRegistry()};
    LogCapture log;
};

TEST_F(Blocks, ForwardTheBlockOperationsToTheEffect) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kRecording, &kFormat);
    EXPECT_EQ(block->getId(), kRecording);
    EXPECT_EQ(block->getName(), kRecording);
    EXPECT_EQ(block->getNumParameters(), 64);
    block->setParameter(3, 0.7f);
    EXPECT_FLOAT_EQ(block->getParameter(3), 0.7f);
    EXPECT_FLOAT_EQ(block->getEffect()->getParameter(3), 0.7f);
    EXPECT_EQ(block->getParameterText(3), "7.0");

    EXPECT_FALSE(block->isActive());
    block->activate();
    EXPECT_TRUE(block->isActive());
    EXPECT_TRUE(FxRecord::current().enabled);
    block->deactivate();
    EXPECT_FALSE(block->isActive());
    EXPECT_FALSE(FxRecord::current().enabled);

    EXPECT_FALSE(block->isFlagged());
    block->setFlag();
    EXPECT_TRUE(block->isFlagged());
    block->clearFlag();
    EXPECT_FALSE(block->isFlagged());

    FloatBuffer out;
    out.resize(4);
    // Sizes are in bytes: 8 bytes are the two floats read below.
    EXPECT_EQ(block->getDataSize(3), 8);
    EXPECT_TRUE(block->readData(3, out, 64));
    EXPECT_EQ(out[0], 0.625f);
    EXPECT_EQ(out[1], -1.5f);
    FloatBuffer one;
    one.resize(1);
    one[0] = 9.0f;
    // The size argument alone would allow the read; the block must also check the room in the
    // caller's buffer and leave its content alone.
    EXPECT_FALSE(block->readData(3, one, 64)) << "8 bytes do not fit the caller's one float";
    EXPECT_EQ(one[0], 9.0f);
    // Here the buffer is large enough, but the limit of 4 bytes is below the 8 needed.
    EXPECT_FALSE(block->readData(3, out, 4));
    // No real call leaves -1, so finding it afterwards shows that the effect was not asked.
    FxRecord::current().lastMeterSize = -1;
    EXPECT_FALSE(block->readData(3, out, -1));
    EXPECT_EQ(FxRecord::current().lastMeterSize, -1) << "a negative size reaches nothing";

    uint8_t bytes[12] = {};
    EXPECT_EQ(block->getCopyDataSize(5), 12);
    EXPECT_EQ(block->getChannelDataSize(5, 0), 12);
    EXPECT_TRUE(block->copyData(5, bytes, 12));
    EXPECT_EQ(bytes[11], 11);
    // A size below the full 12 bytes is passed on as given, neither refused nor raised.
    block->copyChannelData(5, bytes, 6, 0);
    EXPECT_EQ(FxRecord::current().lastCopySize, 6);
    EXPECT_TRUE(block->setData(5, bytes, 12));
    EXPECT_EQ(FxRecord::current().lastSetSize, 12);
    block->setChannelData(5, bytes, 4, 0);
    EXPECT_EQ(FxRecord::current().lastSetSize, 4);
    FxRecord::current().lastCopySize = FxRecord::current().lastSetSize = -1;
    EXPECT_FALSE(block->copyData(5, bytes, -4));
    EXPECT_FALSE(block->setData(5, bytes, -4));
    EXPECT_EQ(FxRecord::current().lastCopySize, -1) << "a negative size reaches nothing";
    EXPECT_EQ(FxRecord::current().lastSetSize, -1);
}

TEST_F(Blocks, IndexesOutsideTheParametersAreLoggedAndIgnored) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kRecording);
    block->setParameter(0, 0.5f);
    // 64 is the first index past the end. INT_MIN and INT_MAX show that the check itself holds at
    // the limits of int.
    for (int index : {64, 65, -1, INT_MIN, INT_MAX}) {
        log.clear();
        block->setParameter(index, 0.9f);
        EXPECT_TRUE(log.contains("try set parameter index " + std::to_string(index) + " out of bound (64)"));
        EXPECT_EQ(block->getParameter(index), 0.0f);
        EXPECT_TRUE(log.contains("try get parameter value of index " + std::to_string(index) + " out of bound (64)"));
        EXPECT_EQ(block->getParameterText(index), "!!!");
        EXPECT_TRUE(log.contains("try get param value string, index " + std::to_string(index) + " out of bound"));
    }
    // An index that was wrapped or clamped to 0 would have overwritten this with 0.9.
    EXPECT_EQ(block->getParameter(0), 0.5f);
}

TEST_F(Blocks, TheToneMatchingCommandChannelSetsTheLearnFlag) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kLearning, &kFormat);
    struct Step {
        int index;
        float value;
        bool learning;
    };
    // On parameter 0, 0.2 starts learning; 0.15, 0.25 and 0 end it; 0.3 leaves it as it was, shown
    // once while on and once while off. 0.2019 still counts as 0.2, so the match is not exact.
    // Parameter 1 never touches the flag, even with a value that would end learning on parameter
    // 0.
    const Step steps[] = {{0, 0.2f, true},   {0, 0.3f, true},  {0, 0.15f, false}, {0, 0.2f, true},
                          {1, 0.15f, true},  {0, 0.25f, false}, {0, 0.3f, false}, {0, 0.2019f, true},
                          {0, 0.0f, false}};
    for (const Step& s : steps) {
        block->setParameter(s.index, s.value);
        EXPECT_EQ(block->isLearning(), s.learning) << s.index << " = " << s.value;
    }
    const std::unique_ptr<BlockImpl> other = BlockImpl::create(kRecording);
    other->setParameter(0, 0.2f);
    EXPECT_FALSE(other->isLearning()) << "only tone matching has a command channel";
}

TEST_F(Blocks, WhileLearningTheEffectHearsTheChainsDryInput) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kLearning, &kFormat);
    HostBlock host(2, 32);
    HostBlock dry(2, 32);
    // The fourth member carries the chain's dry input, which the effect normally receives as its
    // auxiliary signal.
    AudioBuffers b{2, host.in.data(), host.out.data(), dry.in.data()};
    ASSERT_TRUE(block->process(b));
    EXPECT_EQ(FxRecord::current().lastInput, host.in[0].data());
    EXPECT_EQ(FxRecord::current().lastAux, dry.in[0].data());
    block->setParameter(0, 0.2f);
    ASSERT_TRUE(block->process(b));
    // Pointers are compared, so this shows the dry buffer itself is handed over as the main input,
    // not a copy.
    EXPECT_EQ(FxRecord::current().lastInput, dry.in[0].data());
}

TEST_F(Blocks, TheEffectGetsAtMostTwoChannelsAndTheRestPassThrough) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kRecording, &kFormat);
    // Four channels, of which the effect sees two. The block has to copy the other two itself, or
    // their output would never be filled.
    HostBlock host(4, 16);
    AudioBuffers b = host.buffers();
    ASSERT_TRUE(block->process(b));
    EXPECT_EQ(FxRecord::current().lastChannels, 2);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(host.out[static_cast<size_t>(c)][15], host.in[static_cast<size_t>(c)][15]) << c;
}

TEST_F(Blocks, TheSnapshotIsTakenEveryEleventhBlock) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create("Dummy", &kFormat);
    // Ten different lengths, 102 to 120, so the reported size tells which block was captured. It
    // is half the frame count: the eleventh block of 122 gives 61.
    std::vector<int> lengths;
    for (int k = 1; k <= 10; ++k)
        lengths.push_back(100 + 2 * k);
    play(*block, lengths);
    EXPECT_EQ(block->getDataSize(IBlock::kSpectrumKind), 0) << "none before the eleventh";
    play(*block, {122});
    EXPECT_EQ(block->getDataSize(IBlock::kSpectrumKind), 61);
    // Ten more blocks leave the snapshot alone; the next one, with 300 frames, replaces it and
    // gives 150.
    play(*block, {200, 202, 204, 206, 208, 210, 212, 214, 216, 218});
    EXPECT_EQ(block->getDataSize(IBlock::kSpectrumKind), 61);
    play(*block, {300});
    EXPECT_EQ(block->getDataSize(IBlock::kSpectrumKind), 150);
    // A block of 6000 frames is cut to kSnapshotFrames, giving 2048 values instead of 3000.
    play(*block, std::vector<int>(11, 6000));
    EXPECT_EQ(block->getDataSize(IBlock::kSpectrumKind), BlockImpl::kSnapshotFrames / 2) << "at most 4096 kept";
}

TEST_F(Blocks, TheSpectrumIsAWindowedFftOfTheSnapshot) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create("Dummy", &kFormat);
    const int length = 1000;
    const std::vector<float> x = zorv::test::sine(1500.0, 48000.0, length, 0.5);
    play(*block, std::vector<int>(11, length), &x);

    FloatBuffer out;
    ASSERT_TRUE(block->readData(IBlock::kSpectrumKind, out, 0));
    // 1000 frames give 500 values, but the 512-point transform, the largest power of two that
    // fits, fills only 256 of them. The rest must be zero, not leftovers.
    ASSERT_EQ(out.size(), 500);
    for (int k = 256; k < 500; ++k)
        ASSERT_EQ(out[k], 0.0f) << k;

    // The reference: Hann over all 1000 samples, the DFT of the first 512.
    const int n = 512;
    // The window spans all 1000 samples although only the first 512 are transformed, so they hold
    // its rise and just past its peak. A window of 512 would give other values.
    std::vector<double> windowed(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        windowed[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * (0.5 - 0.5 * std::cos(2.0 * M_PI * i / (length - 1)));
    for (int k : {0, 16, 40}) {
        std::complex<double> sum = 0.0;
        for (int i = 0; i < n; ++i)
            sum += windowed[static_cast<size_t>(i)] * std::polar(1.0, -2.0 * M_PI * k * i / n);
        // Scaled by 1/(2n), here 1/1024, before the level is taken. std::norm is the squared
        // magnitude, hence the factor 10 and not 20 below.
        sum /= 2.0 * n;
        EXPECT_NEAR(out[k], 10.0 * std::log10(std::norm(sum)), 1e-3) << k;
    }
    // Bins are 48000 / 512 = 93.75 Hz apart, and 1500 / 93.75 = 16.
    EXPECT_GT(out[16], out[40] + 20.0f) << "the tone at 1500 Hz is bin 16";

    FloatBuffer again;
    // If reading applied the window to the stored snapshot, this second read would be windowed
    // twice and differ.
    ASSERT_TRUE(block->readData(IBlock::kSpectrumKind, again, 0));
    for (int k = 0; k < 256; ++k)
        ASSERT_EQ(again[k], out[k]) << "a second read windows a fresh copy";
}

TEST_F(Blocks, ASnapshotShorterThanFourGivesNoSpectrum) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create("Dummy", &kFormat);
    // Eleven blocks, so a snapshot does exist and its length of 3 alone is the reason for the
    // refusal.
    play(*block, std::vector<int>(11, 3));
    FloatBuffer out;
    out.resize(8);
    EXPECT_FALSE(block->readData(IBlock::kSpectrumKind, out, 0));
    // The buffer came in with 8 values; a refused spectrum empties it, so old values can't pass
    // for a result.
    EXPECT_EQ(out.size(), 0);
    play(*block, std::vector<int>(11, 1));
    EXPECT_FALSE(block->readData(IBlock::kSpectrumKind, out, 0));
}

TEST_F(Blocks, FormatsReachTheEffectOnlyWhenTheyChange) {
    const std::unique_ptr<BlockImpl> block = BlockImpl::create(kRecording, &kFormat);
    EXPECT_EQ(block->getAudioFormat(), kFormat);
    EXPECT_EQ(FxRecord::current().lastRate, 48000.0f) << "given the node's rate";
    EXPECT_EQ(block->getEffect()->getChannelCount(), 2);
    // Kept to show that the next format, which differs in tempo only, adds no rate call.
    const int rates = FxRecord::current().rateCalls;

    block->setAudioFormat({48000, 0, 2, 97.0});
    EXPECT_EQ(FxRecord::current().rateCalls, rates) << "a tempo change prepares nothing";
    EXPECT_EQ(FxRecord::current().lastTempo, 97.0f);
    block->setAudioFormat({44100, 0, 1, 97.0});
    EXPECT_TRUE(log.contains("Change fx zorv.noisegate channel to 1"));
    EXPECT_EQ(block->getEffect()->getChannelCount(), 1);
    EXPECT_EQ(FxRecord::current().lastRate, 44100.0f);
    log.clear();
    // Zero and negative channel counts must neither reach the effect nor log a change.
    block->setAudioFormat({44100, 0, 0, 97.0});
    block->setAudioFormat({44100, 0, -3, 97.0});
    EXPECT_EQ(block->getEffect()->getChannelCount(), 1) << "no channels: ignored";
    EXPECT_FALSE(log.contains("Change fx"));

    // Without a format the block keeps a default one, while its effect still has two channels.
    const std::unique_ptr<BlockImpl> unformatted = BlockImpl::create(kRecording);
    EXPECT_EQ(unformatted->getAudioFormat(), AudioFormat{});
    EXPECT_EQ(unformatted->getEffect()->getChannelCount(), 2);
}

TEST_F(Blocks, AnUnregisteredIdThrowsAndLeavesNothing) {
    try {
        BlockImpl::create("no.such.effect", &kFormat);
        // FAIL returns from the test instead of throwing, so the handler below sees only what
        // create threw.
        FAIL() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "invalid fxid");
    }
    // The id is logged before the lookup fails, which matters because the exception text does not
    // name it.
    EXPECT_TRUE(log.contains("create block of id no.such.effect"));
}

}  // namespace
