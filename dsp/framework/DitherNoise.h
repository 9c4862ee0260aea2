#pragma once

#include <array>
#include <cstdint>

#include "dsp/framework/Random15.h"

// The noise source of the dithering utility: draws of a per-instance
// generator of 15-bit values, averaged over one, two or twelve draws (flat,
// triangular or nearly Gaussian noise), centred on zero, scaled to steps of
// the source word length and optionally shaped by one of four noise-shaping
// filters that push the noise away from the ear's most sensitive band.
//
// The generator belongs to the instance (no process-wide rand, no lock) and
// is seeded from the clock; seed() makes a run repeatable. A range above
// 2^15 steps takes two draws per value, so the noise stays centred.
class DitherNoise {
public:
    static constexpr int kHistory = 10;

    DitherNoise();

    // 1 uniform, 2 mean of two, 3 mean of twelve; any other kind draws nothing
    // and leaves only the constant centring term.
    void setKind(int kind) noexcept { kind_ = kind; }
    int getKind() const noexcept { return kind_; }
    // 0 none, 1..4 the shaping filters; any other value passes the noise
    // unshaped. Zeroes both histories.
    void setFilter(int filter) noexcept;
    int getFilter() const noexcept { return filter_; }
    void clearHistories() noexcept;
    void setBits(int sourceBits, int targetBits) noexcept {
        sourceBits_ = sourceBits;
        targetBits_ = targetBits;
    }
    int sourceBits() const noexcept { return sourceBits_; }
    int targetBits() const noexcept { return targetBits_; }

    // Choice 1 or 2 (± one or two steps of the target word's last bit):
    // exponent = sourceBits + choice − targetBits when the target is shorter,
    // else choice; range = 2^exponent. Word lengths outside 1..31 or an
    // exponent above 30 give range 0 (no noise). Other choices change nothing.
    void setWordLength(int choice) noexcept;
    int exponent() const noexcept { return exponent_; }
    int range() const noexcept { return range_; }

    // One dither value; 0 while the range is 0.
    float nextSample() noexcept;
    // out[i] = in[i] + nextSample(); in may equal out. With no range the
    // output is the input, bit for bit.
    void process(const float* in, float* out, int n) noexcept;

    // Restarts the generator from a seed (for repeatable runs).
    void seed(uint64_t value) noexcept;

private:
    int draw() noexcept;        // 0..32767
    int drawInRange() noexcept; // 0..range − 1
    float shape(float v) noexcept;

    int kind_ = 0;
    int filter_ = 0;
    int sourceBits_ = 0;
    int targetBits_ = 0;
    int exponent_ = 0;
    int range_ = 0;
    std::array<float, kHistory> inputHistory_{};   // newest first
    std::array<float, kHistory> outputHistory_{};  // newest first
    Random15 generator_;
};
