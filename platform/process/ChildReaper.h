#pragma once

#include <sys/types.h>

namespace zorv::process {

// Takes over a child of ours that was left running (a sub-process that did
// not end within its stop bound): a process-wide reaper thread waits for it
// and reaps it whenever it ends, so it never stays behind as a zombie. The
// caller must not wait for the child afterwards. The child is not signalled.
//
// False when the reaper cannot take it (no thread could be started); the
// child is then reaped by nobody until this process ends.
bool reapWhenEnded(pid_t pid) noexcept;

}  // namespace zorv::process
