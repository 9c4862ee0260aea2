#pragma once

#include <chrono>
#include <climits>

namespace zorv::process {

using PollClock = std::chrono::steady_clock;

// The poll time-out until `deadline`: milliseconds rounded up, so that poll
// never wakes just before the deadline and spins; 0 once it has passed.
inline int millisecondsUntil(PollClock::time_point deadline) noexcept {
    const auto left = deadline - PollClock::now();
    if (left <= PollClock::duration::zero())
        return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace zorv::process
