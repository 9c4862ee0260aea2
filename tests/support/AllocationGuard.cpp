#include "tests/support/AllocationGuard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace {
thread_local int guardDepth = 0;
thread_local std::size_t guardedCount = 0;

void* allocate(std::size_t size) {
    if (guardDepth > 0)
        ++guardedCount;
    if (size == 0)
        size = 1;
    if (void* p = std::malloc(size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    if (guardDepth > 0)
        ++guardedCount;
    const std::size_t a = static_cast<std::size_t>(alignment);
    size = (size + a - 1) / a * a;
    if (size == 0)
        size = a;
    if (void* p = std::aligned_alloc(a, size))
        return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try { return allocate(size); } catch (...) { return nullptr; }
}
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace zorv::test {

AllocationGuard::AllocationGuard()
    : start_(guardedCount), logStart_(realtime::suppressedLogCount()) {
    ++guardDepth;
}

AllocationGuard::~AllocationGuard() {
    --guardDepth;
    const std::size_t count = guardedCount - start_;
    if (count > 0 && !expectAllocations_)
        ADD_FAILURE() << count << " allocation(s) inside an AllocationGuard scope";
    const std::uint64_t logs = suppressedLogs();
    if (logs > 0)
        ADD_FAILURE() << logs << " log call(s) on the audio thread inside an AllocationGuard scope";
}

std::size_t AllocationGuard::allocations() const { return guardedCount - start_; }

std::uint64_t AllocationGuard::suppressedLogs() const {
    return realtime::suppressedLogCount() - logStart_;
}

std::size_t guardedAllocationCount() { return guardedCount; }

}  // namespace zorv::test
