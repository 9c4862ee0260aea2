#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The crash record: the text file the crash handler writes into the dump
// folder as "<dump id>.dmp" and the reporter sends as the report's dump.
//
//   ZORV FX crash record
//   Mode: PlugIn
//   DumpId: 0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0
//   Cause: signal                      (or "terminate")
//   Signal: 11
//   SignalName: SIGSEGV
//   SignalCode: 1
//   ExceptionCode: 0xC0000005          (absent when no code fits)
//   ExceptionName: EXCEPTION_ACCESS_VIOLATION
//   ExceptionAddress: 0x000055D0C3A01234   (the instruction)
//   FaultAddress: 0x0000000000000000       (the data address, for faults)
//   ProcessId: 4242
//   ThreadId: 4243
//   Registers:
//   rip 0x000055D0C3A01234
//   ...
//   Backtrace:
//   0x000055D0C3A01234
//   ...
//   Modules:
//   <a copy of /proc/self/maps>
//
// Everything is plain text, so addr2line symbolises the backtrace offline
// against the map. A record cut short by a second fault is read as far as
// it goes.
namespace zorv::crash {

namespace record_keys {
inline constexpr const char* kTitle = "ZORV FX crash record";
inline constexpr const char* kMode = "Mode";
inline constexpr const char* kDumpId = "DumpId";
inline constexpr const char* kCause = "Cause";
inline constexpr const char* kSignal = "Signal";
inline constexpr const char* kSignalName = "SignalName";
inline constexpr const char* kSignalCode = "SignalCode";
inline constexpr const char* kExceptionCode = "ExceptionCode";
inline constexpr const char* kExceptionName = "ExceptionName";
inline constexpr const char* kExceptionAddress = "ExceptionAddress";
inline constexpr const char* kFaultAddress = "FaultAddress";
inline constexpr const char* kProcessId = "ProcessId";
inline constexpr const char* kThreadId = "ThreadId";
inline constexpr const char* kRegisters = "Registers:";
inline constexpr const char* kBacktrace = "Backtrace:";
inline constexpr const char* kModules = "Modules:";
}  // namespace record_keys

struct CrashRecord {
    // The "key: value" lines before the first section.
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::uintptr_t> backtrace;
    // The lines of the module section, as written.
    std::string modules;

    // The value of a key; empty when absent.
    std::string value(std::string_view key) const;
    // A "0x…" value as a number; none when absent or not hexadecimal.
    std::optional<std::uint64_t> hexValue(std::string_view key) const;
};

// Reads whatever the text holds; lines that do not parse are skipped.
CrashRecord parseCrashRecord(std::string_view text);

}  // namespace zorv::crash
