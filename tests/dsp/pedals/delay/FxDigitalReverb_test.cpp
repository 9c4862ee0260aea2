/*
 * Checks a four-parameter reverb effect in two ways: by setting parameters and reading back the
 * state derived from them, and by rendering noise or impulses and measuring the output. Expected
 * levels, damping and shelves come from the effect's own kRoomTypes table, so most tests name a
 * type and compare the effect with that entry. The fixture holds the sample rate at 44100 Hz
 * around each test, and a test that needs another rate nests a second scope inside it. An effect
 * picks up a later rate change through sampleRateChanged, so the scope has to be in place before
 * that call.
 */
#include "dsp/pedals/delay/FxDigitalReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::SampleRateScope;
using zorv::test::StereoSignal;
using RoomType = FxDigitalReverb::RoomType;

// A linear search by display text. An unknown text records a failure but still returns the first
// entry, so the caller holds a valid reference and the test runs on to its end.
const RoomType& typeNamed(const std::wstring& text) {
    for (const RoomType& type : FxDigitalReverb::kRoomTypes)
        if (text == type.text)
            return type;
    ADD_FAILURE() << "no type";
    return FxDigitalReverb::kRoomTypes[0];
}

// Whether the effect's tail, weights and shelves are those of a type.
void expectTypeInForce(const FxDigitalReverb& fx, const RoomType& type) {
    // These comparisons are exact: the effect must hold the table's floats unaltered, not values
    // recomputed from them.
    EXPECT_EQ(fx.earlyLevel(), type.earlyLevel);
    EXPECT_EQ(fx.tailLevel(), type.tailLevel);
    EXPECT_EQ(fx.reverb().damp, type.damp);
    EXPECT_EQ(fx.reverb().wet, type.wet);
    EXPECT_EQ(fx.reverb().wet1, type.wet);  // width 1: the tail's gain is wet itself
    // The expected shelves are designed here and now, and the design calls take no rate. The
    // caller must therefore have the same sample rate in force as when the effect last designed
    // its own.
    FiltBiQuad early, tail;
    early.setHighShelf(type.early.gainDb, type.early.frequency, type.early.slope);
    tail.setHighShelf(type.tail.gainDb, type.tail.frequency, type.tail.slope);
    zorv::test::expectSameBiquad(fx.earlyShelf(), early, "early shelf");
    zorv::test::expectSameBiquad(fx.tailShelf(), tail, "tail shelf");
}

// Gives the size of the vector when every sample is zero, so a silent signal yields an index that
// matches no expected tap.
std::size_t firstNonZero(const std::vector<float>& x) {
    return static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
}

class FxDigitalReverbTest : public ::testing::Test {
protected:
    // Built before each test body and destroyed after it, so every effect made in a test starts at
    // 44100 Hz unless an inner scope is open.
    SampleRateScope rate_{44100.0f};
};

TEST_F(FxDigitalReverbTest, Construction) {
    FxDigitalReverb fx;
    ASSERT_EQ(fx.getNumParameters(), 4);
    // The first three texts are the value times ten with one decimal, 0.3 giving "3.0". The fourth
    // shows a type name instead.
    const float defaults[] = {0.3f, 0.6f, 0.3f, 0.41f};
    const wchar_t* texts[] = {L"3.0", L"6.0", L"3.0", L"CHAMBER"};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fx.getParameter(i), defaults[i]) << i;
        EXPECT_EQ(fx.getParameterText(i), texts[i]) << i;
        EXPECT_EQ(fx.getParameterName(i), std::to_wstring(i)) << i;
    }
    // The default tone of 0.6 lies on the line from 500 Hz at 0 to 8000 Hz at 1: 500 + 0.6 * 7500
    // = 5000.
    EXPECT_EQ(fx.toneFrequency(), 5000.0f);
    EXPECT_FLOAT_EQ(fx.reverb().roomSize, 0.9184f);
    // 0.41 times ten is 4.1, and the fraction is dropped.
    EXPECT_EQ(fx.roomType(), 4);
    expectTypeInForce(fx, typeNamed(L"CHAMBER"));
    // At 44100 Hz the tap delays are the ring's counts as they stand; PrepareFollowsTheRate covers
    // the scaled ones.
    EXPECT_EQ(fx.earlyRing().delays(), EarlyReflectionRing::kCounts);
}

TEST_F(FxDigitalReverbTest, TypeCodeSelectionAndText) {
    const struct {
        float v;
        // Ten times the value, limited to 0..10 and cut to a whole number: 0.75 gives 7, where
        // rounding would give 8. NaN counts as 0.
        int32_t code;
        const wchar_t* selects;  // null: the type in force stays
        // The text follows the code and not the type in force: codes below 3 read ROOM and codes
        // above 6 read PLATE, even while another type is still sounding.
        const wchar_t* text;
    } rows[] = {
        {0.2f, 2, nullptr, L"ROOM"},       {0.3f, 3, L"ROOM", L"ROOM"},      {0.4f, 4, L"CHAMBER", L"CHAMBER"},
        {0.41f, 4, L"CHAMBER", L"CHAMBER"}, {0.5f, 5, L"HALL", L"HALL"},      {0.6f, 6, L"PLATE", L"PLATE"},
        {0.7f, 7, nullptr, L"PLATE"},      {0.75f, 7, nullptr, L"PLATE"},   {1.0f, 10, nullptr, L"PLATE"},
        // Limited at use, stored as given.
        {-1.0f, 0, nullptr, L"ROOM"},      {std::numeric_limits<float>::quiet_NaN(), 0, nullptr, L"ROOM"},
        {2.0f, 10, nullptr, L"PLATE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.v);
        // A new effect for each row keeps the type chosen by one row from passing for the "kept"
        // type of the next.
        FxDigitalReverb fx;
        // Start from a type the row does not select, so that "kept" shows.
        const float start = row.selects && std::wstring(row.selects) == L"HALL" ? 0.3f : 0.5f;
        fx.setParameter(FxDigitalReverb::kType, start);
        fx.setParameter(FxDigitalReverb::kType, row.v);
        EXPECT_EQ(fx.roomType(), row.code);
        EXPECT_EQ(fx.getParameterText(FxDigitalReverb::kType), row.text);
        const float stored = fx.getParameter(FxDigitalReverb::kType);
        // NaN is unequal to itself, so the NaN row needs the second half of this test.
        EXPECT_TRUE(stored == row.v || (std::isnan(stored) && std::isnan(row.v)));
        // A row that selects nothing started from 0.5, so HALL must still be in force in full,
        // with its levels, damping and both shelves.
        expectTypeInForce(fx, typeNamed(row.selects ? row.selects : (start == 0.3f ? L"ROOM" : L"HALL")));
    }
}

TEST_F(FxDigitalReverbTest, SizeMapsIntoTheRangeOfTheTypeInForce) {
    FxDigitalReverb fx;
    fx.setParameter(FxDigitalReverb::kType, 0.3f);
    fx.setParameter(FxDigitalReverb::kSize, 0.0f);
    EXPECT_FLOAT_EQ(fx.reverb().roomSize, 0.812f);
    fx.setParameter(FxDigitalReverb::kSize, 1.0f);
    EXPECT_FLOAT_EQ(fx.reverb().roomSize, 0.924f);
    // Only the type changes here. The stored size of 1.0 must be mapped again into the new type's
    // range, which moves roomSize from 0.924 to 0.9688.
    fx.setParameter(FxDigitalReverb::kType, 0.5f);
    EXPECT_FLOAT_EQ(fx.reverb().roomSize, 0.9688f);
    // A size of 7 acts as 1, so roomSize stays at the top of the range, while the getter still
    // returns the 7 it was given.
    fx.setParameter(FxDigitalReverb::kSize, 7.0f);
    EXPECT_FLOAT_EQ(fx.reverb().roomSize, 0.9688f);
    EXPECT_EQ(fx.getParameter(FxDigitalReverb::kSize), 7.0f);
}

TEST_F(FxDigitalReverbTest, ToneLowPassesTheReverbOnly) {
    const struct {
        float v;
        float frequency;
    } rows[] = {{0.0f, 500.0f}, {1.0f, 8000.0f}, {1.5f, 8000.0f}};
    for (const auto& row : rows) {
        FxDigitalReverb fx;
        fx.setParameter(FxDigitalReverb::kTone, row.v);
        EXPECT_EQ(fx.toneFrequency(), row.frequency);
        FiltBiQuad expected;
        // The expected filter is designed from the limited frequency, so the row at 1.5 must give
        // the same coefficients as the one at 1.0.
        expected.setLowPass(0.0f, row.frequency, 0.7f);
        zorv::test::expectSameBiquad(fx.toneLowPass(), expected, "tone");
    }
    // Measured: the wet part at tone 0 keeps its lows and loses its highs
    // against tone 1, and the dry at frame 0 is untouched.
    auto response = [](float tone) {
        FxDigitalReverb fx;
        fx.setParameter(FxDigitalReverb::kLevel, 1.0f);
        fx.setParameter(FxDigitalReverb::kTone, tone);
        // Half a second of response to a unit impulse on both inputs; the left output is enough to
        // judge the tone.
        return zorv::test::impulseResponseStereo(fx, 22050, 1.0f, 1.0f).left;
    };
    const std::vector<float> dark = response(0.0f), bright = response(1.0f);
    // The shortest tap comes 43 frames later at this rate, so frame 0 holds nothing but the dry
    // impulse.
    EXPECT_EQ(dark[0], 1.0f);
    EXPECT_EQ(bright[0], 1.0f);
    auto ratioDb = [&](double f) {
        // Starting one sample in leaves the dry out. Dividing the two responses cancels the
        // reverb's own spectrum, which both share, and leaves the difference between the two tone
        // filters.
        return zorv::test::toDb(zorv::test::responseMagnitude(dark.data() + 1, 22049, f, 44100.0) /
                                zorv::test::responseMagnitude(bright.data() + 1, 22049, f, 44100.0));
    };
    EXPECT_NEAR(ratioDb(100.0), 0.0, 1.5);
    // 6 kHz is about 3.6 octaves above the 500 Hz corner, and a second-order low-pass falls near
    // 12 dB per octave, roughly 43 dB. The limit of -30 leaves room for the measurement.
    EXPECT_LT(ratioDb(6000.0), -30.0);
}

TEST_F(FxDigitalReverbTest, LevelZeroGivesTheInputExactly) {
    FxDigitalReverb fx;
    fx.setParameter(FxDigitalReverb::kLevel, 0.0f);
    zorv::test::enable(fx);
    // Different seeds for the two sides make a swap or a mix of the channels visible. The 6000
    // frames run far past the first taps, so any leaking wet signal would show as well.
    const std::vector<float> left = zorv::test::noise(6000, 1, 0.5), right = zorv::test::noise(6000, 2, 0.5);
    const StereoSignal out = zorv::test::renderStereo(fx, left, right);
    EXPECT_EQ(out.left, left);
    EXPECT_EQ(out.right, right);
}

TEST_F(FxDigitalReverbTest, WetPathStartsAtTheShortestTap) {
    const struct {
        float rate;
        // The delay grows with the rate and the fraction is dropped: 43 * 48000 / 44100 is 46.8,
        // giving 46, and at 96000 Hz 93.6 gives 93.
        std::size_t first;
    } rows[] = {{44100.0f, 43}, {48000.0f, 46}, {96000.0f, 93}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        SampleRateScope scope(row.rate);
        FxDigitalReverb fx;
        const StereoSignal out = zorv::test::impulseResponseStereo(fx, 600, 1.0f, 1.0f);
        // Frame 0, the dry impulse, is left out of the search. The + 1 below turns an index in wet
        // back into a frame number, so index 42 means frame 43.
        std::vector<float> wet(out.left.begin() + 1, out.left.end());
        EXPECT_EQ(firstNonZero(wet) + 1, row.first);
        wet.assign(out.right.begin() + 1, out.right.end());
        EXPECT_EQ(firstNonZero(wet) + 1, row.first);
    }
}

TEST_F(FxDigitalReverbTest, OneChannelFeedsTheRingTheLeftAlone) {
    // With both inputs equal, the ring's mean is the left input: a
    // one-channel record must give the left output of that record.
    const std::vector<float> in = zorv::test::noise(5000, 3, 0.5);
    // Two effects are needed because a render leaves its signal in the ring and the tail, which
    // would colour a second run.
    FxDigitalReverb one, two;
    zorv::test::enable(one);
    zorv::test::enable(two);
    // The mean of two equal floats has no rounding error, so the outputs can be compared bit for
    // bit.
    EXPECT_EQ(zorv::test::renderMono(one, in), zorv::test::renderStereo(two, in, in).left);
}

TEST_F(FxDigitalReverbTest, RefreshSilencesTheReverb) {
    FxDigitalReverb fx;
    fx.setParameter(FxDigitalReverb::kType, 0.5f);  // the longest tail
    zorv::test::enable(fx);
    const std::vector<float> noise = zorv::test::noise(22050, 4, 0.5);
    const std::vector<float> silence(11025, 0.0f);
    zorv::test::renderStereo(fx, noise, noise);
    // The tail is measured over silence before the refresh. Without this the test would also pass
    // on a reverb that never sounded.
    const StereoSignal before = zorv::test::renderStereo(fx, silence, silence);
    fx.refresh();
    const StereoSignal after = zorv::test::renderStereo(fx, silence, silence);
    const double was = zorv::test::rms(before.left.data(), 11025);
    ASSERT_GT(was, 1e-3);
    // Only the filters' memories are left, gone within a few samples; the
    // combs' damping states went with the lines, so no burst follows.
    EXPECT_LT(zorv::test::rms(after.left.data() + 256, 11025 - 256), was * 1e-4);
    // 1e-4 is 80 dB down. The right side is held against the level of the left tail, the one
    // measured above.
    EXPECT_LT(zorv::test::rms(after.right.data() + 256, 11025 - 256), was * 1e-4);
}

TEST_F(FxDigitalReverbTest, PrepareFollowsTheRate) {
    FxDigitalReverb fx;
    fx.setParameter(FxDigitalReverb::kSize, 0.9f);
    // 0.2 chooses no type: CHAMBER stays in force, and its shelves must
    // still follow the rate.
    fx.setParameter(FxDigitalReverb::kType, 0.2f);
    // Kept to show that a new rate leaves the mapped size alone; only the delays, the model's rate
    // and the filters move.
    const float roomSize = fx.reverb().roomSize;
    SampleRateScope scope(96000.0f);
    fx.sampleRateChanged();
    // Each delay is scaled from its 44100 Hz count and cut to a whole number; the shortest goes
    // from 43 to 93.
    EXPECT_EQ(fx.earlyRing().delays(), (EarlyReflectionRing::Delays{324, 1125, 1025, 309, 93, 226}));
    EXPECT_EQ(fx.reverb().rate, 96000);
    EXPECT_EQ(fx.reverb().roomSize, roomSize);
    expectTypeInForce(fx, typeNamed(L"CHAMBER"));
    FiltBiQuad tone;
    // The tone was never set in this test, so its default of 5000 Hz must be designed anew for 96
    // kHz.
    tone.setLowPass(0.0f, 5000.0f, 0.7f);
    zorv::test::expectSameBiquad(fx.toneLowPass(), tone, "tone at 96 kHz");
}

}  // namespace
