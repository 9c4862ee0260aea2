#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/PhaserEffect.h"

// The basic mono phaser: four all-pass sections swept by a sine LFO, with
// feedback from the chain's output. Feedback 0.25–0.85, rate 0.1–5 Hz,
// coefficient from −0.6 down by 0.1–0.35. It has no re-map, so its sweep
// frequencies scale with the sample rate. Parameter 3 is stored and read
// back and changes nothing. Construction stores the defaults in index
// order; prepare and refresh do nothing (the sections keep their state).
// setParameter computes, then stores. Registered as "Phaser".
class FxPhaser final : public PhaserEffect<4, 4, 1> {
public:
    enum Parameter : int32_t { kFeedback, kRate, kDepth, kSpare, kParameterCount };

    FxPhaser();

    void processChannels(float** inputs, float** outputs, int32_t frames) override;
};
