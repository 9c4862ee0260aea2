#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/realtime/AudioThread.h"

namespace zorv::test {

// While a guard is alive, any operator new on the thread that made it is
// counted, and the guard fails the current test when it is destroyed. The
// guard also marks its thread as an audio thread, so a log call in its scope
// is refused, counted and fails the test too. Wrap steady-state processBlock
// calls in one:
//
//   { AllocationGuard guard; fx.processBlock(block); }
class AllocationGuard {
public:
    AllocationGuard();
    ~AllocationGuard();
    AllocationGuard(const AllocationGuard&) = delete;
    AllocationGuard& operator=(const AllocationGuard&) = delete;

    // Allocations counted so far in this guard's scope.
    std::size_t allocations() const;
    // Stop the destructor from failing the test (for tests of the guard itself).
    void expectAllocations() { expectAllocations_ = true; }

    // Log calls refused on audio threads so far in this guard's scope.
    std::uint64_t suppressedLogs() const;

private:
    realtime::ScopedAudioThreadMark audioThread_;
    std::size_t start_;
    std::uint64_t logStart_;
    bool expectAllocations_ = false;
};

// Allocations made on this thread while a guard was alive, since the start.
std::size_t guardedAllocationCount();

}  // namespace zorv::test
