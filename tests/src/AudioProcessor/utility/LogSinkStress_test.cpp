// Threads log while two processors attach to and detach from the log sink
// over and over. Run under ThreadSanitizer (label tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/AudioProcessor/utility/LogFolder.h"
#include "src/AudioProcessor/utility/LogSink.h"
#include "src/AudioProcessor/utility/QzLog.h"
#include "tests/support/juce/LogCapture.h"
#include "tests/support/logfile/LogFileTesting.h"

namespace {

constexpr int kLoggers = 8;
constexpr int kMessagesPerLogger = 100;  // with the welcomes, well below the 2048 blocks a trim keeps
constexpr int kCycles = 100;

// A line of about 130..190 bytes once formatted: two blocks each, so a line
// whose blocks were split by another's would not parse.
std::string payload(int logger, int message) {
    return std::string(static_cast<std::size_t>(60 + (logger * 7 + message) % 60), static_cast<char>('a' + logger));
}

// Held processors and detaches started, in one word, so that a logger can
// tell that at least one attachment lasted through its whole call.
std::atomic<std::uint64_t> state{0};
constexpr std::uint64_t kHeld = 1;
constexpr std::uint64_t kDetachStarted = std::uint64_t{1} << 32;

}  // namespace

TEST(LogSinkStress, ThreadsLogWhileProcessorsComeAndGo) {
    zorv::test::TempFolder temp;
    zorv::test::ScopedTmpDir tmpdir(temp.path());
    ASSERT_TRUE(zorv::logSink().setKey(zorv::test::testLogKey().publicPem));
    const std::filesystem::path folder = zorv::makeLogFolder();
    // Lines logged while no processor is attached land here, not on stderr.
    zorv::test::LogCapture capture;

    std::atomic<int> processorsRunning{2};
    std::vector<std::thread> processors;
    for (int p = 0; p < 2; ++p)
        processors.emplace_back([&] {
            for (int i = 0; i < kCycles; ++i) {
                zorv::logSink().attach(folder);
                state.fetch_add(kHeld);
                std::this_thread::sleep_for(std::chrono::microseconds(300));
                state.fetch_add(kDetachStarted - kHeld);
                zorv::logSink().detach();
                std::this_thread::sleep_for(std::chrono::microseconds(100 + 100 * i % 300));
            }
            processorsRunning.fetch_sub(1);
        });

    // mustArrive[logger][message]: logged while an attachment was held throughout.
    std::vector<std::vector<bool>> mustArrive(kLoggers, std::vector<bool>(kMessagesPerLogger, false));
    std::vector<std::thread> loggers;
    for (int t = 0; t < kLoggers; ++t)
        loggers.emplace_back([&, t] {
            for (int m = 0; m < kMessagesPerLogger && processorsRunning.load() > 0; ++m) {
                const std::uint64_t before = state.load();
                qzLog(__FILE__, __LINE__, "T%d M%d %s", t, m, payload(t, m).c_str());
                const std::uint64_t after = state.load();
                mustArrive[t][m] = (before & 0xFFFFFFFFu) > 0 && (before >> 32) == (after >> 32);
            }
        });
    for (auto& thread : loggers)
        thread.join();
    for (auto& thread : processors)
        thread.join();
    ASSERT_EQ(zorv::logSink().attachments(), 0);

    const auto log = zorv::test::decryptWithTestKey(folder / zorv::LogSink::kFileName);
    EXPECT_TRUE(log.failed.empty()) << log.failed.size() << " blocks do not decrypt";
    EXPECT_EQ(log.tailBytes, 0u);

    // The file is welcomes and whole lines, nothing else.
    std::map<std::pair<int, int>, int> seen;
    int welcomes = 0;
    for (std::size_t at = 0; at < log.text.size();) {
        if (const std::size_t welcome = zorv::test::welcomeAt(log.text, at)) {
            ++welcomes;
            at += welcome;
            continue;
        }
        const auto line = zorv::test::logLineAt(log.text, at);
        int t = -1, m = -1, used = 0;
        ASSERT_TRUE(line.length > 0 && std::sscanf(std::string(line.message).c_str(), "T%d M%d %n", &t, &m, &used) == 2)
            << "unparsable text at byte " << at << ": " << log.text.substr(at, 200);
        ASSERT_TRUE(t >= 0 && t < kLoggers && m >= 0 && m < kMessagesPerLogger) << line.message;
        EXPECT_EQ(line.message.substr(static_cast<std::size_t>(used)), payload(t, m));
        EXPECT_TRUE(line.source.starts_with("LogSinkStress_test.cpp:")) << line.source;
        ++seen[{t, m}];
        at += line.length;
    }
    EXPECT_EQ(welcomes, 2 * kCycles);
    int required = 0;
    for (int t = 0; t < kLoggers; ++t)
        for (int m = 0; m < kMessagesPerLogger; ++m) {
            const int count = seen.count({t, m}) ? seen[{t, m}] : 0;
            EXPECT_LE(count, 1) << "T" << t << " M" << m;
            if (mustArrive[t][m]) {
                ++required;
                EXPECT_EQ(count, 1) << "T" << t << " M" << m << " was logged while attached but is missing";
            }
        }
    RecordProperty("required", required);
    RecordProperty("lines", static_cast<int>(seen.size()));
    // The run must have overlapped the attachments at all to mean anything.
    EXPECT_GT(required, 0);
}
