/*
 * Tracks the level of a signal and lowers the gain as that level rises past a threshold.
 * setParameters prepares the coefficients, and the sample loops run on a local copy of the
 * envelope that is stored back at the end. The three loops share that one envelope, so running two
 * of them over the same block advances it twice.
 */
#include "dsp/framework/PowerSupply.h"

#include <cassert>
#include <cmath>

namespace {

// 1 − exp(−1/(fs·t)): fs·t in single precision, the rest in double.
float followerCoeff(float seconds) noexcept {
    assert(seconds > 0.0f && "sag times are owner constants above 0");
    // The shared rate is read at this moment, so the times must be set again after a rate change.
    // At 48000 Hz, 0.01 s is 480 samples and a coefficient of about 0.00208.
    const float samples = LibCommon::sharedSampleRate() * seconds;
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(samples)));
}

}  // namespace

void PowerSupply::setParameters(float attackSeconds, float releaseSeconds, float newThreshold,
                                float newRatio) noexcept {
    // A threshold of 0 would divide 0 by 0 on silence.
    assert(newThreshold > 0.0f && "the sag threshold is an owner constant above 0");
    attackCoeff = followerCoeff(attackSeconds);
    releaseCoeff = followerCoeff(releaseSeconds);
    threshold = newThreshold;
    ratio = newRatio;
    // R = 4 gives k = 1/3 and a scale of 0.75. R = 1 makes k infinite, which is why process tests
    // the ratio first.
    const double k = 1.0 / (static_cast<double>(newRatio) - 1.0);
    kneeTerm = static_cast<float>(k);
    kneeScale = static_cast<float>(1.0 / (k + 1.0));
}

void PowerSupply::setAttack(float seconds) noexcept { attackCoeff = followerCoeff(seconds); }

void PowerSupply::setRelease(float seconds) noexcept { releaseCoeff = followerCoeff(seconds); }

void PowerSupply::process(const float* in, float* out, int n) noexcept {
    float env = envelope;
    if (ratio == 1.0f) {
        // No sag: the law's limit is 1 at every level, but k would be infinite.
        for (int i = 0; i < n; ++i) {
            const float x = in[i];
            // The envelope keeps following here, so a later ratio starts from the present level.
            env = envelopeStep(x, env);
            out[i] = x;
        }
    } else {
        const float t = threshold, k = kneeTerm, scale = kneeScale;
        for (int i = 0; i < n; ++i) {
            const float x = in[i];
            env = envelopeStep(x, env);
            // The curve meets 1 at the threshold without a jump. With T = 0.5, R = 4 and an
            // envelope of 1 the gain is (0.5 + 1/3)·0.75 = 0.625.
            const float g = env < t ? 1.0f : (t / env + k) * scale;
            out[i] = g * x;
        }
    }
    envelope = env;
}

void PowerSupply::processLinear(float* buffer, int n) noexcept {
    const float t = threshold, slope = 1.0f / ratio - 1.0f;
    float env = envelope;
    for (int i = 0; i < n; ++i) {
        // Reads the sample before it is overwritten, so the envelope follows the input, not the
        // reduced output.
        env = envelopeStep(buffer[i], env);
        const float g = env < t ? 1.0f : 1.0f - slope * (t - env);
        buffer[i] = g * buffer[i];
    }
    envelope = env;
}

void PowerSupply::computeBandGains(const float* in, const BandGains& gains, int n) noexcept {
    const float t[3] = {threshold1, threshold2, threshold};
    const float slope[3] = {1.0f / ratio1 - 1.0f, 1.0f / ratio2 - 1.0f, 1.0f / ratio - 1.0f};
    float* const bands[3] = {gains.band1, gains.band2, gains.band3};
    float env = envelope;
    for (int i = 0; i < n; ++i) {
        env = envelopeStep(in[i], env);
        for (int j = 0; j < 3; ++j)
            bands[j][i] = env < t[j] ? 1.0f : 1.0f - slope[j] * (t[j] - env);
    }
    envelope = env;
}
