#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpOversampling.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/Tonestack.h"

// A two-channel class-A head: a channel-set low shelf at the input, the
// preamp splitter (its table chosen by channel and rate), two oversampled
// quartic tube stages with a DC blocker and a channel-set high shelf between
// them, a DC blocker, the tone stack behind the stages, the master volume,
// three speaker voicing filters and cabinet 25. The channel switch rewrites
// both stages, both shelves, the splitter's table and the output level at
// once. Registered as "OrangeAD30".
class ampAD30 final : public AmpModel {
public:
    static constexpr int32_t kMaster = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kBass = 3;
    static constexpr int32_t kPreampVol = 4;
    static constexpr int32_t kChannel = 5;  // "Knob"

    static constexpr int kCabinet = 25;

    ampAD30();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputShelf;
        FiltThreeBand splitter;
        AmpOversampling oversampling;
        AudioNonLinearCurve stage1;
        FiltOnePole oversampledDcBlock;
        FiltBiQuad interStageShelf;
        AudioNonLinearCurve stage2;
        FiltOnePole dcBlock;
        Tonestack tonestack;
        PotTaper master;
        FiltBiQuad postHighShelf;
        FiltBiQuad lowPeak;
        FiltBiQuad lowMidDip;
        CabSim cabinet;
    };

    // The values one channel sets.
    struct Channel {
        float stage1Gain, stage1Offset;
        float stage2Gain, stage2Offset;
        float inputShelfHz;
        float interStageShelfDb;
        int32_t interStageShelfHz;  // where it acts, at the raised rate
        float outputGain;
    };
    static const Channel& lowChannel() noexcept;
    static const Channel& highChannel() noexcept;

    const Blocks& blocks() const noexcept { return blocks_; }
    bool highChannelOn() const noexcept { return high_; }
    float channelOutputGain() const noexcept { return channelGain_.load(std::memory_order_relaxed); }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // The listed rate whose tables the channels take (44100 until a prepare at 32000).
    float tableRate() const noexcept { return tableRate_; }

    // The splitter tables of a channel as gains and crossovers at a listed
    // rate, and their records (null at a rate without tables).
    static AmpToneRows channelRows(bool high, float rate) noexcept;
    static const float* channelTable(bool high, float rate) noexcept;

protected:
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    void applyChannel(bool high) noexcept;

    Blocks blocks_;
    bool high_ = true;
    float tableRate_ = 44100.0f;
    std::atomic<float> channelGain_;
    std::atomic<float> masterTarget_{0.0f};
};
