#pragma once

#include <cstdint>

#include "dsp/framework/BodyVoicing.h"
#include "dsp/pedals/modulation/PhaserEffect.h"

// A mono phaser vibe with a throb: four sections with the re-map, whose
// input level swings with the LFO's cosine (a quarter period ahead of the
// sweep) between 1.6 − e and 1.6 for an intensity e, followed by the body
// voicing. Rate 0.1–4 Hz along the default pot law; the intensity also
// sets the feedback, 0.25–0.6; coefficient from −0.4 down by 0.1–0.35;
// parameter 3 is stored and read back and changes nothing.
//
// Construction stores the defaults in index order, then prepares. prepare
// designs the voicing; refresh does nothing. setParameter computes, then
// stores. Registered as "VESK.MicroVibe".
class FxVoodooMicroVibe final : public PhaserEffect<4, 4, 1> {
public:
    enum Parameter : int32_t { kRate, kIntensity, kDepth, kSpare, kParameterCount };

    FxVoodooMicroVibe();

    void prepare() override { designBodyVoicing(voicing_); }
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    const BodyVoicing& voicing() const noexcept { return voicing_; }

private:
    void applyParameter(int32_t index, float x) override;

    BodyVoicing voicing_{};
};
