#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "dsp/framework/FloatBuffer.h"

// The delay line every delay of the family plays through: one fixed line of
// samples (265041 by default, about 5.5 s at 48 kHz, allocated once and kept
// across rate changes), the write position, and a delay time in samples that
// glides from its current value toward a target, so a time change sweeps the
// read (with the pitch bend of a tape or bucket-brigade unit) instead of
// jumping.
//
// One bound keeps every read inside the line: a target is limited to
// [1, capacity − 2] samples, and any read to [0, capacity − 2], so a single
// wrap of the read position always lands inside. At 96 kHz the longest echo
// is then 2.76 s; a longer synced time plays at that length.
//
// Per sample a delay glides, writes, then reads: write() advances the write
// position, so a delay of d samples reads the sample written d − 1 samples
// before the current one, and a feedback loop through it has a period of d.
class DelayLine {
public:
    static constexpr int32_t kCapacity = 265041;

    // Allocates and zeroes the line (at least 3 samples).
    explicit DelayLine(int32_t capacity = kCapacity);

    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;

    int32_t capacity() const noexcept { return capacity_; }
    // The longest delay a read reaches: capacity − 2.
    float maxDelay() const noexcept { return maxDelay_; }

    // Sets the time the glide moves toward, limited to [1, capacity − 2]
    // (NaN as 1). Any thread; the audio thread picks it up at the next glide.
    void setTarget(float samples) noexcept;
    float target() const noexcept { return target_.load(std::memory_order_relaxed); }
    float current() const noexcept { return current_; }
    int32_t writePosition() const noexcept { return writePos_; }

    // The current time becomes the target at once (delays that start without a glide).
    void jumpToTarget() noexcept { current_ = target(); }
    // A rate change: write position and current time to 0, the line cleared,
    // so the first echoes glide up from nothing.
    void restart() noexcept;
    // Every sample of the line to 0 (one fill); positions and times stay.
    void clear() noexcept { line_.clear(); }

    // One glide step: current += factor·(goal − current), the difference in
    // float and the step in double, stored as float; then, when the target
    // is less than snap away, current = target. The goal is the target plus
    // an offset (a tape's wobble), limited to the same [1, capacity − 2] as
    // the target, so the line's one bound covers both; the snap compares the
    // target alone, so with an offset the time settles at the goal without
    // snapping. (A float step can stall a few ulps short of the goal and stay
    // there: the read is then slightly fractional.)
    void glide(double factor, double snap, float offset = 0.0f) noexcept {
        const float target = this->target();
        float goal = target + offset;
        if (!(goal >= 1.0f))  // also NaN
            goal = 1.0f;
        else if (goal > maxDelay_)
            goal = maxDelay_;
        const float distance = goal - current_;
        current_ = static_cast<float>(static_cast<double>(current_) + factor * static_cast<double>(distance));
        if (std::fabs(static_cast<double>(target - current_)) < snap)
            current_ = target;
    }

    // Writes one sample at the write position and advances it.
    void write(float x) noexcept {
        put(x);
        advance();
    }
    // The two halves of write(), for readers that look at the newest sample
    // before the position moves on (the reverse delays): put stores at the
    // write position, advance moves it by one (0 at the capacity).
    void put(float x) noexcept { data_[writePos_] = x; }
    void advance() noexcept {
        if (++writePos_ >= capacity_)
            writePos_ = 0;
    }
    // Write position 0; the samples and the times stay.
    void resetWritePosition() noexcept { writePos_ = 0; }

    // The read bound: a delay limited to [0, capacity − 2], NaN as 0.
    float limitRead(float delay) const noexcept {
        if (!(delay >= 0.0f))
            return 0.0f;
        return delay > maxDelay_ ? maxDelay_ : delay;
    }

    // The sample at an index of the line; 0 for an index outside it.
    float at(int32_t index) const noexcept {
        return static_cast<uint32_t>(index) < static_cast<uint32_t>(capacity_) ? data_[index] : 0.0f;
    }

    // The sample `delay` samples behind the write position, linearly
    // interpolated in double: delay limited to [0, capacity − 2] (NaN as 0).
    float readAt(float delay) const noexcept {
        delay = limitRead(delay);
        float position = static_cast<float>(writePos_) - delay;
        if (position < 0.0f)
            position += static_cast<float>(capacity_);
        int32_t index = static_cast<int32_t>(position);
        float fraction = 0.0f;
        if (index >= capacity_)  // the wrapped float rounded up to the capacity
            index = 0;
        else
            fraction = position - static_cast<float>(index);
        int32_t next = index + 1;
        if (next >= capacity_)
            next = 0;
        return static_cast<float>(static_cast<double>(data_[index]) * (1.0 - static_cast<double>(fraction)) +
                                  static_cast<double>(fraction) * static_cast<double>(data_[next]));
    }
    // The read at the current time.
    float read() const noexcept { return readAt(current_); }

    // For tests: the samples of the line.
    const float* samples() const noexcept { return data_; }

private:
    FloatBuffer line_;
    float* data_ = nullptr;
    int32_t capacity_;
    float maxDelay_;
    int32_t writePos_ = 0;
    float current_ = 0.0f;
    std::atomic<float> target_{1.0f};
};
