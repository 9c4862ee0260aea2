#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/amps/AmpModel.h"
#include "dsp/amps/AmpOversampling.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/PowerSupply.h"
#include "dsp/framework/Tonestack.h"

// A Deluxe 57, a small two-input combo: a channel switch picks which of two
// middle knobs the Dlx57 tone stack takes, and whether the darker second
// input (half the level, a 3500 Hz low-pass) is used. After a low shelf at
// 130 Hz and the tone stack, a single-ended chain at twice the rate between
// anti-aliasing filters: a 12AX7-shaped quartic preamp curve, a DC blocker
// and a rational power curve. Then a DC blocker, supply sag, three voicing
// filters and cabinet 27 at 512 taps, at an output gain of 0.707. There is no
// voicing splitter, so no per-rate records. Registered as "Deluxe57".
//
// The power curve keeps its constant term, so at rest it gives −0.5126; the
// chain subtracts that resting output again, so a new instance starts
// silent instead of with a DC step (a thump) into the DC blocker and the
// cabinet. Ahead of a DC blocker a constant changes only the transient: once
// it has settled, the output is the same as without the subtraction.
class ampDeluxe57 final : public AmpModel {
public:
    static constexpr int32_t kChannel = 0;
    static constexpr int32_t kTreble = 1;
    static constexpr int32_t kMiddle = 2;         // channel 0's middle
    static constexpr int32_t kChannel1Middle = 3;  // "Knob"

    static constexpr int kCabinet = 27;
    static constexpr int kCabinetTaps = 512;
    // The tone stack's bass, which this amplifier has no knob for.
    static constexpr float kFixedBass = 0.5f;
    static constexpr float kChannel1Gain = 0.5f;
    // Both DC blockers keep this coefficient at every rate.
    static constexpr float kDcCoefficient = 0.997f;

    ampDeluxe57();

    void prepare() override;

    // The blocks, in chain order.
    struct Blocks {
        FiltBiQuad inputLowShelf;
        Tonestack tonestack;
        FiltBiQuad channel1LowPass;  // channel 1 only
        AmpOversampling oversampling;
        AudioNonLinearCurve preampCurve;
        FiltOnePole raisedDcBlock;  // between the curves, at twice the rate
        AudioNonLinearCurve powerCurve;
        FiltOnePole dcBlock;
        PowerSupply sag;
        FiltBiQuad postLowShelf;
        FiltBiQuad postPeak;
        FiltBiQuad postHighShelf;
        CabSim cabinet;
    };

    const Blocks& blocks() const noexcept { return blocks_; }
    // The copy of "Channel" the next block compares with 1.0.
    float channel() const noexcept { return channel_.load(std::memory_order_relaxed); }
    // What the power curve gives for a silent input, subtracted after it.
    float powerCurveRest() const noexcept { return powerRest_; }

protected:
    void fixTubeCurves() override;
    void applyParameter(int32_t index, float value) override;
    void processChain(const float* in, float* out, int32_t n) noexcept override;

private:
    // Moves the tone stack to the channel's middle knob, at a channel of
    // exactly 0 or 1 (NaN reads as 0); any other channel leaves it alone.
    void updateToneStack() noexcept;

    Blocks blocks_;
    std::atomic<float> channel_{0.0f};
    float powerRest_ = 0.0f;
};
