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

// A two-channel high-gain amplifier: a 157 Hz input high-pass and a 430 Hz
// scoop, a gain splitter, two oversampled 12AX7 stages with a DC blocker and
// a low-pass between them, whose drives a channel switch sets, an output DC
// blocker, the supply sag placed before the tone controls, the presence
// splitter, the JCM800 tone stack, the master, a bright post voicing and
// cabinet 25 at 513 taps, with an output gain of 2.0. Registered as "Bogner".
class ampBogner final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kBass = 3;
    static constexpr int32_t kPresence = 4;
    static constexpr int32_t kMaster = 5;
    static constexpr int32_t kChannel = 6;  // unnamed: "Knob"

    static constexpr int kCabinet = 25;
    static constexpr int kCabinetTaps = 513;

    ampBogner();

    void prepare() override;

    // The stage drives of a channel: high gain below 0.5, low gain from 0.5 up.
    struct Drives {
        float stage1, stage2;
    };
    static Drives drives(bool lowGain) noexcept;

    // The gain splitter's rows at 44100, 32000 (one high gain lower) and the
    // other voicing at 22050; the records at those rates, in that order.
    static const AmpToneRows& gainRows44100() noexcept;
    static const AmpToneRows& gainRows32000() noexcept;
    static const AmpToneRows& gainRows22050() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        FiltBiQuad inputMidCut;
        FiltThreeBand gainSplitter;
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, at 20 Hz there
        FiltBiQuad interStageLowPass;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        PowerSupply sag;
        FiltThreeBand presenceSplitter;
        Tonestack tonestack;
        PotTaper master;
        FiltBiQuad postLowPass;
        FiltBiQuad postHighShelf;
        FiltBiQuad postLowPeak;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

protected:
    void fixTubeCurves() override;
    void fixTaperKind() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> masterTarget_{0.0f};
};
