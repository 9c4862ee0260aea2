#pragma once

#include <cstdint>

#include "dsp/framework/BodyVoicing.h"
#include "dsp/pedals/modulation/PhaserEffect.h"

// The frame of the mono phaser vibes: four sections on channel 0 followed by
// the body voicing, run in place over the phased block. prepare designs the
// voicing for the rate; refresh does nothing, so the sections keep their
// state. Until the first prepare the voicing passes the signal unchanged.
class MonoPhaserVibe : public PhaserEffect<4, 4, 1> {
public:
    void prepare() override { designBodyVoicing(voicing_); }
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    const BodyVoicing& voicing() const noexcept { return voicing_; }

protected:
    MonoPhaserVibe(const PhaserKnobRow* knobs, int32_t count, const PhaserDesign& design, float offset)
        : PhaserEffect(knobs, count, design, offset, 0.0f) {}

private:
    BodyVoicing voicing_{};
};
