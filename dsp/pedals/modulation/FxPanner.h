#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/pedals/modulation/ModulationEffect.h"

// The stereo auto-panner: both inputs are summed and the sum moves between
// the outputs on an LFO of five shapes (cosine, triangle, square, a ramp
// rising over 90 % of the cycle, one rising over 10 %), linear pan law:
// left = g·sum, right = (1 − g)·sum, g = (1 + depth·lfo)/2. Rate free
// 0.08–10 Hz along the default pot law, or synced: one cycle per tempo
// division, the knob counting from the shortest note. The rate glides 1 %
// and the depth 0.05 % per sample (no snap).
//
// Until the shape knob is first set the shape is none of the five and the
// LFO stays 0, so a new panner gives the centred sum; presets set the shape.
// A period the counter cannot count (a synced rate above the sample rate)
// holds the LFO and the counter. The synced rate is taken when the rate or
// sync knob is set or prepare runs, not on a tempo change alone.
// Construction leaves every knob at 0 and applies the rate knob only;
// prepare applies it again. setParameter computes, then stores.
//
// Given one channel it passes channel 0 through, its glides and counter
// running on; with more than two it copies the channels past the second
// from input to output. Registered as "VESK.StereoPanner".
class FxPanner final : public ModulationEffect<4> {
public:
    enum Parameter : int32_t { kRate, kDepth, kShape, kSync, kParameterCount };
    enum Shape : int32_t { kNone, kCosine, kTriangle, kSquare, kSlowRise, kFastRise };

    FxPanner();

    void prepare() override { setParameter(kRate, stored(kRate)); }
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // The shape of a shape knob (NaN as 0, the cosine).
    static Shape shapeOf(float knob) noexcept;
    // Synced from 0.5 on (NaN is free).
    static bool syncs(float x) noexcept { return x >= 0.5f; }

    // Read-only views for measurement and tests.
    float rateTarget() const noexcept { return rateTarget_.load(std::memory_order_relaxed); }
    float depthTarget() const noexcept { return depthTarget_.load(std::memory_order_relaxed); }
    Shape shape() const noexcept { return static_cast<Shape>(shape_.load(std::memory_order_relaxed)); }
    float currentRate() const noexcept { return rate_; }
    float currentDepth() const noexcept { return depth_; }
    int32_t counter() const noexcept { return counter_; }
    float lfo() const noexcept { return lfo_; }

private:
    void applyParameter(int32_t index, float x) override;

    std::atomic<float> sync_{0.0f};
    std::atomic<float> depthTarget_{0.0f};
    std::atomic<float> rateTarget_{0.0f};
    float depth_ = 0.0f;  // audio-thread state
    float rate_ = 0.0f;
    std::atomic<int32_t> shape_{kNone};
    int32_t counter_ = 0;
    float lfo_ = 0.0f;  // the shape's value before the depth
};
