/*
 * Designs first-order coefficients from a cutoff and runs the three recurrences over blocks. The
 * block loops work on local copies of the history and store them at the end, so consecutive blocks
 * join without a step.
 */
#include "dsp/framework/FiltOnePole.h"

#include <cmath>

#include "dsp/framework/FilterConstants.h"

namespace {

// Cutoff as designed: a non-finite one is refused (returns false), a negative one is 0 Hz.
bool usableCutoff(float freq, float& design) noexcept {
    if (!std::isfinite(freq))
        return false;
    design = freq < 0.0f ? 0.0f : freq;
    return true;
}

// 100 Hz at 48000 Hz gives 0.9870, so the low-pass gets b0 = 0.0130. At 0 Hz the pole is 1 and b0
// is 0.
double poleOf(float freq) noexcept {
    return std::exp(-static_cast<double>(kTwoPiFloat) * freq / LibCommon::sharedSampleRate());
}

}  // namespace

void FiltOnePole::setCutoff(float freq) noexcept {
    float f = 0.0f;
    if (!usableCutoff(freq, f))
        return;
    // Keeps the value as given, even a negative one, so refresh repeats the same design.
    cutoffHz = freq;
    const double p = poleOf(f);
    b0 = static_cast<float>(1.0 - p);
    a1 = static_cast<float>(-p);
}

void FiltOnePole::setHighPassCutoff(float freq) noexcept {
    float f = 0.0f;
    if (usableCutoff(freq, f))
        hpCoeff = static_cast<float>(poleOf(f));
}

void FiltOnePole::setDcBlockCutoff(float freq) noexcept {
    float f = 0.0f;
    if (usableCutoff(freq, f))
        dcCoeff = std::exp(-kTwoPiFloat * f / LibCommon::sharedSampleRate());
}

void FiltOnePole::process(const float* in, float* out, int n) noexcept {
    LowPassRun run(*this);
    for (int i = 0; i < n; ++i)
        out[i] = run.step(in[i]);
    run.store(*this);
}

void FiltOnePole::processHighPass(const float* in, float* out, int n) noexcept {
    const float k = hpCoeff;
    float x = x1, y = y1;
    for (int i = 0; i < n; ++i) {
        const float in0 = in[i];
        // From rest, a constant input of 1 gives k, then k², fading to zero.
        y = (in0 - x + y) * k;
        x = in0;
        out[i] = y;
    }
    if (n > 0) {
        x1 = x;
        y1 = y;
    }
}

void FiltOnePole::processDcBlock(const float* in, float* out, int n) noexcept {
    const float d = dcCoeff;
    float x = x1, y = y1;
    for (int i = 0; i < n; ++i) {
        const float in0 = in[i];
        // The difference is not scaled here, so the same input gives 1, then d, then d².
        y = d * y + (in0 - x);
        x = in0;
        out[i] = y;
    }
    if (n > 0) {
        x1 = x;
        y1 = y;
    }
}
