#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/MonoPhaserVibe.h"

// A mono phaser vibe with a throb: four sections with the re-map, whose
// input level swings with the LFO's cosine (a quarter period ahead of the
// sweep) between 1.6 − e and 1.6 for an intensity e, followed by the body
// voicing. Rate 0.1–4 Hz along the default pot law; the intensity also
// sets the feedback, 0.25–0.6; coefficient from −0.4 down by 0.1–0.35;
// parameter 3 is stored and read back and changes nothing.
//
// Construction stores the defaults in index order, then prepares.
// setParameter computes, then stores. Registered as "VESK.MicroVibe".
class FxVoodooMicroVibe final : public MonoPhaserVibe {
public:
    enum Parameter : int32_t { kRate, kIntensity, kDepth, kSpare, kParameterCount };

    FxVoodooMicroVibe();
};
