/*
 * Feeds the record parser one complete record, then every prefix of it, then garbled text. Single
 * values are read by key, as text or as a hex number, while the backtrace and the modules are
 * sections with members of their own. A field that cannot be read comes back empty or without a
 * value, so a damaged record still yields its good part.
 */
#include "platform/crash/CrashRecord.h"

#include <gtest/gtest.h>

#include <string>

using zorv::crash::parseCrashRecord;
namespace keys = zorv::crash::record_keys;

namespace {

// The crash address lies inside the first module's range, and that module's path contains spaces.
// Each line, the last included, ends in a newline, which is what marks it as complete.
const std::string kRecord =
    "ZORV FX crash record\n"
    "Mode: PlugIn\n"
    "Cause: signal\n"
    "Signal: 11\n"
    "ExceptionCode: 0xC0000005\n"
    "ExceptionName: EXCEPTION_ACCESS_VIOLATION\n"
    "ExceptionAddress: 0x000055D0C3A01234\n"
    "Registers:\n"
    "rip 0x000055D0C3A01234\n"
    "Backtrace:\n"
    "0x000055D0C3A01234\n"
    "0x00007F0000001000\n"
    "Modules:\n"
    "55d0c3a00000-55d0c3a02000 r-xp 00000000 08:01 1234 /opt/zorv fx/ZORV FX\n"
    "7f0000000000-7f0000002000 r-xp 00000000 08:01 77 /usr/lib/libc.so.6\n";

}  // namespace

TEST(CrashRecord, ReadsValuesBacktraceAndModules) {
    const auto record = parseCrashRecord(kRecord);
    EXPECT_EQ(record.value(keys::kMode), "PlugIn");
    EXPECT_EQ(record.value(keys::kExceptionName), "EXCEPTION_ACCESS_VIOLATION");
    EXPECT_EQ(record.hexValue(keys::kExceptionCode), 0xC0000005u);
    EXPECT_EQ(record.hexValue(keys::kExceptionAddress), 0x55D0C3A01234u);
    EXPECT_EQ(record.backtrace, (std::vector<std::uintptr_t>{0x55D0C3A01234u, 0x7F0000001000u}));
    EXPECT_NE(record.modules.find("/usr/lib/libc.so.6\n"), std::string::npos);
    EXPECT_EQ(record.value("Registers"), "");  // sections are not values
    EXPECT_FALSE(record.hexValue(keys::kSignal).has_value());  // "11" is not "0x…"
}

// A record cut anywhere (a second fault while it was written) gives what
// stands before the cut; a cut line is not trusted.
TEST(CrashRecord, ACutRecordGivesWhatCameBeforeTheCut) {
    // The bound is inclusive, so the last round parses the whole record and the first an empty
    // text.
    for (std::size_t cut = 0; cut <= kRecord.size(); ++cut) {
        const auto record = parseCrashRecord(std::string_view(kRecord).substr(0, cut));
        const std::size_t addressLine = kRecord.find("ExceptionAddress");
        const std::size_t addressEnd = kRecord.find('\n', addressLine);
        // At cut == addressEnd all digits are there but the newline is not, and the value must
        // still be absent: a number without its line end could have lost digits. One character
        // more and it is readable.
        if (cut <= addressEnd) {
            EXPECT_FALSE(record.hexValue(keys::kExceptionAddress).has_value()) << cut;
        } else {
            EXPECT_EQ(record.hexValue(keys::kExceptionAddress), 0x55D0C3A01234u) << cut;
        }
        // A module line is taken whole or not at all.
        if (!record.modules.empty()) {
            EXPECT_EQ(record.modules.back(), '\n');
        }
        // This text could only arise if the parser took the cut line ending in "libc.so" and
        // closed it with a newline itself, naming a file that the record never held.
        EXPECT_EQ(record.modules.find("/usr/lib/libc.so\n"), std::string::npos) << cut;
    }
}

TEST(CrashRecord, GarbledTextReadsAsAbsentFields) {
    // The length 4 is needed because the second text begins with a zero byte, which would
    // otherwise end it at once. The later texts hold wrong digits (0xZZZ), a number without its
    // prefix (12) and a prefix without digits (0x).
    for (const std::string& text : {std::string(), std::string("\0\0\xff\xfe", 4), std::string("no colon here\n:\n"),
                                   std::string("ExceptionAddress: 0xZZZ\nExceptionCode: 12\n"),
                                   std::string("Backtrace:\nnot a number\n0x\n")}) {
        const auto record = parseCrashRecord(text);
        EXPECT_FALSE(record.hexValue(keys::kExceptionAddress).has_value());
        EXPECT_FALSE(record.hexValue(keys::kExceptionCode).has_value());
        EXPECT_TRUE(record.backtrace.empty());
    }
}
