#pragma once

#include <cstdint>

#include "dsp/pedals/modulation/TremoloEffect.h"

// The plain mono tremolo: rate 1.25–5 Hz (the level pulses at twice that),
// depth 0–1 and a mix of the modulated share; mix 0 passes the input bit for
// bit. Registered as "Tremolo". Runs channel 0 of its record.
class FxTremolo final : public TremoloEffect<3> {
public:
    enum Parameter : int32_t { kRate, kDepth, kMix, kParameterCount };

    FxTremolo();

    void processChannels(float** inputs, float** outputs, int32_t frames) override;

private:
    void applyParameter(int32_t index, float x) override;
};
