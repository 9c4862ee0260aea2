#pragma once

#include <filesystem>

namespace zorv {

// The log folder, "<temporary folder>/ZORV_FX/Log", where the temporary
// folder is JUCE's (TMPDIR, else /tmp). The log file and the crash dumps
// live there.
std::filesystem::path logFolderPath();

// Makes the log folder and its missing parents, new ones with mode 0700, and
// answers its path. A failure is not reported here: the log sink checks the
// folder before it writes anything into it.
std::filesystem::path makeLogFolder();

}  // namespace zorv
