#include "dsp/designer/zorvIRLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/PotTaper.h"
#include "tests/support/AllocationGuard.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::expectSameBiquad;
using zorv::test::renderStereo;
using zorv::test::SampleRateScope;
using Loader = zorvIRLoader;
using Blocks = zorvIRLoader::Blocks;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// The default output level, −12 dB.
const float kDefaultLevel = static_cast<float>(std::pow(10.0, -0.6));

bool setResponse(Loader& stage, const std::vector<float>& h) {
    return stage.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), static_cast<int32_t>(h.size() * sizeof(float)));
}

std::vector<float> copyResponse(Loader& stage) {
    std::vector<float> h(static_cast<size_t>(stage.getIRLength(0)) / sizeof(float));
    EXPECT_TRUE(stage.copyIR(0, reinterpret_cast<uint8_t*>(h.data()), stage.getIRLength(0)));
    return h;
}

// Runs one silent stereo block, so that the values set so far are applied.
void applyNow(Loader& stage) {
    const std::vector<float> silence(16, 0.0f);
    renderStereo(stage, silence, silence, 16);
}

// Switches the stage on and runs silence long enough for the delay glide to
// arrive, so that every history is empty and the delay is at its target.
void settle(Loader& stage) {
    zorv::test::enable(stage);
    const std::vector<float> silence(8192, 0.0f);
    renderStereo(stage, silence, silence, 512);
}

std::vector<float> asFloats(const std::vector<double>& x) { return std::vector<float>(x.begin(), x.end()); }

std::vector<float> scaled(const std::vector<float>& x, float g) {
    std::vector<float> y(x);
    for (float& v : y)
        v *= g;
    return y;
}

std::vector<double> asDoubles(const std::vector<float>& x) { return std::vector<double>(x.begin(), x.end()); }

// The block's steps for one channel, run here: the convolution, a whole-sample
// delay, the cuts while on, and the blend at the level.
struct LoaderReference {
    std::vector<float> response;
    int delay = 0;
    float lowCut = 0.0f;   // parameter 1
    float highCut = 1.0f;  // parameter 3
    float wet = 1.0f;
    float level = kDefaultLevel;

    std::vector<double> run(const std::vector<float>& x) const {
        const std::vector<float> convolved = asFloats(zorv::test::referenceConvolution(x, response));
        std::vector<float> y(x.size(), 0.0f);
        for (size_t i = static_cast<size_t>(delay); i < x.size(); ++i)
            y[i] = convolved[i - static_cast<size_t>(delay)];
        const int n = static_cast<int>(y.size());
        FiltBiQuad low, high;
        low.setHighPass(0.0f, 20.0f + 680.0f * PotTaper::law(0, lowCut), 1.0f);
        high.setLowPass(0.0f, 3000.0f + 11000.0f * PotTaper::law(0, highCut), 1.0f);
        if (lowCut != 0.0f)
            low.process(y.data(), y.data(), n);
        if (highCut != 1.0f)
            high.process(y.data(), y.data(), n);
        std::vector<double> out(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            out[i] = ((1.0f - wet) * x[i] + wet * y[i]) * level;
        return out;
    }
};

TEST(IRLoader, ANewStage) {
    SampleRateScope rate(44100.0f);
    Loader stage;
    const float stored[8] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.4f, 0.0f, 1.0f};
    EXPECT_EQ(stage.getNumParameters(), 8);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(stage.getParameter(i), stored[i]) << i;
    int32_t mode = 0;
    stage.getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(stage.pendingMask(), 0u);

    const Blocks& b = stage.blocks();
    EXPECT_EQ(b.lowCutHz, 20.0f);
    EXPECT_EQ(b.highCutHz, 13986.921875f);
    EXPECT_FALSE(b.lowCutOn);
    EXPECT_FALSE(b.highCutOn);
    EXPECT_EQ(b.wet, 1.0f);
    EXPECT_EQ(b.level, kDefaultLevel);
    EXPECT_EQ(b.delayTarget, 0.0);
    for (const Loader::Channel& c : b.channels) {
        EXPECT_EQ(c.line.size(), 265041);
        EXPECT_EQ(c.write, 0);
        EXPECT_EQ(c.delay, 0.0);
        FiltBiQuad high, low;
        high.setHighPass(0.0f, 20.0f, 1.0f);
        low.setLowPass(0.0f, 13986.921875f, 1.0f);
        expectSameBiquad(c.lowCut, high, "high-pass at 20 Hz");
        expectSameBiquad(c.highCut, low, "low-pass at 13986.92 Hz");
    }

    // A unit impulse of 256 samples, played whole.
    EXPECT_EQ(stage.getIRLength(0), 1024);
    const std::vector<float> h = copyResponse(stage);
    ASSERT_EQ(h.size(), 256u);
    EXPECT_EQ(h[0], 1.0f);
    EXPECT_TRUE(std::all_of(h.begin() + 1, h.end(), [](float s) { return s == 0.0f; }));
    EXPECT_EQ(stage.usedLength(), 256);
    EXPECT_EQ(stage.activeResponse(0).size(), 256);
    EXPECT_EQ(stage.activeResponse(1).size(), 256);

    // So it plays each channel at −12 dB, without delay.
    zorv::test::enable(stage);
    const std::vector<float> left = zorv::test::noise(3000, 1, 0.5), right = zorv::test::pluck(110.0, 44100.0, 3000);
    const zorv::test::StereoSignal y = renderStereo(stage, left, right, 100);
    EXPECT_LE(zorv::test::relativeError(y.left, asDoubles(scaled(left, 0.25118864f))), 1e-6);
    EXPECT_LE(zorv::test::relativeError(y.right, asDoubles(scaled(right, 0.25118864f))), 1e-6);
}

TEST(IRLoader, Texts) {
    struct Case {
        int32_t index;
        float value;
        const wchar_t* text;
    };
    const Case cases[] = {
        {1, 0.0f, L"off"},     {1, 1.0f, L"700Hz"},  {1, 0.5f, L"221.4Hz"}, {1, kNaN, L"off"},
        {3, 1.0f, L"off"},     {3, 0.5f, L"6.3kHz"}, {3, kNaN, L"3.0kHz"},  {5, 0.4f, L"-12.0dB"},
        {5, 1.0f, L"6.0dB"},   {6, 0.5f, L"10.0ms"}, {6, 200.0f, L"20.0ms"}, {0, 1.0f, L"100%"},
        {0, 0.25f, L"25%"},    {7, 0.5f, L"50%"},    {7, kNaN, L"0%"},      {2, 0.5f, L"5.0"},
        {4, 0.25f, L"2.5"},    {8, 0.5f, L"0.0"},
    };
    for (const Case& c : cases) {
        Loader stage;
        stage.setParameter(c.index, c.value);
        EXPECT_EQ(stage.getParameterText(c.index), c.text) << c.index << " at " << c.value;
    }
    // "700Hz" is the round figure for a cutoff of 699.19 Hz.
    EXPECT_NEAR(20.0f + 680.0f * PotTaper::law(0, 1.0f), 699.19f, 0.005f);
    Loader stage;
    stage.setParameter(1, 0.9999999f);
    EXPECT_EQ(stage.getParameterText(1), L"699.2Hz");
}

// Each set applies only what it drives, with every knob limited to 0..1
// where it is used (NaN as 0) and the stored value kept as given.
TEST(IRLoader, WhatEachSetApplies) {
    struct Case {
        int32_t index;
        float value;
        float rate;
        std::function<void(const Blocks&)> check;
    };
    const auto highPass = [](float hz) {
        FiltBiQuad f;
        f.setHighPass(0.0f, hz, 1.0f);
        return f;
    };
    const auto lowPass = [](float hz) {
        FiltBiQuad f;
        f.setLowPass(0.0f, hz, 1.0f);
        return f;
    };
    const auto bothChannels = [](const Blocks& b, auto member, const FiltBiQuad& expected, const char* what) {
        for (const Loader::Channel& c : b.channels)
            expectSameBiquad(c.*member, expected, what);
    };
    const float t5 = PotTaper::law(0, 0.5f);
    const Case cases[] = {
        {0, 0.3f, 44100, [](const Blocks& b) { EXPECT_EQ(b.wet, 0.3f); }},
        {0, 2.0f, 44100, [](const Blocks& b) { EXPECT_EQ(b.wet, 1.0f); }},
        {0, kNaN, 44100, [](const Blocks& b) { EXPECT_EQ(b.wet, 0.0f); }},
        {1, 0.5f, 44100, [&](const Blocks& b) {
             EXPECT_TRUE(b.lowCutOn);
             bothChannels(b, &Loader::Channel::lowCut, highPass(20.0f + 680.0f * t5), "low cut");
         }},
        {1, 1e-6f, 44100, [](const Blocks& b) { EXPECT_TRUE(b.lowCutOn); }},
        {1, kNaN, 44100, [](const Blocks& b) { EXPECT_FALSE(b.lowCutOn); }},
        {1, 3.0f, 44100, [&](const Blocks& b) {
             EXPECT_TRUE(b.lowCutOn);
             bothChannels(b, &Loader::Channel::lowCut, highPass(20.0f + 680.0f * PotTaper::law(0, 1.0f)), "699 Hz");
         }},
        {3, 0.5f, 44100, [&](const Blocks& b) {
             EXPECT_TRUE(b.highCutOn);
             bothChannels(b, &Loader::Channel::highCut, lowPass(3000.0f + 11000.0f * t5), "high cut");
         }},
        {3, 0.9999999f, 44100, [](const Blocks& b) { EXPECT_TRUE(b.highCutOn); }},
        {3, kNaN, 44100, [&](const Blocks& b) {
             EXPECT_TRUE(b.highCutOn);
             bothChannels(b, &Loader::Channel::highCut, lowPass(3000.0f), "3 kHz");
         }},
        {5, 0.8f, 44100, [](const Blocks& b) { EXPECT_EQ(b.level, 1.0f); }},
        {5, 0.0f, 44100, [](const Blocks& b) { EXPECT_EQ(b.level, static_cast<float>(std::pow(10.0, -1.2))); }},
        {5, 5.0f, 44100, [](const Blocks& b) { EXPECT_EQ(b.level, static_cast<float>(std::pow(10.0, 0.3))); }},
        {6, 0.5f, 48000, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 480.0); }},
        {6, 0.25f, 44100, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 220.5); }},
        // Unlimited, 200 would reach far behind the line at 96 kHz; 20 ms is the most.
        {6, 200.0f, 96000, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 1920.0); }},
        {6, 1.0f, 192000, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 3840.0); }},
        {6, kNaN, 96000, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 0.0); }},
        {6, -kInf, 96000, [](const Blocks& b) { EXPECT_EQ(b.delayTarget, 0.0); }},
    };
    for (const Case& c : cases) {
        SampleRateScope rate(c.rate);
        Loader stage;
        stage.setParameter(c.index, c.value);
        applyNow(stage);
        c.check(stage.blocks());
        const float stored = stage.getParameter(c.index);
        EXPECT_TRUE(stored == c.value || (std::isnan(stored) && std::isnan(c.value))) << c.index;
    }
}

// The response's size in bytes and the length the convolution plays:
// the stored length, cut to 64 + 1984·v samples (v limited to 0..1).
TEST(IRLoader, StoredAndPlayedLengths) {
    struct Case {
        int32_t bytes;
        float length;  // parameter 7
        int stored;
        int played;
    };
    const Case cases[] = {
        {4000, 1.0f, 1000, 1000}, {4000, 0.5f, 1000, 1000}, {4000, 0.0f, 1000, 64}, {6, 1.0f, 1, 1},
        {12000, 0.5f, 3000, 1056}, {12000, 1.0f, 3000, 2048}, {12000, 2.0f, 3000, 2048}, {12000, -1.0f, 3000, 64},
        {12000, kNaN, 3000, 64},   {12000, 0.999f, 3000, 2046},
    };
    for (const Case& c : cases) {
        Loader stage;
        std::vector<uint8_t> bytes(static_cast<size_t>(c.bytes));
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 1);
        // The order does not matter: a set and parameter 7 both rebuild.
        stage.setParameter(7, c.length);
        ASSERT_TRUE(stage.setIR(0, bytes.data(), c.bytes)) << c.bytes;
        EXPECT_EQ(stage.getIRLength(0), c.stored * 4) << c.bytes;
        EXPECT_EQ(stage.usedLength(), c.played) << c.bytes << " at " << c.length;
        applyNow(stage);
        EXPECT_EQ(stage.activeResponse(0).size(), c.played);
        EXPECT_EQ(stage.activeResponse(1).size(), c.played);
        // The whole store reads back byte for byte, whatever is played.
        std::vector<uint8_t> back(static_cast<size_t>(c.stored * 4));
        ASSERT_TRUE(stage.copyIR(0, back.data(), c.stored * 4));
        EXPECT_EQ(std::memcmp(back.data(), bytes.data(), back.size()), 0) << c.bytes;
    }
}

TEST(IRLoader, DataBlockRefusals) {
    Loader stage;
    const std::vector<float> h = {0.5f, -0.25f, 0.125f};
    ASSERT_TRUE(setResponse(stage, h));
    const auto* src = reinterpret_cast<const uint8_t*>(h.data());
    // Nothing changes for a null source, another kind, or less than one sample.
    EXPECT_FALSE(stage.setIR(0, nullptr, 12));
    EXPECT_FALSE(stage.setIR(1, src, 12));
    EXPECT_FALSE(stage.setIR(-1, src, 12));
    for (const int32_t size : {3, 0, -4})
        EXPECT_FALSE(stage.setIR(0, src, size)) << size;
    EXPECT_EQ(copyResponse(stage), h);
    EXPECT_EQ(stage.usedLength(), 3);
    // Kind 1 has no data.
    uint8_t byte = 0;
    EXPECT_EQ(stage.getIRLength(1), 0);
    EXPECT_FALSE(stage.copyIR(1, &byte, 1));
    EXPECT_FALSE(stage.copyIR(0, nullptr, 12));
    // A copy one byte short writes nothing; a larger one writes only the data.
    std::vector<uint8_t> out(32, 0xA5);
    EXPECT_FALSE(stage.copyIR(0, out.data(), 11));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0xA5; }));
    EXPECT_TRUE(stage.copyIR(0, out.data(), 32));
    EXPECT_EQ(std::memcmp(out.data(), h.data(), 12), 0);
    EXPECT_TRUE(std::all_of(out.begin() + 12, out.end(), [](uint8_t v) { return v == 0xA5; }));
    // Samples that are no number are stored as 0.
    ASSERT_TRUE(setResponse(stage, {1.0f, kNaN, 0.5f, kInf, -kInf}));
    EXPECT_EQ(copyResponse(stage), (std::vector<float>{1.0f, 0.0f, 0.5f, 0.0f, 0.0f}));
}

// A response of 3000 samples is stored whole while parameter 7 at 0 plays
// its first 64; the output is that convolution at the wet share and level.
TEST(IRLoader, PlaysTheFirstTapsOfTheStoredResponse) {
    SampleRateScope rate(48000.0f);
    Loader stage;
    const std::vector<float> h = zorv::test::decayingResponse(3000, 7);
    stage.setParameter(7, 0.0f);
    ASSERT_TRUE(setResponse(stage, h));
    EXPECT_EQ(copyResponse(stage), h);
    zorv::test::enable(stage);
    const std::vector<float> left = zorv::test::noise(5000, 3, 0.5), right = zorv::test::noise(5000, 4, 0.5);
    const zorv::test::StereoSignal y = renderStereo(stage, left, right, 333);
    LoaderReference ref;
    ref.response.assign(h.begin(), h.begin() + 64);
    EXPECT_LE(zorv::test::relativeError(y.left, ref.run(left)), 1e-5);
    EXPECT_LE(zorv::test::relativeError(y.right, ref.run(right)), 1e-5);
}

TEST(IRLoader, DryOnlyIsTheInputAtTheLevel) {
    Loader stage;
    stage.setParameter(0, 0.0f);
    stage.setParameter(5, 0.6f);  // −6 dB
    ASSERT_TRUE(setResponse(stage, zorv::test::decayingResponse(900, 2)));
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(3000, 8, 0.5);
    const zorv::test::StereoSignal y = renderStereo(stage, x, x, 64);
    const float level = static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(0.6f) - 24.0) / 20.0));
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(y.left[i], x[i] * level) << i;
        ASSERT_EQ(y.right[i], x[i] * level) << i;
    }
}

// Every step of the chain at once, on two channels with different inputs:
// each has its own convolution, delay line and filters.
TEST(IRLoader, EachChannelRunsTheWholeChainOnItsOwn) {
    SampleRateScope rate(48000.0f);
    const std::vector<float> h = zorv::test::decayingResponse(1200, 5);
    LoaderReference ref{.response = h, .delay = 480, .lowCut = 0.3f, .highCut = 0.6f, .wet = 0.7f};
    ref.level = static_cast<float>(std::pow(10.0, (30.0 * 0.5 - 24.0) / 20.0));
    Loader stage;
    for (const auto& [index, value] :
         std::vector<std::pair<int32_t, float>>{{0, 0.7f}, {1, 0.3f}, {3, 0.6f}, {5, 0.5f}, {6, 0.5f}})
        stage.setParameter(index, value);
    ASSERT_TRUE(setResponse(stage, h));
    settle(stage);
    ASSERT_EQ(stage.blocks().channels[0].delay, 480.0);
    const std::vector<float> left = zorv::test::pluck(82.4, 48000.0, 8000, 0.5, 3);
    const std::vector<float> right = zorv::test::noise(8000, 6, 0.5);
    const zorv::test::StereoSignal y = renderStereo(stage, left, right, 200);
    // The convolution's own rounding (1e-5 of its peak) grows a little through the cuts.
    EXPECT_LE(zorv::test::relativeError(y.left, ref.run(left)), 1e-4);
    EXPECT_LE(zorv::test::relativeError(y.right, ref.run(right)), 1e-4);
}

// A one-channel record runs channel 0 and touches nothing of channel 1.
TEST(IRLoader, OneChannelRecord) {
    Loader stage;
    stage.setParameter(1, 0.4f);
    ASSERT_TRUE(setResponse(stage, zorv::test::decayingResponse(300, 9)));
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(2000, 12, 0.5);
    const std::vector<std::vector<float>> in = {x, x};
    const int32_t rightWrite = stage.blocks().channels[1].write;
    const float sentinel = 0.125f;
    const std::vector<std::vector<float>> y = zorv::test::renderWide(stage, in, 1, 128, sentinel);
    EXPECT_TRUE(std::all_of(y[1].begin(), y[1].end(), [&](float s) { return s == sentinel; }));
    LoaderReference ref{.response = copyResponse(stage), .lowCut = 0.4f};
    EXPECT_LE(zorv::test::relativeError(y[0], ref.run(x)), 1e-4);
    // Channel 1's state never moved.
    EXPECT_EQ(stage.blocks().channels[1].write, rightWrite);
    EXPECT_EQ(stage.blocks().channels[0].write, rightWrite + 2000);
}

// The delay settles exactly on its target and reads between the two
// neighbours of a fractional one.
TEST(IRLoader, DelaySettlesOnItsTarget) {
    struct Case {
        float rate;
        float value;
        int whole;        // the earlier neighbour's distance
        float fraction;   // the weight of the sample one further back
    };
    const Case cases[] = {{48000.0f, 0.5f, 480, 0.0f}, {44100.0f, 0.25f, 220, 0.5f}, {96000.0f, 1.0f, 1920, 0.0f},
                          {32000.0f, 0.25f, 160, 0.0f}};
    for (const Case& c : cases) {
        SampleRateScope rate(c.rate);
        Loader stage;
        stage.setParameter(0, 1.0f);
        stage.setParameter(6, c.value);
        settle(stage);
        const std::vector<float> x = zorv::test::impulse(4096, 10);
        const zorv::test::StereoSignal y = renderStereo(stage, x, x, 64);
        for (size_t i = 0; i < x.size(); ++i) {
            float expected = 0.0f;
            if (i == static_cast<size_t>(10 + c.whole))
                expected = (1.0f - c.fraction) * kDefaultLevel;
            else if (i == static_cast<size_t>(10 + c.whole + 1))
                expected = c.fraction * kDefaultLevel;
            // Blocks that hold whole partitions convolve by transform: rounding of about 1e-9.
            ASSERT_NEAR(y.left[i], expected, 1e-7) << c.rate << " Hz, sample " << i;
            ASSERT_NEAR(y.right[i], expected, 1e-7) << c.rate << " Hz, sample " << i;
        }
    }
}

// After a jump the delay moves 1 % of the remaining way per sample, in
// double precision, and snaps once it is within 1e-4 samples.
TEST(IRLoader, DelayGlide) {
    SampleRateScope rate(48000.0f);
    Loader stage;
    zorv::test::enable(stage);
    const auto run = [&](int frames) {
        const std::vector<float> silence(static_cast<size_t>(frames), 0.0f);
        renderStereo(stage, silence, silence, frames);
    };
    // 480, 720 and 240 samples: 10, 15 and 5 ms.
    double from = 0.0;
    for (const float value : {0.5f, 0.75f, 0.25f}) {
        stage.setParameter(6, value);
        int done = 0;
        for (const int k : {1, 10, 100, 1000}) {
            run(k - done);
            done = k;
            const double to = stage.blocks().delayTarget;
            const double expected = to + (from - to) * std::pow(0.99, k);
            EXPECT_NEAR(stage.blocks().channels[0].delay, expected, 1e-9 * to) << value << " after " << k;
            EXPECT_NE(stage.blocks().channels[0].delay, to);
        }
        run(2000);
        from = stage.blocks().delayTarget;
        EXPECT_EQ(from, 960.0 * static_cast<double>(value));
        EXPECT_EQ(stage.blocks().channels[0].delay, from);
        EXPECT_EQ(stage.blocks().channels[1].delay, from);
    }
}

// A new response (a set, or parameter 7) is built on the caller's side and
// plays from the next block with empty histories; until then the previous
// one plays on. Neither the rebuild nor the take allocates anything beyond
// the store.
TEST(IRLoader, ANewResponsePlaysFromTheNextBlock) {
    SampleRateScope rate(48000.0f);
    Loader stage;
    const std::vector<float> h = zorv::test::decayingResponse(700, 1);
    ASSERT_TRUE(setResponse(stage, h));
    zorv::test::enable(stage);
    const std::vector<float> x = zorv::test::noise(3000, 8, 0.5);
    const std::vector<float> head(x.begin(), x.begin() + 1000), tail(x.begin() + 1000, x.end());
    const zorv::test::StereoSignal y1 = renderStereo(stage, head, head, 64);
    LoaderReference ref{.response = h};
    EXPECT_LE(zorv::test::relativeError(y1.left, ref.run(head)), 1e-5);

    {
        zorv::test::AllocationGuard guard;
        stage.setParameter(7, 0.0f);
    }
    EXPECT_EQ(stage.usedLength(), 64);
    EXPECT_EQ(stage.activeResponse(0).size(), 700);
    EXPECT_EQ(stage.activeResponse(1).size(), 700);

    const size_t n = 64;
    std::vector<float> inL(n), inR(n), outL(n), outR(n), aux(n);
    float* ins[] = {inL.data(), inR.data()};
    float* outs[] = {outL.data(), outR.data()};
    float* auxs[] = {aux.data(), aux.data()};
    std::vector<float> y2L, y2R;
    for (size_t pos = 0; pos < tail.size(); pos += n) {
        const int32_t frames = static_cast<int32_t>(std::min(n, tail.size() - pos));
        std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(pos), frames, inL.begin());
        std::copy_n(tail.begin() + static_cast<std::ptrdiff_t>(pos), frames, inR.begin());
        {
            zorv::test::AllocationGuard guard;
            stage.processBlock(FxBlock{2, frames, ins, outs, auxs});
        }
        y2L.insert(y2L.end(), outL.begin(), outL.begin() + frames);
        y2R.insert(y2R.end(), outR.begin(), outR.begin() + frames);
    }
    EXPECT_EQ(stage.activeResponse(0).size(), 64);
    EXPECT_EQ(stage.activeResponse(1).size(), 64);
    // Nothing of the head reaches the new response's output.
    LoaderReference shortRef{.response = std::vector<float>(h.begin(), h.begin() + 64)};
    EXPECT_LE(zorv::test::relativeError(y2L, shortRef.run(tail)), 1e-5);
    EXPECT_LE(zorv::test::relativeError(y2R, shortRef.run(tail)), 1e-5);
}

// A rate change designs the cuts and the delay again and keeps the lines,
// the convolution and any set still waiting for the next block.
TEST(IRLoader, PrepareFollowsTheRateAndKeepsTheSignal) {
    SampleRateScope rate(44100.0f);
    Loader stage;
    stage.setParameter(6, 0.5f);
    stage.setParameter(3, 0.5f);
    ASSERT_TRUE(setResponse(stage, zorv::test::decayingResponse(500, 3)));
    settle(stage);
    EXPECT_EQ(stage.blocks().delayTarget, 441.0);

    // The same rate again: the output continues as if nothing happened.
    const std::vector<float> x = zorv::test::noise(4000, 2, 0.5);
    const std::vector<float> head(x.begin(), x.begin() + 1500), tail(x.begin() + 1500, x.end());
    Loader twin;
    twin.setParameter(6, 0.5f);
    twin.setParameter(3, 0.5f);
    ASSERT_TRUE(setResponse(twin, zorv::test::decayingResponse(500, 3)));
    settle(twin);
    const std::vector<float> whole = renderStereo(twin, x, x, 100).left;
    std::vector<float> parts = renderStereo(stage, head, head, 100).left;
    stage.sampleRateChanged();
    const std::vector<float> rest = renderStereo(stage, tail, tail, 100).left;
    parts.insert(parts.end(), rest.begin(), rest.end());
    EXPECT_EQ(parts, whole);

    // A new rate: the cuts and the delay follow; a set waiting keeps waiting.
    stage.setParameter(0, 0.5f);
    LibCommon::setSharedSampleRate(48000.0f);
    stage.sampleRateChanged();
    EXPECT_EQ(stage.blocks().delayTarget, 480.0);
    FiltBiQuad low;
    low.setLowPass(0.0f, 3000.0f + 11000.0f * PotTaper::law(0, 0.5f), 1.0f);
    expectSameBiquad(stage.blocks().channels[1].highCut, low, "high cut at 48 kHz");
    EXPECT_EQ(stage.pendingMask(), 1u);
    applyNow(stage);
    EXPECT_EQ(stage.blocks().wet, 0.5f);
}

// Through the wrapper, as the signal path holds it: one instance for both
// channels, and the data block in bytes as the stage gives it.
TEST(IRLoader, ThroughTheWrapper) {
    DSPLib::MultiChannelFx fx("zorv.IRLoader");
    fx.setChannelCount(2);
    EXPECT_EQ(fx.getMode(), 2);
    EXPECT_EQ(fx.getInstanceCount(), 1);
    const std::vector<float> h = zorv::test::decayingResponse(100, 4);
    ASSERT_TRUE(fx.setIR(0, reinterpret_cast<const uint8_t*>(h.data()), 400));
    EXPECT_EQ(fx.getIRLength(0), 400);
    std::vector<float> back(100);
    ASSERT_TRUE(fx.copyIR(0, reinterpret_cast<uint8_t*>(back.data()), 400));
    EXPECT_EQ(back, h);
}

}  // namespace
