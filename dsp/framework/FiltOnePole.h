#pragma once

#include "dsp/framework/LibCommon.h"

// A first-order filter in three forms sharing one history: a low-pass
// (y = b0·x − a1·y1), a high-pass (y = (x − x1 + y1)·hpCoeff) and a DC
// blocker (y = dcCoeff·y1 + x − x1). Use one instance in one form only.
//
// The cutoff designs read the shared sample rate when called; refresh designs
// the low-pass again from the stored cutoff after a rate change. Other blocks
// write the coefficients and y1 directly, so they are public fields.
class FiltOnePole : public LibCommon {
public:
    FiltOnePole() = default;

    float b0 = 1.0f;       // low-pass input coefficient
    float a1 = 0.0f;       // low-pass feedback, −p for pole p
    float dcCoeff = 0.0f;  // DC-blocker feedback
    float hpCoeff = 0.0f;  // high-pass coefficient
    float x1 = 0.0f;       // previous input (high-pass and DC blocker)
    float y1 = 0.0f;       // previous output (every form)
    float cutoffHz = 100.0f;

    // Low-pass with p = exp(−2π·f/fs) in double: b0 = 1 − p, a1 = −p. A
    // non-finite f is ignored, a negative one designs as 0 Hz (holds its
    // output). Above Nyquist p only tends to 0, which is harmless.
    void setCutoff(float freq) noexcept;
    void refresh() noexcept { setCutoff(cutoffHz); }
    // a1 = −p; b0 = 1 − |p|. Stored as the owner designed it.
    void setPole(float p) noexcept {
        a1 = -p;
        b0 = p > 0.0f ? 1.0f - p : 1.0f + p;
    }
    void setB0(float v) noexcept { b0 = v; }
    void setA1(float v) noexcept { a1 = v; }
    void setDcCoeff(float v) noexcept { dcCoeff = v; }
    void setState(float y) noexcept { y1 = y; }
    // hpCoeff = exp(−2π·f/fs), in double.
    void setHighPassCutoff(float freq) noexcept;
    // dcCoeff = exp(−2π·f/fs), in single precision.
    void setDcBlockCutoff(float freq) noexcept;

    // The smoothing form y1 += b0·(x − y1); it ignores a1.
    float step(float x) noexcept {
        y1 = y1 + b0 * (x - y1);
        return y1;
    }

    // The low-pass of process one sample at a time, with the coefficients and
    // the state in locals, so several filters can share one loop: step per
    // sample, then store the state back.
    struct LowPassRun {
        explicit LowPassRun(const FiltOnePole& f) noexcept : b0(f.b0), a1(f.a1), y(f.y1) {}
        float step(float x) noexcept {
            y = b0 * x - a1 * y;
            return y;
        }
        void store(FiltOnePole& f) const noexcept { f.y1 = y; }
        float b0, a1, y;
    };

    // Buffer forms: n samples in → out, in may equal out, n <= 0 does nothing.
    void process(const float* in, float* out, int n) noexcept;
    void processHighPass(const float* in, float* out, int n) noexcept;
    void processDcBlock(const float* in, float* out, int n) noexcept;

    // Every field back to its initial value.
    void reset() noexcept { *this = FiltOnePole(); }
};
