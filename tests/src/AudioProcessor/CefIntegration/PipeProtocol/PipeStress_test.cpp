#include "src/AudioProcessor/CefIntegration/PipeProtocol/PipeStrings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using zorv::process::makePipe;
using zorv::process::PipePair;
using namespace zorv::pipe;

namespace {

constexpr int kWriters = 8;
constexpr int kFramesPerWriter = 1000;
constexpr std::size_t kLongest = 100 * 1024;

// What writer w sends, regenerated the same way by the reader. Every frame
// but an empty one begins with the writer's letter. Even writers send single
// frames (writer 0 every 50th one empty); odd writers send two-frame messages,
// a short name and then a body of any length, empty included.
class WriterScript {
public:
    explicit WriterScript(int writer) : writer_(writer), random_(1000u + static_cast<unsigned>(writer)) {}

    bool sendsMessages() const { return writer_ % 2 == 1; }

    // The next frame, and for a message writer the body that follows it.
    std::pair<std::string, std::string> next() {
        const char letter = static_cast<char>('A' + writer_);
        std::string text = letter + std::to_string(seq_) + ";";
        const bool empty = writer_ == 0 && seq_ % 50 == 0;
        ++seq_;
        const std::size_t length =
            empty ? 0 : std::uniform_int_distribution<std::size_t>(sendsMessages() ? 0 : 1, kLongest)(random_);
        if (sendsMessages())
            return {text, std::string(length, static_cast<char>('a' + writer_))};
        text.resize(std::max(length, text.size()), letter);
        text.resize(length);
        return {text, {}};
    }

private:
    int writer_;
    std::mt19937 random_;
    int seq_ = 0;
};

}  // namespace

// Frames of many threads, most far above PIPE_BUF, through one writer: each
// must arrive whole, both frames of a message back to back, and each writer's
// frames in the order it sent them.
TEST(PipeStress, WritersNeverInterleaveFramesOrMessages) {
    PipePair pipe = makePipe();
    ASSERT_TRUE(pipe.ok());
    PipeWriter writer(std::move(pipe.writeEnd));

    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&writer, w] {
            WriterScript script(w);
            try {
                for (int seq = 0; seq < kFramesPerWriter; ++seq) {
                    const auto [first, second] = script.next();
                    if (script.sendsMessages())
                        writer.writeMessage(first, second);
                    else
                        writer.writeFrame(first);
                }
            } catch (const CPipeException&) {
                // The reader gave up on a fault it has reported.
            }
        });
    }

    std::vector<WriterScript> scripts;
    std::vector<std::pair<std::string, std::string>> expected;
    for (int w = 0; w < kWriters; ++w) {
        scripts.emplace_back(w);
        expected.push_back(scripts.back().next());
    }
    std::vector<int> received(kWriters, 0);
    for (int total = 0; total < kWriters * kFramesPerWriter; ++total) {
        const std::string frame = ReadPipeString(pipe.readEnd);
        const int w = frame.empty() ? 0 : frame[0] - 'A';
        const auto ww = static_cast<std::size_t>(w);
        if (w < 0 || w >= kWriters || frame != expected[ww].first ||
            (scripts[ww].sendsMessages() && ReadPipeString(pipe.readEnd) != expected[ww].second)) {
            ADD_FAILURE() << "frame " << total << " is not the next of any writer: " << frame.substr(0, 20)
                          << " (" << frame.size() << " bytes)";
            break;
        }
        ++received[ww];
        expected[ww] = scripts[ww].next();
    }
    pipe.readEnd.close();  // a writer still held up by a fault fails instead of waiting
    for (std::thread& t : writers)
        t.join();
    EXPECT_EQ(received, std::vector<int>(kWriters, kFramesPerWriter));
}
