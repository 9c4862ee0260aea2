#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace zorv::bench {

// Reports ns per sample and the share of one core that a stream at `rate`
// needs ("core%": ns per sample × rate / 10^7), from the CPU time per iteration.
inline void reportPerSample(benchmark::State& state, double samplesPerIteration, double rate) {
    const double samples = static_cast<double>(state.iterations()) * samplesPerIteration;
    state.counters["ns/sample"] =
        benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core%"] =
        benchmark::Counter(samples / (rate * 100.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Deterministic white noise in [−amplitude, amplitude] (xorshift32), so every
// run of a benchmark feeds the same samples.
inline std::vector<float> benchNoise(int n, float amplitude) {
    std::vector<float> x(static_cast<size_t>(n > 0 ? n : 0));
    uint32_t s = 0x12345678u;
    for (float& v : x) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        v = amplitude * (static_cast<float>(s >> 8) * (2.0f / 16777216.0f) - 1.0f);
    }
    return x;
}

}  // namespace zorv::bench
