#pragma once

#include <filesystem>

// The logging and crash steps of an audio processor's life, in the order it
// calls them:
//
//   construction:  const auto logFolder = zorv::prepareProcessorLogFolder();
//                  zorv::attachProcessorCrashHandler(logFolder);
//                  ...
//                  zorv::attachProcessorLogFile(logFolder);
//   destruction:   (after "~QzAudioProcessor")
//                  zorv::detachProcessorLogFile();
//                  zorv::detachProcessorCrashHandler();
//
// Both seams are counted for the process: the first processor opens the log
// file and installs the crash handler, the last one closes and removes them.
namespace zorv {

// Logs "get log dir", makes the log folder (logFolderPath) and logs
// "logDir=%s" with its full path; answers the folder.
std::filesystem::path prepareProcessorLogFolder();

// Attaches to the process's crash handler with the log folder as the dump
// folder and the crash reporter of the main folder; the handler's notices
// are logged. When an earlier processor installed it with another folder,
// that one stays, and this is logged.
void attachProcessorCrashHandler(const std::filesystem::path& logFolder);

// Attaches to the log sink (the file logs its welcome), then logs the build
// information. Logs it when the file stays in an earlier processor's folder.
void attachProcessorLogFile(const std::filesystem::path& logFolder);

void detachProcessorLogFile();
void detachProcessorCrashHandler();

}  // namespace zorv
