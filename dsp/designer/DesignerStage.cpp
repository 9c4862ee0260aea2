/*
 * Carries parameter changes from the thread that sets them to the one that runs blocks, without a
 * mutex. A setter stores the value and raises its bit in a pending mask; processBlock takes the
 * whole mask, applies the marked values, then runs the stage.
 */
#include "dsp/designer/DesignerStage.h"

#include <bit>

namespace {

uint64_t bitOf(int32_t index) noexcept { return uint64_t{1} << static_cast<unsigned>(index); }

}  // namespace

DesignerStage::DesignerStage(int32_t parameterCount)
    : count_(parameterCount < 0 ? 0 : (parameterCount > kMaxParameters ? kMaxParameters : parameterCount)) {
    for (std::atomic<float>& v : values_)
        v.store(0.0f, std::memory_order_relaxed);
}

void DesignerStage::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // The value goes in before the bit: this release pairs with the acquire in applyPending, so
    // whoever sees the bit reads this value or a newer one.
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    pending_.fetch_or(bitOf(index), std::memory_order_release);
}

float DesignerStage::getParameter(int32_t index) { return isParameterIndex(index) ? value(index) : 0.0f; }

void DesignerStage::processBlock(const FxBlock& block) {
    applyPending();
    processStage(block);
}

void DesignerStage::applyPending() noexcept {
    uint64_t mask = pending_.exchange(0, std::memory_order_acquire);
    while (mask != 0) {
        const int32_t index = std::countr_zero(mask);
        // Drops the lowest set bit, so indices run upward: mask 0b1010 applies 1, then 3.
        mask &= mask - 1;
        apply(index, value(index));
    }
}

void DesignerStage::applyDirect(std::span<const int32_t> order) {
    uint64_t bits = 0;
    for (const int32_t index : order)
        if (isParameterIndex(index))
            bits |= bitOf(index);
    // Cleared before the values are read, so a set landing in between raises its bit again and
    // reaches the next block instead of being lost.
    pending_.fetch_and(~bits, std::memory_order_acquire);
    for (const int32_t index : order)
        if (isParameterIndex(index))
            apply(index, value(index));
}

void DesignerStage::applyAll() {
    pending_.exchange(0, std::memory_order_acquire);
    for (int32_t index = 0; index < count_; ++index)
        apply(index, value(index));
}

void DesignerStage::storeAndApply(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    values_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
    apply(index, value);
}
