#pragma once

#include <cstdint>
#include <string>

#include "dsp/pedals/modulation/PhaserEffect.h"

// A stereo four-section phaser with four LFO modes and the re-map: rate
// 1–10 Hz along the kind-1 pot law, coefficient from −0.6 down by 0.1–0.35,
// feedback 0.25–0.85. "NORM" sweeps with a sine; "RISE" and "FALL" with
// ramps rising over 10 % and 90 % of the period ("FALL" rises slowly: a
// larger LFO value gives a lower sweep), "STEP" with a seven-level
// staircase. The three shaped modes feed back 1.15 times as strongly.
// Channels as FxOrangePhaser. Construction prepares, then stores the
// defaults in index order; prepare and refresh silence the sections.
// setParameter computes, then stores. Registered as "VESK.PhaserPro".
class FxPhaserPro final : public PhaserEffect<4, 4, 2> {
public:
    enum Parameter : int32_t { kRate, kDepth, kFeedback, kMode, kParameterCount };

    FxPhaserPro();

    void refresh() override { clearStages(); }
    void prepare() override { refresh(); }
    void processBlock(const FxBlock& block) override { processLoops(block); }
    std::wstring getParameterText(int32_t index) override;

    // The mode of a knob value: below 0.4 mode 1 ("NORM"), below 0.5 mode 3
    // ("RISE"), below 0.6 mode 2 ("FALL"), else mode 4 ("STEP"); NaN reads 1.
    static int32_t modeOf(float x) noexcept;
    int32_t lfoMode() const noexcept { return mode_.load(std::memory_order_relaxed); }

private:
    void applyOwnKnob(int32_t index, float x) override;

    std::atomic<int32_t> mode_{1};
};
