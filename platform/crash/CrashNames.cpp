/*
 * Translates signals into Windows exception codes and codes into printable names, using fixed
 * tables and switches. A signal goes through exceptionOfSignal first and its code then through
 * GetExceptionName, so the two must agree: each code the switch can give has a row in the table,
 * and a new one needs a row too.
 */
#include "platform/crash/CrashNames.h"

#include <csignal>

namespace zorv::crash {

namespace {

struct NamedCode {
    std::uint32_t code;
    const char* name;
};

constexpr NamedCode kExceptionNames[] = {
    {0x80000001u, "EXCEPTION_GUARD_PAGE"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000004u, "EXCEPTION_SINGLE_STEP"},
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008u, "EXCEPTION_INVALID_HANDLE"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
};

// Marks the code as known; the plain {} returned elsewhere leaves known false and the code 0.
SignalException code(std::uint32_t value) noexcept { return {true, value}; }

}  // namespace

const char* GetExceptionName(std::uint32_t code) noexcept {
    for (const NamedCode& entry : kExceptionNames) {
        if (entry.code == code)
            return entry.name;
    }
    // The C++ code has no row in the table, so it is tested once the search has failed.
    return code == kCppExceptionCode ? "C++ Exception" : "Unknown exception";
}

std::string GetPlatformName(int major, int minor) {
    // Any minor version but 0 passes here; 5.0 falls through to the last line.
    if (major == 5 && minor != 0)
        return "Windows XP";
    if (major == 6) {
        switch (minor) {
        case 0: return "Windows Vista";
        case 1: return "Windows 7";
        case 2: return "Windows 8";
        case 3: return "Windows 8.1";
        // Leaves the switch for the shared last return, so 6.4 reads "Unknown Platform".
        default: break;
        }
    }
    return "Unknown Platform";
}

SignalException exceptionOfSignal(int signal, int signalCode) noexcept {
    switch (signal) {
    case SIGSEGV:
        return code(0xC0000005u);
    case SIGBUS:
        // A misaligned address has a Windows code of its own; the other bus errors count as a
        // failed page read.
        return code(signalCode == BUS_ADRALN ? 0x80000002u : 0xC0000006u);
    case SIGILL:
        // The || binds tighter than the ?:, so a privileged opcode or a privileged register gives
        // the first code and all else the illegal instruction.
        return code(signalCode == ILL_PRVOPC || signalCode == ILL_PRVREG ? 0xC0000096u : 0xC000001Du);
    case SIGFPE:
        switch (signalCode) {
        case FPE_INTDIV: return code(0xC0000094u);
        case FPE_INTOVF: return code(0xC0000095u);
        case FPE_FLTDIV: return code(0xC000008Eu);
        case FPE_FLTOVF: return code(0xC0000091u);
        case FPE_FLTUND: return code(0xC0000093u);
        case FPE_FLTRES: return code(0xC000008Fu);
        case FPE_FLTINV: return code(0xC0000090u);
        case FPE_FLTSUB: return code(0xC000008Cu);
        // A SIGFPE sent by raise or kill carries none of these codes, so no arithmetic fault is
        // claimed for it.
        default: return {};
        }
    case SIGTRAP:
        // An int3 arrives with SI_KERNEL rather than TRAP_BRKPT; only a
        // trace trap is a single step.
        return code(signalCode == TRAP_TRACE ? 0x80000004u : 0x80000003u);
    default:
        return {};
    }
}

// Returns string literals and allocates nothing, so it can be used while a signal is handled.
const char* signalName(int signal) noexcept {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

}  // namespace zorv::crash
