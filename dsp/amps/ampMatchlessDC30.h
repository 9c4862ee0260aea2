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

// A Matchless DC30 guitar amplifier with five knobs: a gain splitter straight
// from the input, a first 12AX7 stage biased high (0.53, near the top of its
// curve) into a second, the DC30 tone stack with bass and treble whose middle
// follows the gain knob, the master volume, the AC30's presence splitter
// behind it, supply sag, three speaker voicing filters, cabinet 38 at 512 taps
// and an output gain of 2.0. Registered as "MatchlessDC30".
class ampMatchlessDC30 final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;
    static constexpr int32_t kBass = 1;
    static constexpr int32_t kTreble = 2;
    static constexpr int32_t kPresence = 3;
    static constexpr int32_t kMaster = 4;

    ampMatchlessDC30();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltThreeBand gainSplitter;  // tone table A
        AmpOversampling oversampling;
        AudioNonLinearCurve tube1;
        FiltOnePole dcBlock1;  // inside the raised rate, with a base-rate coefficient
        AudioNonLinearCurve tube2;
        FiltOnePole dcBlock2;
        Tonestack tonestack;
        PotTaper master;
        FiltThreeBand presenceSplitter;  // tone table B, the AC30's, after the master
        PowerSupply sag;
        FiltBiQuad speakerHighShelf;
        FiltBiQuad speakerPeak470;
        FiltBiQuad speakerPeak100;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    float masterTarget() const noexcept { return masterTarget_.load(std::memory_order_relaxed); }

    // Table A as gains and crossovers (table B is the AC30's), and the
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
};
