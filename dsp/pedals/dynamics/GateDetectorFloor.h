#pragma once

#include <cmath>
#include <cstdint>

// A band detector with separate opening and closing speeds and a floor that a
// closed band falls to: 0 mutes the band, 0.1 only takes it down by 20 dB, so
// the tail of a note fades under the noise instead of being cut off.
//
// Opening (a sample at or above the threshold) moves the gain toward 1 with
// attackCoef. Closing moves it toward the floor with releaseCoef, unless the
// floor is above 0.5, when it closes with attackCoef too (never so with the
// floors 0 and 0.1). The gain starts at 0, so a new gate fades in; a band in
// reduce mode stays above 0.1 once its gain has risen past it. There is no
// flush of tiny gains: the audio thread's flush mode takes them to 0.
//
// The gain state is a double, as GateDetector's, so a slow band settles at 1.
struct GateDetectorFloor {
    float threshold = 0.01f;   // linear amplitude
    float attackCoef = 0.5f;   // opening speed per sample, 0..1
    double gain = 0.0;         // the band's gain
    float releaseCoef = 0.5f;  // closing speed per sample, 0..1
    float floor = 0.0f;        // the gain of a closed band

    // out[i] = gain after sample in[i]; in may equal out; n <= 0 does nothing.
    void process(const float* in, float* out, int32_t n) noexcept;

    // The detector in locals for a loop: step per sample (the arithmetic of
    // process, gain = (1 − c)·gain + c·target), then store the gain back.
    struct Run {
        explicit Run(const GateDetectorFloor& d) noexcept
            : t(d.threshold),
              openKeep(1.0 - static_cast<double>(d.attackCoef)),
              openAdd(static_cast<double>(d.attackCoef) * 1.0),
              closedKeep(1.0 - closingCoef(d)),
              closedAdd(closingCoef(d) * static_cast<double>(d.floor)),
              g(d.gain) {}
        float step(float x) noexcept {
            const bool open = std::abs(x) >= t;
            g = (open ? openKeep : closedKeep) * g + (open ? openAdd : closedAdd);
            return static_cast<float>(g);
        }
        void store(GateDetectorFloor& d) const noexcept { d.gain = g; }
        static double closingCoef(const GateDetectorFloor& d) noexcept {
            return static_cast<double>(d.floor > 0.5f ? d.attackCoef : d.releaseCoef);
        }
        float t;
        double openKeep, openAdd, closedKeep, closedAdd, g;
    };
};
