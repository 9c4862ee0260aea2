#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpPushPull.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PotTaper.h"

// A clean amplifier played wholly at the base rate: an input DC blocker, the
// "Aural" voicing splitter, the preamp gain, a Transency high shelf and a
// Turbo low shelf on switches, a three-band EQ with a sweepable middle whose
// gains glide once per block, a gentle push-pull power stage, a DC blocker, a
// 200 Hz lift and a bank of eight fixed filters standing in for the speaker
// (no sag, no cabinet). Registered as "RedHead".
class ampRedhead final : public AmpModel {
public:
    static constexpr int32_t kTransency = 0;
    static constexpr int32_t kTurbo = 1;
    static constexpr int32_t kPreampVol = 2;
    static constexpr int32_t kAural = 3;
    static constexpr int32_t kBass = 4;
    static constexpr int32_t kMid = 5;
    static constexpr int32_t kMidFreq = 6;
    static constexpr int32_t kTreble = 7;

    static constexpr int kSpeakerFilters = 8;

    ampRedhead();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputDcBlock;
        FiltThreeBand aural;
        PotTaper preamp;
        FiltBiQuad transencyShelf;
        FiltBiQuad turboShelf;
        FiltBiQuad bass;  // the three EQ bands glide through setPeakSmoothed
        FiltBiQuad mid;
        FiltBiQuad treble;
        AmpPushPull power;
        FiltOnePole outputDcBlock;
        FiltBiQuad postPeak;
        std::array<FiltBiQuad, kSpeakerFilters> speaker;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    // The band targets in dB and the mid frequency in Hz, as the next block reads them.
    float bassTargetDb() const noexcept { return bassDb_.load(std::memory_order_relaxed); }
    float midTargetDb() const noexcept { return midDb_.load(std::memory_order_relaxed); }
    float trebleTargetDb() const noexcept { return trebleDb_.load(std::memory_order_relaxed); }
    float midFrequency() const noexcept { return midHz_; }
    float preampTarget() const noexcept { return preampTarget_.load(std::memory_order_relaxed); }

    static const AmpToneRows& auralRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> transency_{0.0f};
    std::atomic<float> turbo_{0.0f};
    std::atomic<float> preampTarget_{0.0f};
    std::atomic<float> bassDb_{0.0f};
    std::atomic<float> midDb_{0.0f};
    std::atomic<float> trebleDb_{0.0f};
    float midHz_ = 0.0f;
};
