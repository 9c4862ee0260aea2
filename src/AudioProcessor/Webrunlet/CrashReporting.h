#pragma once

#include <filesystem>

namespace webrunlet {

// The sub-process's crash handler (platform/crash): mode "WebView", the dump
// folder $TMPDIR (else "/tmp") + "/ZORV_FX/Log/", every crash of the process
// handled (no filter), and the crash reporter beside the executable unless
// one is given. What the handler notices at its installation is logged as a
// WARNING; when it cannot run, ERROR "Init exception handler failure!".
// True when the handler runs. Called once, early in start-up; glog's own
// failure signal handler is never installed beside it.
bool InitCrashHandler(const std::filesystem::path& reporter = {});

}  // namespace webrunlet
