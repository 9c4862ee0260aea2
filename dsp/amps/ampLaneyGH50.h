#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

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

// A Laney GH50 guitar amplifier: a 154 Hz input high-pass, a preamp volume
// that glides like a master (a second pot law, ahead of the up-sampler)
// instead of a gain splitter, two oversampled 12AX7 stages whose drives a
// gain switch raises together, the JCM800's presence splitter, the JCM800
// tone stack, the master volume, supply sag, three speaker voicing filters
// and cabinet 3 at 512 taps. Registered as "LaneyGH50".
class ampLaneyGH50 final : public AmpModel {
public:
    static constexpr int32_t kPresence = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPreampVol = 5;
    static constexpr int32_t kGainSwitch = 6;  // unnamed: "Knob"

    ampLaneyGH50();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        PotTaper gain;  // "PreampVol", glided by applySmoothedGain
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // the JCM800's table B
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad speakerHighShelf;
        FiltBiQuad speakerPeak470;
        FiltBiQuad speakerPeak100;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    // The targets the next block glides toward.
    float gainTarget() const noexcept { return gainTarget_.load(std::memory_order_relaxed); }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

    // Stage drives with the gain switch off and on: first, then second stage.
    struct Drives {
        float stage1, stage2;
    };
    static Drives drives(bool switchOn) noexcept;
    static constexpr float kStage1Offset = 0.123f;
    static constexpr float kStage2Offset = 0.12f;

    // The presence records at 44100, then 32000 (the JCM800's table B).
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> gainTarget_{0.0f};
    std::atomic<float> masterTarget_{0.0f};
};
