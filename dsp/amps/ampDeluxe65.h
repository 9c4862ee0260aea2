#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <span>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpOversampling.h"
#include "dsp/amps/AmpPushPull.h"
#include "dsp/amps/AmpToneRecords.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// A Deluxe 65 clean combo: volume, treble, bass and a bright switch. A 20 Hz
// DC blocker at the input, a bright or normal high shelf, the clean voicing
// splitter with a flatter full-volume row, the Dlx65 tone stack whose middle
// is the volume knob, a push-pull pair of power tubes at twice the rate
// between anti-aliasing filters, a second DC blocker, supply sag, a 65.8 Hz
// high-pass and cabinet 33 at 512 taps, at an output gain of 0.25.
// Registered as "Deluxe65".
class ampDeluxe65 final : public AmpModel {
public:
    static constexpr int32_t kPreampVol = 0;  // also the tone stack's middle
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kBass = 2;
    static constexpr int32_t kBright = 3;  // "Knob"

    static constexpr int kCabinet = 33;
    static constexpr int kCabinetTaps = 512;

    ampDeluxe65();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltOnePole inputDcBlock;
        FiltBiQuad brightShelf;  // one of the two runs per block; the other keeps its state
        FiltBiQuad normalShelf;
        FiltThreeBand voicing;
        Tonestack tonestack;
        AmpOversampling oversampling;
        AmpPushPull power;
        FiltOnePole outputDcBlock;
        PowerSupply sag;
        FiltBiQuad postHighPass;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    // The copy of the bright switch the next block compares with 0.5.
    float brightFlag() const noexcept { return bright_.load(std::memory_order_relaxed); }

    // Records of the voicing at 44100, then 32000.
    static std::span<const AmpRateRecords> toneRecords();

protected:
    void fixTubeCurves() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    Blocks blocks_;
    AmpToneRecordSelector records_;
    std::atomic<float> bright_{0.0f};
};
