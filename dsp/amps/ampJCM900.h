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

// A JCM900 guitar amplifier, the JCM800's layout with a hotter preamp: three
// fixed input filters that scoop the mids and tame the top, a gain splitter,
// two oversampled 12AX7 stages with a DC blocker and a 2500 Hz low-pass
// between them, a presence splitter, the JCM800 tone stack, the master
// volume, supply sag, three speaker voicing filters, cabinet 24 at 513 taps
// and an output gain of 0.8. Registered as "JCM900".
//
// Its records and its cabinet exist for 44100 and 32000 Hz only; at any other
// rate it keeps the ones of the last listed rate (from construction on, the
// 44100 ones), so it sounds the same at 48000 whatever its history.
class ampJCM900 final : public AmpModel {
public:
    static constexpr int32_t kPresence = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kMiddle = 2;
    static constexpr int32_t kTreble = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPreampVol = 5;

    static constexpr int kCabinet = 24;
    static constexpr int kCabinetTaps = 513;

    ampJCM900();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputLowShelf;
        FiltBiQuad inputPeak;
        FiltBiQuad inputHighShelf;
        FiltThreeBand gainSplitter;  // tone table A
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        FiltBiQuad interStageLowPass;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // tone table B
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad speakerLowPass;
        FiltBiQuad speakerHighShelf;
        FiltBiQuad speakerPeak;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

    // Table A as gains and crossovers (the JCM800's with its own 0.75 row;
    // table B is the JCM800's), and the records at 44100, then 32000.
    static const AmpToneRows& gainRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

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
