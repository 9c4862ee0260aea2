/*
 * Checks the texts a crash report is made of: the computer name, the form fields and the address
 * it is posted to. Records are parsed from short sample texts, and a fake host name reader and
 * version lookup replace the system, so apart from one look at this machine's name the results do
 * not depend on where the tests run. The cases follow the path of a report: a record gives the
 * faulting module, the module and record give the fields, and these give the address.
 */
#include "platform/crash/report/CrashReport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

using namespace zorv::crash;

namespace {

// gethostname's ways with a name and a buffer: a name that does not fit
// with its end fails with ENAMETOOLONG.
HostNameReader hostNamed(std::string name, bool fails = false) {
    // The name is captured by value because the reader is called after hostNamed has returned.
    return [name, fails](char* into, std::size_t size) {
        if (fails)
            return -1;
        // Filling the buffer first leaves no stray zero behind, so code that reads on without a
        // terminator gets a visibly wrong name.
        std::memset(into, 'x', size);
        std::memcpy(into, name.data(), std::min(name.size(), size));
        // The terminator needs a byte too. With a buffer of 16, a name of 15 characters fits and
        // one of 16 fails, after its bytes have been copied.
        if (name.size() >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        into[name.size()] = '\0';
        return 0;
    };
}

// The first path contains spaces, so a parser has to take the rest of the line as the path.
const std::string kModules =
    "55d0c3a00000-55d0c3a08000 r-xp 00000000 08:01 1234 /opt/zorv fx/ZORV FX.so\n"
    "7f0000000000-7f0000002000 r-xp 00000000 08:01 77 /usr/lib/libc.so.6\n";

// An empty code leaves the ExceptionCode line out altogether, as in the SIGABRT case below.
CrashRecord recordAt(const std::string& address, const std::string& code = "0xC0000005") {
    std::string text = "ExceptionAddress: " + address + "\n";
    if (!code.empty())
        text += "ExceptionCode: " + code + "\n";
    return parseCrashRecord(text + "Modules:\n" + kModules);
}

std::optional<ModuleVersion> noteOf(const std::string& path) {
    if (path == "/opt/zorv fx/ZORV FX.so")
        return ModuleVersion{{1, 0, 2, 0}};
    return std::nullopt;
}

}  // namespace

TEST(CrashReport, ComputerNamesOfUpToFifteenCharacters) {
    const struct {
        HostNameReader reader;
        const char* name;
    } cases[] = {
        {hostNamed("studio"), "studio"},
        {hostNamed("fifteen-chars-1"), "fifteen-chars-1"},
        {hostNamed("sixteen-chars-12"), "UNKNOWN"},
        {hostNamed("a-much-longer-host-name.example.org"), "UNKNOWN"},
        {hostNamed("studio", true), "UNKNOWN"},
        {hostNamed(""), "UNKNOWN"},
        {[](char* into, std::size_t size) {  // filled to the end, and no failure said
             std::memset(into, 'h', size);
             return 0;
         },
         "UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetUserComputerName(c.reader), c.name);
    // The name differs between machines, so nothing more than a non-empty result can be expected;
    // the fallback would pass as well.
    EXPECT_FALSE(GetUserComputerName().empty());  // this machine's
}

TEST(CrashReport, FieldsNameTheModuleVersionAndTheException) {
    const struct {
        CrashRecord record;
        ReportFields fields;
    } cases[] = {
        {recordAt("0x55D0C3A01234"),
         {{"Platform", "Linux"}, {"UserComputerName", "studio"}, {"ModuleVersion", "1.0.2.0"},
          {"ExceptionName", "EXCEPTION_ACCESS_VIOLATION"}}},
        {recordAt("0x55D0C3A01234", "0xE06D7363"),
         {{"Platform", "Linux"}, {"UserComputerName", "studio"}, {"ModuleVersion", "1.0.2.0"},
          {"ExceptionName", "C++ Exception"}}},
        // SIGABRT has no code; libc has no note.
        {recordAt("0x7F0000001000", ""),
         {{"Platform", "Linux"}, {"UserComputerName", "studio"}, {"ExceptionName", "Unknown exception"}}},
        // Below every module, or no address at all: no module.
        {recordAt("0x1000"), {{"Platform", "Linux"}, {"UserComputerName", "studio"}}},
        {parseCrashRecord("Modules:\n" + kModules), {{"Platform", "Linux"}, {"UserComputerName", "studio"}}},
    };
    // 0x55D0C3A01234 lies in 55d0c3a00000-55d0c3a08000, so the first module and its version are
    // found. libc is found too but has no version, so just that field is missing. Without a module
    // the exception name is left out as well, even though the record at 0x1000 has a code. The
    // order of the fields is part of the comparison.
    for (const auto& c : cases) {
        const auto module = faultingModuleOf(c.record, &noteOf);
        EXPECT_EQ(FillCrashReportFields(c.record, module, "studio"), c.fields);
    }
}

TEST(CrashReport, AddressesArePercentEncodedAndNeverCut) {
    const ReportFields access = {{"ModuleVersion", "1.0.2.0"}, {"ExceptionName", "EXCEPTION_ACCESS_VIOLATION"}};
    const ReportFields cpp = {{"ModuleVersion", "1.0.2.0"}, {"ExceptionName", "C++ Exception"}};
    // Without a version the underscore stays, and the exception mark follows it directly.
    const ReportFields noVersion = {{"ExceptionName", "EXCEPTION_ACCESS_VIOLATION"}};
    const std::string base = "https://crashes.example.org";
    const std::string longName = "/opt/" + std::string(300, 'z') + ".so";
    // Exactly the longest address: base + "/zorv/new" padded through the base.
    const std::string fullBase = "https://c.example.org/" + std::string(kMaxReportAddress - 31, 'p');
    // The start of fullBase has 22 characters and "/zorv/new" has 9, which gives the 31 subtracted
    // from the limit; one more p goes over it and yields no address. A module given without a
    // folder counts as none, and the fallback name then depends on the mode: zorv or Webrunlet.
    const struct {
        ReportMode mode;
        std::string base;
        std::optional<std::string> module;
        ReportFields fields;
        std::optional<std::string> address;
    } cases[] = {
        {ReportMode::plugIn, base, "/opt/zorv fx/ZORV FX.so", access,
         base + "/ZORV%20FX.so_1.0.2.0!EXCEPTION_ACCESS_VIOLATION/new"},
        {ReportMode::webView, base, "/opt/zorv fx/ZORV FX.so", cpp, base + "/ZORV%20FX.so_1.0.2.0!C%2B%2B%20Exception/new"},
        {ReportMode::plugIn, base, "/opt/zorv fx/ZORV FX", noVersion, base + "/ZORV%20FX_!EXCEPTION_ACCESS_VIOLATION/new"},
        {ReportMode::plugIn, base, std::nullopt, access, base + "/zorv/new"},
        {ReportMode::plugIn, base, "ZORV FX.so", access, base + "/zorv/new"},
        {ReportMode::webView, base, "ZORV FX.so", access, base + "/Webrunlet/new"},
        {ReportMode::plugIn, base, longName, access, std::nullopt},
        {ReportMode::plugIn, fullBase, std::nullopt, access, fullBase + "/zorv/new"},
        {ReportMode::plugIn, fullBase + "p", std::nullopt, access, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto address = reportAddress(c.base, c.mode, c.module, c.fields);
        EXPECT_EQ(address, c.address) << c.module.value_or("(none)");
        if (address) {
            EXPECT_LE(address->size(), kMaxReportAddress);
        }
    }
}
