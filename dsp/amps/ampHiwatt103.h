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

// A Hiwatt 103 guitar amplifier: the input band-limited between 194 Hz and
// 3800 Hz, a gain splitter, a bright switch that picks a +6 dB high shelf or
// a 2300 Hz low-pass, two lightly driven oversampled 12AX7 stages, a fixed
// gain of 3.0 right after them (so the sag sees it), the JCM800's presence
// splitter, the DR103 tone stack, the master volume, supply sag, a speaker
// low shelf and cabinet 39 at 512 taps, with nothing after the cabinet.
// Registered as "Hiwatt103".
class ampHiwatt103 final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kTreble = 2;
    static constexpr int32_t kMiddle = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kPresence = 5;
    static constexpr int32_t kBright = 6;

    ampHiwatt103();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputHighPass;
        FiltOnePole inputLowPass;
        FiltThreeBand gainSplitter;  // tone table A
        FiltBiQuad brightOffLowPass;  // one of the two runs per block; the other keeps its state
        FiltBiQuad brightOnShelf;
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        FiltThreeBand presenceSplitter;  // tone table B, the JCM800's
        Tonestack tonestack;
        PotTaper master;
        PowerSupply sag;
        FiltBiQuad speakerLowShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // The copy of "Bright" the next block compares with 0.5.
    float brightFlag() const noexcept { return bright_.load(std::memory_order_relaxed); }

    // Table A as gains and crossovers (table B is the JCM800's), and the
    // records at 44100, then 32000.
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
    std::atomic<float> bright_{0.0f};
};
