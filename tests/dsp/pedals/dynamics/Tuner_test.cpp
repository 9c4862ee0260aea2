/*
 * Feeds generated signals to a Tuner and checks the note, octave, cents and pitch flag it reports,
 * along with its rate handling, note table, scales and settings. The usual path is to prepare a
 * fresh tuner with setSampleRate, pass about a second of sound through feed and then read the
 * getters. At 44.1 kHz the reading is renewed after every 2048 samples taken in, so what a test
 * sees depends on how many such blocks are complete. Expected values come from nearestNote, which
 * works in double precision and apart from the tuner's own table. It assumes A4 = 440 Hz and no
 * transposition, so tests that change either compare with their own numbers.
 */
#include "dsp/pedals/dynamics/Tuner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Signals.h"

using zorv::test::AllocationGuard;
using zorv::test::sine;

namespace {

// Besides being a bad input, NaN marks rows in ReadOutsAreBounded where the raw reading is
// expected.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
// Indexed by note index, C = 0 to B = 11, the same order that nearestNote and getNoteIndex use.
const wchar_t* const kNames[] = {L"C", L"C#", L"D", L"D#", L"E", L"F", L"F#", L"G", L"G#", L"A", L"A#", L"B"};

// Hands the signal over in consecutive blocks, the last one shortened to what is left: 44100
// samples at 512 make 86 full blocks and one of 68. The block length must be above 0, or the loop
// would not advance.
void feed(Tuner& tuner, const std::vector<float>& x, int block = 512) {
    for (size_t pos = 0; pos < x.size(); pos += static_cast<size_t>(block))
        tuner.processMono(x.data() + pos, static_cast<int32_t>(std::min(x.size() - pos, static_cast<size_t>(block))));
}

// Truncates towards zero, so a fractional last sample is dropped.
int frames(double seconds, double rate) { return static_cast<int>(seconds * rate); }

// The nearest equal-tempered note at A4 = 440 Hz and the deviation from it.
struct Expected {
    // Note index from 0 (C) to 11 (B).
    int name;
    int octave;
    // Signed: negative when the tone lies below the note.
    double cents;
};

Expected nearestNote(double hz) {
    const int n = static_cast<int>(std::lround(12.0 * std::log2(hz / 440.0)));
    // A4 is entry 57 = 4 * 12 + 9 when counting from C0, so remainder and quotient by 12 give note
    // and octave. The entry must not be negative, which holds for tones from C0 upwards.
    const int entry = n + 57;
    return {entry % 12, entry / 12, 1200.0 * std::log2(hz / (440.0 * std::exp2(n / 12.0)))};
}

// Positive when a is the higher frequency; both must be above zero for the logarithm.
double centsBetween(double a, double b) { return 1200.0 * std::log2(a / b); }

// A tone with partials of amplitude 1/k, k = 1..10: the fundamental is the strongest.
std::vector<float> harmonicTone(double f, double rate, int n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0.0;
        // Each partial gets its own phase, 0.7 * k, so they do not all cross zero together at the
        // first sample.
        for (int k = 1; k <= 10; ++k)
            v += std::sin(2.0 * std::numbers::pi * k * f * t + 0.7 * k) / k;
        // The amplitudes 1/k add up to about 2.93 for ten partials, so a factor of 0.3 keeps the
        // peak below 0.88.
        x[i] = static_cast<float>(0.3 * v);
    }
    return x;
}

// Compares a whole reading with nearestNote, allowing one cent. The fatal check for a pitch leaves
// only this helper when it fails, so the calling test carries on with its next tone.
void expectReading(const Tuner& tuner, double hz, const char* what) {
    const Expected e = nearestNote(hz);
    ASSERT_TRUE(tuner.hasPitch()) << what;
    EXPECT_LE(std::abs(centsBetween(tuner.getFrequency(), hz)), 1.0) << what << ": read " << tuner.getFrequency();
    EXPECT_EQ(tuner.getNoteIndex(), e.name) << what;
    EXPECT_EQ(tuner.getOctave(), e.octave) << what;
    EXPECT_NEAR(tuner.getCents(), e.cents, 1.0) << what;
}

// --- accuracy ---------------------------------------------------------------------

class TunerAccuracy : public testing::TestWithParam<float> {};

TEST_P(TunerAccuracy, CleanAndOffNoteSinesReadWithinOneCent) {
    const float rate = GetParam();
    // The last four tones, and several others, are off the tempered notes. 63.7 Hz is the hardest
    // for naming: it lies about 46 cents below C2, only some 4 cents from the point where B1 would
    // be nearer.
    const double tones[] = {41.2,  55.0,  82.41, 110.0,  146.8,  196.0, 246.9, 329.6, 440.0,
                            659.3, 880.0, 1046.5, 1318.5, 41.0, 63.7,  777.7, 1320.0};
    // The two amplitudes are about 39 dB apart, so the reading must not depend on the input level.
    for (const double amplitude : {0.9, 0.01}) {
        for (const double hz : tones) {
            // A new tuner for each tone keeps the history of the previous one out of the analysis.
            Tuner tuner;
            tuner.setSampleRate(rate);
            feed(tuner, sine(hz, rate, frames(1.0, rate), amplitude, 0.4));
            const std::string what = std::to_string(hz) + " Hz at " + std::to_string(amplitude);
            expectReading(tuner, hz, what.c_str());
        }
    }
}

TEST_P(TunerAccuracy, HarmonicToneReadsItsFundamental) {
    const float rate = GetParam();
    // The second partial is half as strong as the fundamental, and reading it instead would put
    // the result an octave too high, which the octave and frequency checks catch.
    for (const double hz : {82.41, 110.0}) {
        Tuner tuner;
        tuner.setSampleRate(rate);
        feed(tuner, harmonicTone(hz, rate, frames(1.0, rate)));
        expectReading(tuner, hz, std::to_string(hz).c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, TunerAccuracy, testing::Values(32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                             // The cast to int matters: a test name may hold only letters, digits
                             // and underscores, while to_string of a float would add a decimal
                             // point.
                             return std::to_string(static_cast<int>(info.param));
                         });

// --- preparation ------------------------------------------------------------------

TEST(Tuner, DecimationFollowsTheRate) {
    // The factor is a whole number, so the decimated rate varies with the input: 32000 / 3 gives
    // about 10667 Hz, 44100 / 4 gives 11025 Hz and 48000 / 4 gives 12000 Hz. 5756 Hz is used
    // undivided, and 5755 Hz is refused in the next test.
    const struct {
        float rate;
        int d;
    } rows[] = {{22050, 2}, {32000, 3}, {44100, 4}, {48000, 4}, {88200, 8}, {96000, 8}, {5756, 1}};
    for (const auto& row : rows) {
        Tuner tuner;
        tuner.setSampleRate(row.rate);
        EXPECT_EQ(tuner.decimation(), row.d) << row.rate;
        EXPECT_FLOAT_EQ(tuner.decimatedRate(), row.rate / static_cast<float>(row.d)) << row.rate;
    }
}

TEST(Tuner, RefusedRatesKeepThePreviousPreparation) {
    Tuner unprepared;
    for (const float bad : {5755.0f, 0.0f, -44100.0f, kNaN, kInf, 1e12f}) {
        unprepared.setSampleRate(bad);
        // A decimation of 0 is the state of a tuner that has not yet accepted a rate.
        EXPECT_EQ(unprepared.decimation(), 0) << bad;
    }
    // Without an accepted rate nothing is analysed: the reading stays C1.
    feed(unprepared, sine(440.0, 44100.0, 44100));
    EXPECT_FALSE(unprepared.hasPitch());
    EXPECT_EQ(unprepared.getNoteIndex(), 0);
    EXPECT_EQ(unprepared.getOctave(), 1.0f);

    Tuner tuner;
    tuner.setSampleRate(44100.0f);
    // One continuous tone is cut in two so that its phase runs on across the refused calls. The
    // first part ends 1092 samples into a block of 2048, so the second part is long enough to
    // complete the next analysis.
    const std::vector<float> x = sine(440.0, 44100.0, 44100 + 2048, 0.5);
    feed(tuner, std::vector<float>(x.begin(), x.begin() + 44100));
    for (const float bad : {1000.0f, 0.0f, kNaN, -1.0f}) {
        tuner.setSampleRate(bad);
        // The factor for 44100 Hz, so a refused rate must leave both the rate and what was derived
        // from it.
        EXPECT_EQ(tuner.decimation(), 4) << bad;
        EXPECT_EQ(tuner.sampleRate(), 44100.0f) << bad;
    }
    // The history was kept: the next analysis reads the A as before.
    feed(tuner, std::vector<float>(x.begin() + 44100, x.end()));
    expectReading(tuner, 440.0, "after refused rates");
}

// --- what is not a pitch -------------------------------------------------------------

TEST(Tuner, SilenceSetsNoPitchAndKeepsTheReading) {
    Tuner tuner;
    tuner.setSampleRate(48000.0f);
    // Parameter 3 is the inverse of hasPitch: 1 means that no pitch was found.
    EXPECT_EQ(tuner.getParameter(3), 1.0f);  // before any analysis
    feed(tuner, sine(110.0, 48000.0, 48000, 0.5));
    ASSERT_TRUE(tuner.hasPitch());
    // Once the history holds only silence, every analysis finds no pitch and
    // the last reading stays.
    const std::vector<float> silence(48000, 0.0f);
    // This second of silence flushes the tone out of the history. Analyses that still see part of
    // the tone may change the reading, so the values to compare are taken only afterwards.
    feed(tuner, silence);
    const float frequency = tuner.getFrequency();
    const float cents = tuner.getCents();
    for (size_t pos = 0; pos < silence.size(); pos += 2048) {
        // The same 2048 zeros serve for every pass, so no offset is needed. Checking after each
        // block makes sure that no single analysis reports a pitch.
        tuner.processMono(silence.data(), 2048);
        ASSERT_FALSE(tuner.hasPitch());
    }
    EXPECT_EQ(tuner.getParameter(3), 1.0f);
    // Exact comparison, because the old value must be held and not worked out again.
    EXPECT_EQ(tuner.getFrequency(), frequency);
    EXPECT_EQ(tuner.getCents(), cents);
    // Note 9 in octave 2 is A2, the 110 Hz tone that was played before the silence.
    EXPECT_EQ(tuner.getNoteIndex(), 9);
    EXPECT_EQ(tuner.getOctave(), 2.0f);
}

TEST(Tuner, TonesOutsideTwentyTo1800HzAreNeverAccepted) {
    for (const double hz : {15.0, 2000.0}) {
        Tuner tuner;
        tuner.setSampleRate(44100.0f);
        const std::vector<float> x = sine(hz, 44100.0, 2 * 44100, 0.5);
        // Checked after every block and not just at the end, because the first analyses see a
        // history only partly filled with the tone.
        for (size_t pos = 0; pos < x.size(); pos += 2048) {
            tuner.processMono(x.data() + pos, static_cast<int32_t>(std::min<size_t>(2048, x.size() - pos)));
            ASSERT_FALSE(tuner.hasPitch()) << hz << " Hz after " << pos;
        }
        // Entry 12 is C1, the reading of a new tuner. Finding it here shows that no analysis has
        // replaced it along the way.
        EXPECT_EQ(tuner.getFrequency(), Tuner::pristineNotes()[12].frequency) << hz;
    }
}

TEST(Tuner, NonFiniteSamplesAreCollectedAsSilence) {
    Tuner tuner;
    tuner.setSampleRate(44100.0f);
    std::vector<float> x = sine(196.0, 44100.0, 44100, 0.5);
    // Puts in 45 bad samples, -infinity first and then NaN in turn. 997 is odd, so with a
    // decimation of 4 they fall on each of the four sample positions in turn.
    for (size_t i = 0; i < x.size(); i += 997)
        x[i] = (i / 997) % 2 ? kNaN : -kInf;
    feed(tuner, x);
    // A single NaN kept in a running sum or filter state would spread to later results, so the
    // four read-outs are checked for it.
    for (int id = 0; id < 4; ++id)
        EXPECT_TRUE(std::isfinite(tuner.getParameter(id))) << id;
    EXPECT_EQ(tuner.getNoteIndex(), 7);  // G3 still
    // Clean again: the history recovers.
    feed(tuner, sine(196.0, 44100.0, 44100, 0.5));
    // The one-cent limit applies again here, whereas during the bad samples only the note name was
    // checked.
    expectReading(tuner, 196.0, "after the bad samples");
}

// --- blocks ---------------------------------------------------------------------

struct Reading {
    // The readings that are compared between runs; noPitch holds parameter 3.
    float frequency, cents, octave, noPitch;
    int note;
    // Compares each member exactly, with no tolerance. A NaN in any of them would make a reading
    // differ even from itself.
    bool operator==(const Reading&) const = default;
};

Reading readingOf(const Tuner& t) {
    // The order must follow the declaration of Reading. The first four are all floats, so a
    // swapped pair would still compile.
    return {t.getFrequency(), t.getCents(), t.getOctave(), t.getParameter(3), t.getNoteIndex()};
}

TEST(Tuner, ReadingsDoNotDependOnTheBlockLengths) {
    // A changing signal (a pluck, then a glide) so that the readings move.
    const double rate = 44100.0;
    std::vector<float> x = zorv::test::pluck(146.8, rate, frames(1.5, rate), 0.6);
    const std::vector<float> glide = zorv::test::sweep(200.0, 400.0, rate, frames(1.0, rate), 0.3);
    x.insert(x.end(), glide.begin(), glide.end());

    Tuner reference;
    reference.setSampleRate(44100.0f);
    // Entry 0 is the reading before any input, so entry k is the reading after k complete blocks
    // of 2048.
    std::vector<Reading> byAnalysis{readingOf(reference)};
    for (size_t pos = 0; pos + 2048 <= x.size(); pos += 2048) {
        reference.processMono(x.data() + pos, 2048);
        byAnalysis.push_back(readingOf(reference));
    }

    Tuner mixed;
    mixed.setSampleRate(44100.0f);
    zorv::test::TestRandom random(7);
    size_t pos = 0;
    while (pos < x.size()) {
        // Lengths that vary at random make the calls end at arbitrary places within an analysis
        // block, and min keeps the last one inside the signal.
        const size_t n = std::min<size_t>(static_cast<size_t>(random.between(1, 2048)), x.size() - pos);
        mixed.processMono(x.data() + pos, static_cast<int32_t>(n));
        pos += n;
        if (pos / 2048 < byAnalysis.size()) {
            // The division drops the unfinished block: after 5000 samples the reading must equal
            // entry 2, because the 904 samples beyond 4096 may not affect it yet.
            ASSERT_EQ(readingOf(mixed), byAnalysis[pos / 2048]) << "after " << pos;
        }
    }

    // A call longer than one block is the same as its 2048-sample pieces.
    Tuner whole;
    whole.setSampleRate(44100.0f);
    // 20480 samples are ten blocks. The first call covers two of them, and the second covers the
    // other eight at once.
    const size_t length = 5 * 4096;
    whole.processMono(x.data(), 4096);
    ASSERT_EQ(readingOf(whole), byAnalysis[2]);
    whole.processMono(x.data() + 4096, static_cast<int32_t>(length - 4096));
    EXPECT_EQ(readingOf(whole), byAnalysis[length / 2048]);
}

TEST(Tuner, ProcessAllocatesNothing) {
    Tuner tuner;
    tuner.setSampleRate(48000.0f);
    const std::vector<float> x = sine(82.41, 48000.0, 48000, 0.5);
    // Created after the tuner and the signal, so that their own allocations stay outside the
    // guarded part. The change of rate below is inside it on purpose: preparing again must not
    // allocate either.
    AllocationGuard guard;
    // 333 does not divide 2048, so analyses start in the middle of calls; the later 4096 makes one
    // call span two blocks.
    feed(tuner, x, 333);
    tuner.setSampleRate(44100.0f);
    feed(tuner, x, 4096);
}

// --- tables and scales ---------------------------------------------------------------

TEST(Tuner, NewTunerAndPristineTable) {
    // The table runs in semitones from C0 at entry 0, with A4 at 57 and B6 at 83, so an entry is
    // octave * 12 + note.
    const Tuner::NoteTable& pristine = Tuner::pristineNotes();
    EXPECT_NEAR(pristine[0].frequency, 16.351, 0.001);
    EXPECT_EQ(pristine[57].frequency, 440.0f);
    EXPECT_EQ(pristine[57].name, 9);
    EXPECT_EQ(pristine[57].octave, 4);
    EXPECT_NEAR(pristine[83].frequency, 1975.54, 0.01);
    for (int i = 0; i < Tuner::kNoteCount; ++i)
        EXPECT_NEAR(pristine[static_cast<size_t>(i)].frequency, 440.0 * std::exp2((i - 57) / 12.0), 1e-4 * 440.0) << i;

    Tuner tuner;
    // A new tuner reads entry 12, C1 at 32.703 Hz, without having analysed anything.
    EXPECT_EQ(tuner.getNoteIndex(), 0);
    EXPECT_EQ(tuner.getOctave(), 1.0f);
    EXPECT_NEAR(tuner.getFrequency(), 32.703, 0.001);
    EXPECT_EQ(tuner.getCents(), 0.0f);
    EXPECT_EQ(tuner.getParameterText(0), L"C");
}

TEST(Tuner, ScalesAtA440) {
    // Rows for kinds 1 and 2 place C three fifths below 880 Hz. Pure fifths of 1.5 give 880 /
    // 3.375 = 260.74 Hz, while fifths of the fourth root of 5 give 263.18 Hz. Kind 3 uses simple
    // ratios: 264 * 5/4 = 330 and 264 * 5/3 = 440.
    const struct {
        int kind;
        int pitchClass;
        double hz;
    } rows[] = {{0, 0, 261.63}, {1, 0, 880.0 / (1.5 * 1.5 * 1.5)}, {2, 0, 880.0 / std::pow(5.0, 0.75)},
                {3, 0, 264.0},  {3, 4, 330.0},                        {3, 9, 440.0}};
    for (const auto& row : rows) {
        Tuner tuner;
        tuner.setScale(row.kind);
        EXPECT_NEAR(tuner.pitchClassFrequency(row.pitchClass), row.hz, 0.01) << row.kind << "/" << row.pitchClass;
        // The note table follows, octave by octave.
        EXPECT_NEAR(tuner.notes()[static_cast<size_t>(48 + row.pitchClass)].frequency, row.hz, 0.01);
        // Entries 12 to 23 lie three octaves below entries 48 to 59, hence the division by 8.
        EXPECT_NEAR(tuner.notes()[static_cast<size_t>(12 + row.pitchClass)].frequency, row.hz / 8.0, 0.01);
    }
}

TEST(Tuner, ScaleKindWithoutARuleKeepsThePitchClasses) {
    Tuner tuner;
    // Starting from kind 3 makes the kept values recognisable: its C4 is 264 Hz, where equal
    // temperament has 261.63 Hz.
    tuner.setScale(3);
    const Tuner::NoteTable just = tuner.notes();
    tuner.setScale(7);
    // The kind is stored even though it changes no pitch class.
    EXPECT_EQ(tuner.scaleKind(), 7);
    for (int i = 0; i < Tuner::kNoteCount; ++i)
        EXPECT_EQ(tuner.notes()[static_cast<size_t>(i)].frequency, just[static_cast<size_t>(i)].frequency) << i;
    tuner.setReferenceA4(450.0f);  // only A moves
    EXPECT_EQ(tuner.notes()[57].frequency, 450.0f);
    EXPECT_EQ(tuner.notes()[48].frequency, just[48].frequency);
}

TEST(Tuner, ReferenceA4MovesTheReadings) {
    Tuner tuner;
    tuner.setSampleRate(44100.0f);
    tuner.setReferenceA4(442.0f);
    feed(tuner, sine(442.0, 44100.0, 44100, 0.5));
    EXPECT_EQ(tuner.getParameterText(0), L"A");
    // With the reference still at 440 Hz this tone would read about 7.9 cents sharp, so the limit
    // proves that the reference was applied.
    EXPECT_LT(std::abs(tuner.getCents()), 1.0f);
    EXPECT_EQ(tuner.notes()[57].frequency, 442.0f);

    // Refused references change nothing.
    for (const float bad : {0.0f, -440.0f, kNaN, kInf}) {
        tuner.setReferenceA4(bad);
        EXPECT_EQ(tuner.notes()[57].frequency, 442.0f) << bad;
        EXPECT_EQ(tuner.pitchClassFrequency(9), 442.0f) << bad;
    }
}

// Both tuners hear the same tone, and 440 / 415.3 is almost exactly one semitone. The last check
// makes sure that the second tuner's reference did not reach the first one's table.
TEST(Tuner, TunersAtDifferentReferencesAreIndependent) {
    Tuner at440, at415;
    at440.setSampleRate(44100.0f);
    at415.setSampleRate(44100.0f);
    at415.setReferenceA4(415.3f);
    const std::vector<float> x = sine(440.0, 44100.0, 44100, 0.5);
    feed(at440, x);
    feed(at415, x);
    EXPECT_EQ(at440.getParameterText(0), L"A");
    EXPECT_NEAR(at440.getCents(), 0.0, 1.0);
    EXPECT_EQ(at415.getParameterText(0), L"A#");  // one semitone up at A = 415.3
    EXPECT_NEAR(at415.getCents(), 0.0, 1.0);
    EXPECT_EQ(at440.notes()[57].frequency, 440.0f);
}

TEST(Tuner, TransposeRenamesTheNotes) {
    // A positive step lowers the name: 440 Hz is entry 57, and 57 - 2 = 55 is G4. The octave moves
    // along when C is crossed: entry 48 - 2 = 46 is A#3, and 57 + 3 = 60 is C5.
    const struct {
        double hz;
        int steps;
        const wchar_t* name;
        float octave;
    } rows[] = {{440.0, 2, L"G", 4.0f}, {261.63, 2, L"A#", 3.0f}, {440.0, -3, L"C", 5.0f}, {440.0, 0, L"A", 4.0f}};
    for (const auto& row : rows) {
        Tuner tuner;
        tuner.setSampleRate(44100.0f);
        tuner.setTranspose(row.steps);
        feed(tuner, sine(row.hz, 44100.0, 44100, 0.5));
        EXPECT_EQ(tuner.getParameterText(0), row.name) << row.hz << " by " << row.steps;
        EXPECT_EQ(tuner.getOctave(), row.octave) << row.hz << " by " << row.steps;
    }
    // No sound is needed here, since setTranspose renames the table entries at once.
    Tuner tuner;
    tuner.setTranspose(2);
    for (const int bad : {7, -7, 100})
        tuner.setTranspose(bad);
    EXPECT_EQ(tuner.notes()[57].name, 7);  // still 2
    tuner.setTranspose(0);
    // Going back to 0 restores A, so steps count from the untransposed names and do not add up.
    EXPECT_EQ(tuner.notes()[57].name, 9);
}

TEST(Tuner, BelowCReadsCWithNegativeCents) {
    // 30 cents below C4, 70 cents above B3.
    Tuner tuner;
    tuner.setSampleRate(44100.0f);
    feed(tuner, sine(257.13, 44100.0, 44100, 0.5));
    EXPECT_EQ(tuner.getParameterText(0), L"C");
    // The octave must change together with the name at the boundary; B3 is the neighbouring note,
    // and octave 3 would be wrong for this C.
    EXPECT_EQ(tuner.getOctave(), 4.0f);
    EXPECT_NEAR(tuner.getCents(), -30.0, 1.0);
}

// --- read-outs ---------------------------------------------------------------------

TEST(Tuner, ReadOutsAreBounded) {
    // One input and setup with the value that getParameter must return. The getters keep the raw
    // reading, while getParameter replaces values outside its limits: 22 Hz is found as a pitch
    // but reads 440. For octave 7, 1760 Hz is entry 81, and three steps down make it 84, which is
    // C7.
    struct Row {
        const char* what;
        double hz;
        float reference;
        int steps;
        int id;
        float reads;
    };
    const Row rows[] = {
        {"frequency below 25 Hz", 22.0, 440.0f, 0, 0, 440.0f},
        {"frequency", 110.0, 440.0f, 0, 0, kNaN},
        // At A = 380 Hz the table ends at B6 = 1706 Hz: 1790 Hz is B6 + 83 cents.
        {"cents beyond 50", 1790.0, 380.0f, 0, 1, 0.0f},
        {"cents", 257.13, 440.0f, 0, 1, kNaN},
        {"octave 7", 1760.0, 440.0f, -3, 2, 0.0f},
        {"octave", 1760.0, 440.0f, 0, 2, 6.0f},
        {"pitch found", 110.0, 440.0f, 0, 3, 0.0f},
        {"other id", 110.0, 440.0f, 0, 4, -1.0f},
        {"negative id", 110.0, 440.0f, 0, -1, -1.0f},
    };
    for (const Row& row : rows) {
        Tuner tuner;
        tuner.setSampleRate(44100.0f);
        tuner.setReferenceA4(row.reference);
        tuner.setTranspose(row.steps);
        feed(tuner, sine(row.hz, 44100.0, 44100, 0.5));
        ASSERT_TRUE(tuner.hasPitch()) << row.what;
        // NaN in the table: the raw reading comes through.
        const float raw = row.id == 0 ? tuner.getFrequency() : tuner.getCents();
        // Only rows with id 0 or 1 use the raw value, so the choice made for raw does not matter
        // for the others.
        const float expected = std::isnan(row.reads) ? raw : row.reads;
        EXPECT_EQ(tuner.getParameter(row.id), expected) << row.what;
    }
}

TEST(Tuner, NamesTextsAndSettings) {
    Tuner tuner;
    const wchar_t* names[] = {L"Note", L"Cent", L"Scale", L"", L""};
    for (int id = 0; id < 5; ++id)
        EXPECT_EQ(tuner.getParameterName(id), names[id]) << id;
    EXPECT_EQ(tuner.getParameterName(-1), L"");
    EXPECT_EQ(tuner.getParameterText(1), L"Cent");
    EXPECT_EQ(tuner.getParameterText(2), L"");
    EXPECT_EQ(tuner.reservedQuery(), 1);

    // Settings are scaled when stored: id 4 by an eighth, 0.024 to 0.003, and id 5 by a half, 0.3
    // to 0.15.
    tuner.setParameter(4, 0.024f);
    EXPECT_FLOAT_EQ(tuner.magnitudeThreshold(), 0.003f);
    tuner.setParameter(5, 0.3f);
    EXPECT_FLOAT_EQ(tuner.normalisationFloor(), 0.15f);
    // No other id may touch the two settings, so a large value is sent to the read-out ids, the
    // ids above 5 and a negative one.
    for (const int id : {0, 1, 2, 3, 6, 7, -1})
        tuner.setParameter(id, 9.0f);
    EXPECT_FLOAT_EQ(tuner.magnitudeThreshold(), 0.003f);
    EXPECT_FLOAT_EQ(tuner.normalisationFloor(), 0.15f);

    // The text follows the reading through the shared note names.
    for (int k = 0; k < 12; ++k) {
        Tuner t;
        t.setSampleRate(44100.0f);
        // Covers the octave from C3 to B3 in semitones: k = 9 gives 220 Hz, and k = 0 gives 130.81
        // Hz.
        feed(t, sine(220.0 * std::exp2((k - 9) / 12.0), 44100.0, 44100, 0.5));
        EXPECT_EQ(t.getParameterText(0), kNames[k]) << k;
    }
}

TEST(Tuner, NormalisationFloorAtZeroKeepsSilenceSilent) {
    Tuner tuner;
    tuner.setSampleRate(44100.0f);
    // Silence is analysed with a floor of 0, where no level is left to divide by. A tone follows,
    // so that any invalid value left in the history would spoil its reading.
    tuner.setParameter(5, 0.0f);
    feed(tuner, std::vector<float>(44100, 0.0f));
    EXPECT_FALSE(tuner.hasPitch());
    feed(tuner, sine(330.0, 44100.0, 44100, 0.5));
    expectReading(tuner, 330.0, "after silence with no floor");
}

TEST(Tuner, VersionRecord) {
    TunerVersion record;
    getTunerVersion(record);
    EXPECT_EQ(record.format, 2);
    // Wrapping in wstring compares the characters and not the addresses.
    EXPECT_EQ(std::wstring(record.date), L"Aug 31 2016");
    EXPECT_EQ(std::wstring(record.time), L"05:00:03");
    EXPECT_EQ(std::wstring(record.revision), L"1016");
}

TEST(Tuner, CreateTunerMakesAWorkingTuner) {
    std::unique_ptr<ITuner> tuner = createTuner();
    ASSERT_NE(tuner, nullptr);
    tuner->setSampleRate(48000.0f);
    const std::vector<float> x = sine(329.6, 48000.0, 48000, 0.5);
    // process takes a list of channel pointers, unlike processMono. This call passes one channel
    // and no output, with the whole second as a single block.
    const float* channels[] = {x.data()};
    tuner->process(channels, nullptr, static_cast<int32_t>(x.size()));
    EXPECT_EQ(tuner->getParameterText(0), L"E");
    EXPECT_EQ(tuner->getParameter(2), 4.0f);
}

}  // namespace
