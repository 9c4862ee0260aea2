#pragma once

#include <cstdint>

// A small per-instance generator of 15-bit values (0..32767): a 64-bit linear
// congruential step whose top bits are the draw. Each instance is seeded
// from the clock and a construction count, so two made in one clock tick
// still differ; seed() makes a run repeatable. No process-wide state is
// touched on a draw, so the audio thread may draw freely.
class Random15 {
public:
    static constexpr int kRange = 32768;

    Random15();

    // Restarts the sequence from a seed (the seed is spread over all bits first).
    void seed(uint64_t value) noexcept;

    // The next value, 0..32767.
    int next() noexcept {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>(state_ >> 49);
    }

private:
    uint64_t state_ = 0;
};
