#pragma once

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/LibCommon.h"

// The envelope-controlled stage terms some amplifier models hold beside their
// curves: a DC blocker, a threshold and level, the shaping terms derived from
// the owner's a, b and c, and a 1 ms / 2.5 ms attack/release envelope. It has
// no processing of its own: owners read the prepared values.
class AmpZorv : public LibCommon {
public:
    AmpZorv() noexcept { dcBlocker.setDcCoeff(0.995f); }

    // threshold and level as given; envelope gain 1; attack and release
    // coefficients 1 − exp(−1/(fs·t)) for 1 ms and 2.5 ms at the shared rate;
    // termAC = 2·a/c and scale = 2·b/c + 1.
    void setParameters(float threshold, float level, float a, float b, float c) noexcept;
    // scale = 2·b/c + 1 alone.
    void setScale(float b, float c) noexcept;
    // The same; with clearEnvelopeGain also sets the envelope gain to 0.
    void setScale(float b, float c, bool clearEnvelopeGain) noexcept;
    // termAB = 2·a/b.
    void setTerm(float a, float b) noexcept;
    void setDcCoeff(float v) noexcept { dcBlocker.setDcCoeff(v); }
    void resetEnvelope() noexcept { envelope = 0.0f; }

    // --- fields, in order ---------------------------------------------------
    FiltOnePole dcBlocker;
    float threshold = 0.0f;
    float level = 0.0f;
    float scale = 0.0f;   // 2·b/c + 1
    float termAC = 0.0f;  // 2·a/c
    float termAB = 0.0f;  // 2·a/b
    float envelopeGain = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float envelope = 0.0f;
};
