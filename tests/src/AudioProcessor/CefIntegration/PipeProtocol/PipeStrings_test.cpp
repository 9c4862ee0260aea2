/*
 * Exercises the pipe protocol over real pipes: counted frames, two-frame messages, the startup
 * record and the failure that each fault raises. Many tests build bytes by hand or with wireOf,
 * load them into a pipe whose writer is gone, and read them back, so a short read ends instead of
 * waiting. The writer tests keep the other end open, unread or closed to provoke a fault. Whether
 * an end is still usable after a failure depends on whether the stream is still in step, and
 * several tests check just that.
 */
#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

using namespace std::chrono_literals;
using namespace std::string_literals;
using zorv::process::makePipe;
using zorv::process::PipeEnd;
using zorv::process::PipePair;
using zorv::process::StopSignal;
using namespace zorv::pipe;

namespace {

// Everything that is in the pipe once its writer has closed.
std::string drain(PipeEnd& in) {
    // Reading one byte at a time means the read that fails at the end carries no data, so nothing
    // is lost.
    std::string bytes;
    char c = 0;
    while (in.readAll(&c, 1).ok())
        bytes.push_back(c);
    return bytes;
}

// A pipe that holds exactly `bytes` (at most the 64 KiB buffer) and then ends.
PipeEnd pipeHolding(const std::string& bytes) {
    // Nobody reads during the write, so more bytes than the buffer takes would hold the test up
    // here.
    PipePair pipe = makePipe();
    EXPECT_TRUE(pipe.writeEnd.writeAll(bytes.data(), bytes.size()).ok());
    // Only the read end leaves; the write end goes with the local pair, and that gives the reader
    // its end of pipe.
    return std::move(pipe.readEnd);
}

// The frame as raw bytes, count included. It is written before anyone reads, so it has to fit into
// the pipe's buffer.
std::string wireOf(std::string_view text) {
    PipePair pipe = makePipe();
    WritePipeString(pipe.writeEnd, text.data(), text.size());
    // Without this close drain would wait for more bytes.
    pipe.writeEnd.close();
    return drain(pipe.readEnd);
}

// Reads one frame that must fail and answers why. If the read succeeds, the failure is recorded
// and the value returned is only a filler.
PipeFailure failureReading(PipeEnd& in) {
    try {
        ReadPipeString(in);
    } catch (const CPipeException& e) {
        EXPECT_EQ(e.value(), 0u);
        return e.cause();
    }
    ADD_FAILURE() << "no CPipeException";
    return PipeFailure::brokenPipe;
}

// Asks without waiting. poll also reports a hang-up, so true means "has bytes" only while the
// write end is open.
bool readable(const PipeEnd& end) {
    pollfd p{end.fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace

TEST(PipeFrames, CountIsFourLittleEndianBytesOfTheByteLength) {
    struct Row {
        std::string text;
        std::string wire;
    };
    // 300 is 0x12C, so its count goes out as 2C 01 00 00. The s suffix keeps the zero bytes that a
    // plain C string would lose.
    const Row rows[] = {
        {"", "\0\0\0\0"s},
        {"abc", "\x03\0\0\0abc"s},
        {"\u00e9", "\x02\0\0\0\u00e9"s},  // two bytes, one character
        {std::string(300, 'q'), "\x2c\x01\0\0"s + std::string(300, 'q')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 8));
        EXPECT_EQ(wireOf(row.text), row.wire);
        PipeEnd in = pipeHolding(row.wire);
        EXPECT_EQ(ReadPipeString(in), row.text);
    }
}

TEST(PipeFrames, AZeroByteEndsTheTextAndTheStreamStaysInStep) {
    // The first count is 5, and all five bytes must be consumed although only two are returned.
    // Otherwise "cd" would be taken for the start of the next count.
    PipeEnd in = pipeHolding(wireOf("ab\0cd"s) + wireOf("x"));
    EXPECT_EQ(ReadPipeString(in), "ab");
    EXPECT_EQ(ReadPipeString(in), "x");
    EXPECT_EQ(failureReading(in), PipeFailure::endOfPipe);
}

TEST(PipeFrames, TruncatedAndOversizedInputRaisesWithoutAllocatingTheCount) {
    struct Row {
        const char* what;
        std::string bytes;
        PipeFailure failure;
    };
    // Counts are low byte first: 00 00 00 08 is 0x08000000, or 134,217,728 bytes.
    const Row rows[] = {
        {"nothing", "", PipeFailure::endOfPipe},
        {"two bytes of a count", "\x03\0"s, PipeFailure::endOfPipe},
        {"half a frame", "\x03\0\0\0a"s, PipeFailure::endOfPipe},
        // The cap itself is allowed (and the frame then ends early)...
        {"the cap", "\0\0\0\x08"s, PipeFailure::endOfPipe},
        // ...one more byte is refused before any allocation, as are hostile counts.
        {"the cap + 1", "\x01\0\0\x08"s, PipeFailure::frameTooLarge},
        {"0x7FFFFFFF", "\xff\xff\xff\x7f"s, PipeFailure::frameTooLarge},
        {"0xFFFFFFFF", "\xff\xff\xff\xff"s, PipeFailure::frameTooLarge},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const bool tooLarge = row.failure == PipeFailure::frameTooLarge;
        // A whole frame follows the refused count, so the second read fails because the end is
        // broken and not for want of bytes.
        PipeEnd in = pipeHolding(row.bytes + (tooLarge ? wireOf("next") : ""));
        EXPECT_EQ(failureReading(in), row.failure);
        if (tooLarge) {
            // The count is gone and nothing says where the next frame starts.
            EXPECT_TRUE(in.broken());
            EXPECT_EQ(failureReading(in), PipeFailure::brokenPipe);
        }
    }
}

TEST(PipeFrames, AMessageCutBetweenItsFramesRaises) {
    // Only the name frame is there; it must not be handed on as a message without its second
    // frame.
    PipeEnd in = pipeHolding(wireOf("AudioProcessorManager.GetActiveBlocks"));
    EXPECT_THROW(ReadNativeMessage(in), CPipeException);

    PipeEnd whole = pipeHolding(wireOf("FINISHLOADING") + wireOf("file:///x/index.html"));
    const NativeMessage notice = ReadNativeMessage(whole);
    EXPECT_TRUE(notice.isLoadNotice());
    EXPECT_EQ(notice.second, "file:///x/index.html");
}

TEST(PipeFrames, QuitIsExactlyFourBytes) {
    EXPECT_TRUE(isQuitCommand("quit"));
    for (const char* other : {"Quit", "QUIT", "quit ", "quit;", "qui", ""})
        EXPECT_FALSE(isQuitCommand(other)) << other;
    // The text has five bytes here, the zero included. One read from a frame would already have
    // been cut to four.
    EXPECT_FALSE(isQuitCommand("quit\0"s));
}

// The host writes the record before the child exists: into the pipe's buffer,
// with nobody reading yet.
TEST(StartupRecord, RoundTripsThroughAPipeNobodyReadsYet) {
    PipePair pipe = makePipe();
    // The time limit turns a record that does not fit into a failure instead of a hang.
    PipeWriter writer(std::move(pipe.writeEnd), 1000ms);
    const StartupRecord sent{0x12345678u, "/opt/Zorv FX/Pr\u00e9sets \u97f3/HTML/index.html", kChildNativeCallFd,
                             kChildReplyFd};
    writer.writeStartupRecord(sent);
    writer.close();

    const StartupFields fields = readStartupRecord(pipe.readEnd);
    // Presence is checked first because withDefaults fills absent fields and would hide which ones
    // were read.
    ASSERT_TRUE(fields.parentWindow.present() && fields.pageAddress.present() && fields.writeHandle.present() &&
                fields.readHandle.present());
    const StartupRecord got = fields.withDefaults();
    EXPECT_EQ(got.parentWindow, 0x12345678u);
    EXPECT_EQ(got.pageAddress, sent.pageAddress);
    // Plain numbers pin the two descriptor constants as well as the round trip.
    EXPECT_EQ(got.writeHandle, 3u);
    EXPECT_EQ(got.readHandle, 4u);
}

// Cut anywhere, the record gives the fields before the cut and the rest absent,
// each with its failure for the log, and the defaults for the absent ones.
TEST(StartupRecord, ARecordCutShortReportsTheRestAbsent) {
    PipePair full = makePipe();
    PipeWriter writer(std::move(full.writeEnd));
    writer.writeStartupRecord({7u, "page", 3u, 4u});
    writer.close();
    const std::string record = drain(full.readEnd);
    ASSERT_EQ(record.size(), 4u + 8u + 4u + 4u);
    // The page address takes 4 bytes of count and 4 of text, so the fields end at 4, 4 + 8 = 12,
    // 16 and 20. A cut at 10 leaves the window whole and the page two bytes short, so the page and
    // both handles are absent.
    const std::size_t fieldEnds[] = {4, 12, 16, 20};

    // The last cut equals the size and keeps the whole record, so the case with nothing absent is
    // covered too.
    for (std::size_t cut = 0; cut <= record.size(); ++cut) {
        SCOPED_TRACE(cut);
        PipeEnd in = pipeHolding(record.substr(0, cut));
        const StartupFields f = readStartupRecord(in);
        const bool present[] = {f.parentWindow.present(), f.pageAddress.present(), f.writeHandle.present(),
                                f.readHandle.present()};
        const bool failed[] = {f.parentWindow.failure.has_value(), f.pageAddress.failure.has_value(),
                               f.writeHandle.failure.has_value(), f.readHandle.failure.has_value()};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(present[i], cut >= fieldEnds[i]) << "field " << i;
            // A field has either a value or a failure, never both and never neither.
            EXPECT_NE(present[i], failed[i]) << "field " << i;
        }
        const StartupRecord r = f.withDefaults();
        EXPECT_EQ(r.parentWindow, cut >= 4 ? 7u : 0u);
        EXPECT_EQ(r.pageAddress, cut >= 12 ? "page" : "");
        EXPECT_EQ(r.writeHandle, cut >= 16 ? 3u : 0u);
        EXPECT_EQ(r.readHandle, cut >= 20 ? 4u : 0u);
    }
}

// More than the pipe holds: the writer is held up while a slow relay passes
// the bytes on in small pieces, and the frame still arrives whole.
TEST(PipeFrames, AFrameLargerThanThePipeArrivesWholeThroughASlowReader) {
    PipePair toRelay = makePipe();
    PipePair fromRelay = makePipe();
    std::string script(200 * 1024, '\0');
    for (std::size_t i = 0; i < script.size(); ++i)
        script[i] = static_cast<char>('a' + i % 26);

    std::thread writer([&] {
        // The writer lives inside this thread, so its write end goes when the frame is out, and
        // the relay then sees the end.
        PipeWriter out(std::move(toRelay.writeEnd));
        out.writeFrame(script);
    });
    std::thread relay([&] {
        char piece[997];
        for (;;) {
            const auto r = toRelay.readEnd.readAll(piece, sizeof piece);
            // The last piece comes with a failed result. 4 + 204,800 bytes make 205 pieces of 997
            // and a rest of 419, which must be passed on before the loop ends.
            if (r.transferred > 0) {
                EXPECT_TRUE(fromRelay.writeEnd.writeAll(piece, r.transferred).ok());
            }
            if (!r.ok())
                break;
            std::this_thread::sleep_for(20us);
        }
        fromRelay.writeEnd.close();
    });
    // This read has to come before the joins: both threads are held up until the second pipe is
    // emptied.
    const std::string received = ReadPipeString(fromRelay.readEnd);
    writer.join();
    relay.join();
    EXPECT_EQ(received.size(), script.size());
    // Compared as a bool so that a mismatch does not print two texts of 200 KiB.
    EXPECT_TRUE(received == script);
}

TEST(PipeWriterFailures, AGoneReaderRaisesAndTheProcessLivesOn) {
    PipePair pipe = makePipe();
    PipeWriter writer(std::move(pipe.writeEnd));
    pipe.readEnd.close();
    // A write to a pipe without a reader raises SIGPIPE, which by default ends the process, so
    // reaching the handler shows that the signal did not.
    try {
        writer.writeFrame("Native.onNativeNotify('presetChanged')");
        FAIL() << "no CPipeException";
    } catch (const CPipeException& e) {
        EXPECT_EQ(e.cause(), PipeFailure::brokenPipe);
        EXPECT_EQ(e.systemError(), EPIPE);
        EXPECT_STREQ(e.what(), "broken pipe");
    }
}

TEST(PipeWriterFailures, ABoundedWriteToAReaderThatNeverReadsStallsThenFailsAtOnce) {
    PipePair pipe = makePipe();
    PipeWriter writer(std::move(pipe.writeEnd), 100ms);
    // 200 KiB is more than the 64 KiB buffer, so part of the frame goes out and the rest waits for
    // a reader.
    const std::string script(200 * 1024, 's');
    const auto start = std::chrono::steady_clock::now();
    try {
        writer.writeFrame(script);
        FAIL() << "no CPipeException";
    } catch (const CPipeException& e) {
        EXPECT_EQ(e.cause(), PipeFailure::writeStalled);
        EXPECT_STREQ(e.what(), "write stalled");
    }
    // Only the lower bound is checked, so a busy machine cannot fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    // Part of the frame is already in the pipe, and a reader would take the bytes of any later
    // frame for its missing rest.
    EXPECT_TRUE(writer.broken());
    // A stall would answer "write stalled"; the broken end refuses without trying.
    try {
        writer.writeFrame("x");
        FAIL() << "no CPipeException";
    } catch (const CPipeException& e) {
        EXPECT_EQ(e.cause(), PipeFailure::brokenPipe);
    }
}

TEST(PipeWriterFailures, ATextAboveTheCapIsRefusedBeforeAnythingIsWritten) {
    PipePair pipe = makePipe();
    PipeWriter writer(std::move(pipe.writeEnd));
    const std::string huge(std::size_t{kMaxFrameBytes} + 1, 'h');

    // Gives nullopt when nothing was raised, which equals no cause, so a write that wrongly
    // succeeds fails the comparison.
    auto failureOf = [](auto write) -> std::optional<PipeFailure> {
        try {
            write();
        } catch (const CPipeException& e) {
            return e.cause();
        }
        return std::nullopt;
    };
    EXPECT_EQ(failureOf([&] { writer.writeFrame(huge); }), PipeFailure::frameTooLarge);
    // The name alone would fit. It must be held back as well, or the reader would be left waiting
    // for a body that never comes; the window number of the startup record below is a like case.
    EXPECT_EQ(failureOf([&] { writer.writeMessage("Files.Read", huge); }), PipeFailure::frameTooLarge);
    EXPECT_EQ(failureOf([&] { writer.writeStartupRecord({0, huge, 3, 4}); }), PipeFailure::frameTooLarge);
    PipePair other = makePipe();
    EXPECT_EQ(failureOf([&] { WritePipeString(other.writeEnd, huge.data(), huge.size()); }),
              PipeFailure::frameTooLarge);
    // Both write ends are still open, so only bytes could make these true.
    EXPECT_FALSE(readable(pipe.readEnd));
    EXPECT_FALSE(readable(other.readEnd));

    // Unlike a stall, a refusal leaves no partial frame behind, so the same writer goes on
    // working.
    EXPECT_FALSE(writer.broken());
    writer.writeFrame("after");
    EXPECT_EQ(ReadPipeString(pipe.readEnd), "after");
}

// Between frames a stop leaves the stream in step; inside a frame it cannot.
TEST(PipeFrames, AStopBetweenFramesKeepsTheStreamAStopInsideBreaksIt) {
    PipePair pipe = makePipe();
    StopSignal stop;
    // Fired before the read and with the pipe empty, so the stop arrives when no byte of a frame
    // has been taken.
    stop.fire();
    try {
        ReadPipeString(pipe.readEnd, &stop);
        FAIL() << "no CPipeException";
    } catch (const CPipeException& e) {
        EXPECT_EQ(e.cause(), PipeFailure::stopped);
    }
    EXPECT_FALSE(pipe.readEnd.broken());
    stop.clear();
    WritePipeString(pipe.writeEnd, "ok", 2);
    EXPECT_EQ(ReadPipeString(pipe.readEnd, &stop), "ok");

    WritePipeValue(pipe.writeEnd, 10);  // a count whose bytes never come
    // The delay lets the read below take the count first. A stop seen before that would count as
    // one between frames and leave the end unbroken.
    std::thread stopper([&] {
        std::this_thread::sleep_for(20ms);
        stop.fire();
    });
    EXPECT_THROW(ReadPipeString(pipe.readEnd, &stop), CPipeException);
    stopper.join();
    EXPECT_TRUE(pipe.readEnd.broken());
}

// Random bytes from the other process: the reader answers texts while whole
// frames remain and then raises; nothing else ever happens. Each run is
// checked against a plain reading of the same bytes.
TEST(PipeFrames, RandomStreamsGiveTextsThenAPipeException) {
    std::mt19937 random(20240917u);
    for (int run = 0; run < 300; ++run) {
        SCOPED_TRACE(run);
        std::string stream;
        const int pieces = std::uniform_int_distribution<int>(0, 12)(random);
        for (int p = 0; p < pieces; ++p) {
            // Kind 0 sets bit 28, so its count is at least 268,435,456 and above the cap. Kind 1
            // promises five bytes too many and takes them from the next piece if there is one,
            // which puts the reading out of step. Kind 2 is a proper frame, and kind 3 gets no
            // count at all.
            const int kind = std::uniform_int_distribution<int>(0, 3)(random);
            const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 600)(random);
            std::string bytes(length, '\0');
            for (char& c : bytes)
                c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
            // Well-formed frames (with zero bytes inside), raw noise, counts that
            // promise more than follows and counts above the cap.
            const std::uint32_t count = kind == 0   ? static_cast<std::uint32_t>(random()) | 0x10000000u
                                        : kind == 1 ? static_cast<std::uint32_t>(length + 5)
                                                    : static_cast<std::uint32_t>(length);
            if (kind != 3)
                for (int b = 0; b < 4; ++b)
                    stream.push_back(static_cast<char>((count >> (8 * b)) & 0xFF));
            stream += bytes;
        }
        // pipeHolding writes with nobody reading, so the stream has to stay below the 64 KiB
        // buffer.
        stream.resize(std::min<std::size_t>(stream.size(), 60000));

        std::vector<std::string> expected;
        PipeFailure expectedEnd = PipeFailure::endOfPipe;
        for (std::size_t at = 0;;) {
            // Covers both a clean end, with nothing left, and a count cut short; the reader
            // reports the two alike.
            if (stream.size() - at < 4)
                break;
            std::uint32_t n = 0;
            // Starts from the highest byte: 2C 01 00 00 gives 0x12C, or 300. The cast stops a byte
            // such as 0xFF from being sign-extended over the bits already gathered.
            for (int b = 3; b >= 0; --b)
                n = (n << 8) | static_cast<unsigned char>(stream[at + b]);
            // Checked before the length, because an oversized count is refused as such even when
            // the stream ends right after it.
            if (n > kMaxFrameBytes) {
                expectedEnd = PipeFailure::frameTooLarge;
                break;
            }
            if (stream.size() - at - 4 < n)
                break;
            // The text ends at its first zero byte, but the step below still covers the full
            // count.
            expected.push_back(std::string(stream.c_str() + at + 4, strnlen(stream.c_str() + at + 4, n)));
            at += 4 + n;
        }

        PipeEnd in = pipeHolding(stream);
        std::vector<std::string> got;
        // No stop signal is passed to the reads, so this starting value cannot match expectedEnd
        // by accident.
        PipeFailure end = PipeFailure::stopped;
        try {
            // The loop has no exit but the exception. One of another type is not caught here and
            // fails the test.
            for (;;)
                got.push_back(ReadPipeString(in));
        } catch (const CPipeException& e) {
            end = e.cause();
        }
        EXPECT_EQ(got, expected);
        EXPECT_EQ(end, expectedEnd);
    }
}
