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

// An AC30 guitar amplifier with top boost: a gain splitter straight from the
// input, a low shelf, a first 12AX7 stage biased high (0.53, near the top of
// its curve), a boost switch choosing one of two high shelves before the
// second stage, fixed DC blockers, the AC30 top-boost tone stack with only
// treble and bass (the middle fixed at 0.5), the master volume, a presence
// splitter after it whose high band falls as the knob rises, supply sag,
// three speaker voicing filters, cabinet 18 at 512 taps and an output gain of
// 3.0. Registered as "AC Boost".
class ampAC30TB final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kPresence = 3;
    static constexpr int32_t kMaster = 4;
    static constexpr int32_t kBoost = 5;  // "Boost Swtich", spelled as presets know it

    // The tone stack's middle knob, which this amplifier does not have.
    static constexpr float kFixedMiddle = 0.5f;

    ampAC30TB();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltThreeBand gainSplitter;  // tone table A
        FiltBiQuad inputLowShelf;
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // fixed coefficient, inside the raised rate
        FiltBiQuad boostOnShelf;  // one of the two runs per block; the other keeps its state
        FiltBiQuad boostOffShelf;
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        Tonestack tonestack;
        PotTaper master;
        FiltThreeBand presenceSplitter;  // tone table B, after the master
        PowerSupply sag;
        FiltBiQuad speakerPeak500;
        FiltBiQuad speakerHighShelf;
        FiltBiQuad speakerPeak100;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }
    // The boost flag the next block plays: 1 on, 0 off.
    int32_t boostFlag() const noexcept { return boostFlag_.load(std::memory_order_relaxed); }

    // The switch rule: on exactly for 1 ≤ v < 2, what truncating v to an
    // integer and comparing with 1 gives wherever the truncation is defined;
    // NaN, infinities and huge values are off.
    static bool boostOn(float v) noexcept { return v >= 1.0f && v < 2.0f; }

    // The splitter tables as gains and crossovers, and their records at
    // 44100, then 32000.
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
    std::atomic<float> masterTarget_{0.0f};
    std::atomic<int32_t> boostFlag_{0};
};
