#pragma once

#include <cstdint>
#include <string>

// The names a crash report carries. The crash-report service keys its
// reports by the Windows exception codes and their names, so a signal is
// first given the code of the matching Windows exception.
namespace zorv::crash {

// The code std::terminate reports: what an uncaught C++ exception raises on
// Windows.
inline constexpr std::uint32_t kCppExceptionCode = 0xE06D7363u;

// The constant's name of each of the 22 Windows exception codes a report
// may name ("EXCEPTION_ACCESS_VIOLATION" for 0xC0000005), "C++ Exception"
// for kCppExceptionCode, "Unknown exception" for every other code. A static
// text: safe to call while a signal is handled.
const char* GetExceptionName(std::uint32_t code) noexcept;

// The Windows version names by major and minor version: "Windows XP" for
// 5.1 and 5.2, Vista, 7, 8 and 8.1 for 6.0 to 6.3, "Unknown Platform" for
// every other pair.
std::string GetPlatformName(int major, int minor);

// What the reports of this build say in "Platform".
inline constexpr const char* kPlatformName = "Linux";

// The exception code of a signal and its si_code; `known` is false where no
// code fits (SIGABRT, a raised SIGFPE), which reads "Unknown exception".
struct SignalException {
    bool known = false;
    std::uint32_t code = 0;
};
SignalException exceptionOfSignal(int signal, int signalCode) noexcept;

// "SIGSEGV" and the other handled signals; "signal" for the rest.
const char* signalName(int signal) noexcept;

}  // namespace zorv::crash
