/*
 * Builds the input signals for the audio tests as float vectors, computing in double and narrowing
 * at the end. Noise, the pluck's scrape and the decaying response draw from a generator seeded on
 * each call, so equal arguments repeat the same samples. A negative length yields an empty vector.
 */
#include "tests/support/Signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorv::test {

std::vector<float> sine(double frequency, double sampleRate, int frames, double amplitude, double phase) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)));
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(i) + phase));
    return out;
}

std::vector<float> impulse(int frames, int at, float height) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)), 0.0f);
    if (at >= 0 && at < frames)
        out[static_cast<size_t>(at)] = height;
    return out;
}

std::vector<float> constant(int frames, float value) {
    return std::vector<float>(static_cast<size_t>(std::max(frames, 0)), value);
}

std::vector<float> noise(int frames, uint32_t seed, double amplitude) {
    TestRandom random(seed);
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)));
    for (auto& s : out)
        s = static_cast<float>(amplitude * (2.0 * random.uniform() - 1.0));
    return out;
}

std::vector<float> pluck(double frequency, double sampleRate, int frames, double amplitude, uint32_t seed) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)), 0.0f);
    TestRandom random(seed);
    const int harmonics = 12;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double v = 0.0;
        for (int h = 1; h <= harmonics; ++h) {
            const double f = frequency * h;
            // Harmonics rise in frequency, so the first one too near half the sample rate ends the
            // loop and avoids aliasing. For 5000 Hz at 48000 Hz the limit is 21600 Hz: the fourth,
            // at 20000, stays and the fifth is dropped.
            if (f >= 0.45 * sampleRate)
                break;
            // The decay rate grows from 2.3 per second for the first harmonic to 11.1 for the
            // twelfth.
            const double decay = std::exp(-t * (1.5 + 0.8 * h));
            v += decay / h * std::sin(2.0 * std::numbers::pi * f * t + 0.3 * h);
        }
        // The pick's scrape: a short burst of noise.
        v += std::exp(-t * 400.0) * 0.3 * (2.0 * random.uniform() - 1.0);
        out[i] = static_cast<float>(v);
    }
    double peak = 0.0;
    for (float s : out)
        peak = std::max(peak, std::abs(static_cast<double>(s)));
    // Scales the largest sample to amplitude; an all-zero signal is left alone, as it would divide
    // by zero.
    if (peak > 0.0)
        for (auto& s : out)
            s = static_cast<float>(s * amplitude / peak);
    return out;
}

std::vector<float> decayingResponse(int taps, uint32_t seed) {
    std::vector<float> h = noise(taps, seed);
    for (int k = 0; k < taps; ++k)
        h[static_cast<size_t>(k)] *= static_cast<float>(std::exp(-3.0 * k / std::max(1, taps)));
    return h;
}

std::vector<float> sweep(double f0, double f1, double sampleRate, int frames, double amplitude) {
    std::vector<float> out(static_cast<size_t>(std::max(frames, 0)));
    const double duration = frames / sampleRate;
    // Both frequencies must be positive and different, because k is a logarithm of their ratio and
    // a divisor below.
    const double k = std::log(f1 / f0);
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // This is the integral of the momentary frequency f0 * e^(k * t / duration), which keeps
        // the phase continuous. From 20 to 20000 Hz, the halfway point sounds at about 632 Hz, the
        // geometric mean.
        const double phase = 2.0 * std::numbers::pi * f0 * duration / k * (std::exp(t / duration * k) - 1.0);
        out[i] = static_cast<float>(amplitude * std::sin(phase));
    }
    return out;
}

}  // namespace zorv::test
