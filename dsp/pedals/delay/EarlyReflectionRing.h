#pragma once

#include <array>
#include <cstdint>

// The early reflections of the room-type reverbs: six taps read a 2048-sample
// mono ring behind its write position, and their weighted sum is both the
// frame's early output and, scaled by the owner's feedback, fed back into the
// ring with the input. The owner shelves the early block afterwards, so the
// ring feeds back the unshelved sum.
//
// Per frame: e = Σ ring[pos − d_k] · g_k in float, in tap order from 0; then
// ring[pos] = x + f·e formed in double and stored as float; pos advances and
// wraps at 2048. x is the input, or the mean of two inputs.
//
// The tap delays follow the rate by one of three rules (fixed counts, time
// constants, or the counts scaled from 44100 Hz). Every delay is limited to
// 1..2048, so at any rate each read stays inside the ring: 2048 reads the
// slot about to be written, the sample 2048 frames back. Up to 96000 Hz no
// rule reaches the bound.
class EarlyReflectionRing {
public:
    static constexpr int32_t kLength = 2048;
    static constexpr int32_t kTaps = 6;
    using Delays = std::array<int32_t, kTaps>;

    // The tap gains, in the order they are summed.
    static constexpr std::array<float, kTaps> kGains = {0.490154f, 0.48868f, 0.47646f, 0.463416f, 0.439657f, 0.424322f};
    // The pattern in samples at 44100 Hz.
    static constexpr Delays kCounts = {149, 517, 471, 142, 43, 104};
    // The same pattern as times in seconds (each a little shorter than its count).
    static constexpr std::array<float, kTaps> kTimeConstants = {0.003379f, 0.011723f, 0.01068f,
                                                                0.00322f,  0.000975f, 0.002358f};

    // How the delays follow the rate.
    enum class TapRule {
        fixed,         // kCounts at every rate
        timeConstant,  // int(float(rate)·τ_k), a single-precision product
        sampleCount,   // int(double(float(rate)·float(N_k)) / 44100.0)
    };

    // The delays of a rule at a rate, each limited to 1..kLength. A rate <= 0
    // or not finite gives kCounts (callers keep their delays instead: see
    // followRate).
    static Delays delaysFor(TapRule rule, float rate) noexcept;
    // Whether a rate can place taps (> 0 and finite).
    static bool usableRate(float rate) noexcept;

    EarlyReflectionRing() = default;

    // Sets the delays from a rule at a rate; a rate <= 0 or not finite keeps
    // the delays in use. Answers whether it set them.
    bool followRate(TapRule rule, float rate) noexcept;
    // Sets the delays, each limited to 1..kLength.
    void setDelays(const Delays& delays) noexcept;
    const Delays& delays() const noexcept { return delays_; }

    // Zeroes the ring in one fill; the write position stays (the output does
    // not depend on it).
    void clear() noexcept;

    // n frames of one input into `early` (n <= 0 does nothing). The two-input
    // form feeds the ring the mean of its inputs. `early` may not alias the
    // inputs.
    void process(const float* in, float* early, int32_t n, double feedback) noexcept;
    void process(const float* inLeft, const float* inRight, float* early, int32_t n, double feedback) noexcept;

    int32_t writePosition() const noexcept { return pos_; }
    const std::array<float, kLength>& ring() const noexcept { return ring_; }

private:
    template <class Input>
    void run(Input input, float* early, int32_t n, double feedback) noexcept;

    std::array<float, kLength> ring_{};
    Delays delays_ = kCounts;
    int32_t pos_ = 0;
};
