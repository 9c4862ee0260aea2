// One row per fixed amplifier id: its knobs as the page sees them, and that
// a first prepare at every processor rate gives an amplifier that plays.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::SampleRateScope;

namespace {

// The three lists run in parallel: position i in each belongs to parameter index i of the effect.
// The tests take their loop length from names alone, so defaults or defaultTexts shorter than
// names would be read past their end. The order differs between amplifiers: index 1 is Bass for
// JCM800 but Treble for "AC Boost".
struct AmpRow {
    const char* id;
    std::vector<std::wstring> names;
    std::vector<float> defaults;
    // Ten times the default with one decimal: 0.65 reads "6.5", and a switch standing at 1.0 reads
    // "10.0".
    std::vector<std::wstring> defaultTexts;
};

// The table is a function-local static, built on the first call, so its use does not depend on the
// order in which global objects are initialised. The returned reference stays valid until the
// program ends.
const std::vector<AmpRow>& ampRows() {
    // Names are compared character for character and need not be unique within a row: TwinYarvo
    // has two knobs called "Knob", at indices 4 and 5, told apart here by their defaults 0.65 and
    // 0. A further amplifier is covered by adding a row; the tests below need no change.
    static const std::vector<AmpRow> rows{
        {"JCM800",
         {L"Presence", L"Bass", L"Middle", L"Treble", L"Master", L"PreampVol", L"Knob"},
         {0.64f, 0.6f, 0.4f, 0.7f, 0.7f, 0.7f, 0.0f},
         {L"6.4", L"6.0", L"4.0", L"7.0", L"7.0", L"7.0", L"0.0"}},
        {"JCM900",
         {L"Presence", L"Bass", L"Middle", L"Treble", L"Master", L"PreampVol"},
         {0.64f, 0.6f, 0.4f, 0.7f, 0.7f, 0.65f},
         {L"6.4", L"6.0", L"4.0", L"7.0", L"7.0", L"6.5"}},
        {"Plexi",
         {L"Presence", L"Bass", L"Middle", L"Treble", L"Master", L"PreampVol"},
         {0.64f, 0.6f, 0.4f, 0.6f, 0.7f, 0.6f},
         {L"6.4", L"6.0", L"4.0", L"6.0", L"7.0", L"6.0"}},
        {"AC Boost",
         {L"PreampVol", L"Treble", L"Bass", L"Presence", L"Master", L"Boost Swtich"},
         {0.55f, 0.65f, 0.45f, 0.05f, 0.7f, 1.0f},
         {L"5.5", L"6.5", L"4.5", L"0.5", L"7.0", L"10.0"}},
        {"Hiwatt103",
         {L"PreampVol", L"Bass", L"Treble", L"Middle", L"Master", L"Presence", L"Bright"},
         {0.6f, 0.6f, 0.7f, 0.4f, 0.7f, 0.64f, 0.0f},
         {L"6.0", L"6.0", L"7.0", L"4.0", L"7.0", L"6.4", L"0.0"}},
        {"LaneyGH50",
         {L"Presence", L"Bass", L"Middle", L"Treble", L"Master", L"PreampVol", L"Knob"},
         {0.64f, 0.6f, 0.4f, 0.7f, 0.7f, 0.6f, 1.0f},
         {L"6.4", L"6.0", L"4.0", L"7.0", L"7.0", L"6.0", L"10.0"}},
        {"MatchlessDC30",
         {L"PreampVol", L"Bass", L"Treble", L"Presence", L"Master"},
         {0.6f, 0.6f, 0.7f, 0.1f, 0.6f},
         {L"6.0", L"6.0", L"7.0", L"1.0", L"6.0"}},
        {"CrunchChannel",
         {L"PreampVol", L"Master", L"Bass", L"Middle", L"Treble", L"Freq", L"Presence"},
         {0.7f, 0.4f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f},
         {L"7.0", L"4.0", L"5.0", L"5.0", L"5.0", L"0.0", L"10.0"}},
        {"SexyChannel",
         {L"PreampVol", L"Master", L"Bass", L"Middle", L"Treble", L"Freq", L"Presence"},
         {0.7f, 0.4f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f},
         {L"7.0", L"4.0", L"5.0", L"5.0", L"5.0", L"0.0", L"10.0"}},
        {"LeadChannel",
         {L"PreampVol", L"Master", L"Bass", L"Middle", L"Treble", L"Lead", L"Freq", L"Presence"},
         {0.7f, 0.6f, 0.6f, 0.4f, 0.7f, 1.0f, 0.0f, 0.64f},
         {L"7.0", L"6.0", L"6.0", L"4.0", L"7.0", L"10.0", L"0.0", L"6.4"}},
        {"EVH",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Master", L"Presence", L"Knob"},
         {0.6f, 0.6f, 0.3f, 0.7f, 0.7f, 0.64f, 1.0f},
         {L"6.0", L"6.0", L"3.0", L"7.0", L"7.0", L"6.4", L"10.0"}},
        {"EvhMarrik",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Master", L"Presence", L"Knob"},
         {0.6f, 0.6f, 0.3f, 0.7f, 0.7f, 0.64f, 1.0f},
         {L"6.0", L"6.0", L"3.0", L"7.0", L"7.0", L"6.4", L"10.0"}},
        {"Twin",
         {L"PreampVol", L"Treble", L"Middle", L"Bass", L"Knob"},
         {0.6f, 0.63f, 0.6f, 0.6f, 1.0f},
         {L"6.0", L"6.3", L"6.0", L"6.0", L"10.0"}},
        {"TwinYarvo",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Knob", L"Knob"},
         {0.6f, 0.6f, 0.6f, 0.63f, 0.65f, 0.0f},
         {L"6.0", L"6.0", L"6.0", L"6.3", L"6.5", L"0.0"}},
        {"Deluxe65",
         {L"PreampVol", L"Treble", L"Bass", L"Knob"},
         {0.6f, 0.7f, 0.4f, 0.0f},
         {L"6.0", L"7.0", L"4.0", L"0.0"}},
        {"RolandJC120",
         {L"Bright", L"PreampVol", L"Treble", L"Middle", L"Bass"},
         {0.0f, 0.6f, 0.4f, 0.8f, 0.6f},
         {L"0.0", L"6.0", L"4.0", L"8.0", L"6.0"}},
        {"JC120Tellan",
         {L"Bright", L"PreampVol", L"Treble", L"Middle", L"Bass"},
         {0.0f, 0.6f, 0.4f, 0.8f, 0.6f},
         {L"0.0", L"6.0", L"4.0", L"8.0", L"6.0"}},
        {"Deluxe57",
         {L"Channel", L"Treble", L"Middle", L"Knob"},
         {0.0f, 0.65f, 0.5f, 0.5f},
         {L"0.0", L"6.5", L"5.0", L"5.0"}},
        {"Bassman",
         {L"Knob", L"Presence", L"Middle", L"Bass", L"Treble", L"PreampVol"},
         {1.0f, 0.4f, 0.8f, 0.6f, 0.6f, 0.7f},
         {L"10.0", L"4.0", L"8.0", L"6.0", L"6.0", L"7.0"}},
        {"RedHead",
         {L"Transency", L"Turbo", L"PreampVol", L"Aural", L"Bass", L"Mid", L"MidFreq", L"Treble"},
         {0.0f, 1.0f, 0.7f, 0.4f, 0.6f, 0.4f, 0.4f, 0.6f},
         {L"0.0", L"10.0", L"7.0", L"4.0", L"6.0", L"4.0", L"4.0", L"6.0"}},
        {"PowerAmp",
         {L"PreampVol", L"Presence", L"Bass", L"Middle", L"Treble"},
         {0.7f, 0.4f, 0.6f, 0.4f, 0.6f},
         {L"7.0", L"4.0", L"6.0", L"4.0", L"6.0"}},
        {"OrangeAD30",
         {L"Master", L"Treble", L"Middle", L"Bass", L"PreampVol", L"Knob"},
         {0.7f, 0.7f, 0.4f, 0.6f, 0.6f, 1.0f},
         {L"7.0", L"7.0", L"4.0", L"6.0", L"6.0", L"10.0"}},
        {"Rectifier",
         {L"Master", L"Presence", L"Bass", L"Middle", L"Treble", L"PreampVol", L"Knob"},
         {0.7f, 0.6f, 0.6f, 0.2f, 0.7f, 0.6f, 1.0f},
         {L"7.0", L"6.0", L"6.0", L"2.0", L"7.0", L"6.0", L"10.0"}},
        {"RectifierYarvo",
         {L"Master", L"Presence", L"Bass", L"Middle", L"Treble", L"PreampVol", L"Knob", L"Knob"},
         {0.6f, 0.7f, 0.6f, 0.3f, 0.7f, 0.6f, 0.4f, 0.6f},
         {L"6.0", L"7.0", L"6.0", L"3.0", L"7.0", L"6.0", L"4.0", L"6.0"}},
        {"ENGL",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Master", L"Presence"},
         {0.7f, 0.6f, 0.6f, 0.4f, 0.7f, 0.6f},
         {L"7.0", L"6.0", L"6.0", L"4.0", L"7.0", L"6.0"}},
        {"ENGLMarrik",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Master", L"Presence"},
         {0.7f, 0.6f, 0.6f, 0.4f, 0.7f, 0.6f},
         {L"7.0", L"6.0", L"6.0", L"4.0", L"7.0", L"6.0"}},
        {"ENGLTellan",
         {L"PreampVol", L"Bass", L"Middle", L"Treble", L"Presence", L"Master", L"Knob"},
         {0.6f, 0.6f, 0.25f, 0.6f, 0.7f, 0.7f, 1.0f},
         {L"6.0", L"6.0", L"2.5", L"6.0", L"7.0", L"7.0", L"10.0"}},
        {"Bogner",
         {L"PreampVol", L"Treble", L"Middle", L"Bass", L"Presence", L"Master", L"Knob"},
         {0.6f, 0.7f, 0.3f, 0.6f, 0.5f, 0.7f, 0.0f},
         {L"6.0", L"7.0", L"3.0", L"6.0", L"5.0", L"7.0", L"0.0"}},
        {"DrZ", {L"Treble", L"Bass", L"PreampVol"}, {0.7f, 0.6f, 0.5f}, {L"7.0", L"6.0", L"5.0"}},
    };
    return rows;
}

// Names the row in test listings.
void PrintTo(const AmpRow& row, std::ostream* os) { *os << row.id; }

// The fixture holds no state of its own. GetParam() hands a test the row it runs for, so a failure
// in one amplifier leaves the runs of the others untouched.
class AmpTable : public testing::TestWithParam<AmpRow> {};

// The effect is read as created, neither enabled nor fed any sound, so the values checked are the
// ones it starts with.
TEST_P(AmpTable, KnobsNamesDefaultsAndTexts) {
    const AmpRow& row = GetParam();
    const auto fx = DSPLib::createFxById(row.id);
    ASSERT_NE(fx, nullptr);
    const int32_t n = static_cast<int32_t>(row.names.size());
    // Asserted rather than expected: the loop below walks the effect by the row's length, and a
    // wrong count would bury the real cause under a list of shifted names.
    ASSERT_EQ(fx->getNumParameters(), n);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(fx->getParameterName(i), row.names[static_cast<size_t>(i)]) << i;
        // The comparison is exact, so a getter that rescaled the value and came back off in the
        // last bit would fail.
        EXPECT_EQ(fx->getParameter(i), row.defaults[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(fx->getParameterText(i), row.defaultTexts[static_cast<size_t>(i)]) << i;
    }
    // Indices from presets and the page may be anything: unnamed, and 0.
    for (const int32_t index : {n, n + 1, -1, -1000}) {
        // For JCM800, with seven knobs, the probes are 7, 8, -1 and -1000. The fallback name
        // "Knob" is also a real name in several rows, so the name alone does not tell a caller
        // that an index is out of range.
        EXPECT_EQ(fx->getParameterName(index), L"Knob") << index;
        EXPECT_EQ(fx->getParameterText(index), L"0.0") << index;
    }
}

TEST_P(AmpTable, FirstPrepareAtEveryRatePlays) {
    for (const float rate : {32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f}) {
        // The scope stands before the effect's creation because a first prepare at this rate is
        // the point of the test: the shared rate has to be in place when the effect is built.
        SampleRateScope scope(rate);
        const auto fx = DSPLib::createFxById(GetParam().id);
        ASSERT_NE(fx, nullptr);
        // Without this the pluck would fall into the switch-on and fade-in. The default 2048
        // frames of silence last 64 ms at 32000 Hz and about 21 ms at 96000 Hz.
        zorv::test::enable(*fx);
        // Half a second at any rate: 16000 frames at 32000 Hz, 48000 frames at 96000 Hz.
        const int frames = static_cast<int>(rate / 2);
        const std::vector<float> out = zorv::test::renderMono(*fx, zorv::test::pluck(110.0, rate, frames, 0.5));
        // One flag gathers the whole output, so a bad rate gives a single failure naming the rate
        // instead of one per frame.
        bool finite = true;
        for (const float v : out)
            finite = finite && std::isfinite(v);
        EXPECT_TRUE(finite) << rate;
        // An amplifier without tone tables would be silent.
        EXPECT_GT(zorv::test::peak(out.data(), frames), 1e-3) << rate;
    }
}

// A model first prepared at a rate without records starts from its 44100
// records, so it plays exactly as one built at 44100 and moved there.
TEST_P(AmpTable, BuiltAtARateWithoutRecordsPlaysLikeOneMovedThere) {
    // Both passes share this input, made for 48000 Hz, because both models play at that rate; they
    // differ in how they got there.
    const std::vector<float> in = zorv::test::pluck(82.4, 48000.0, 24000, 0.5);
    std::vector<float> played[2];
    for (const bool moved : {false, true}) {
        SampleRateScope scope(moved ? 44100.0f : 48000.0f);
        const auto fx = DSPLib::createFxById(GetParam().id);
        ASSERT_NE(fx, nullptr);
        if (moved) {
            // sampleRateChanged() takes no argument, so the shared rate has to be set before the
            // call. The move also comes before enable(), so both models run their switch-on
            // silence at 48000 Hz and reach the pluck with the same history.
            LibCommon::setSharedSampleRate(48000.0f);
            fx->sampleRateChanged();
        }
        zorv::test::enable(*fx);
        played[moved ? 1 : 0] = zorv::test::renderMono(*fx, in);
    }
    ASSERT_EQ(played[0].size(), played[1].size());
    for (size_t i = 0; i < played[0].size(); ++i)
        ASSERT_EQ(played[0][i], played[1][i]) << "frame " << i;
    // Two silent outputs would also be equal, so the match counts only once the output is shown to
    // be audible.
    EXPECT_GT(zorv::test::peak(played[0].data(), static_cast<int>(played[0].size())), 1e-3);
}

// GoogleTest wants suite parameter names to be unique as well as alphanumeric or underscore. "AC
// Boost" becomes "AC_Boost", so two ids that differed only in punctuation would collide here.
INSTANTIATE_TEST_SUITE_P(Amps, AmpTable, testing::ValuesIn(ampRows()),
                         [](const testing::TestParamInfo<AmpRow>& info) {
                             // Ids may hold blanks and dots ("AC Boost"); test names may not.
                             std::string name(info.param.id);
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
