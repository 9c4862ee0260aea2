#include "dsp/framework/CabSim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/ValueLimits.h"

namespace {

const CabinetTable& baseTable() noexcept { return *cabinetTableForRate(44100.0f); }

}  // namespace

CabSim::CabSim() {
    // Starts from the 44100 Hz records, so that a rate without a table still
    // has a cabinet to play; then the selection of entry 1 at the actual rate.
    entry_.store(&baseTable().entries[1], std::memory_order_relaxed);
    tapCount_.store(baseTable().layout.defaultTapCount, std::memory_order_relaxed);
    setCabinet(1);
}

void CabSim::select(const CabinetTable* table, int index) noexcept {
    cabinetIndex_.store(index, std::memory_order_relaxed);
    if (table) {
        entry_.store(&table->entries[index], std::memory_order_relaxed);
        tapCount_.store(table->layout.defaultTapCount, std::memory_order_relaxed);
    }
}

void CabSim::setCabinet(int index) noexcept { setCabinetAtRate(sharedSampleRate(), index); }

void CabSim::setCabinetAtRate(float rate, int index) noexcept {
    if (index < 0 || index >= cabinet_layout::kEntries)
        return;
    enabled_.store(index != 0, std::memory_order_relaxed);
    select(cabinetTableForRate(rate), index);
}

void CabSim::setCabinetByKnob(float value) noexcept {
    const float v = limitToUnit(value);
    select(cabinetTableForRate(sharedSampleRate()), static_cast<int>(v * 48.0f));
}

void CabSim::setTapCount(int n) noexcept { tapCount_.store(n, std::memory_order_relaxed); }

const char* CabSim::getCabinetName() const noexcept { return baseTable().entries[cabinetIndex()].name; }

void CabSim::process(const float* in, float* out, int n) noexcept {
    if (n <= 0)
        return;
    if (!enabled()) {
        if (in != out)
            std::memmove(out, in, static_cast<size_t>(n) * sizeof(float));
        wasEnabled_ = false;
        return;
    }
    if (!wasEnabled_) {
        // After a stretch of copying the old history belongs to another time.
        engine_.reset();
        wasEnabled_ = true;
    }
    const CabinetEntry* entry = entry_.load(std::memory_order_relaxed);
    const int taps = tapCount();
    if (entry != appliedEntry_ || taps != appliedTaps_) {
        // Taps at or past the stored length count as zero.
        const int effective = entry->impulse ? std::clamp(taps, 0, entry->length) : 0;
        engine_.setResponse(entry->impulse, effective);
        appliedEntry_ = entry;
        appliedTaps_ = taps;
    }
    engine_.process(in, out, n);
}
