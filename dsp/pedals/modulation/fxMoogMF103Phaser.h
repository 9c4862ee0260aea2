#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/pedals/modulation/PhaserEffect.h"

// A mono phaser of six or twelve all-pass sections with a drive stage in
// front. The input is scaled by the input level (−5 … +10 dB), high-passed
// at 20 Hz and shaped by the modulation drive curve, in place on the input
// channel over the whole block; then the loop runs with the gain (±12 dB)
// at the chain input and again at the output, so a small signal sees the
// gain twice. Coefficient from an offset of −0.4 … −0.6 down by 0.1–0.35,
// feedback 0.25–0.85, sine LFO in two ranges: "LO" 0.01–2.5 Hz and "HI"
// 1–250 Hz along the default pot law. All twelve sections take the
// coefficient every sample; in the six-stage setting the last six keep
// their state. It runs channel 0 of its record and copies any other
// channel from input to output.
//
// Construction sets the curve, prepares, then stores the defaults in index
// order. prepare silences the sections and designs the high-pass for the
// rate; refresh silences the sections. setParameter computes, then stores;
// the range switch is taken first and the rate knob applied again, so the
// rate follows the range. Registered as "VESK.MoogMF103Phaser".
class fxMoogMF103Phaser final : public PhaserEffect<8, 12, 1> {
public:
    enum Parameter : int32_t {
        kDepth,
        kRange,
        kRate,
        kInputLevel,
        kGain,
        kOffset,
        kStageCount,
        kFeedback,
        kParameterCount
    };

    fxMoogMF103Phaser();

    void refresh() override { clearStages(); }
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    std::wstring getParameterText(int32_t index) override;

    // "HI" at and above 0.5; NaN reads "LO", as processing does.
    static bool isHighRange(float x) noexcept { return x >= 0.5f; }
    // Twelve sections run above 0.5; the text reads "12-Stage" from 0.5 on.
    static bool runsTwelve(float x) noexcept { return x > 0.5f; }
    static bool readsTwelve(float x) noexcept { return x >= 0.5f; }
    // The rate in Hz of a range switch and a rate knob.
    static float rateOf(float range, float knob) noexcept;
    // "%1.2fHz" below 10 Hz, "%1.1fHz" below 100, else "%1.0fHz".
    static std::wstring rateText(float hz);

    float inputLevel() const noexcept { return inputLevel_.load(std::memory_order_relaxed); }
    const FiltOnePole& highPass() const noexcept { return highPass_; }
    const AudioNonLinearCurve& curve() const noexcept { return curve_; }

private:
    void applyOwnKnob(int32_t index, float x) override;

    std::atomic<float> range_{0.0f};  // the range switch as given
    std::atomic<float> inputLevel_{1.0f};
    FiltOnePole highPass_;
    AudioNonLinearCurve curve_;
};
