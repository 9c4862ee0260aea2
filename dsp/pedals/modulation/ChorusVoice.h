#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FloatBuffer.h"

// One voice of the chorus family: a 10 000-sample delay line read by up to
// four taps whose delays an LFO swings alternately longer and shorter (+, −,
// +, −), so the taps detune against each other. The stereo chorus rack runs
// two of them, and the later choruses build on the same step.
//
// Per input sample:
//   1. the rate glides 1 % and the depth 0.05 % toward their targets (the
//      difference in float, the step and sum in double);
//   2. the LFO value for the phase counter (cosine, triangle, or a saw rising
//      over 90 % or 10 % of the period);
//   3. each tap reads the line at its delay ± depth·LFO, blending the two
//      neighbouring samples linearly, summed in double, into the wet sample;
//   4. the phase advances, back to 0 once a period is complete;
//   5. then the input enters the line: the taps read before the write.
//
// The settings are written by the owner's thread and read once per call;
// the running state belongs to the audio thread. Every delay read stays
// inside the line, whatever the settings, and an LFO period is at least one
// sample. The line is allocated at construction; run allocates nothing.
class ChorusVoice {
public:
    static constexpr int32_t kLineLength = 10000;
    static constexpr int32_t kMaxTaps = 4;

    enum Shape : int32_t { sine = 0, triangle = 1, risingSaw = 2, fallingSaw = 3 };

    ChorusVoice();

    // --- settings ----------------------------------------------------------
    std::atomic<float> rateTarget{0.08f};   // Hz
    std::atomic<float> depthTarget{0.0f};   // samples
    std::atomic<int32_t> shape{sine};
    std::atomic<int32_t> taps{1};           // 1..4
    std::array<std::atomic<float>, kMaxTaps> tapDelay{};  // samples

    // --- running state -----------------------------------------------------
    float rate = 0.08f;  // current rate, Hz
    float depth = 0.0f;  // current depth, samples
    float lfo = 0.0f;    // the last LFO value
    int32_t phase = 0;   // samples into the current LFO period
    int32_t writeIndex = 0;

    // Adds the voice's output for n input samples to wet (which the caller
    // zeroed) at the rate fs. n <= 0 does nothing.
    void run(const float* in, float* wet, int32_t n, float fs) noexcept;

    // The LFO value of a shape at phase p for the rate r (> 0) at fs.
    static float lfoValue(int32_t shape, int32_t p, float r, float fs) noexcept;
    // The whole samples of one LFO period of a length given in samples:
    // at least 1, at most 2^30.
    static int32_t periodOf(float samples) noexcept;

    // The line to silence; clearLineAndIndex also restarts the write index.
    void clearLine() noexcept;
    void clearLineAndIndex() noexcept;

    const float* line() const noexcept { return line_.data(); }

private:
    FloatBuffer line_;
};
