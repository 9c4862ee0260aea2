#pragma once

#include <cmath>
#include <cstdint>

// The three-band gate design that the noise gates share: the signal is split
// by two one-pole low-passes into a high band (signal − LP 1000 Hz), a mid
// band (LP 1000 Hz − LP 300 Hz) and a low band (LP 300 Hz), which add up to
// the signal exactly; each band of the key drives its own detector, and each
// detector's gain scales the same band of the input. GateCore.h runs it.
inline constexpr float kGateSplitHighHz = 1000.0f;
inline constexpr float kGateSplitLowHz = 300.0f;

// One band's open/closed state: the gain moves toward 1 while the band's key
// is at or above the threshold and toward 0 below it, with one smoothing
// coefficient for opening and closing.
//
// The gain state is a double. In float, a step of coef·(1 − gain) smaller than
// half a float step near 1 is lost, so a slow band would stop opening about
// 0.5 / coef float steps short of 1 (1e-4 for the low band at the default
// speed) and an open gate would not pass its input unchanged.
struct GateDetector {
    float threshold = 0.01f;  // linear amplitude
    float coef = 0.5f;        // smoothing per sample, 0..1
    double gain = 0.0;        // the band's gain, 0..1

    // out[i] = gain after sample in[i]; in may equal out; n <= 0 does nothing.
    void process(const float* in, float* out, int32_t n) noexcept;

    // The detector in locals for a loop: step per sample (the arithmetic of
    // process), then store the gain back. A sample exactly at the threshold
    // opens the band.
    struct Run {
        explicit Run(const GateDetector& d) noexcept : t(d.threshold), c(d.coef), keep(1.0 - c), g(d.gain) {}
        float step(float x) noexcept {
            const double target = std::abs(x) >= t ? 1.0 : 0.0;
            g = keep * g + c * target;
            return static_cast<float>(g);
        }
        void store(GateDetector& d) const noexcept { d.gain = g; }
        float t;
        double c, keep, g;
    };
};

// Three detectors in one pass (the same arithmetic as GateDetector::process),
// each in place on its band: the bands' samples become their gains.
void detectGateBands(GateDetector& high, GateDetector& mid, GateDetector& low, float* highBand, float* midBand,
                     float* lowBand, int32_t n) noexcept;

// The default taper of the threshold knob as a polynomial of x (0..1), in
// double: 0 at 0, 0.99880 at 1. The auto-wah's rate knob follows it too.
double gateTaper(double x) noexcept;

// The threshold knob, 0..1 (limited at use, NaN as 0), as linear amplitude:
// 0.0001 (−80 dB) to about 0.0025 (−52 dB) along the default taper, worked in
// double.
float gateThreshold(float v) noexcept;

// A detector's smoothing coefficient 1 − exp(−ω / fs) for a smoothing
// frequency given as ω = 2π·f, with fs the rate truncated to whole hertz,
// worked in double. A rate that is no usable number follows the key at once (1).
float gateCoefficient(double omega, float sampleRate) noexcept;

// The smoothing coefficients of the three bands for the speed knob (limited
// to 0..1, NaN as 0) at a sample rate: smoothing frequencies of 15..145 Hz
// (high), 7..77 Hz (mid) and 2..22 Hz (low), so the high band follows the key
// fastest and the low band, whose notes ring longest, closes last.
struct GateSpeeds {
    float high = 0.0f;
    float mid = 0.0f;
    float low = 0.0f;
};
GateSpeeds gateSpeeds(float v, float sampleRate) noexcept;
