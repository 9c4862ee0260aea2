/*
 * Tests a tape echo with three playback heads, each with its own gliding delay line, and a random
 * wobble added to the head times. Parameters are set by index, then checked through the head
 * targets, the texts, the meter or the rendered audio. Audio tests let the heads settle first, and
 * where they need to know the echo's place they accept a window as wide as the wobble. Tempo needs
 * care: a new tempo leaves the head targets alone until a time setting is written again or the
 * effect is prepared.
 */
#include "dsp/pedals/delay/FxDelayEchoTape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/Random15.h"
#include "tests/dsp/pedals/delay/TapeRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::enable;
using zorv::test::renderStereo;
using zorv::test::renderWide;
using zorv::test::SampleRateScope;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

std::unique_ptr<FxDelayEchoTape> settledTape(std::initializer_list<std::pair<int32_t, float>> settings,
    size_t settle = 30000) {
    return settledTapeEffect<FxDelayEchoTape>(settings, settle);
}

TEST(FxDelayEchoTape, IsRegisteredAsAStereoEchoWithItsDefaults) {
    SampleRateScope rate(44100.0f);
    auto created = DSPLib::createFxById("VESK.DelayEchoTape");
    ASSERT_TRUE(created);
    auto* fx = dynamic_cast<FxDelayEchoTape*>(created.get());
    ASSERT_NE(fx, nullptr);
    int32_t mode = 0;
    fx->getNumOutputChannels(mode);
    EXPECT_EQ(mode, 2);
    ASSERT_EQ(fx->getNumParameters(), 14);
    EXPECT_EQ(fx->inputGain(), 1.0f);
    EXPECT_EQ(fx->outputGain(), 1.0f);
    // Codes count from 0, and code 6 is the one where all three heads play.
    EXPECT_EQ(fx->headMode(), 6);
    // The three targets are 150, 285.5 and 414 ms at 44.1 samples per millisecond. Each lies three
    // quarters of the way between the end points listed in the next test.
    EXPECT_FLOAT_EQ(fx->head(0).line.target(), 6615.0f);
    EXPECT_FLOAT_EQ(fx->head(1).line.target(), 12590.55f);
    EXPECT_FLOAT_EQ(fx->head(2).line.target(), 18257.4f);
    EXPECT_FLOAT_EQ(fx->wobbleMin(), 8.82f);
    EXPECT_FLOAT_EQ(fx->wobbleMax(), 22.05f);
    EXPECT_EQ(fx->echoGainLeft(), 1.0f);
    EXPECT_EQ(fx->echoGainRight(), 1.0f);
    // Starting from −1 shows that the call really writes the 0 expected before any audio has been
    // metered.
    float meter = -1.0f;
    ASSERT_TRUE(fx->getMeterValue(0, reinterpret_cast<uint8_t*>(&meter), 4));
    EXPECT_EQ(meter, 0.0f);
    EXPECT_EQ(fx->getParameterText(8), L"150");
    EXPECT_EQ(fx->getParameterText(10), L"414");
    EXPECT_EQ(fx->getParameterText(7), L"OFF");
}

TEST(FxDelayEchoTape, HeadTimesFreeAndSynced) {
    SampleRateScope rate(44100.0f);
    auto fx = std::make_unique<FxDelayEchoTape>();
    const struct {
        float time;
        float ms[3];
    } free[] = {{0.0f, {69.0f, 131.0f, 189.0f}}, {1.0f, {177.0f, 337.0f, 489.0f}}};
    for (const auto& f : free) {
        fx->setParameter(FxDelayEchoTape::kTime, f.time);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(fx->head(k).line.target(), f.ms[k] * 44.1f, 1e-2f) << f.time << " head " << k;
    }
    fx->setParameter(FxDelayEchoTape::kSync, 0.0f);
    const struct {
        float time;
        const wchar_t* texts[3];
    } synced[] = {{0.0f, {L"1/32", L"1/16", L"1/8"}},
                  {0.5f, {L"1/16d", L"1/8d", L"1/4d"}},
                  {1.0f, {L"1/4", L"1/2", L"1/1"}}};
    for (const auto& s : synced) {
        fx->setParameter(FxDelayEchoTape::kTime, s.time);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(fx->getParameterText(8 + k), s.texts[k]) << s.time << " head " << k;
    }
    // At full time the third head's position runs slightly past 1, yet it still reads "1/1" above
    // and lasts exactly four beats, 176400 samples, below.
    EXPECT_NEAR(FxDelayEchoTape::headDivisions(1.0f)[2], 1.0153846f, 1e-6f);
    // The tempo reaches the heads only when 13 or 7 is set again.
    fx->setTempo(120.0f);
    EXPECT_FLOAT_EQ(fx->head(2).line.target(), 176400.0f);
    // Writing the same value again is enough to bring the new tempo in: a beat is now 22050
    // samples, so the heads land on one, two and four beats.
    fx->setParameter(FxDelayEchoTape::kTime, 1.0f);
    EXPECT_FLOAT_EQ(fx->head(0).line.target(), 22050.0f);
    EXPECT_FLOAT_EQ(fx->head(1).line.target(), 44100.0f);
    EXPECT_FLOAT_EQ(fx->head(2).line.target(), 88200.0f);
}

TEST(FxDelayEchoTape, TextsOfModesBalanceAndGains) {
    auto fx = std::make_unique<FxDelayEchoTape>();
    const struct {
        int32_t index;
        float value;
        const wchar_t* text;
    } cases[] = {
        {3, 0.0f, L"Mode: 1"},      {3, 0.001f, L"Mode: 2"},  {3, 0.002f, L"Mode: 3"},  {3, 0.003f, L"Mode: 4"},
        {3, 0.004f, L"Mode: 5"},    {3, 0.005f, L"Mode: 6"},  {3, 0.006f, L"Mode: 7"},  {3, 0.007f, L"Mode: 8"},
        {3, 7.0f, L"Mode: 1001"},   {3, kNaN, L"Mode: 1"},    {1, 0.0f, L"50L"},        {1, 0.25f, L"25L"},
        {1, 0.5f, L"0"},            {1, 0.75f, L"25R"},       {1, 1.0f, L"50R"},        {0, 0.0f, L"-15.0dB"},
        {0, 0.5f, L"+0.00dB"},      {6, 0.75f, L"+7.50dB"},   {6, 1.0f, L"+15.0dB"},    {4, 0.0f, L"-12.0dB"},
        {4, 0.25f, L"-6.00dB"},     {5, 0.5f, L"+0.00dB"},    {5, 0.95f, L"+10.8dB"},   {2, 0.5f, L"5.0"},
        {-1, 0.3f, L"0.0"},         {14, 0.3f, L"0.0"},
    };
    for (const auto& c : cases) {
        // Mode numbers step by 0.001 and start at 1; 7.0 is limited to 1, which gives 1 / 0.001 +
        // 1 = 1001. Indices 0 and 6 span ±15 dB, so 0.75 reads +7.50, while 4 and 5 span ±12 dB,
        // so 0.95 reads −12 + 22.8 = +10.8.
        fx->setParameter(c.index, c.value);
        EXPECT_EQ(fx->getParameterText(c.index), c.text) << c.index << " = " << c.value;
    }
    EXPECT_EQ(fx->getParameter(-1), 0.0f);
    EXPECT_EQ(fx->getParameter(14), 0.0f);
    fx->setParameter(3, kNaN);
    EXPECT_TRUE(std::isnan(fx->getParameter(3))) << "stored as given";
    fx->setParameter(2, 0.0f);
    // At 44100 Hz the wobble range runs from 0.1 to 0.3 ms with the knob at 0, and from 0.3 to 0.7
    // ms at 1. Infinity acts as 1 here but is stored unchanged.
    EXPECT_NEAR(fx->wobbleMin(), 4.41f, 1e-4f);
    EXPECT_NEAR(fx->wobbleMax(), 13.23f, 1e-4f);
    for (float v : {1.0f, kInf}) {
        fx->setParameter(2, v);
        EXPECT_NEAR(fx->wobbleMin(), 13.23f, 1e-4f);
        EXPECT_NEAR(fx->wobbleMax(), 30.87f, 1e-4f);
        EXPECT_EQ(fx->getParameter(2), v);
    }
}

TEST(FxDelayEchoTape, EachModeEchoesOnlyAtItsHeadsPlusTheWobble) {
    SampleRateScope rate(44100.0f);
    // Heads of each code (1-based); code 7 has none.
    const std::vector<std::vector<int>> heads = {{0}, {1}, {2}, {0, 2}, {0, 1}, {1, 2}, {0, 1, 2}};
    for (int code = 0; code < 7; ++code) {
        // Without feedback each active head gives one echo of the impulse, so a frame outside the
        // windows can't be a repeat.
        auto fx = settledTape({{FxDelayEchoTape::kFeedback, 0.0f},
                               {FxDelayEchoTape::kHeadMode, static_cast<float>(code) * 0.001f}});
        fx->seedWobble(static_cast<uint64_t>(code) + 1);
        const auto in = zorv::test::impulse(20000, 0, 0.1f);
        const auto out = renderStereo(*fx, in, in, 512);
        const auto frames = echoFrames(out.left, in);
        ASSERT_FALSE(frames.empty()) << code;
        auto inWindow = [&](int k, int32_t frame) {
            const float t = fx->head(k).line.target();
            // For head 1 at 6615 samples and the default wobble of 8.82 to 22.05, the window runs
            // from about 6621.8 to 6638.1. The slack of two samples below and one above leaves
            // room for interpolation and for the glide resting short.
            return frame >= t + fx->wobbleMin() - 2.0f && frame <= t + fx->wobbleMax() + 1.0f;
        };
        // The check runs both ways: here no echo may come from a head that is off, and the second
        // loop demands one from each head that is on.
        for (int32_t frame : frames) {
            bool found = false;
            for (int k : heads[static_cast<size_t>(code)])
                found = found || inWindow(k, frame);
            EXPECT_TRUE(found) << "code " << code << ": echo at " << frame;
        }
        for (int k : heads[static_cast<size_t>(code)]) {
            bool seen = false;
            for (int32_t frame : frames)
                seen = seen || inWindow(k, frame);
            EXPECT_TRUE(seen) << "code " << code << ": no echo of head " << k + 1;
        }
        // Equal inputs and the default balance must give equal sides, so checking the left
        // channel's frames covers both.
        EXPECT_EQ(out.right, out.left);
    }
}

TEST(FxDelayEchoTape, SeededWobbleIsPredictedBlockByBlockAndEmptyBlocksDrawNothing) {
    auto fx = settledTape({}, 4096);
    // Seeding comes after the settling render, since those blocks draw from the generator too and
    // would leave it ahead of the expected sequence.
    fx->seedWobble(99);
    Random15 expected;
    expected.seed(99);
    for (int block = 0; block < 8; ++block) {
        // If an empty block took a draw, the effect would run one number ahead of the expected
        // generator and the comparison would fail in the first round.
        zorv::test::processEmptyBlock(*fx);
        renderStereo(*fx, silence(64), silence(64), 64);
        ASSERT_EQ(fx->wobble(), tapeWobble(fx->wobbleMin(), fx->wobbleMax(), expected.next())) << block;
    }
}

TEST(FxDelayEchoTape, ModeEightPassesTheSaturatedInputAndOneChannelIsNotHalved) {
    SampleRateScope rate(44100.0f);
    auto fx = settledTape({{FxDelayEchoTape::kHeadMode, 0.007f}}, 4096);
    const std::vector<float> dc(2048, 0.1f), sentinel(2048, 7.0f);
    // Two inputs are supplied but the block is declared as one channel, so the second output must
    // keep its fill value of 7.0.
    const auto out = renderWide(*fx, {dc, dc}, 1, 256, 7.0f);
    EXPECT_NEAR(out[0].back(), 0.0324885f, 1e-6f);
    EXPECT_EQ(out[1], sentinel) << "a one-channel block writes only the left output";
    // Two channels: (inL + inR)·0.5 feeds the echo.
    AudioNonLinearCurve curve;
    setTapeCurve(curve);
    // The left input is 0.1 and the right is silent, so the echo path gets (0.1 + 0) · 0.5 = 0.05.
    // The right output then shows the echo alone, and the left adds its dry 0.1.
    const float half = 0.05f;
    float saturated = 0.0f;
    curve.processPolynomialAlt(&half, &saturated, 1);
    const auto stereo = renderStereo(*fx, dc, silence(2048));
    EXPECT_NEAR(stereo.left.back(), 0.1f + 0.5f * saturated, 1e-6f);
    EXPECT_NEAR(stereo.right.back(), 0.5f * saturated, 1e-6f);
    // The output gain scales the dry too.
    fx->setParameter(FxDelayEchoTape::kEchoLevel, 0.0f);
    fx->setParameter(FxDelayEchoTape::kOutputGain, 1.0f);
    const auto loud = renderStereo(*fx, dc, dc);
    EXPECT_NEAR(loud.left.back(), 0.1f * std::pow(10.0f, 0.75f), 1e-5f);
}

TEST(FxDelayEchoTape, BalanceSilencesOneSidesEcho) {
    for (float balance : {0.0f, 1.0f}) {
        auto fx = settledTape({{FxDelayEchoTape::kBalance, balance}, {FxDelayEchoTape::kHeadMode, 0.0f}});
        const auto in = zorv::test::impulse(8000, 0, 0.1f);
        const auto out = renderStereo(*fx, in, in, 512);
        // The threshold of 0 counts even the smallest difference from the input as an echo, so the
        // muted side has to match its dry signal exactly.
        EXPECT_EQ(echoFrames(out.left, in, 0.0f).empty(), balance == 1.0f) << balance;
        EXPECT_EQ(echoFrames(out.right, in, 0.0f).empty(), balance == 0.0f) << balance;
    }
}

TEST(FxDelayEchoTape, MeterReadsTheEchoInputPeakPerWindow) {
    SampleRateScope rate(44100.0f);
    auto fx = settledTape({}, 4096);
    float meter = 0.0f;
    auto* bytes = reinterpret_cast<uint8_t*>(&meter);
    ASSERT_TRUE(fx->getMeterValue(0, bytes, 4));
    // Once silence has been processed the meter shows its floor of −20, unlike the 0 of an effect
    // that has not run yet.
    EXPECT_EQ(meter, -20.0f) << "silence";
    // At 44100 Hz two stretches of 2206 samples last 50 ms each, enough for the meter to close a
    // window on the new level. A peak of 0.5 reads 20 · log10(0.5) = −6.02 dB.
    const std::vector<float> dc(2206 + 2206, 0.5f);
    renderWide(*fx, {dc}, 1, 2206);
    ASSERT_TRUE(fx->getMeterValue(0, bytes, 4));
    EXPECT_NEAR(meter, -6.0206f, 1e-4f);
    fx->setParameter(FxDelayEchoTape::kInputGain, 1.0f);
    const std::vector<float> loud(4412, 1.0f);
    // Full input gain lifts the peak of 1.0 to +15 dB, well beyond the meter's top of 3.
    renderWide(*fx, {loud}, 1, 512);
    ASSERT_TRUE(fx->getMeterValue(0, bytes, 4));
    EXPECT_EQ(meter, 3.0f) << "clamped";
    // The marker shows that a refused call leaves the buffer alone, whether the pointer is null,
    // the size is 3 bytes or the meter index does not exist.
    meter = 123.0f;
    EXPECT_FALSE(fx->getMeterValue(0, nullptr, 4));
    EXPECT_FALSE(fx->getMeterValue(0, bytes, 3));
    EXPECT_FALSE(fx->getMeterValue(1, bytes, 4));
    EXPECT_EQ(meter, 123.0f);
    EXPECT_EQ(fx->getMeterKind(0), 4);
    EXPECT_EQ(fx->getMeterKind(1), 0);
}

TEST(FxDelayEchoTape, PrepareRestartsTheHeadsAndKeepsTheSyncedTimeOfItsTempo) {
    SampleRateScope rate(44100.0f);
    auto fx = settledTape({{FxDelayEchoTape::kSync, 0.0f}, {FxDelayEchoTape::kTime, 1.0f}}, 4096);
    EXPECT_GT(fx->head(0).line.current(), 0.0f);
    fx->setTempo(120.0f);
    EXPECT_FLOAT_EQ(fx->head(0).line.target(), 44100.0f) << "tempoChanged does nothing";
    // Preparing takes up the waiting tempo, so "1/4" at 120 BPM becomes half a second, 22050
    // samples. It also puts the glide and the write position back to 0, so the head has to glide
    // up again.
    fx->prepare();
    EXPECT_FLOAT_EQ(fx->head(0).line.target(), 22050.0f);
    EXPECT_EQ(fx->head(0).line.current(), 0.0f);
    EXPECT_EQ(fx->head(0).line.writePosition(), 0);
}

// At 96 and 88.2 kHz, 60 BPM, head 3's "1/1" is longer than the line: it
// plays at the line's bound, wobble included, and nothing reads outside.
TEST(FxDelayEchoTape, ALongSyncedHeadPlaysAtTheBound) {
    for (float fs : {96000.0f, 88200.0f}) {
        SampleRateScope rate(fs);
        auto fx = settledTape({{FxDelayEchoTape::kSync, 0.0f},
                               {FxDelayEchoTape::kTime, 1.0f},
                               {FxDelayEchoTape::kFeedback, 0.0f},
                               {FxDelayEchoTape::kHeadMode, 0.002f},
                               {FxDelayEchoTape::kWobble, 1.0f}},
                              40000);
        EXPECT_EQ(fx->head(2).line.target(), 265039.0f);
        // The four beats ask for 384000 samples at 96 kHz and 352800 at 88.2 kHz, both beyond the
        // line. The render runs 961 frames past the bound of 265039, so an echo that came too late
        // would show up as well.
        const auto in = zorv::test::impulse(266000, 0, 0.1f);
        const auto out = renderStereo(*fx, in, in, 4096);
        EXPECT_LE(fx->head(2).line.current(), 265039.0f);
        const auto frames = echoFrames(out.left, in);
        ASSERT_FALSE(frames.empty()) << fs;
        // The 0.1 % float step stalls up to half an ulp's worth (16 samples
        // here) short of its goal; it never passes the bound.
        EXPECT_GE(frames.front(), 265039 - 18) << fs;
        EXPECT_LE(frames.back(), 265039) << fs;
    }
}

}  // namespace
