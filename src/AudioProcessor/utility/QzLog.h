#pragma once

#include "src/AudioProcessor/utility/LogInterfaces.h"

// The one log entry point of every subsystem outside the DSP:
//
//   qzLog(__FILE__, __LINE__, "loaded %d presets from %s", count, folder.c_str());
//
// Rules for callers: the format is a literal (the compiler checks it);
// outside text (page messages, file names) goes through "%s", never as the
// format; wide text is converted to UTF-8 (zorv::wideToUtf8) and logged
// through "%s". Never log on the audio thread: on a thread marked as one
// (platform/realtime) the call returns at once and is only counted.
void qzLog(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The process-wide manager. Made on first use, so it exists before any
// caller, also one in another unit's static initialiser, and never
// destroyed, so static destructors and host threads still running while a
// plug-in library unloads log safely.
ILogManager& logManager();
