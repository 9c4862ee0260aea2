#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/pedals/modulation/ModulationEffect.h"

// A mono ring modulator with a drive stage in front. The input is scaled by
// the input level (−5 … +10 dB), high-passed at 20 Hz and shaped by the
// modulation drive curve, in place on the input channel over the whole
// block; the driven signal is multiplied by a cosine carrier and mixed with
// itself (mix 0 gives the driven signal, not the untouched input). The
// carrier glides 1 % per sample toward target × (1 + depth·lfo), the LFO a
// cosine or, up to 0.5 on its knob, a cosine clipped into a near-square
// (0.1–25 Hz, depth up to ±40 %). Carrier ranges: "LO" 0.6–80 Hz, "HI"
// 30–4000 Hz, three segments each along the default pot law.
//
// The carrier phase is its counter times the current frequency, and the
// counter wraps once it has run one period of that frequency: a frequency
// change moves the phase at once, and the carrier repeats every
// ceil(fs / f) samples (380.95 Hz for a target of 381.47 Hz at 48 kHz).
// Stored settings sound by that rule, so it stays.
//
// Construction sets the curve, prepares, then stores the defaults in index
// order. prepare designs the high-pass for the rate; refresh does nothing.
// setParameter computes, then stores; the range switch re-applies the
// carrier knob. It runs channel 0 and copies any other channel from input to
// output. Registered as "VESK.MoogRingModulator".
class FxMoogRingModulator final : public ModulationEffect<7> {
public:
    enum Parameter : int32_t { kLfoDepth, kLfoWave, kLfoRate, kInputLevel, kMix, kRange, kCarrier, kParameterCount };

    FxMoogRingModulator();

    void prepare() override;
    void processBlock(const FxBlock& block) override;
    std::wstring getParameterText(int32_t index) override;

    // "HI" from 0.5 on; NaN reads "LO", as processing does.
    static bool isHighRange(float x) noexcept { return x >= 0.5f; }
    // The carrier target in Hz of a range switch and a carrier knob.
    static float carrierOf(float range, float knob) noexcept;

    // Read-only views for measurement and tests.
    float carrierTarget() const noexcept { return carrierTarget_.load(std::memory_order_relaxed); }
    float currentCarrier() const noexcept { return carrier_; }
    float lfoDepth() const noexcept { return lfoDepth_.load(std::memory_order_relaxed); }
    float lfoRate() const noexcept { return lfoRate_.load(std::memory_order_relaxed); }
    float inputLevel() const noexcept { return inputLevel_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    const FiltOnePole& highPass() const noexcept { return highPass_; }
    const AudioNonLinearCurve& curve() const noexcept { return curve_; }

private:
    void applyParameter(int32_t index, float x) override;

    std::atomic<float> mix_{0.5f};
    float carrier_ = 5.0f;  // audio-thread state: the current carrier frequency
    int32_t carrierCounter_ = 0;
    int32_t lfoCounter_ = 0;
    std::atomic<float> carrierTarget_{0.0f};
    std::atomic<float> range_{0.0f};  // the range switch as given
    std::atomic<float> lfoDepth_{0.16f};
    std::atomic<float> lfoWave_{0.0f};
    std::atomic<float> lfoRate_{0.1f};
    std::atomic<float> inputLevel_{1.0f};
    FiltOnePole highPass_;
    AudioNonLinearCurve curve_;
};
