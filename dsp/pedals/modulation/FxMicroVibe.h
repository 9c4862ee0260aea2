#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/MonoPhaserVibe.h"

// A mono phaser vibe: the loop of FxPhaser (four sections, sine LFO, no
// re-map) followed by the body voicing. Rate 0.1–4 Hz along the default pot
// law, feedback 0.25–0.85, coefficient from −0.6 down by 0.1–0.35;
// parameter 3 is stored and read back and changes nothing.
//
// Construction only stores the defaults in index order; it does not
// prepare, so the voicing passes the signal unchanged until the first
// prepare designs it (an effect node prepares with its first audio format).
// setParameter computes, then stores. Registered as "MiniVibe".
class FxMicroVibe final : public MonoPhaserVibe {
public:
    enum Parameter : int32_t { kRate, kFeedback, kDepth, kSpare, kParameterCount };

    FxMicroVibe();
};
