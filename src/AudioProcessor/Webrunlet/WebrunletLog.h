#pragma once

#include <filesystem>
#include <string>

namespace webrunlet {

// "<temp>/ZORV_FX/Log/Webrunlet.": the file-name prefix of the sub-process's
// log, <temp> being the system temporary folder (TMPDIR). Lines of all four
// severities go to the one file.
std::filesystem::path logFilePrefix();

// The sub-process's first step: creates the log folder, makes the prefix the
// destination of the INFO file, which every line reaches (glog completes the
// name with the time and process id; the other severities get no file of
// their own), and initialises glog with the program name.
// Only the first call acts: glog initialises once per process. When the
// folder cannot be made, lines go to standard error and start-up goes on.
void setUpLogging(const std::string& programName);

// Writes out what glog holds back (INFO is buffered) for all four severities.
void flushLogs();

}  // namespace webrunlet
