#pragma once

#include <cstdint>

namespace zorv::realtime {

// Flags the calling thread as an audio thread for the scope of the object.
// Code that must never run in the audio callback (logging, file access)
// asks isAudioThread() and backs out. Marks nest; they belong to the thread
// that made them.
class ScopedAudioThreadMark {
public:
    ScopedAudioThreadMark() noexcept;
    ~ScopedAudioThreadMark();
    ScopedAudioThreadMark(const ScopedAudioThreadMark&) = delete;
    ScopedAudioThreadMark& operator=(const ScopedAudioThreadMark&) = delete;
};

// True while the calling thread holds at least one mark. One thread-local read.
bool isAudioThread() noexcept;

// Counts a log call refused on an audio thread. A relaxed atomic: tests read
// it to catch stray log lines in steady-state audio code.
void noteSuppressedLog() noexcept;

// Log calls refused on audio threads since the process started.
std::uint64_t suppressedLogCount() noexcept;

}  // namespace zorv::realtime
