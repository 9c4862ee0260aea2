#pragma once

#include <atomic>

#include "dsp/framework/CabinetLayout.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/PartitionedConvolver.h"

// One stored cabinet: its name and impulse response. An empty entry has no
// impulse and length 0, and plays silence.
struct CabinetEntry {
    const char* name;
    const float* impulse;
    int length;  // stored samples
};

// The 49 cabinets of one table rate, with the lengths that rate uses.
struct CabinetTable {
    cabinet_layout::RateLayout layout;
    const CabinetEntry* entries;  // cabinet_layout::kEntries
};

// The table of a rate, compared exactly with 44100, 32000, 22050, 48000,
// 88200 and 96000 in this order; null at any other rate.
const CabinetTable* cabinetTableForRate(float rate) noexcept;
// The entry for (rate, index); an empty entry for a rate without a table or
// an index outside 0–48.
CabinetEntry cabinetEntry(float rate, int index) noexcept;

// The speaker cabinet of an amplifier model: the base-rate signal convolved
// with a stored impulse response (our own renderings, tools/cabinet_ir),
// chosen by cabinet index and the process-wide rate. Exact, with no latency,
// through a partitioned convolver sized once for the longest stored response.
//
// Selections may come from another thread than the audio thread: they store
// the entry and the tap count, and the next process call rebuilds the
// convolver's filter from them. The input history survives a new cabinet or
// count, so the signal continues; switching on after copying restarts it.
class CabSim : public LibCommon {
public:
    CabSim();

    // Enabled when index ≠ 0. At a table rate takes that rate's entry [index]
    // and its default tap count; at any other rate only `enabled` changes. An
    // index outside 0–48 is ignored altogether.
    void setCabinet(int index) noexcept;
    // The same selection from the table of a named rate instead of the
    // shared one: a model that keeps one rate's impulse wherever it plays.
    void setCabinetAtRate(float rate, int index) noexcept;
    // Index int(value·48) with value limited to 0..1 (NaN as 0); the same
    // selection as setCabinet but leaves `enabled` alone.
    void setCabinetByKnob(float value) noexcept;
    // Taps used; counts past the stored length act as the stored length, and
    // a count ≤ 0 gives silence while enabled.
    void setTapCount(int n) noexcept;

    int tapCount() const noexcept { return tapCount_.load(std::memory_order_relaxed); }
    const float* impulse() const noexcept { return entry_.load(std::memory_order_relaxed)->impulse; }
    int impulseLength() const noexcept { return entry_.load(std::memory_order_relaxed)->length; }
    bool enabled() const noexcept { return enabled_.load(std::memory_order_relaxed); }
    int cabinetIndex() const noexcept { return cabinetIndex_.load(std::memory_order_relaxed); }
    // Name of entry [cabinetIndex] of the 44100 Hz table, whatever the rate.
    const char* getCabinetName() const noexcept;

    // in may equal out. Disabled: an exact copy. n ≤ 0 does nothing.
    void process(const float* in, float* out, int n) noexcept;

private:
    void select(const CabinetTable* table, int index) noexcept;

    std::atomic<int> cabinetIndex_{0};
    std::atomic<bool> enabled_{true};
    std::atomic<const CabinetEntry*> entry_;
    std::atomic<int> tapCount_{471};

    // Audio-thread side: what the convolver holds now.
    PartitionedConvolver engine_{cabinet_layout::kLargestStoredLength};
    const CabinetEntry* appliedEntry_ = nullptr;
    int appliedTaps_ = -1;
    bool wasEnabled_ = true;
};
