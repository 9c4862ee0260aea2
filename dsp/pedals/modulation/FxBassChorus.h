#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/modulation/ChorusVoice.h"
#include "dsp/pedals/modulation/ModulationEffect.h"

// A mono chorus for bass: the input passes an adjustable high-pass (20–500
// Hz, Q 0.7) into the delay line, so the low end stays dry and centred; four
// cosine-swung taps at 3, 5, 10 and 30 ms are summed, unnormalised, into the
// wet signal, which is added to the full, unfiltered input:
// out = mix·level·wet + in. Registered as "VESK.BassChorus".
//
// It keeps one output channel (the graph runs one instance per channel) yet
// takes whole records: it runs channel 0 and copies any other channel.
//
// The tap delays are set once, from the rate at construction, and keep their
// length in samples after a rate change. Construction then applies level,
// mix, rate, depth and low cut. prepare clears the line and write index and
// applies the low cut and depth again; refresh clears the line only.
class FxBassChorus final : public ModulationEffect<5> {
public:
    enum Parameter : int32_t { kLevel, kMix, kLowCut, kRate, kDepth, kParameterCount };

    FxBassChorus();

    // The low cut reads "%1.0fHz" of its corner; the rest the default text.
    std::wstring getParameterText(int32_t index) override;
    void refresh() override;
    void prepare() override;
    void processBlock(const FxBlock& block) override;

    // Read-only views for measurement and tests.
    const ChorusVoice& voice() const noexcept { return voice_; }
    const FiltBiQuad& lowCut() const noexcept { return lowCut_; }
    float level() const noexcept { return level_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }

private:
    void applyParameter(int32_t index, float x) override;
    void processChunk(const float* in, float* out, int32_t n) noexcept;

    FiltBiQuad lowCut_;
    std::atomic<float> level_{0.0f};
    std::atomic<float> mix_{0.0f};
    ChorusVoice voice_;
    FloatBuffer wet_, highPassed_;
};
