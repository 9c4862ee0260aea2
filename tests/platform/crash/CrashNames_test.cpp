/*
 * Pins the mappings that give a crash its name: exception code to text, Windows version to text,
 * and signal with si_code to exception code. Each test walks a table of rows and adds the row's
 * input to a failure. The last mapping feeds the first: SIGFPE with FPE_INTDIV gives 0xC0000094,
 * which is named EXCEPTION_INT_DIVIDE_BY_ZERO.
 */
#include "platform/crash/CrashNames.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <string>

using zorv::crash::exceptionOfSignal;
using zorv::crash::GetExceptionName;
using zorv::crash::GetPlatformName;

TEST(CrashNames, EveryExceptionCodeGivesItsConstantsName) {
    // The last two rows have no name of their own. They must give the fallback text and not null,
    // since EXPECT_STREQ compares the characters and a null result would fail.
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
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
        {0xE06D7363u, "C++ Exception"},
        {0xC0000409u, "Unknown exception"},
        {0u, "Unknown exception"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GetExceptionName(c.code), c.name) << std::hex << c.code;
}

TEST(CrashNames, WindowsVersionNames) {
    // Both numbers have to match a known pair; there is no rounding to the nearest version. 6.3 is
    // Windows 8.1, while 6.4, 5.0 and 10.0 all give "Unknown Platform".
    const struct {
        int major, minor;
        const char* name;
    } cases[] = {
        {5, 1, "Windows XP"},    {5, 2, "Windows XP"}, {6, 0, "Windows Vista"},    {6, 1, "Windows 7"},
        {6, 2, "Windows 8"},     {6, 3, "Windows 8.1"}, {6, 4, "Unknown Platform"}, {5, 0, "Unknown Platform"},
        {10, 0, "Unknown Platform"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPlatformName(c.major, c.minor), c.name) << c.major << "." << c.minor;
}

// The code follows the signal and its si_code, so the service keeps keying
// its reports by the Windows codes.
TEST(CrashNames, SignalsMapToTheirExceptionCodes) {
    // The signal alone does not decide: SIGBUS is a misalignment for BUS_ADRALN but an in-page
    // error for BUS_ADRERR, and SIGILL is split between privileged and plain illegal instructions.
    // SIGFPE with SI_USER was sent by a process and has no arithmetic fault behind it, so it stays
    // unknown, as does SIGABRT from SI_TKILL.
    const struct {
        int signal, code;
        bool known;
        std::uint32_t exception;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, true, 0xC0000005u}, {SIGSEGV, SEGV_ACCERR, true, 0xC0000005u},
        {SIGBUS, BUS_ADRALN, true, 0x80000002u},   {SIGBUS, BUS_ADRERR, true, 0xC0000006u},
        {SIGILL, ILL_PRVOPC, true, 0xC0000096u},   {SIGILL, ILL_PRVREG, true, 0xC0000096u},
        {SIGILL, ILL_ILLOPN, true, 0xC000001Du},   {SIGFPE, FPE_INTDIV, true, 0xC0000094u},
        {SIGFPE, FPE_INTOVF, true, 0xC0000095u},   {SIGFPE, FPE_FLTDIV, true, 0xC000008Eu},
        {SIGFPE, FPE_FLTOVF, true, 0xC0000091u},   {SIGFPE, FPE_FLTUND, true, 0xC0000093u},
        {SIGFPE, FPE_FLTRES, true, 0xC000008Fu},   {SIGFPE, FPE_FLTINV, true, 0xC0000090u},
        {SIGFPE, FPE_FLTSUB, true, 0xC000008Cu},   {SIGFPE, SI_USER, false, 0},
        {SIGTRAP, TRAP_BRKPT, true, 0x80000003u},  {SIGTRAP, TRAP_TRACE, true, 0x80000004u},
        {SIGTRAP, SI_KERNEL, true, 0x80000003u},  // int3
        {SIGABRT, SI_TKILL, false, 0},
    };
    for (const auto& c : cases) {
        // The expectations below print no row of their own, so the trace names it, for example
        // "8/1" for signal 8 with code 1.
        SCOPED_TRACE(std::to_string(c.signal) + "/" + std::to_string(c.code));
        const auto exception = exceptionOfSignal(c.signal, c.code);
        EXPECT_EQ(exception.known, c.known);
        // The code means something only when the pair is known; the 0 in the unknown rows is a
        // filler and is not compared.
        if (c.known) {
            EXPECT_EQ(exception.code, c.exception);
        }
    }
}
