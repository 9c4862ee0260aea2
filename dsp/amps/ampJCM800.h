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
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// A JCM800 guitar amplifier: a 184 Hz input high-pass, a gain splitter whose
// bands carry the preamp gain and its voicing, two oversampled 12AX7 stages
// with a DC blocker and a low shelf between them (the second stage's drive
// raised by a switch), a presence splitter, the JCM800 tone stack, the master
// volume, supply sag, three speaker voicing filters and cabinet 20 cut to
// 512 taps. Registered as "JCM800".
class ampJCM800 final : public AmpModel {
public:
    static constexpr int32_t kPresence = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPreampVol = 5;
    static constexpr int32_t kStage2Boost = 6;  // unnamed switch: "Knob"

    ampJCM800();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        FiltThreeBand gainSplitter;  // tone table A
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        FiltBiQuad interStageShelf;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // tone table B
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad speakerHighShelf;
        FiltBiQuad speakerPeak58;
        FiltBiQuad speakerPeak100;
        CabSim cabinet;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    // The second stage's input gain and the master's target, as the next block plays them.
    float stage2InputGain() const noexcept { return stage2InputGain_.load(std::memory_order_relaxed); }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

    // The splitter tables as gains and crossover frequencies, and their
    // records at the listed rates (44100 first, then 32000).
    static const AmpToneRows& gainRows() noexcept;
    static const AmpToneRows& presenceRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> stage2InputGain_;
    std::atomic<float> masterTarget_{0.0f};
};
