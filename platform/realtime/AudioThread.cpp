/*
 * Keeps a nesting depth per thread, raised and lowered by the marks, so the role lasts until the
 * outermost mark goes; the tally of refused log calls is process-wide.
 */
#include "platform/realtime/AudioThread.h"

#include <atomic>

namespace zorv::realtime {

namespace {
thread_local int markDepth = 0;
std::atomic<std::uint64_t> suppressedLogs{0};
}  // namespace

ScopedAudioThreadMark::ScopedAudioThreadMark() noexcept { ++markDepth; }

ScopedAudioThreadMark::~ScopedAudioThreadMark() { --markDepth; }

bool isAudioThread() noexcept { return markDepth > 0; }

void noteSuppressedLog() noexcept { suppressedLogs.fetch_add(1, std::memory_order_relaxed); }

std::uint64_t suppressedLogCount() noexcept { return suppressedLogs.load(std::memory_order_relaxed); }

}  // namespace zorv::realtime
