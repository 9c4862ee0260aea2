#pragma once

#include <mutex>

namespace zorv::models {

// The shared model lock: one process-wide mutex around the processing-stage
// pointers that models attach (the level models' level stages). It guards
// the pointer only, never model values, which stay on the message thread.
// Hold it around one pointer read and one stage call, never while listeners
// run, so a listener that calls back into a model cannot deadlock.
std::mutex& stagePointerLock() noexcept;

}  // namespace zorv::models
