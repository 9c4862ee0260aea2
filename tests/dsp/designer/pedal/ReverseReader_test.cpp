#include "dsp/designer/pedal/ReverseReader.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kFirstMeeting = (DelayLine::kCapacity + 1001) / 2;

// The base's ramp for a fade of `length` samples: k / length.
std::vector<float> fadeRamp(int length) {
    std::vector<float> ramp(static_cast<size_t>(length));
    for (int k = 0; k < length; ++k)
        ramp[static_cast<size_t>(k)] = static_cast<float>(k) / static_cast<float>(length);
    return ramp;
}

// One line played backwards as the reverse delays do: per sample put the
// input at the write position, read, advance.
struct MonoReverse {
    std::unique_ptr<DelayLine> line = std::make_unique<DelayLine>();
    ReverseReader reader;
    std::vector<float> ramp;

    explicit MonoReverse(int fadeLength) : ramp(fadeRamp(fadeLength)) {}

    float step(float x, float delay, float shape) {
        line->put(x);
        std::array<float, 1> out{};
        reader.step<1>({line.get()}, delay, shape, {ramp.data(), static_cast<int32_t>(ramp.size())}, out);
        line->advance();
        return out[0];
    }
};

// A constant input reads back unchanged between segments; inside each
// crossfade of exactly L samples the two ramps weigh it: (L − 1)/L for the
// plain sum (shape 0), a² + b² (about a half mid-fade) for shape 1.
TEST(ReverseReader, AConstantReadsBackWeighedOnlyDuringEachCrossfade) {
    constexpr int kFade = 132;
    constexpr float c = 0.75f;
    for (float shape : {0.0f, 1.0f}) {
        MonoReverse rev(kFade);
        for (int i = 0; i < DelayLine::kCapacity; ++i)
            rev.line->write(c);
        std::vector<int> fadeLengths;
        int inFade = 0;
        float deepest = c;
        // From w = r = 0 an odd gap first meets the trigger after half a lap.
        for (int n = 0; n < kFirstMeeting + 6000; ++n) {
            const float y = rev.step(c, 1001.0f, shape);
            const auto& fade = rev.reader.crossfade();
            if (fade.active || inFade > 0) {
                // fadeIn has moved on already: this sample used ramp[k], ramp[L − 1 − k].
                const int k = fade.active ? fade.fadeIn - 1 : kFade - 1;
                const float a = rev.ramp[static_cast<size_t>(k)], b = rev.ramp[static_cast<size_t>(kFade - 1 - k)];
                const float expected = shape == 0.0f ? c * (a + b) : c * (a * a + b * b);
                ASSERT_NEAR(y, expected, 1e-6f) << n;
                if (shape == 0.0f) {
                    ASSERT_NEAR(y, c * (kFade - 1) / kFade, 1e-6f) << n;
                }
                deepest = std::min(deepest, y);
                ++inFade;
                if (!fade.active) {
                    fadeLengths.push_back(inFade);
                    inFade = 0;
                }
            } else {
                ASSERT_EQ(y, c) << n;
            }
        }
        ASSERT_GE(fadeLengths.size(), 5u);
        for (int length : fadeLengths)
            EXPECT_EQ(length, kFade);
        if (shape == 1.0f) {
            EXPECT_NEAR(deepest, 0.5f * c, 0.01f);
        }
    }
}

// With x[n] = n in the line, a read shows where the reader is. A segment
// begins at the newest sample and runs backwards one index per sample; at the
// end of its crossfade one index is skipped. An odd gap g between writer and
// trigger gives segments of (g − 1)/2 samples; an even one lets the two pass,
// and the next segment starts only after a lap of the line.
TEST(ReverseReader, SegmentsRunBackwardsFromTheNewestSample) {
    constexpr int kFade = 4;
    const struct {
        float delay;
        int expectedSpacing;
    } cases[] = {{1001.0f, 500}, {999.0f, 499}, {1000.0f, (DelayLine::kCapacity + 1000 - 1) / 2}};
    for (const auto& c : cases) {
        MonoReverse rev(kFade);
        std::vector<int> starts;
        std::vector<float> out;
        const int total = kFirstMeeting + c.expectedSpacing * 3 + 2000;
        for (int n = 0; n < total; ++n) {
            const bool wasActive = rev.reader.crossfade().active;
            out.push_back(rev.step(static_cast<float>(n), c.delay, 0.0f));
            const auto& fade = rev.reader.crossfade();
            if (fade.active && !wasActive) {
                // The new segment begins at the sample just put.
                EXPECT_EQ(fade.newIndex + 1, n % DelayLine::kCapacity) << c.delay;
                starts.push_back(n);
            }
        }
        ASSERT_GE(starts.size(), 3u) << c.delay;
        for (size_t s = 2; s < starts.size(); ++s)
            EXPECT_EQ(starts[s] - starts[s - 1], c.expectedSpacing) << c.delay;
        for (size_t s = 1; s + 1 < starts.size(); ++s) {
            const int n0 = starts[s];
            // Last fade sample: (L − 1)/L of the new segment, L − 1 below the newest.
            const float last = out[static_cast<size_t>(n0 + kFade - 1)];
            EXPECT_EQ(last, 0.75f * static_cast<float>(n0 - (kFade - 1))) << c.delay;
            // Then plain backward reads, one index skipped.
            for (int j = kFade; j < std::min(c.expectedSpacing, 300); ++j)
                ASSERT_EQ(out[static_cast<size_t>(n0 + j)], static_cast<float>(n0 - j - 1)) << c.delay << " " << j;
        }
    }
}

// Two lines share the writer: each read comes from its own line.
TEST(ReverseReader, TwoLinesAreReadAtTheSameIndices) {
    auto left = std::make_unique<DelayLine>();
    auto right = std::make_unique<DelayLine>();
    const std::vector<float> ramp = fadeRamp(8);
    ReverseReader reader;
    for (int n = 0; n < 3000; ++n) {
        left->put(static_cast<float>(n));
        right->put(-2.0f * static_cast<float>(n));
        std::array<float, 2> out{};
        reader.step<2>({left.get(), right.get()}, 301.0f, 0.5f, {ramp.data(), 8}, out);
        left->advance();
        right->advance();
        ASSERT_EQ(out[1], -2.0f * out[0]) << n;
    }
}

// The trigger never leaves the line, however long or odd the delay; a
// crossfade held from a longer ramp ends at the shorter one's end.
TEST(ReverseReader, EveryReadStaysInsideTheLine) {
    MonoReverse rev(132);
    for (float delay : {-5.0f, 0.0f, 1e9f, std::nanf(""), 265039.5f, 3.0f}) {
        for (int n = 0; n < 1000; ++n)
            ASSERT_TRUE(std::isfinite(rev.step(1.0f, delay, 0.3f))) << delay;
        EXPECT_GE(rev.reader.backwardIndex(), 0);
        EXPECT_LT(rev.reader.backwardIndex(), DelayLine::kCapacity);
    }
    rev.reader.setState(10, ReverseReader::Crossfade{true, 200, 87, 50});
    rev.step(1.0f, 100.0f, 0.0f);
    EXPECT_FALSE(rev.reader.crossfade().active);
}

}  // namespace
