#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/PhaserEffect.h"

// A stereo four-section phaser with a fixed feedback of 0.6 and the re-map.
// Depth along the kind-4 pot law: the coefficient sweeps from −0.6 down by
// 0.1–0.35; rate 0.1–5 Hz. Channel 0 runs over the whole block first, then
// channel 1 with its own sections, counter and last output, only when the
// record has exactly two channels; every channel it does not run is copied
// from input to output. Construction prepares, then stores the defaults in
// index order; prepare and refresh silence the sections. setParameter
// computes, then stores. Registered as "VESK.OrangePhaser".
class FxOrangePhaser final : public PhaserEffect<2, 4, 2> {
public:
    enum Parameter : int32_t { kDepth, kRate, kParameterCount };

    FxOrangePhaser();

    void refresh() override { clearStages(); }
    void prepare() override { refresh(); }
    void processBlock(const FxBlock& block) override { processLoops(block); }

private:
    void applyOwnKnob(int32_t index, float x) override;
};
