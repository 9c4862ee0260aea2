#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/pedals/modulation/TremoloEffect.h"

// The stereo tremolo: depth 0–1, rate 0.1–5 Hz, an input gain of ±15 dB and
// a fixed mix of 0.6; the shape knob morphs the LFO from a cosine (0) to a
// triangle of the same cycle (1) before it is squared. With exactly two
// channels both run on one lfo, so equal inputs give equal outputs; with one
// only channel 0 runs, and with more the channels past the first are copied
// from input to output. Registered as "VESK.TremoloStereo".
class FxTremoloStereo final : public TremoloEffect<4> {
public:
    enum Parameter : int32_t { kDepth, kShape, kRate, kInputGain, kParameterCount };

    FxTremoloStereo();

    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    float shape() const noexcept { return shape_.load(std::memory_order_relaxed); }

private:
    void applyParameter(int32_t index, float x) override;

    std::atomic<float> shape_{0.0f};
};
