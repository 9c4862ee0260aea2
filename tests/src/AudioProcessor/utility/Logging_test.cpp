/*
 * Follows a log call from qzLog through the manager, the formatter and the writers to the current
 * JUCE logger, or to standard error when there is none. Formatter and manager tests use a fixed
 * clock, process and thread, so that whole lines can be compared; the qzLog tests run with real
 * ones and check the ends of the line. The fixed values are shared by the whole file, so the
 * Formatter fixture resets them before each of its tests. A static object at file level checks
 * logging before main and during exit.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/realtime/AudioThread.h"
#include "src/AudioProcessor/utility/DebugOutputManager.h"
#include "src/AudioProcessor/utility/DefaultLogFormatter.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "src/AudioProcessor/utility/TextEncoding.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/juce/LogCapture.h"

using zorv::test::AllocationGuard;
using zorv::test::LogCapture;

namespace {

// A fixed clock, process and thread for exact lines.
juce::Time fixedTime;
// Counts reads of the clock, which tells how often a line was formatted. A test sets it to 0
// before the call it measures.
int clockReads = 0;
// Printed in hexadecimal: 500 appears as 1f4 in the expected lines, and the thread id below as
// a20.
std::uint32_t fixedPid = 500;
std::uint32_t fixedTid = 0xa20;

// The functions read the variables when they are called, not when the context is built, so a test
// can change the time or an id after the formatter exists.
zorv::LogContext fixedContext() {
    return {[] {
                ++clockReads;
                return fixedTime;
            },
            [] { return fixedPid; }, [] { return fixedTid; }};
}

__attribute__((format(printf, 4, 5)))
std::string formatLine(ILogFormatter& formatter, const char* file, int line, const char* format, ...) {
    // The formatter takes a va_list, so this wrapper turns ordinary arguments into one. The
    // attribute lets the compiler check them against the format, which is argument 4 with its
    // values from 5 on.
    va_list args;
    va_start(args, format);
    std::string out = formatter.format(file, line, format, args);
    va_end(args);
    return out;
}

__attribute__((format(printf, 4, 5)))
void logTo(ILogManager& manager, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    manager.log(file, line, format, args);
    va_end(args);
}

// Records the lines it gets. The optional pointers refer to variables of the test, which must
// outlive the writer: a list that several writers share to show their order, and a flag set on
// destruction.
struct Writer : ILogWritter {
    std::vector<std::string> lines;
    std::vector<const Writer*>* order = nullptr;
    bool throws = false;
    bool* destroyed = nullptr;

    ~Writer() override {
        if (destroyed)
            *destroyed = true;
    }
    void write(const std::string& line) override {
        // Noted before the throw, so a failing writer would still show up in the order.
        if (order)
            order->push_back(this);
        if (throws)
            throw std::runtime_error("disk full");
        lines.push_back(line);
    }
};

class Formatter : public ::testing::Test {
protected:
    void SetUp() override {
        // juce::Time counts months from 0, so 10 is November. The final true means local time,
        // which keeps the expected text the same in any time zone.
        fixedTime = juce::Time(2016, 10, 8, 15, 38, 19, 0, true);
        fixedPid = 500;
        fixedTid = 0xa20;
    }
    DefaultLogFormatter formatter{fixedContext()};
};

// A static object of another unit than the logging library's: it logs while
// statics are built and again while they are destroyed at exit.
struct StaticUser {
    // Keeps the manager's address as seen while statics are built, for a later test to compare.
    ILogManager* seen;
    StaticUser() : seen(&logManager()) { qzLog(__FILE__, __LINE__, "logged from a static initialiser"); }
    ~StaticUser() { qzLog(__FILE__, __LINE__, "logged from a static destructor"); }
};
StaticUser staticUser;

}  // namespace

TEST_F(Formatter, BuildsTheExactLine) {
    EXPECT_EQ(formatLine(formatter, "F", 202, "get log dir"),
              "[8 Nov 2016 3:38:19pm][1f4:a20] get log dir\t[F:202]\n");
    // The extremes of both ids: zero prints as a single 0, without padding, and all 32 bits set
    // print as ffffffff, not as a negative number. The line number is signed and stays -1.
    fixedPid = 0;
    fixedTid = 0xFFFFFFFFu;
    EXPECT_EQ(formatLine(formatter, "F", -1, "%d %s", 7, "x"),
              "[8 Nov 2016 3:38:19pm][0:ffffffff] 7 x\t[F:-1]\n");
}

TEST_F(Formatter, RendersTheTwelveHourClock) {
    struct Case {
        int year, month, day, hour, minute, second;
        const char* text;
    };
    // Hour 12 is 12 pm, hour 0 is 12 am, and 23 becomes 11 pm. Minutes and seconds are padded to
    // two digits, while day and hour are not: 9:05:07 on 1 Jan.
    const Case cases[] = {
        {2016, 10, 8, 12, 0, 0, "8 Nov 2016 12:00:00pm"},
        {2016, 10, 8, 0, 0, 0, "8 Nov 2016 12:00:00am"},
        {2017, 0, 1, 9, 5, 7, "1 Jan 2017 9:05:07am"},
        {2016, 10, 8, 23, 59, 59, "8 Nov 2016 11:59:59pm"},
    };
    for (const auto& c : cases) {
        fixedTime = juce::Time(c.year, c.month, c.day, c.hour, c.minute, c.second, 0, true);
        EXPECT_EQ(formatLine(formatter, "F", 1, "m"), std::string("[") + c.text + "][1f4:a20] m\t[F:1]\n");
    }
}

TEST_F(Formatter, KeepsOnlyTheSourceBaseName) {
    // Backslashes separate folders here too, whatever the platform, so a Windows path is cut down
    // to its last part as well. A null file name below gives an empty name instead of a crash.
    for (const char* path : {"..\\..\\src\\AudioProcessor\\F.cpp", "/home/u/src/F.cpp", "F.cpp"})
        EXPECT_EQ(formatLine(formatter, path, 3, "m"), "[8 Nov 2016 3:38:19pm][1f4:a20] m\t[F.cpp:3]\n") << path;
    EXPECT_EQ(formatLine(formatter, nullptr, 3, "m"), "[8 Nov 2016 3:38:19pm][1f4:a20] m\t[:3]\n");
}

TEST_F(Formatter, CutsLongMessagesAndLocations) {
    const std::string head = "[8 Nov 2016 3:38:19pm][1f4:a20] ";
    const std::string tail = "\t[F:9]\n";
    // 2047 bytes is the longest message kept whole. The next one has 3000 bytes: all 953 letters c
    // are lost, but the location and the line feed still follow.
    const std::string exact(2047, 'a');
    EXPECT_EQ(formatLine(formatter, "F", 9, "%s", exact.c_str()), head + exact + tail);

    const std::string longer = std::string(2047, 'b') + std::string(953, 'c');
    EXPECT_EQ(formatLine(formatter, "F", 9, "%s", longer.c_str()), head + std::string(2047, 'b') + tail);

    // "é" is two bytes; the cut at 2047 would keep only its first.
    const std::string split = std::string(2046, 'd') + "\xC3\xA9" + "more";
    // The cut moves back to 2046 bytes rather than leave half a character, so the line stays valid
    // UTF-8.
    EXPECT_EQ(formatLine(formatter, "F", 9, "%s", split.c_str()), head + std::string(2046, 'd') + tail);

    const std::string file(3000, 'f');
    const std::string line = formatLine(formatter, file.c_str(), 9, "m");
    // The location has the same limit of 2047 bytes: the tab and the bracket take two, which
    // leaves 2045 for the name. Line number, closing bracket and line feed are cut off, so this
    // line has no line feed at its end.
    EXPECT_EQ(line, head + "m\t[" + std::string(2045, 'f'));
}

TEST(DebugOutputManager, WritesEveryLineOnceToEachWriterInAddressOrder) {
    LogCapture capture;
    DebugOutputManager manager(fixedContext());
    // A new manager already has one writer of its own, the one that passes lines to JUCE.
    EXPECT_EQ(manager.writerCount(), 1u);

    std::vector<const Writer*> order;
    Writer writers[2];  // writers[0] has the lower address
    for (auto& w : writers)
        w.order = &order;
    // Added in reverse order and one of them twice: calls still follow the addresses, and the
    // repeat is ignored. That makes 3 writers, the manager's own and these two.
    manager.addWriter(&writers[1]);
    manager.addWriter(&writers[0]);
    manager.addWriter(&writers[1]);
    EXPECT_EQ(manager.writerCount(), 3u);

    clockReads = 0;
    logTo(manager, "F", 5, "n=%d", 3);
    EXPECT_EQ(clockReads, 1);  // formatted once for all writers
    EXPECT_EQ(order, (std::vector<const Writer*>{&writers[0], &writers[1]}));
    ASSERT_EQ(writers[0].lines.size(), 1u);
    EXPECT_EQ(writers[1].lines, writers[0].lines);
    // Its own writer reached the frame's current logger with the same line.
    EXPECT_EQ(capture.lines(), writers[0].lines);
}

TEST(DebugOutputManager, AThrowingWriterDoesNotStopTheOthers) {
    LogCapture capture;
    DebugOutputManager manager(fixedContext());
    Writer writers[2];
    writers[0].throws = true;  // called first: lower address
    manager.addWriter(&writers[0]);
    manager.addWriter(&writers[1]);
    logTo(manager, "F", 5, "still written");
    EXPECT_EQ(writers[1].lines.size(), 1u);
    // The manager's own writer also gets the line in spite of the exception.
    EXPECT_EQ(capture.count("still written"), 1);
}

TEST(DebugOutputManager, DeletesNoRegisteredWriter) {
    bool destroyed = false;
    auto* writer = new Writer;
    writer->destroyed = &destroyed;
    {
        DebugOutputManager manager(fixedContext());
        manager.addWriter(writer);
    }
    // Registered writers stay the caller's property: the manager is gone here and the writer must
    // still exist, to be deleted by the test.
    EXPECT_FALSE(destroyed);
    delete writer;
    EXPECT_TRUE(destroyed);
}

TEST(JuceLogWritter, ReplacesMalformedBytesAndKeepsTheLine) {
    LogCapture capture;
    JuceLogWritter writer;
    writer.write("ok \xC3\xA9 bad \xE9 \x80 end\n");
    ASSERT_EQ(capture.lines().size(), 1u);
    // The lone E9 starts a sequence that never continues and the lone 80 continues nothing, so
    // each turns into U+FFFD (EF BF BD). The complete pair C3 A9 is kept.
    EXPECT_EQ(capture.lines()[0], "ok \xC3\xA9 bad \xEF\xBF\xBD \xEF\xBF\xBD end\n");
}

TEST(TextEncoding, WideTextAndMalformedBytes) {
    EXPECT_EQ(zorv::wideToUtf8(L"D\u00e9lai \U0001F3B8"), "D\xC3\xA9lai \xF0\x9F\x8E\xB8");
    // A lone surrogate and a value beyond the last code point, 10FFFF, each give one replacement
    // character.
    EXPECT_EQ(zorv::wideToUtf8(std::wstring{static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
    // Overlong form, surrogate, cut-short sequence.
    EXPECT_EQ(zorv::validUtf8("\xC0\xAF|\xED\xA0\x80|\xE2\x82"),
              "\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD|\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(zorv::validUtf8("plain \xE2\x82\xAC"), "plain \xE2\x82\xAC");
}

TEST(QzLog, GoesToTheCurrentLogger) {
    LogCapture capture;
    qzLog(__FILE__, __LINE__, "to the current %s", "logger");
    // Gives the line number of the qzLog call directly above, so the two statements must stay next
    // to each other.
    const int line = __LINE__ - 1;
    ASSERT_EQ(capture.lines().size(), 1u);
    const std::string expectedEnd = "] to the current logger\t[Logging_test.cpp:" + std::to_string(line) + "]\n";
    EXPECT_TRUE(capture.lines()[0].ends_with(expectedEnd)) << capture.lines()[0];
    EXPECT_TRUE(capture.lines()[0].starts_with("[")) << capture.lines()[0];
}

TEST(QzLog, WithoutALoggerGoesToStandardErrorAndCreatesNoFile) {
    // With a logger installed the line would go there, so a leftover from another test ends this
    // one at once.
    ASSERT_EQ(juce::Logger::getCurrentLogger(), nullptr);
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("zorv-log-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path previous = fs::current_path();
    // Working in an empty folder makes a log file created under a relative path visible. The
    // former folder is restored before this one is removed.
    fs::current_path(folder);

    testing::internal::CaptureStderr();
    qzLog(__FILE__, __LINE__, "to the debug output");
    const int line = __LINE__ - 1;
    const std::string err = testing::internal::GetCapturedStderr();

    fs::current_path(previous);
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
    // The line, and the line feed the debug output adds.
    const std::string expectedEnd = "] to the debug output\t[Logging_test.cpp:" + std::to_string(line) + "]\n\n";
    EXPECT_TRUE(err.ends_with(expectedEnd)) << err;
    EXPECT_TRUE(err.starts_with("[")) << err;
}

TEST(QzLog, RefusedOnAnAudioThreadBeforeFormatting) {
    LogCapture capture;
    // The count runs on through the whole process, so the test compares the difference and not the
    // total.
    const auto before = zorv::realtime::suppressedLogCount();
    // Exactly one failure, the refused log call: nothing was allocated.
    EXPECT_NONFATAL_FAILURE(
        {
            AllocationGuard guard;
            qzLog(__FILE__, __LINE__, "from the audio callback %d", 1);
        },
        "1 log call(s) on the audio thread");
    EXPECT_EQ(zorv::realtime::suppressedLogCount() - before, 1u);
    EXPECT_TRUE(capture.lines().empty());

    // The guard ended with its block, so the same thread may log again.
    qzLog(__FILE__, __LINE__, "from the message thread");
    EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(LogCapture, NestsAndRestoresThePreviousLogger) {
    {
        LogCapture outer;
        {
            LogCapture inner;
            qzLog(__FILE__, __LINE__, "inner");
            EXPECT_EQ(inner.count("inner"), 1);
        }
        qzLog(__FILE__, __LINE__, "outer");
        // One line in all: the inner capture kept its line to itself.
        EXPECT_EQ(outer.lines().size(), 1u);
        EXPECT_TRUE(outer.contains("] outer\t"));
    }
    EXPECT_EQ(juce::Logger::getCurrentLogger(), nullptr);
}

TEST(LogManager, ExistsForStaticInitialisersOfOtherUnits) {
    // The static object took the address before main, so an equal address shows that both uses
    // share one manager.
    EXPECT_EQ(staticUser.seen, &logManager());
}

TEST(LogManagerDeathTest, OutlivesStaticDestructors) {
    // In this style the child runs the test program afresh, so its statics are built and destroyed
    // like those of a normal run. The message is matched against the child's standard error, where
    // lines go when no logger is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits normally; staticUser's destructor logs while the
    // program's statics are destroyed.
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "logged from a static destructor");
}
