#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/modulation/ProChorus.h"

// The stereo pro chorus: one to four voices, five LFO shapes and a sign pair
// for the two sweeps, then per voice a rate and a depth (voice A on the left
// input, voice B on the right, B's depth raised by an offset of up to 1 ms),
// a spread that cross-feeds the two wet signals and a dry/wet mix; both
// rates may follow the tempo. Registered as "VESK.ChorusStereoPro".
//
// out0 = ((1 − s)·B + s·A)·mix + (1 − mix)·in0 and out1 = ((1 − s)·A +
// s·B)·mix + (1 − mix)·in1 with s = 0.5 + 0.5·spread: at spread 0 both sides
// carry the same wet mix, at spread 1 each voice feeds its own side. With
// one channel only voice A runs: out = (1 − mix)·in + mix·wet A. Every
// channel past the second is copied from input to output.
//
// Computes, then stores. The offset applies depth B again; the sync switch
// applies both rates again. prepare applies rate A, rate B and the offset
// (with it depth B) again: depth A keeps its value in samples.
class FxChorusStereoPro final : public ProChorus {
public:
    enum Parameter : int32_t {
        kVoices, kShape, kSigns, kOffsetB, kRateA, kDepthA, kRateB, kDepthB, kSpread, kMix, kSync,
        kParameterCount
    };

    FxChorusStereoPro();

    void processBlock(const FxBlock& block) override;

    // (sign A, sign B) of the sign selector.
    static std::pair<float, float> signsOf(float x) noexcept;

    // Read-only views for measurement and tests.
    float offsetB() const noexcept { return offsetB_.load(std::memory_order_relaxed); }
    float spread() const noexcept { return spread_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }

private:
    void applyParameter(int32_t index, float x) override;
    void processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;

    std::atomic<float> mix_{0.0f};
    FloatBuffer wetA_, wetB_;
    std::atomic<float> offsetB_{0.0f};  // samples
    std::atomic<float> spread_{0.0f};   // s
};
