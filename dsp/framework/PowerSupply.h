#pragma once

#include <cmath>

#include "dsp/framework/LibCommon.h"

// Power-supply sag: an envelope follower on the signal level drives a gain
// that falls once the envelope passes the threshold T, from 1 at T toward 1/R
// as the envelope grows, the way a tired supply squeezes loud passages.
//
// Every amplifier model configures it once per rate in prepare and runs the
// main law. The envelope carries on across blocks and parameter changes; only
// construction resets it. Until setParameters runs the ratio is 1, which
// passes the signal unchanged.
class PowerSupply : public LibCommon {
public:
    PowerSupply() = default;

    float attackCoeff = 0.0f;   // per-sample step toward a louder level
    float releaseCoeff = 0.0f;  // per-sample fall of the envelope
    float threshold1 = 0.5f, threshold2 = 0.5f;
    float threshold = 0.5f;  // T of the main law (and the third band)
    float ratio1 = 1.0f, ratio2 = 1.0f;
    float ratio = 1.0f;  // R of the main law (and the third band)
    float gain = 1.0f;   // spare
    float kneeTerm = 0.0f;   // k = 1/(R − 1)
    float kneeScale = 0.0f;  // 1/(k + 1)
    float envelope = 0.0f;

    // Times in seconds (> 0), threshold > 0, ratio >= 1 (owner constants).
    void setParameters(float attackSeconds, float releaseSeconds, float newThreshold, float newRatio) noexcept;
    // 10 ms attack, 100 ms release, T = 0.5, R = 1 (no sag).
    void setDefaults() noexcept { setParameters(0.01f, 0.1f, 0.5f, 1.0f); }
    void setAttack(float seconds) noexcept;
    void setRelease(float seconds) noexcept;
    // Plain stores; setRatio leaves kneeTerm and kneeScale as they are.
    void setThreshold1(float v) noexcept { threshold1 = v; }
    void setThreshold2(float v) noexcept { threshold2 = v; }
    void setThreshold(float v) noexcept { threshold = v; }
    void setRatio1(float v) noexcept { ratio1 = v; }
    void setRatio2(float v) noexcept { ratio2 = v; }
    void setRatio(float v) noexcept { ratio = v; }

    // Main law: gain = 1 below T, else (T/envelope + k)·kneeScale, that is
    // ((R − 1)·T/envelope + 1)/R. Ratio exactly 1 never sags.
    void process(const float* in, float* out, int n) noexcept;

    // The linear and three-band laws. No amplifier model uses them; their
    // gain goes below 0 once the envelope is far above the threshold (for
    // R = 4 beyond T + 4/3), which is how they were specified.
    // Linear law in place: gain = 1 + (1/R − 1)·(envelope − T) above T.
    void processLinear(float* buffer, int n) noexcept;
    struct BandGains {
        float* band1;
        float* band2;
        float* band3;
    };
    // One envelope from the input; per band j the linear law with (Tj, Rj),
    // band 3 using the main threshold and ratio. The input is not changed.
    void computeBandGains(const float* in, const BandGains& gains, int n) noexcept;

private:
    float envelopeStep(float x, float env) const noexcept {
        env = env - env * releaseCoeff;
        const float a = static_cast<float>(std::fabs(static_cast<double>(x)));
        if (a > env)
            env = env + (a - env) * attackCoeff;
        return env;
    }
};
