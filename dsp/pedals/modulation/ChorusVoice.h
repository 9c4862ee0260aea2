#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FloatBuffer.h"

// One voice of the chorus family: a 10 000-sample delay line read by up to
// four taps whose delays an LFO swings alternately longer and shorter (+, −,
// +, −), so the taps detune against each other. The stereo chorus rack, the
// fixed stereo choruses, the bass chorus and the pro choruses all run it.
//
// Per input sample:
//   1. the rate glides 1 % and the depth 0.05 % toward their targets (the
//      difference in float, the step and sum in double), unless the owner
//      runs the voice on values another voice glided;
//   2. the LFO value for the phase counter (cosine, triangle, square, or a
//      saw rising over 90 % or 10 % of the period), times the voice's sign;
//   3. the taps read the line at their delays ± depth·sign·LFO, blending the
//      two neighbouring samples linearly, summed in double, into the wet
//      sample;
//   4. the phase advances, back to 0 once a period is complete;
//   5. then the input enters the line: the taps read before the write.
//
// Tap delays are in samples. In the alternating form tap k reads at its own
// delay (+ for k = 0, 2; − for k = 1, 3). In the form chosen by the count,
// which the pro choruses use, every one of the N taps reads where tap N − 1
// would, so the wet sample is N times that one read.
//
// The settings are written by the owner's thread and read once per call;
// the running state belongs to the audio thread. Every effective delay is
// held to 1 … 10 000 − 2 samples: read before the write, a shorter delay
// would blend in the slot about to be overwritten, which still holds the
// sample of 10 000 steps ago. A period of at least one sample is counted
// (at most 2^30); a rate above the sample rate holds the triangle, square
// and saws where they are. The line is allocated at construction; run
// allocates nothing.
class ChorusVoice {
public:
    static constexpr int32_t kLineLength = 10000;
    static constexpr int32_t kMaxTaps = 4;

    enum Shape : int32_t { sine = 0, triangle = 1, risingSaw = 2, fallingSaw = 3, square = 4 };
    enum TapForm : int32_t { alternating = 0, chosenByCount = 1 };
    // The shortest and longest delays a tap reads, samples.
    static constexpr float kShortestDelay = 1.0f;
    static constexpr float kLongestDelay = static_cast<float>(kLineLength - 2);

    ChorusVoice();

    // --- settings ----------------------------------------------------------
    std::atomic<float> rateTarget{0.08f};   // Hz
    std::atomic<float> depthTarget{0.0f};   // samples
    std::atomic<int32_t> shape{sine};
    std::atomic<int32_t> taps{1};           // 1..4
    std::atomic<int32_t> tapForm{alternating};
    std::atomic<float> sign{1.0f};          // +1 or −1: the direction of the sweep
    std::array<std::atomic<float>, kMaxTaps> tapDelay{};  // samples

    // --- running state -----------------------------------------------------
    float rate = 0.08f;  // current rate, Hz
    float depth = 0.0f;  // current depth, samples
    float lfo = 0.0f;    // the last LFO value
    int32_t phase = 0;   // samples into the current LFO period
    int32_t writeIndex = 0;

    // Adds the voice's output for n input samples to wet (which the caller
    // zeroed) at the rate fs. n <= 0 does nothing. With glide false the
    // current rate and depth stay as they are (a voice that follows the
    // values another voice's pass left).
    void run(const float* in, float* wet, int32_t n, float fs, bool glide = true) noexcept;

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
