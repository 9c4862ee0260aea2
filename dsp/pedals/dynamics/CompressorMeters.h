#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dsp/framework/LibCommon.h"

// What the metered compressors share: the 50 ms window of their level meters,
// the ranges the page draws, and the one float each meter reading copies.
//
// The audio thread measures the window's peak with a max and a count per
// sample and turns it into dB once per window; the control side reads the
// published values whenever the page polls.

inline constexpr float kLevelMeterLowDb = -20.0f;
inline constexpr float kLevelMeterHighDb = 3.0f;
inline constexpr float kReductionMeterLowDb = -100.0f;
inline constexpr int32_t kMeterKindBytes = static_cast<int32_t>(sizeof(float));

// The window length in samples at the shared rate, in double: the owners
// compare it with their integer count, once per block, so a rate change moves
// the window from the next block on.
inline double meterWindowLength() noexcept { return static_cast<double>(LibCommon::sharedSampleRate()) * 0.05; }

// A level meter's window: `length` samples are measured, then one more sample
// closes the window and is not measured itself.
struct MeterWindow {
    int32_t count = 0;

    // True for a sample to measure; false for the sample that closes the window
    // (the count starts again at 0).
    bool measures(double length) noexcept {
        if (length > count) {
            ++count;
            return true;
        }
        count = 0;
        return false;
    }
};

// The three meters of a metered compressor: one float each at indices 0 to 2.
inline constexpr int32_t kCompressorMeterCount = 3;
inline int32_t compressorMeterKind(int32_t index) noexcept {
    return index >= 0 && index < kCompressorMeterCount ? kMeterKindBytes : 0;
}

inline float levelMeterDb(float db) noexcept { return std::clamp(db, kLevelMeterLowDb, kLevelMeterHighDb); }

// A page's buffer can take one meter reading: present, with room for a float.
inline bool meterDestinationFits(const uint8_t* destination, int32_t size) noexcept {
    return destination != nullptr && size >= kMeterKindBytes;
}

// Copies one reading into a buffer that fits (meterDestinationFits); answers
// false and writes nothing otherwise.
inline bool writeMeterReading(uint8_t* destination, int32_t size, float value) noexcept {
    if (!meterDestinationFits(destination, size))
        return false;
    std::memcpy(destination, &value, sizeof value);
    return true;
}
