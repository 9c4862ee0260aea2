#pragma once

#include <array>
#include <cstddef>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/LibCommon.h"

// A second-order section: the cookbook peaking, pass and shelf designs plus a
// first-order shelf between two gains, run in transposed direct form II.
//
// Products are single precision; the sums into y and s1 run in double against
// the 64-bit state words, and y is rounded to float before it feeds back. The
// designs read the shared sample rate when called and never redesign by
// themselves. Every design limits its frequency to just below Nyquist, and a
// design that would come out non-finite (non-finite argument, q <= 0, an
// impossible shelf slope) leaves the coefficients as they were, so a bad
// parameter can never poison the state words.
//
// Other blocks write the coefficient, state and peak terms directly, so they
// are public fields.
class FiltBiQuad : public LibCommon {
public:
    FiltBiQuad() = default;

    // Active coefficients, already divided by the designed a0 (a0 stays 1).
    float a0 = 1.0f;
    float a1 = 0.0f, a2 = 0.0f;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    FloatBuffer work1;  // owned, never read by the operations here
    // State words: s1 and s2 of the recurrence, state0 spare (cleared with them).
    double state0 = 0.0;
    double s1 = 0.0, s2 = 0.0;
    // Peak terms kept by preparePeak for setPeakSmoothed.
    float w0 = 0.0f, alpha = 0.0f, cosW0 = 0.0f;
    float currentPeakGainDb = 0.0f;
    FloatBuffer work2, work3;  // owned, never read by the operations here
    // Committed copy of the five active coefficients.
    float committedB0 = 1.0f, committedB1 = 0.0f, committedB2 = 0.0f;
    float committedA1 = 0.0f, committedA2 = 0.0f;

    // Designs (frequencies in Hz, gains in dB with A = 10^(dB/40) throughout,
    // so a pass filter's gain gives half its dB). Each returns false, and
    // changes nothing, when it refuses the design.
    bool setPeak(float gainDb, float freq, float q);
    bool setLowPass(float gainDb, float freq, float q);
    bool setHighPass(float gainDb, float freq, float q);
    bool setBandPass(float gainDb, float freq, float q);
    // slopeTimesFour is four times the cookbook shelf slope S (4 gives S = 1).
    bool setLowShelf(float gainDb, float freq, float slopeTimesFour);
    bool setHighShelf(float gainDb, float freq, float slopeTimesFour);
    // First-order shelf from a DC gain to a Nyquist gain (linear), in double.
    bool setShelfFromGains(double lowGainLinear, double highGainLinear, double freq);

    // Stores w0, alpha = sin(w0)/(2q) and cos(w0); the coefficients stay.
    bool preparePeak(float freq, float q);
    // Glides currentPeakGainDb 1 % of the way to the target (once per call)
    // and designs the peak from it and the prepared terms.
    bool setPeakSmoothed(float targetGainDb);

    // Sets the active and committed coefficients (a0 = 1); refuses non-finite values.
    bool setCoefficients(float nb0, float nb1, float nb2, float na1, float na2);
    void commitCoefficients() noexcept;

    // Identity filter with zero state.
    void reset() noexcept;
    // Zero state words (and work buffer 1); the coefficients stay.
    void clearState() noexcept;

    float step(float x) noexcept {
        const double y = static_cast<double>(b0 * x) + s1;
        const float yf = static_cast<float>(y);
        s1 = static_cast<double>(b1 * x) - static_cast<double>(a1 * yf) + s2;
        s2 = static_cast<double>(b2 * x) - static_cast<double>(a2 * yf);
        return yf;
    }

    // n samples in → out, in sample order; in may equal out; n <= 0 does nothing.
    void process(const float* in, float* out, int n) noexcept;
    // The second entry point; the same results as process.
    void processBlock(const float* in, float* out, int n) noexcept;

private:
    bool commitDesign(double nb0, double nb1, double nb2, double na1, double na2) noexcept;
    bool designPeakFromTerms(float gainDb, float al, float cw) noexcept;
};

namespace biquad_detail {

// The coefficients and state words of several stages, in locals for a loop.
template <std::size_t Count>
struct Lanes {
    float c0[Count], c1[Count], c2[Count], d1[Count], d2[Count];
    double z1[Count], z2[Count];

    explicit Lanes(const std::array<FiltBiQuad*, Count>& stages) noexcept {
        for (std::size_t k = 0; k < Count; ++k) {
            c0[k] = stages[k]->b0;
            c1[k] = stages[k]->b1;
            c2[k] = stages[k]->b2;
            d1[k] = stages[k]->a1;
            d2[k] = stages[k]->a2;
            z1[k] = stages[k]->s1;
            z2[k] = stages[k]->s2;
        }
    }
    // One sample through stage k, as FiltBiQuad::process computes it.
    float step(std::size_t k, float x) noexcept {
        const float y = static_cast<float>(static_cast<double>(c0[k] * x) + z1[k]);
        z1[k] = static_cast<double>(c1[k] * x) - static_cast<double>(d1[k] * y) + z2[k];
        z2[k] = static_cast<double>(c2[k] * x) - static_cast<double>(d2[k] * y);
        return y;
    }
    void store(const std::array<FiltBiQuad*, Count>& stages) const noexcept {
        for (std::size_t k = 0; k < Count; ++k) {
            stages[k]->s1 = z1[k];
            stages[k]->s2 = z2[k];
        }
    }
};

}  // namespace biquad_detail

// Runs biquads in series, each sample through every stage in turn: the same
// arithmetic as calling process on each stage over the whole block in order,
// so the results are the same bit for bit, but the stages' feedback chains
// (bound by latency, not by arithmetic) overlap in time. in may equal out.
template <std::size_t Count>
void processBiquadCascade(const std::array<FiltBiQuad*, Count>& stages, const float* in, float* out, int n) noexcept {
    if (n <= 0)
        return;
    biquad_detail::Lanes<Count> lanes(stages);
    for (int i = 0; i < n; ++i) {
        float x = in[i];
        for (std::size_t k = 0; k < Count; ++k)
            x = lanes.step(k, x);
        out[i] = x;
    }
    lanes.store(stages);
}

// Runs independent biquads side by side, stage k from inputs[k] to
// outputs[k], one sample of every stage at a time: the same arithmetic as
// calling process on each stage over the whole block, so the results are the
// same bit for bit, but the stages' feedback chains overlap in time. An
// output may be its own input; outputs must not feed another stage's input.
template <std::size_t Count>
void processBiquadsSideBySide(const std::array<FiltBiQuad*, Count>& stages, const std::array<const float*, Count>& inputs,
                              const std::array<float*, Count>& outputs, int n) noexcept {
    if (n <= 0)
        return;
    biquad_detail::Lanes<Count> lanes(stages);
    for (int i = 0; i < n; ++i)
        for (std::size_t k = 0; k < Count; ++k)
            outputs[k][i] = lanes.step(k, inputs[k][i]);
    lanes.store(stages);
}
