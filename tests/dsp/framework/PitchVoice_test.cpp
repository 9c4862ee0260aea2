/*
 * Drives a pitch-shifting voice through configuring, pitch setting, block processing and clearing,
 * and checks its tuning as well as when it may allocate. A voice delivers nothing until configure
 * has accepted a rate, and even then it may return fewer samples than it was given. Pitch goes in
 * as semitones or octaves and is kept as whole cents. The allocation checks share one order:
 * configure, warmUp, prepare the buffers, then open an AllocationGuard around just the calls that
 * must not allocate.
 */
#include "dsp/framework/PitchVoice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"
#include "tests/support/ToneLevel.h"

namespace {

using Setting = PitchVoice::Setting;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs `in` through the voice in blocks; positions not received keep 0.
std::vector<float> shift(PitchVoice& voice, const std::vector<float>& in, int block = 256) {
    std::vector<float> out(in.size(), 0.0f);
    for (size_t pos = 0; pos < in.size(); pos += static_cast<size_t>(block)) {
        // The last block is cut to what is left: 22050 samples in blocks of 256 make 86 full
        // blocks and one of 34.
        const int n = static_cast<int>(std::min(in.size() - pos, static_cast<size_t>(block)));
        // The count delivered is dropped and the output position still moves on by a whole block,
        // so a shortfall leaves zeros at the end of that block instead of pulling later audio
        // forward.
        voice.process(in.data() + pos, out.data() + pos, n);
    }
    return out;
}

TEST(PitchVoice, ConfigureMakesTheCallsOfEachOwnerAndRefusesUnusableRates) {
    const struct {
        int sequence, seekWindow, overlap;
    } owners[] = {{50, 25, 10}, {40, 15, 8}, {20, 10, 5}};
    for (const auto& o : owners) {
        PitchVoice voice;
        ASSERT_TRUE(voice.configure(44100.9, o.sequence, o.seekWindow, o.overlap));
        EXPECT_EQ(voice.rate(), 44100) << "truncated";
        EXPECT_EQ(voice.setting(Setting::antiAliasFilter), 1);
        EXPECT_EQ(voice.setting(Setting::quickSeek), 1);
        EXPECT_EQ(voice.setting(Setting::sequenceMs), o.sequence);
        EXPECT_EQ(voice.setting(Setting::seekWindowMs), o.seekWindow);
        EXPECT_EQ(voice.setting(Setting::overlapMs), o.overlap);
        // A rate it cannot use keeps the set-up in force.
        for (double bad : {7999.0, 0.0, -48000.0, kNaN, kInf}) {
            // The refused call asks for sequence 20, so for the owners with 50 and 40 the sequence
            // check below would reveal settings that were only partly taken over.
            EXPECT_FALSE(voice.configure(bad, 20, 10, 5)) << bad;
            EXPECT_EQ(voice.rate(), 44100) << bad;
            EXPECT_EQ(voice.setting(Setting::sequenceMs), o.sequence) << bad;
        }
    }
}

TEST(PitchVoice, ProcessesNothingBeforeConfigureAndLeavesWhatItDidNotReceive) {
    PitchVoice voice;
    std::vector<float> in = zorv::test::sine(1000.0, 44100.0, 64, 0.5);
    // 7 lies far outside a sine of amplitude 0.5, so a position that was written can be told from
    // one left alone.
    std::vector<float> out(64, 7.0f);
    EXPECT_EQ(voice.process(in.data(), out.data(), 64), 0);
    EXPECT_EQ(out, std::vector<float>(64, 7.0f));

    ASSERT_TRUE(voice.configure(44100.0, 50, 25, 10));
    EXPECT_EQ(voice.process(in.data(), out.data(), 0), 0);
    // How many samples arrive is not fixed here, only that it is fewer than 64; the loop below
    // then checks that the tail from that count on was not touched.
    const int received = voice.process(in.data(), out.data(), 64);
    EXPECT_GE(received, 0);
    EXPECT_LT(received, 64) << "a fresh voice holds its first block back";
    for (int i = received; i < 64; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)], 7.0f) << i;
}

TEST(PitchVoice, ShiftsASineByTheIntervalAsked) {
    constexpr double kRate = 44100.0;
    // The expected tone is 1000 Hz times 2^(semitones/12): 0.5 gives 1029.3 Hz, while -12
    // semitones and -1 octave both give 500 Hz and so compare the two setters.
    const struct {
        bool octaves;
        double pitch, expectedHz;
    } cases[] = {{false, -12.0, 500.0}, {true, -1.0, 500.0}, {false, 0.5, 1029.3}, {false, 0.0, 1000.0}};
    for (const auto& c : cases) {
        PitchVoice voice;
        ASSERT_TRUE(voice.configure(kRate, 40, 15, 8));
        if (c.octaves)
            voice.setPitchOctaves(c.pitch);
        else
            voice.setPitchSemiTones(c.pitch);
        // The warm-up must leave the pitch as it was set.
        voice.warmUp(-1.0, 1.0);
        // 1.2 s is 52920 samples, exactly the 8820 skipped at the start plus the 44100 of the
        // window, so the window ends with the output.
        const std::vector<float> in = zorv::test::sine(1000.0, kRate, static_cast<int>(1.2 * kRate), 0.5);
        const std::vector<float> out = shift(voice, in);
        // 200 ms in, a window of one second.
        const float* window = out.data() + static_cast<int>(0.2 * kRate);
        const int n = static_cast<int>(kRate);
        const double peak = zorv::test::peakFrequency(window, n, c.expectedHz - 100.0, c.expectedHz + 100.0, 0.5, kRate);
        // A tolerance of 3 Hz still separates the half-semitone case from an unshifted tone, which
        // would lie 29.3 Hz lower.
        EXPECT_NEAR(peak, c.expectedHz, 3.0) << c.pitch;
        // The peak search covers only 400 to 600 Hz here and would miss unshifted input leaking
        // through at 1000 Hz, so that tone has to be 20 dB weaker, a tenth of the amplitude.
        if (c.expectedHz == 500.0) {
            const double above = zorv::test::toneLevelDb(window, n, 500.0, kRate) -
                                 zorv::test::toneLevelDb(window, n, 1000.0, kRate);
            EXPECT_GE(above, 20.0) << c.pitch;
        }
    }
}

TEST(PitchVoice, RoundsToTheCentAndReachesTheLibraryOnlyForAChange) {
    PitchVoice voice;
    ASSERT_TRUE(voice.configure(48000.0, 40, 15, 8));
    // Semitones count 100 cents and octaves 1200, rounded to the nearest: 0.504 gives 50.4 and so
    // 50, -0.126 gives -12.6 and so -13. Results stop at ±4800 cents, four octaves. The last case
    // must stay last, because the loop over non-finite values expects to find 4800 still set.
    const struct {
        bool octaves;
        double pitch;
        int cents;
    } cases[] = {{false, 0.5, 50},     {false, 0.504, 50},      {false, -0.126, -13}, {true, 1.0, 1200},
                 {true, 1.0 / 1200.0, 1}, {true, -100.0, -4800}, {false, 1e9, 4800}};
    for (const auto& c : cases) {
        c.octaves ? voice.setPitchOctaves(c.pitch) : voice.setPitchSemiTones(c.pitch);
        EXPECT_EQ(voice.pitchCents(), c.cents) << c.pitch;
    }
    for (double bad : {kNaN, kInf, -kInf}) {
        voice.setPitchSemiTones(bad);
        voice.setPitchOctaves(bad);
        EXPECT_EQ(voice.pitchCents(), 4800) << "ignored";
    }

    // A held pedal or a settled glide: the same cent before every block never
    // reaches the library, whose pitch calls allocate.
    voice.setPitchSemiTones(3.0);
    voice.warmUp(-1.0, 1.0);
    const std::vector<float> in = zorv::test::noise(64, 3, 0.3);
    std::vector<float> out(64);
    // The guard opens after the warm-up and both vectors, since those may allocate.
    zorv::test::AllocationGuard guard;
    for (int block = 0; block < 1000; ++block) {
        // The wobble is at most 0.4 cent around 300, so it always rounds back to 300; the 0.25
        // octave of the next call is 300 cents as well, so neither setter brings a change.
        voice.setPitchSemiTones(3.0 + 0.004 * std::sin(block));
        voice.setPitchOctaves(0.25);
        voice.process(in.data(), out.data(), 64);
    }
}

TEST(PitchVoice, ClearEmptiesTheVoiceWithoutAllocating) {
    PitchVoice voice;
    ASSERT_TRUE(voice.configure(44100.0, 50, 25, 10));
    voice.setPitchSemiTones(-5.0);
    voice.warmUp(-1.0, 1.0);
    shift(voice, zorv::test::sine(440.0, 44100.0, 22050, 0.8));
    {
        // The inner scope holds clear() alone, because shift() allocates its output vector.
        zorv::test::AllocationGuard guard;
        voice.clear();
    }
    const std::vector<float> out = shift(voice, std::vector<float>(22050, 0.0f));
    // Silence in must give exact zeros out, so any remainder of the 440 Hz tone fails, however
    // faint.
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << "old audio at " << i;
    // Clearing drops the audio but keeps the pitch: -5 semitones is still -500 cents.
    EXPECT_EQ(voice.pitchCents(), -500);
}

// Warmed for ±1 octave at its first rate, a voice plays blocks of any length
// at every rate up to 96 kHz and any pitch in range without allocating, also
// when the rate changes under it (its contents kept).
TEST(PitchVoice, AWarmedVoiceNeverAllocatesWhileItPlays) {
    PitchVoice voice;
    ASSERT_TRUE(voice.configure(44100.0, 40, 15, 8));
    // This is the only warm-up; the rates and pitches in the loops below have to manage with what
    // it reserved at 44100 Hz.
    voice.warmUp(-1.0, 1.0);
    EXPECT_TRUE(voice.isWarm());
    const std::vector<float> in = zorv::test::noise(4096, 11, 0.5);
    std::vector<float> out(4096);
    // Short and long blocks are mixed on purpose, and 4096 is the largest because the buffers hold
    // no more.
    const int sizes[] = {1, 17, 64, 96, 333, 512, 1000, 4095, 4096, 2047, 5};
    for (double rate : {44100.0, 22050.0, 96000.0, 32000.0, 48000.0, 88200.0}) {
        ASSERT_TRUE(voice.configure(rate, 40, 15, 8));
        for (double semitones : {-12.0, -7.0, 0.0, 5.0, 12.0}) {
            voice.setPitchSemiTones(semitones);
            // configure and setPitchSemiTones have run before the guard opens, so only process is
            // held to the rule here.
            zorv::test::AllocationGuard guard;
            // One pass feeds 12266 samples; the second meets the same lengths with that audio
            // already behind it.
            for (int repeat = 0; repeat < 2; ++repeat)
                for (int n : sizes)
                    voice.process(in.data(), out.data(), n);
        }
    }
}

}  // namespace
