/*
 * Checks three room reverbs that share one base class, driving them through a common table of
 * factories. Some tests read the comb model, the ring and the level after a parameter or rate
 * change; others render noise or impulses and look at what the reverb adds to the dry signal. The
 * tables of expected values refer to the rooms by position, so their order is part of the tests.
 * The first room keeps its tap delays at every rate while the other two scale them, and the third
 * is the only stereo one.
 */
#include "dsp/pedals/delay/RoomReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/pedals/delay/FxRevbRoom.h"
#include "dsp/pedals/delay/FxRevbRoomSmall.h"
#include "dsp/pedals/delay/FxRevbZORV.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::SampleRateScope;
using zorv::test::StereoSignal;
using Delays = EarlyReflectionRing::Delays;

using Make = std::unique_ptr<RoomReverb> (*)();

struct Room {
    const char* name;
    // A plain function pointer, which the rate test also compares to tell the first room from the
    // others.
    Make make;
};

// The order matters: rows elsewhere select a room by index, and index 2 is expected to be the
// stereo one.
const Room kRooms[] = {
    {"RevbRoom", +[]() -> std::unique_ptr<RoomReverb> { return std::make_unique<FxRevbRoom>(); }},
    {"zorv.roomControl", +[]() -> std::unique_ptr<RoomReverb> { return std::make_unique<FxRevbRoomSmall>(); }},
    {"zorv.roomControlDesktop", +[]() -> std::unique_ptr<RoomReverb> { return std::make_unique<FxRevbZORV>(); }},
};

// The argument goes in as 1 and comes back as the effect's channel count.
bool stereo(IFxCommon& fx) {
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    return mode == 2;
}

// The output of an effect that is on: a stereo one gets `in` on both inputs
// and answers its left output.
std::vector<float> play(RoomReverb& fx, const std::vector<float>& in) {
    zorv::test::enable(fx);
    if (stereo(fx))
        return zorv::test::renderStereo(fx, in, in).left;
    return zorv::test::renderMono(fx, in);
}

// What the reverb adds: the output less the dry input.
std::vector<float> wetOf(const std::vector<float>& out, const std::vector<float>& dry) {
    // The dry passes at unity gain, as the level-zero test confirms, so plain subtraction leaves
    // the wet part. For an impulse this is exact from frame 1 on, where the dry is zero.
    std::vector<float> wet(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        wet[i] = out[i] - dry[i];
    return wet;
}

// Gives the vector's size when nothing sounds, which no expected tap equals.
std::size_t firstNonZero(const std::vector<float>& x) {
    return static_cast<std::size_t>(std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
}

// Gives the size of a when the two agree throughout; b must be at least as long as a.
std::size_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
}

class RoomReverbTest : public ::testing::Test {
protected:
    SampleRateScope rate_{44100.0f};
};

struct MappingRow {
    const char* name;
    float roomSize, damp;      // after construction
    float size0, size1;        // roomSize at size 0 and 1
    float damping0, damping1;  // damp at damping 0 and 1
    Delays taps;               // at 44100 Hz
};

TEST_F(RoomReverbTest, ParametersMapByTheVoicing) {
    // Both mappings are linear. The default size 0.5 lands halfway, so 0.868 and 0.9576 give
    // 0.9128. The default damping 0.6 gives 0.9 - 0.6 * 0.8 = 0.42 in the first row and 0.8 - 0.6
    // * 0.1 = 0.74 in the others.
    const MappingRow rows[] = {
        {"RevbRoom", 0.9128f, 0.42f, 0.868f, 0.9576f, 0.9f, 0.1f, {149, 517, 471, 142, 43, 104}},
        {"zorv.roomControl", 0.812f, 0.74f, 0.756f, 0.868f, 0.8f, 0.7f, {149, 516, 470, 142, 42, 103}},
        {"zorv.roomControlDesktop", 0.812f, 0.74f, 0.756f, 0.868f, 0.8f, 0.7f, {149, 516, 470, 142, 42, 103}},
    };
    // Row r describes kRooms[r], so the two tables must stay in the same order.
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        const MappingRow& row = rows[r];
        SCOPED_TRACE(row.name);
        auto fx = kRooms[r].make();
        EXPECT_EQ(stereo(*fx), r == 2);
        ASSERT_EQ(fx->getNumParameters(), 5);
        const float defaults[] = {0.5f, 0.6f, 0.5f, 0.5f, 0.0f};
        const wchar_t* texts[] = {L"5.0", L"6.0", L"5.0", L"5.0", L"0.0"};
        for (int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(fx->getParameter(i), defaults[i]) << i;
            EXPECT_EQ(fx->getParameterText(i), texts[i]) << i;
            EXPECT_EQ(fx->getParameterName(i), std::to_wstring(i)) << i;
        }
        // A reference to the live model, so each setParameter below can be seen through it without
        // fetching it again.
        const revmodel& tail = fx->reverb();
        EXPECT_FLOAT_EQ(tail.roomSize, row.roomSize);
        EXPECT_FLOAT_EQ(tail.damp, row.damp);
        // The wet and dry gains of the model are the same for all three rooms.
        EXPECT_EQ(tail.wet1, 2.1f);
        EXPECT_EQ(tail.dry, 0.9864f);
        EXPECT_EQ(fx->level(), 0.5f);
        EXPECT_EQ(fx->earlyRing().delays(), row.taps);

        fx->setParameter(RoomReverb::kSize, 0.0f);
        EXPECT_FLOAT_EQ(tail.roomSize, row.size0);
        fx->setParameter(RoomReverb::kSize, 1.0f);
        EXPECT_FLOAT_EQ(tail.roomSize, row.size1);
        // The parameter runs against the model: damping 0 gives the larger damp value and damping
        // 1 the smaller.
        fx->setParameter(RoomReverb::kDamping, 0.0f);
        EXPECT_FLOAT_EQ(tail.damp, row.damping0);
        fx->setParameter(RoomReverb::kDamping, 1.0f);
        EXPECT_FLOAT_EQ(tail.damp, row.damping1);

        // Values outside 0..1 act limited and read back as given.
        fx->setParameter(RoomReverb::kSize, 1.5f);
        EXPECT_FLOAT_EQ(tail.roomSize, row.size1);
        EXPECT_EQ(fx->getParameter(RoomReverb::kSize), 1.5f);
        // NaN acts as 0, the lower limit, while the getter hands the NaN back.
        fx->setParameter(RoomReverb::kDamping, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FLOAT_EQ(tail.damp, row.damping0);
        EXPECT_TRUE(std::isnan(fx->getParameter(RoomReverb::kDamping)));
        // Limited to 0 in use, though the getter still returns -2.
        fx->setParameter(RoomReverb::kLevel, -2.0f);
        EXPECT_EQ(fx->level(), 0.0f);
        EXPECT_EQ(fx->getParameter(RoomReverb::kLevel), -2.0f);
    }
}

TEST_F(RoomReverbTest, ParameterFourIsStoredOnly) {
    const std::vector<float> in = zorv::test::noise(8000, 11, 0.5);
    // Two fresh effects that differ in this one parameter, so any influence on the sound would
    // break the exact match.
    FxRevbRoom plain, marked;
    marked.setParameter(RoomReverb::kStoredOnly, 0.9f);
    EXPECT_EQ(marked.getParameter(RoomReverb::kStoredOnly), 0.9f);
    EXPECT_EQ(play(plain, in), play(marked, in));
}

TEST_F(RoomReverbTest, LevelZeroGivesTheDryExactly) {
    // Long enough for the reflections and the tail to arrive, so the match also shows that none of
    // the wet signal gets through at level 0.
    const std::vector<float> in = zorv::test::noise(6000, 2, 0.5);
    for (const Room& room : kRooms) {
        SCOPED_TRACE(room.name);
        auto fx = room.make();
        fx->setParameter(RoomReverb::kLevel, 0.0f);
        EXPECT_EQ(play(*fx, in), in);
    }
}

struct TimingRow {
    // Index into kRooms.
    std::size_t room;
    float rate;
    std::size_t firstTap;
};

// Room 0 answers after 43 frames at every rate, so its delay in time shrinks as the rate rises.
// The others hold the time: 42 frames at 44100 Hz become 46 at 48000.
TEST_F(RoomReverbTest, WetPathStartsAtTheShortestTap) {
    const TimingRow rows[] = {
        {0, 32000.0f, 43}, {0, 44100.0f, 43}, {0, 48000.0f, 43}, {0, 96000.0f, 43},
        {1, 44100.0f, 42}, {1, 48000.0f, 46}, {2, 44100.0f, 42}, {2, 48000.0f, 46},
    };
    for (const TimingRow& row : rows) {
        SCOPED_TRACE(std::string(kRooms[row.room].name) + " at " + std::to_string(row.rate));
        // Opened before the effect is made, so that it is built and rendered at the row's rate.
        SampleRateScope scope(row.rate);
        auto fx = kRooms[row.room].make();
        // The impulse is at frame 0, so the first wet index is itself the delay in frames.
        const std::vector<float> in = zorv::test::impulse(600);
        EXPECT_EQ(firstNonZero(wetOf(play(*fx, in), in)), row.firstTap);
    }
}

TEST_F(RoomReverbTest, ToneShelvesTheWetPath) {
    // The tone at 0.5 is exactly 0 dB, and a shelf of 0 dB passes its input unchanged.
    ASSERT_EQ(RoomReverb::toneGainDb(0.5f), 0.0f);
    // If this filter altered even one bit, the response at tone 0.5 would be no clean reference
    // for the comparisons below.
    FiltBiQuad flat;
    ASSERT_TRUE(flat.setHighShelf(0.0f, RoomReverb::kToneShelfHz, RoomReverb::kToneShelfSlope));
    const std::vector<float> noise = zorv::test::noise(4000, 9, 1.0);
    std::vector<float> through(noise.size());
    flat.process(noise.data(), through.data(), static_cast<int>(noise.size()));
    EXPECT_EQ(through, noise);

    // Tone 0 and 1 against 0.5, as the ratio of the wet responses' energies
    // in a low and a high band (a short, heavily damped room).
    auto wetResponse = [](float tone) {
        FxRevbRoom fx;
        // Size 0 and damping 0 give the lowest roomSize and the highest damp of this room, 0.868
        // and 0.9, so the response dies away well within the one second rendered.
        fx.setParameter(RoomReverb::kSize, 0.0f);
        fx.setParameter(RoomReverb::kDamping, 0.0f);
        fx.setParameter(RoomReverb::kTone, tone);
        const std::vector<float> in = zorv::test::impulse(44100);
        return wetOf(play(fx, in), in);
    };
    // Sums squared magnitudes on an even grid of 24 steps, 5 Hz apart in the low band. Every
    // response is measured on the same grid, so the spacing cancels in the ratios.
    auto bandEnergy = [](const std::vector<float>& h, double from, double to) {
        double sum = 0.0;
        for (double f = from; f <= to; f += (to - from) / 24.0) {
            const double m = zorv::test::responseMagnitude(h, f, 44100.0);
            sum += m * m;
        }
        return sum;
    };
    const std::vector<float> flatWet = wetResponse(0.5f);
    const double lowFlat = bandEnergy(flatWet, 60.0, 180.0), highFlat = bandEnergy(flatWet, 7000.0, 14000.0);
    // The ends of the tone range move the high band by 15 dB either way, and the low band must
    // stay within half a dB. The ratio is one of energies, hence 10 and not 20 times the
    // logarithm.
    const struct {
        float tone;
        double highDb;
    } cases[] = {{0.0f, -15.0}, {1.0f, 15.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tone);
        const std::vector<float> wet = wetResponse(c.tone);
        EXPECT_NEAR(10.0 * std::log10(bandEnergy(wet, 7000.0, 14000.0) / highFlat), c.highDb, 0.5);
        EXPECT_NEAR(10.0 * std::log10(bandEnergy(wet, 60.0, 180.0) / lowFlat), 0.0, 0.5);
    }
}

TEST_F(RoomReverbTest, DesktopRightInputHasNoDryAndARightTail) {
    // Impulse on the right input alone; a second effect below takes the left alone, so neither
    // response contains the other's tail.
    FxRevbZORV fx;
    const StereoSignal right = zorv::test::impulseResponseStereo(fx, 3000, 0.0f, 1.0f);
    // Nothing before the first tap: no dry on either side.
    EXPECT_EQ(firstNonZero(right.left), 42u);
    // Both sides begin with the same early reflections although only one input was fed.
    EXPECT_EQ(firstNonZero(right.right), 42u);
    // The same early reflections on both sides; the tail joins the right at its first comb.
    EXPECT_EQ(firstDifference(right.left, right.right), 1162u);

    FxRevbZORV other;
    const StereoSignal left = zorv::test::impulseResponseStereo(other, 3000, 1.0f, 0.0f);
    EXPECT_NE(left.right[0], 0.0f);  // the first channel's dry reaches both outputs
    EXPECT_EQ(left.left[0], left.right[0]);
    // With the left input alone the two outputs part at frame 1116, 46 frames sooner than the 1162
    // found for the right input.
    EXPECT_EQ(firstDifference(left.left, left.right), 1116u);
}

TEST_F(RoomReverbTest, DesktopOneChannelRecordIsTheMonoControl) {
    const std::vector<float> in = zorv::test::noise(5000, 4, 0.5);
    // The same one-channel signal goes through the stereo effect and the mono one, both at their
    // defaults, and the outputs must agree bit for bit.
    FxRevbZORV desktop;
    FxRevbRoomSmall mono;
    zorv::test::enable(desktop);
    zorv::test::enable(mono);
    // renderMono hands one-channel records.
    EXPECT_EQ(zorv::test::renderMono(desktop, in), zorv::test::renderMono(mono, in));
}

TEST_F(RoomReverbTest, CallersInputHoldsTheShelvedSignal) {
    ScopedDenormalGuard denormals;
    FxRevbRoom fx;
    zorv::test::enable(fx);
    const std::vector<float> noise = zorv::test::noise(512, 6, 0.5);
    // A copy, because processBlock writes its filtered signal back into the caller's input. Code
    // that needs the dry afterwards must keep its own, as noise does here.
    std::vector<float> in = noise, out(noise.size());
    float* ins[] = {in.data()};
    float* outs[] = {out.data()};
    fx.processBlock(FxBlock{1, 512, ins, outs, ins});

    // A new filter with the same settings starts from the same empty state as the effect's, so a
    // single block of 512 frames must match exactly.
    FiltBiQuad shelf;
    shelf.setHighShelf(RoomReverb::kInputShelfDb, RoomReverb::kInputShelfHz, RoomReverb::kInputShelfSlope);
    std::vector<float> expected(noise.size());
    shelf.process(noise.data(), expected.data(), 512);
    EXPECT_EQ(in, expected);
}

TEST_F(RoomReverbTest, PrepareClearsAndPlacesTheTapsForTheRate) {
    const std::vector<float> noise = zorv::test::noise(20000, 8, 0.5);
    const struct {
        float rate;
        // fixed is for the first room and scaled for the other two. At 192 kHz the second and
        // third scaled delays stop at 2048: doubling their 96 kHz values, 1125 and 1025, would
        // give 2250 and 2050.
        Delays fixed, scaled;
    } rows[] = {
        {48000.0f, {149, 517, 471, 142, 43, 104}, {162, 562, 512, 154, 46, 113}},
        {96000.0f, {149, 517, 471, 142, 43, 104}, {324, 1125, 1025, 309, 93, 226}},
        {192000.0f, {149, 517, 471, 142, 43, 104}, {648, 2048, 2048, 618, 187, 452}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.rate);
        for (const Room& room : kRooms) {
            SCOPED_TRACE(room.name);
            auto fx = room.make();
            fx->setParameter(RoomReverb::kSize, 0.8f);
            // Fills the ring and the combs, since a cleared buffer proves nothing if it was empty
            // before.
            play(*fx, noise);
            const float roomSize = fx->reverb().roomSize;
            // Opened after the effect was made and has played, so the new rate reaches an effect
            // prepared for 44100 Hz.
            SampleRateScope scope(row.rate);
            fx->sampleRateChanged();
            // Only the first room was built to keep its counts; the others must have moved to the
            // new rate.
            EXPECT_EQ(fx->earlyRing().delays(), room.make == kRooms[0].make ? row.fixed : row.scaled);
            const auto& ring = fx->earlyRing().ring();
            EXPECT_TRUE(std::all_of(ring.begin(), ring.end(), [](float x) { return x == 0.0f; }));
            // The first left comb stands for the tail. Its whole line is checked up to the length
            // now in force.
            const revmodel::comb& comb = fx->reverb().combL[0];
            EXPECT_TRUE(std::all_of(comb.line, comb.line + comb.length, [](float x) { return x == 0.0f; }));
            // The settings must survive the clearing: the mapped size is unchanged, and the level
            // is still at its default of 0.5.
            EXPECT_EQ(fx->reverb().roomSize, roomSize);
            EXPECT_EQ(fx->level(), 0.5f);
        }
    }
}

TEST_F(RoomReverbTest, RefreshClearsTheRingAndLeavesTheTail) {
    FxRevbRoom fx;
    play(fx, zorv::test::noise(20000, 10, 0.5));
    fx.refresh();
    // Every cell of the ring is checked, not only those the taps read.
    const auto& ring = fx.earlyRing().ring();
    EXPECT_TRUE(std::all_of(ring.begin(), ring.end(), [](float x) { return x == 0.0f; }));
    // Silence goes in and the ring is empty, so whatever still sounds must come from the combs.
    // renderMono is called directly, since play would enable the effect again first.
    const std::vector<float> after = zorv::test::renderMono(fx, std::vector<float>(4410, 0.0f));
    EXPECT_GT(zorv::test::rms(after.data(), static_cast<int>(after.size())), 1e-3);
}

TEST_F(RoomReverbTest, NoiseTailFallsSixtyDecibelsWithinFiveSeconds) {
    // Quarter-second windows, so the one second of noise fills windows 0 to 3.
    constexpr int kRate = 44100, kWindow = kRate / 4;
    std::vector<float> in = zorv::test::noise(kRate, 12, 0.5);
    // Taken before the silence is appended, which would otherwise lower the reference level.
    const double noiseDb = zorv::test::toDb(zorv::test::rms(in.data(), kRate));
    // Six seconds make 24 windows, 0 to 23, five of those seconds being silence.
    in.resize(6 * kRate, 0.0f);
    for (const Room& room : kRooms) {
        SCOPED_TRACE(room.name);
        auto fx = room.make();
        const std::vector<float> out = play(*fx, in);
        // From window 5 on, each level must be below the one before it until the tail is 60 dB
        // under the noise. Past that point only the last window is checked, so small rises near
        // the floor do not matter.
        const std::vector<double> levels = zorv::test::windowedLevelsDb(out, kWindow);
        // Windows 4.. are the silence after the noise; window 23 ends at 6 s.
        for (std::size_t w = 5; w < levels.size() && levels[w - 1] > noiseDb - 60.0; ++w)
            EXPECT_LT(levels[w], levels[w - 1]) << "window " << w;
        EXPECT_LT(levels[23], noiseDb - 60.0);
    }
}

}  // namespace
