#pragma once

#include <cstdint>

#include "dsp/framework/BodyVoicing.h"
#include "dsp/pedals/modulation/PhaserEffect.h"

// A mono phaser vibe: the loop of FxPhaser (four sections, sine LFO, no
// re-map) followed by the body voicing. Rate 0.1–4 Hz along the default pot
// law, feedback 0.25–0.85, coefficient from −0.6 down by 0.1–0.35;
// parameter 3 is stored and read back and changes nothing.
//
// Construction only stores the defaults in index order; it does not
// prepare, so the voicing passes the signal unchanged until the first
// prepare designs it (an effect node prepares with its first audio format).
// prepare designs the voicing; refresh does nothing. setParameter computes, then
// stores. Registered as "MiniVibe".
class FxMicroVibe final : public PhaserEffect<4, 4, 1> {
public:
    enum Parameter : int32_t { kRate, kFeedback, kDepth, kSpare, kParameterCount };

    FxMicroVibe();

    void prepare() override { designBodyVoicing(voicing_); }
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    const BodyVoicing& voicing() const noexcept { return voicing_; }

private:
    void applyParameter(int32_t index, float x) override;

    BodyVoicing voicing_{};
};
