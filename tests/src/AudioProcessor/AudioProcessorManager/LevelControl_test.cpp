/*
 * Checks the level control, which scales host audio by a gain and keeps the output peaks, and the
 * signal path, which runs blocks it does not own. The level tests set a level, run one HostBlock
 * through process and compare the outputs with the known input ramp; outputs still at the sentinel
 * show channels that were not written. The path test relies on nested scopes: the registry
 * outlives the blocks, and the blocks outlive the path that points to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/LevelControlImpl.h"
#include "src/AudioProcessor/AudioProcessorManager/SigPathImpl.h"
#include "tests/src/AudioProcessor/AudioProcessorManager/ManagerRig.h"
#include "tests/support/RegistryScope.h"

using qz::audioprocessor::AudioBuffers;
using qz::audioprocessor::AudioFormat;
using qz::zorv::BlockImpl;
using qz::zorv::IBlock;
using qz::zorv::LevelControlImpl;
using qz::zorv::SigPathImpl;
using zorv::test::HostBlock;

namespace {

TEST(LevelControl, ScalesEveryChannelAndKeepsTheOutputPeaks) {
    LevelControlImpl level;
    EXPECT_EQ(level.getName(), "LevelControl");
    EXPECT_EQ(level.getLevel(), 0.0f);
    level.setLevel(-6.0f);
    // Levels are in decibels: 10^(-6 / 20) is about 0.501, so -6 roughly halves each sample.
    EXPECT_FLOAT_EQ(LevelControlImpl::gainOf(-6.0f), 0.50118723f);
    HostBlock host(2, 256);
    AudioBuffers b = host.buffers();
    ASSERT_TRUE(level.process(b));
    for (int c = 0; c < 2; ++c) {
        float peak = 0.0f;
        for (int i = 0; i < 256; ++i) {
            ASSERT_FLOAT_EQ(host.out[static_cast<size_t>(c)][i], 0.50118723f * HostBlock::input(c, i));
            peak = std::max(peak, std::fabs(host.out[static_cast<size_t>(c)][i]));
        }
        EXPECT_EQ(level.getPeak(c), peak) << "the largest output magnitude, " << c;
    }
    // Channel 0 climbs from 1/1024 - 0.25 to 256/1024 - 0.25 = 0, so its largest magnitude is the
    // negative first sample; without the absolute value the peak would come out as 0.
    EXPECT_FLOAT_EQ(level.getPeak(0), 0.50118723f * (0.25f - 1.0f / 1024.0f)) << "a negative peak counts";
    EXPECT_EQ(level.getPeak(2), 0.0f);
    EXPECT_EQ(host.in[0][255], HostBlock::input(0, 255)) << "the input stays";
}

TEST(LevelControl, LevelsPlayWithinTheKnobsRangeAndAreStoredAsGiven) {
    struct Case {
        float level;
        float gain;
    };
    // The gains show the range: 20 plays like 12 (10^(12 / 20) = 3.98) and -40 like -12 (0.251),
    // while NaN plays at unity.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), 1.0f}, {20.0f, 3.9810717f},
                          {-40.0f, 0.25118864f}, {12.0f, 3.9810717f}, {0.0f, 1.0f}};
    for (const Case& c : cases) {
        LevelControlImpl level;
        level.setLevel(c.level);
        HostBlock host(1, 4);
        AudioBuffers b = host.buffers();
        ASSERT_TRUE(level.process(b));
        // Input sample 3 is 4/1024 - 0.25, which is not zero, so the division gives back the gain.
        EXPECT_FLOAT_EQ(host.out[0][3] / HostBlock::input(0, 3), c.gain) << c.level;
        // NaN is unequal even to itself, so the comparison below could not hold for that case.
        if (!std::isnan(c.level)) {
            // The level is read back unclamped: 20 stays 20 although it plays as 12.
            EXPECT_EQ(level.getLevel(), c.level);
        }
    }
}

TEST(LevelControl, ProcessesEightChannelsAndLeavesTheRest) {
    LevelControlImpl level;
    level.setLevel(6.0f);
    // Two channels more than the eight that are processed.
    HostBlock host(10, 8);
    AudioBuffers b = host.buffers();
    ASSERT_TRUE(level.process(b));
    for (int c = 0; c < 8; ++c)
        EXPECT_NE(host.out[static_cast<size_t>(c)][0], HostBlock::kSentinel) << c;
    EXPECT_EQ(host.out[8][0], HostBlock::kSentinel);
    EXPECT_EQ(host.out[9][7], HostBlock::kSentinel);
    EXPECT_GT(level.getPeak(7), 0.0f);
    // An index outside the eight channels, above or below, answers 0.
    EXPECT_EQ(level.getPeak(8), 0.0f);
    EXPECT_EQ(level.getPeak(-1), 0.0f);
}

// A block that counts its destruction.
class CountedBlock : public BlockImpl {
public:
    // Keeps a reference that the destructor writes through, so the counter must outlive the block.
    CountedBlock(int& destroyed) : BlockImpl("Dummy", nullptr), destroyed_(destroyed) {}
    ~CountedBlock() override { ++destroyed_; }

private:
    int& destroyed_;
};

// Implements IBlock without deriving from BlockImpl, so that the path can be offered a block of a
// foreign kind, which it has to refuse.
class NotABlockImpl : public IBlock {
public:
    int32_t getNumParameters() override { return 0; }
    void setParameter(int32_t, float) override {}
    float getParameter(int32_t) override { return 0.0f; }
    std::string getId() const override { return "other"; }
    std::string getParameterText(int32_t) override { return ""; }
    bool isActive() const override { return false; }
    void activate() override {}
    void deactivate() override {}
    bool isFlagged() const override { return false; }
    void setFlag() override {}
    void clearFlag() override {}
    bool readData(int32_t, FloatBuffer&, int32_t) override { return false; }
    int32_t getDataSize(int32_t) override { return 0; }
    void copyChannelData(int32_t, uint8_t*, int32_t, int32_t) override {}
    bool copyData(int32_t, uint8_t*, int32_t) override { return false; }
    int32_t getChannelDataSize(int32_t, int32_t) override { return 0; }
    int32_t getCopyDataSize(int32_t) override { return 0; }
    void setChannelData(int32_t, const uint8_t*, int32_t, int32_t) override {}
    bool setData(int32_t, const uint8_t*, int32_t) override { return false; }
};

TEST(SigPath, HoldsBlocksItNeverDeletes) {
    zorv::test::RegistryScope registry{zorv::test::managerRegistry()};
    int destroyed = 0;
    {
        // Declared outside the path's scope, so the path ends first; the count is read between the
        // two ends to show that it deleted nothing.
        CountedBlock a(destroyed), b(destroyed), c(destroyed);
        {
            SigPathImpl path;
            EXPECT_TRUE(path.isActive());
            const AudioFormat format{96000, 0, 2, 99.0};
            path.setAudioFormat(format);
            path.insertBlock(&a, 0);
            path.insertBlock(&b, 1);
            // Inserting at 0 moves the others back: the order is now c, a, b.
            path.insertBlock(&c, 0);
            EXPECT_EQ(a.getAudioFormat(), format) << "the group's format, given on insertion";
            ASSERT_EQ(path.blockCount(), 3);
            EXPECT_EQ(path.blockAt(0), &c);
            // Swaps the two ends, giving b, a, c.
            path.exchangeBlocks(0, 2);
            EXPECT_EQ(path.blockAt(0), &b);
            EXPECT_EQ(path.blockAt(2), &c);
            EXPECT_EQ(path.blockAt(3), nullptr);
            EXPECT_EQ(path.blockAt(-1), nullptr);
            // Leaves b, c. The next three calls name positions outside the path (7, 9 and 9) and
            // must change nothing, so the count stays 2.
            path.removeBlock(1);
            path.removeBlock(7);
            path.exchangeBlocks(0, 9);
            path.insertBlock(&a, 9);
            EXPECT_EQ(path.blockCount(), 2);

            NotABlockImpl other;
            path.insertBlock(&other, 0);
            path.insertBlock(nullptr, 0);
            EXPECT_EQ(path.blockCount(), 2) << "only blocks of the processor";

            HostBlock host(2, 16);
            AudioBuffers buffers = host.buffers();
            EXPECT_TRUE(path.process(buffers));
            // Neither block left in the path changes the audio, so the last sample comes out as it
            // went in.
            EXPECT_EQ(host.out[0][15], host.in[0][15]);
        }
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
