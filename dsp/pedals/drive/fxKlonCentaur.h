#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/KnobFrame.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// The Klon overdrive: a gained input, high-passed at 150 Hz and cut by 8 dB
// below 1000 Hz so the clipper works on the mids, into the shared drive curve
// at twice the rate (input gain 2, output gain 0.5: y = 0.5·f(2|x|), bounded
// by the curve's ceiling at 2.92), then a 20 Hz DC blocker, a 1200 Hz
// low-pass, a treble shelf at 1000 Hz and the output gain. Registered as
// "VESK.KlonCentaur".
//
//   0 gain   0.6: the default pot law
//   1 treble 0.6: high shelf of 16·v − 8 dB (+1.6 dB at the default)
//   2 output 0.6: the default pot law
//
// Order of construction: the blocks at rest (both gains at 0, so a new pedal
// rises from silence), the defaults in index order, then prepare. setParameter
// acts, then stores; prepare sets only the treble again.
class fxKlonCentaur final : public KnobFrame<3> {
public:
    static constexpr int32_t kGain = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kOutput = 2;
    static constexpr int32_t kGainKind = 3;

    fxKlonCentaur();

    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        PotTaper gain;
        FiltBiQuad inputHighPass;
        FiltBiQuad lowCut;        // low shelf
        DriveOversampling oversampled;
        FiltOnePole dcBlocker;
        FiltOnePole outputLowPass;
        FiltBiQuad trebleShelf;   // high shelf
        PotTaper output;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

private:
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> gainTarget_{0.0f};
    std::atomic<float> outputTarget_{0.0f};
};
