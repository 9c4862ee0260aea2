#include "dsp/framework/Random15.h"

#include <atomic>
#include <chrono>

namespace {

// splitmix64: spreads a seed over all bits of the state.
uint64_t mix(uint64_t z) noexcept {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Counts constructions so that two generators made in the same clock tick still differ.
std::atomic<uint64_t> instances{0};

}  // namespace

Random15::Random15() {
    const uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    seed(now ^ mix(instances.fetch_add(1, std::memory_order_relaxed)));
}

void Random15::seed(uint64_t value) noexcept { state_ = mix(value); }
