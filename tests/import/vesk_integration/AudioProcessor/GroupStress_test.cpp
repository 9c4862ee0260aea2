// One thread processes blocks while another reshapes the tree and changes
// its format. Run under ThreadSanitizer (scripts/test --tsan) it shows that
// the child locks keep the two apart; in every build it checks that each
// block's output comes from one whole configuration of the tree.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"

namespace {

using namespace qz::audioprocessor;

// Appends its digit: out = 10 * in + digit. Fed zeros, a serial chain of
// these outputs its own digit sequence, so the output names the
// configuration that produced it.
class Digit : public AudioProcessor {
public:
    explicit Digit(int digit) : digit_(digit) {}
    bool process(AudioBuffers& b) override {
        for (int c = 0; c < b.channelCount; ++c) {
            const int n = std::min(b.inputs[c].size(), b.outputs[c].size());
            for (int i = 0; i < n; ++i)
                b.outputs[c][i] = 10.0f * b.inputs[c][i] + static_cast<float>(digit_);
        }
        return true;
    }
    std::string getName() const override { return "digit"; }
    int digit() const { return digit_; }

private:
    int digit_;
};

// The output code of a serial group fed `in`, or -1 when nothing processed.
double code(const SerialAudioProcessorGroup& group, double in, bool& any) {
    for (int i = 0; i < group.size(); ++i) {
        AudioProcessor* node = group.at(i);
        if (auto* d = dynamic_cast<Digit*>(node)) {
            in = 10.0 * in + d->digit();
            any = true;
        } else if (auto* g = dynamic_cast<SerialAudioProcessorGroup*>(node)) {
            in = code(*g, in, any);
        }
    }
    return in;
}

TEST(GroupStress, ProcessingWhileTheTreeChanges) {
    constexpr int kChanges = 3000;
    SerialAudioProcessorGroup root;
    auto* inner = new SerialAudioProcessorGroup;
    root.setOwnsElements(true);
    inner->setOwnsElements(true);
    root.activate();
    inner->activate();
    root.setAudioFormat({48000, 64, 2, 120.0});
    root.insert(0, inner);
    root.insert(0, new Digit(1));

    std::set<double> configurations;  // every code the tree has had; -1: nothing processed
    auto record = [&] {
        bool any = false;
        const double c = code(root, 0.0, any);
        configurations.insert(any ? c : -1.0);
    };
    record();

    std::atomic<bool> done{false};
    std::atomic<int> blockCount{0};
    std::vector<double> seen;
    std::vector<std::string> faults;
    std::thread audio([&] {
        std::vector<FloatBuffer> in(2), out(2);
        for (auto& b : in)
            b.reserve(300);
        for (auto& b : out)
            b.reserve(300);
        int blocks = 0;
        while (!done.load() || blocks < 50) {
            const int frames = 1 + (blocks * 37) % 300;  // often longer than the block size
            for (int c = 0; c < 2; ++c) {
                in[static_cast<size_t>(c)].resize(frames);
                in[static_cast<size_t>(c)].clear();
                out[static_cast<size_t>(c)].resize(frames);
                for (int i = 0; i < frames; ++i)
                    out[static_cast<size_t>(c)][i] = -7.0f;
            }
            AudioBuffers b{2, in.data(), out.data(), in.data()};
            const bool processed = root.process(b);
            const float first = out[0][0];
            for (int i = 0; i < frames; ++i) {
                const bool whole = out[0][i] == (processed ? first : -7.0f);
                // With one channel prepared the second passes its input (0) through.
                const bool second = processed ? (out[1][i] == first || out[1][i] == 0.0f) : out[1][i] == -7.0f;
                if ((!whole || !second) && faults.size() < 10)
                    faults.push_back("block " + std::to_string(blocks) + " frame " + std::to_string(i));
            }
            seen.push_back(processed ? first : -1.0);
            ++blocks;
            blockCount.store(blocks);
        }
    });

    std::mt19937 random(11);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto digitAt = [&](SerialAudioProcessorGroup& g) {
        // A random index holding a digit, or -1.
        std::vector<int> digits;
        for (int i = 0; i < g.size(); ++i)
            if (dynamic_cast<Digit*>(g.at(i)))
                digits.push_back(i);
        return digits.empty() ? -1 : digits[static_cast<size_t>(pick(static_cast<int>(digits.size())))];
    };
    const int blockSizes[] = {64, 100, 0, 17};
    for (int change = 0; change < kChanges; ++change) {
        // The lock is not fair: let a block in between every few changes, so
        // that the two threads really interleave.
        if (change % 4 == 0) {
            const int before = blockCount.load();
            while (blockCount.load() == before)
                std::this_thread::yield();
        }
        // A change inside the nested group holds the outer lock too, so a
        // block never sees the outer group half way through it.
        ScopeLock hold(root.getLock());
        SerialAudioProcessorGroup& g = pick(3) == 0 ? *inner : root;
        const int limit = &g == inner ? 3 : 4;
        switch (pick(5)) {
        case 0:
            if (g.size() < limit)
                g.insert(pick(g.size() + 1), new Digit(1 + pick(9)));
            break;
        case 1:
            if (const int i = digitAt(g); i >= 0)
                g.remove(i);
            break;
        case 2:
            if (const int i = digitAt(g); i >= 0)
                g.set(i, new Digit(1 + pick(9)));
            break;
        case 3:
            if (g.size() > 1)
                g.swap(pick(g.size()), pick(g.size()));
            break;
        case 4:
            root.setAudioFormat({48000, blockSizes[pick(4)], 1 + pick(2), 60.0 + pick(120)});
            break;
        }
        record();
    }
    done = true;
    audio.join();

    EXPECT_TRUE(faults.empty()) << faults.front();
    EXPECT_GT(seen.size(), static_cast<size_t>(kChanges / 4));
    for (double v : seen)
        ASSERT_EQ(configurations.count(v), 1u) << "output " << v << " came from no whole configuration";
    // Each group owns its children, but a vector deletes nothing when it is
    // destroyed: remove them all, the nested group's first.
    while (inner->size() > 0)
        inner->remove(0);
    while (root.size() > 0)
        root.remove(0);
}

}  // namespace
