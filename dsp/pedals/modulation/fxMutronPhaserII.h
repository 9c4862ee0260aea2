#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/PhaserEffect.h"

// A mono four-section phaser with the re-map, so that it sweeps the same
// frequencies at every sample rate: feedback 0.25–0.85, coefficient from
// −0.6 down by 0.1–0.35, rate 0.1–5 Hz. It runs channel 0 of its record and
// copies any other channel from input to output. Construction prepares, then
// stores the defaults in index order; prepare and refresh silence the
// sections. setParameter computes, then stores.
// Registered as "VESK.MutronPhaserII".
class fxMutronPhaserII final : public PhaserEffect<3, 4, 1> {
public:
    enum Parameter : int32_t { kFeedback, kDepth, kRate, kParameterCount };

    fxMutronPhaserII();

    void refresh() override { clearStages(); }
    void prepare() override { refresh(); }
    void processBlock(const FxBlock& block) override { processLoops(block); }
};
