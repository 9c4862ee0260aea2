#pragma once

#include <cstdint>
#include <vector>

namespace zorv::test {

// Test signals, all deterministic.
std::vector<float> sine(double frequency, double sampleRate, int frames, double amplitude = 1.0,
                        double phase = 0.0);
std::vector<float> impulse(int frames, int at = 0, float height = 1.0f);
std::vector<float> constant(int frames, float value);
// Uniform white noise in [−amplitude, amplitude] from a fixed seed.
std::vector<float> noise(int frames, uint32_t seed, double amplitude = 1.0);
// A plucked-string-like tone: a bright attack whose harmonics decay, the
// higher ones faster, with a little noise at the start.
std::vector<float> pluck(double frequency, double sampleRate, int frames, double amplitude = 0.5,
                         uint32_t seed = 1);
// A noise response that decays like a room or a cabinet (e^−3 over its
// length), so late taps matter less than early ones but are not negligible.
std::vector<float> decayingResponse(int taps, uint32_t seed);
// A logarithmic sine sweep from f0 to f1 over the whole length.
std::vector<float> sweep(double f0, double f1, double sampleRate, int frames, double amplitude = 1.0);

// Small deterministic generator (xorshift32) for tests.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Uniform in [0, 1).
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }
    // Uniform integer in [lo, hi].
    int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint32_t>(hi - lo + 1)); }

private:
    uint32_t state_;
};

}  // namespace zorv::test
