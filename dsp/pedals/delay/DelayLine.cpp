/*
 * Sets up the line and its bounds, limits new targets and resets the line for a restart.
 */
#include "dsp/pedals/delay/DelayLine.h"

#include <algorithm>

// The minimum of 3 keeps maxDelay_ at 1 or more, so setTarget's range is never empty.
DelayLine::DelayLine(int32_t capacity)
    : capacity_(std::max<int32_t>(capacity, 3)), maxDelay_(static_cast<float>(capacity_ - 2)) {
    data_ = line_.resize(capacity_);
}

void DelayLine::setTarget(float samples) noexcept {
    if (!(samples >= 1.0f))  // also NaN
        samples = 1.0f;
    else if (samples > maxDelay_)
        samples = maxDelay_;
    target_.store(samples, std::memory_order_relaxed);
}

// The target is kept, so later glides still head for it.
void DelayLine::restart() noexcept {
    writePos_ = 0;
    current_ = 0.0f;
    clear();
}
