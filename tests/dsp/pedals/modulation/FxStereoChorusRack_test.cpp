/*
 * Checks a stereo chorus built of two voices, each with delay taps, an LFO and a low and a high
 * cut, through its knob texts, the targets its voices receive and the audio it renders. The
 * fixture supplies a rack at 44.1 kHz and 120 BPM; a test sets knobs, and calls enable before it
 * renders. Knobs write targets at once, while the running rate and depth move during rendering, so
 * targets can be read straight after a set. Rendering also advances the LFO phase and write index,
 * which is why comparisons use two racks with equal histories instead of one rack twice. The
 * sample rate is shared by the process, but the tempo belongs to the rack.
 */
#include "dsp/pedals/modulation/FxStereoChorusRack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderMono;
using zorv::test::renderStereo;
using zorv::test::SampleRateScope;
using Rack = FxStereoChorusRack;

namespace {

// Stands for a broken knob value: the tests expect it to decode like the bottom of the range, for
// example "50L" for a pan and one voice for a voice count.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every test sets the process-wide rate and the rack's tempo itself.
class ChorusRack : public testing::Test {
protected:
    // Builds through the registry, so the id lookup is tested along with the class. An id that
    // yields another type gives nullptr, and the object is still destroyed by fx.
    static std::unique_ptr<Rack> make(const char* id = "VESK.StereoChorusRack") {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
        auto* rack = dynamic_cast<Rack*>(fx.get());
        if (!rack)
            return nullptr;
        // Ownership moves only after the cast has succeeded; without the release both pointers
        // would delete the same rack.
        fx.release();
        std::unique_ptr<Rack> owned(rack);
        // Synced rates are computed from the tempo when a knob is set, so it has to be known
        // before a test touches one.
        owned->setTempo(120.0f);
        return owned;
    }
    // The shared rate must change first: sampleRateChanged takes no argument, so the effect can
    // learn the new value only from there.
    static void moveTo(IFxCommon& fx, float rate) {
        LibCommon::setSharedSampleRate(rate);
        fx.sampleRateChanged();
    }
    static float rateTarget(const Rack& rack, int v) { return rack.voice(v).rateTarget.load(); }

private:
    // As a fixture member it is built before the test body, so a rack from make() already sees
    // 44.1 kHz.
    SampleRateScope rate_{44100.0f};
};

// Narrows character by character, which is right only for ASCII; the texts compared here contain
// nothing else.
std::string utf8(const std::wstring& w) { return std::string(w.begin(), w.end()); }

using zorv::test::allFinite;

double peakOf(const std::vector<float>& x) { return zorv::test::peak(x.data(), static_cast<int>(x.size())); }

}  // namespace

TEST_F(ChorusRack, BothIdsAreStereoRacks) {
    for (const char* id : {"VESK.StereoChorusRack", "VESK.BassStereoChorus"}) {
        auto rack = make(id);
        ASSERT_TRUE(rack) << id;
        int32_t mode = 0;
        rack->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(rack->getNumParameters(), 21);
        // Compared exactly, not within a tolerance, since a knob value is stored as given and not
        // derived.
        const float defaults[21] = {0.3f, 0.5f, 0, 0.3f, 0.5f, 0, 1, 0, 0.5f, 0, 0.3f, 0.5f, 0, 1, 0.2f, 1, 0, 1, 0, 0, 0};
        for (int32_t i = 0; i < 21; ++i)
            EXPECT_EQ(rack->getParameter(i), defaults[i]) << id << " " << i;
    }
}

TEST_F(ChorusRack, NumbersAfterConstruction) {
    auto rack = make();
    // The base delay of 10.5 ms plus 2, 4, 9 and 19 ms, in samples: 12.5 ms × 44.1 = 551.25, up to
    // 29.5 ms × 44.1 = 1300.95. The fractions are kept, so the taps fall between whole samples.
    const float taps[] = {551.25f, 639.45f, 859.95f, 1300.95f};
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(rack->baseDelayMs(v), 10.5f);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(rack->voice(v).tapDelay[static_cast<size_t>(k)].load(), taps[k]) << v << " " << k;
        // Full depth is 2 ms, so a knob at 0.5 swings 0.002 × 44100 × 0.5 = 44.1 samples.
        EXPECT_FLOAT_EQ(rack->voice(v).depthTarget.load(), 44.1f);
        EXPECT_EQ(rack->voice(v).taps.load(), 2);
        // The running rate and depth start at 0.08 Hz and no swing, apart from their targets; a
        // new rack therefore fades its modulation in.
        EXPECT_EQ(rack->voice(v).rate, 0.08f);
        EXPECT_EQ(rack->voice(v).depth, 0.0f);
    }
    EXPECT_NEAR(rateTarget(*rack, 0), 1.536f, 5e-4f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateA)), "1.54Hz");
    EXPECT_FLOAT_EQ(rateTarget(*rack, 1), 0.08f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateB)), "0.08Hz");
    rack->setParameter(Rack::kRateA, 1.0f);
    EXPECT_NEAR(rateTarget(*rack, 0), 9.988f, 5e-4f);
    // The high cut at 18 kHz, designed below Nyquist, against the double reference.
    const FiltBiQuad& cut = rack->highCut(0);
    // A gain of 2 at the corner is the filter's resonance, about +6 dB; the next check at 100 Hz
    // shows that the level far below it is untouched.
    EXPECT_NEAR(zorv::test::biquadMagnitude(cut.b0, cut.b1, cut.b2, cut.a1, cut.a2, 18000.0, 44100.0), 2.0, 0.01);
    EXPECT_NEAR(zorv::test::biquadMagnitude(cut.b0, cut.b1, cut.b2, cut.a1, cut.a2, 100.0, 44100.0), 1.0, 1e-3);
}

TEST_F(ChorusRack, ParameterTexts) {
    auto rack = make();
    // The table probes the edges of decoding. Cuts are linear in the knob: 0.1 gives 20 + 0.1 ×
    // 480 = 68 Hz. Voice counts fit 1 + floor(4x), held at 4, so 0.3 gives 2 and 1.0 still gives
    // 4. The value 0.29f lies just under 0.29, so a product truncated in double would show 28. The
    // shape knobs differ in scale: 0.0001 is still "Sin" on voice A but already "Tri" on voice B.
    const struct {
        int32_t index;
        float value;
        const char* text;
    } cases[] = {
        {Rack::kPanA, 0.5f, "0"},         {Rack::kPanA, 0.505f, "0"},      {Rack::kPanB, 0.495f, "0"},
        {Rack::kPanA, 0.25f, "25L"},      {Rack::kPanB, 0.75f, "25R"},     {Rack::kPanA, 0.0f, "50L"},
        {Rack::kPanB, 1.0f, "50R"},       {Rack::kPanB, kNaN, "50L"},      {Rack::kLowCutA, 0.0f, "20.0Hz"},
        {Rack::kLowCutB, 1.0f, "500Hz"},  {Rack::kLowCutA, 0.1f, "68.0Hz"}, {Rack::kHighCutA, 0.0f, "1.0KHz"},
        {Rack::kHighCutB, 0.5f, "9.5KHz"}, {Rack::kHighCutA, 1.0f, "18KHz"}, {Rack::kWidth, 0.29f, "29"},
        {Rack::kMix, 0.29f, "29"},        {Rack::kMix, 1e9f, "100"},       {Rack::kSyncA, 0.5f, "ON"},
        {Rack::kSyncB, 0.49f, "OFF"},     {Rack::kLink, 0.5f, "ON"},       {Rack::kShapeA, 0.0f, "Sin"},
        {Rack::kShapeA, 0.001f, "Tri"},   {Rack::kShapeA, 0.002f, "SawUp"}, {Rack::kShapeA, 0.0025f, "SawDown"},
        {Rack::kShapeA, 1.0f, "SawDown"}, {Rack::kShapeA, kNaN, "Sin"},    {Rack::kShapeA, 0.0001f, "Sin"},
        {Rack::kShapeB, 0.0001f, "Tri"},  {Rack::kShapeB, 0.00004f, "Sin"}, {Rack::kShapeB, -1.0f, "Sin"},
        {Rack::kVoicesA, 0.0f, "1"},      {Rack::kVoicesA, 0.3f, "2"},     {Rack::kVoicesB, 0.5f, "3"},
        {Rack::kVoicesB, 1.0f, "4"},      {Rack::kVoicesA, kNaN, "1"},     {Rack::kDepthA, 0.5f, "5.0"},
        {Rack::kDelayB, 0.25f, "2.5"},
    };
    for (const auto& c : cases) {
        rack->setParameter(c.index, c.value);
        EXPECT_EQ(utf8(rack->getParameterText(c.index)), c.text) << "parameter " << c.index << " at " << c.value;
        // Limits apply when a value is decoded, not when it is stored: 1e9 reads "100" yet comes
        // back as 1e9. Comparing bits also lets NaN match itself, which a float comparison would
        // refuse.
        EXPECT_EQ(std::bit_cast<uint32_t>(rack->getParameter(c.index)), std::bit_cast<uint32_t>(c.value));
    }
    EXPECT_EQ(utf8(rack->getParameterName(Rack::kMix)), "15");
    // Decoded codes reach the voices.
    rack->setParameter(Rack::kShapeB, 0.0001f);
    rack->setParameter(Rack::kVoicesA, 0.8f);
    EXPECT_EQ(rack->voice(1).shape.load(), ChorusVoice::triangle);
    EXPECT_EQ(rack->voice(0).taps.load(), 4);
}

// One channel runs voice A alone: out = (1 − mix)·in + mix·(wet A through the
// low cut, then the high cut); width, pans and voice B change nothing.
TEST_F(ChorusRack, OneChannelRunsVoiceAOnly) {
    auto rack = make();
    auto other = make();
    for (Rack* r : {rack.get(), other.get()}) {
        r->setParameter(Rack::kMix, 0.7f);
        r->setParameter(Rack::kLowCutA, 0.3f);
        r->setParameter(Rack::kHighCutA, 0.2f);
        r->setParameter(Rack::kVoicesA, 1.0f);
    }
    // Only the second rack gets these changes; with one channel none of them may reach the output.
    other->setParameter(Rack::kRateB, 0.9f);
    other->setParameter(Rack::kDepthB, 0.1f);
    other->setParameter(Rack::kShapeB, 0.003f);
    other->setParameter(Rack::kWidth, 1.0f);
    other->setParameter(Rack::kPanA, 0.8f);
    enable(*rack);
    enable(*other);

    // The reference: the same voice step from the same state, the filters in double.
    const ChorusVoice& a = rack->voice(0);
    // Copied after enable and before the first render, because a refers to the live voice and
    // rendering would move its phase, glides and write index on. The delay line is not copied:
    // both voices start from silence.
    ChorusVoice voice;
    voice.rateTarget.store(a.rateTarget.load());
    voice.depthTarget.store(a.depthTarget.load());
    voice.shape.store(a.shape.load());
    voice.taps.store(a.taps.load());
    for (size_t k = 0; k < 4; ++k)
        voice.tapDelay[k].store(a.tapDelay[k].load());
    voice.rate = a.rate;
    voice.depth = a.depth;
    voice.lfo = a.lfo;
    voice.phase = a.phase;
    voice.writeIndex = a.writeIndex;
    const FiltBiQuad& lc = rack->lowCut(0);
    const FiltBiQuad& hc = rack->highCut(0);
    // Takes the rack's own coefficients, so this test judges how the filters are run and ordered,
    // not how they are designed.
    zorv::test::RefBiquad lowCut{lc.b0, lc.b1, lc.b2, lc.a1, lc.a2};
    zorv::test::RefBiquad highCut{hc.b0, hc.b1, hc.b2, hc.a1, hc.a2};

    const std::vector<float> in = zorv::test::pluck(196.0, 44100.0, 20000);
    std::vector<float> wet(in.size(), 0.0f);
    // Runs the whole signal in one call while the rack below gets blocks of 100, so the match also
    // shows that block edges leave no trace.
    voice.run(in.data(), wet.data(), static_cast<int32_t>(in.size()), 44100.0f);
    std::vector<double> expected(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        expected[i] = 0.3 * in[i] + 0.7 * highCut.step(lowCut.step(wet[i]));

    const std::vector<float> out = renderMono(*rack, in, 100);
    // Single-precision products in the filters against the double reference.
    EXPECT_LT(zorv::test::relativeError(out, expected), 1e-4);
    const std::vector<float> same = renderMono(*other, in, 100);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(std::bit_cast<uint32_t>(out[i]), std::bit_cast<uint32_t>(same[i])) << i;
}

TEST_F(ChorusRack, MixZeroPassesTheInputBitForBit) {
    auto rack = make();
    rack->setParameter(Rack::kMix, 0.0f);
    enable(*rack);
    // Different seeds for the two sides, so swapped or mixed channels would show up.
    const std::vector<float> left = zorv::test::noise(9000, 3, 0.8), right = zorv::test::noise(9000, 4, 0.8);
    const zorv::test::StereoSignal out = renderStereo(*rack, left, right, 500);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(out.left[i]), std::bit_cast<uint32_t>(left[i])) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(out.right[i]), std::bit_cast<uint32_t>(right[i])) << i;
    }
}

// Width 0 and pans 0/1 keep the voices apart: the left output is wet A alone,
// whatever voice B is set to.
TEST_F(ChorusRack, WidthZeroKeepsVoiceAOnTheLeft) {
    auto rack = make();
    auto other = make();
    for (Rack* r : {rack.get(), other.get()})
        r->setParameter(Rack::kWidth, 0.0f);
    // Pairs of parameter index and value; the index travels as a float, exact for numbers this
    // small, and is cast back below.
    const float changes[][2] = {{Rack::kRateB, 0.7f}, {Rack::kDepthB, 1.0f}, {Rack::kShapeB, 0.002f},
                                {Rack::kVoicesB, 1.0f}, {Rack::kDelayB, 0.9f}, {Rack::kLowCutB, 0.6f},
                                {Rack::kHighCutB, 0.1f}};
    for (const auto& c : changes)
        other->setParameter(static_cast<int32_t>(c[0]), c[1]);
    enable(*rack);
    enable(*other);
    const std::vector<float> left = zorv::test::pluck(110.0, 44100.0, 20000);
    const std::vector<float> right = zorv::test::noise(20000, 9, 0.5);
    const zorv::test::StereoSignal a = renderStereo(*rack, left, right);
    // The right input is silenced as well, so neither voice B's knobs nor its signal may leak to
    // the left.
    const zorv::test::StereoSignal b = renderStereo(*other, left, std::vector<float>(20000, 0.0f));
    const std::vector<double> reference(a.left.begin(), a.left.end());
    EXPECT_LT(zorv::test::relativeError(b.left, reference), 1e-6);
    // Guards against a match between two silent outputs.
    EXPECT_GT(peakOf(a.left), 0.1);
    // Proves that the right side did change; otherwise the equal left sides would say little about
    // separation.
    EXPECT_GT(zorv::test::relativeError(b.right, std::vector<double>(a.right.begin(), a.right.end())), 0.1);
}

// With the depth at 0 an impulse shows the taps: the first alone, then the 9
// and 19 ms taps added (at 12.5, 14.5, 19.5 and 29.5 ms).
TEST_F(ChorusRack, VoicesSoundTheirTaps) {
    // The tap positions rounded to whole samples: 859.95 becomes 860 and 1300.95 becomes 1301.
    const int at[] = {551, 639, 860, 1301};
    const struct {
        float knob;
        int taps;
    } cases[] = {{0.0f, 1}, {0.6f, 3}, {1.0f, 4}};
    for (const auto& c : cases) {
        auto rack = make();
        // With the target at 0, where the running depth also starts, the taps stand still from the
        // first sample.
        rack->setParameter(Rack::kDepthA, 0.0f);
        rack->setParameter(Rack::kWidth, 0.0f);
        rack->setParameter(Rack::kVoicesA, c.knob);
        enable(*rack);
        const zorv::test::StereoSignal out =
            renderStereo(*rack, zorv::test::impulse(2000, 0), std::vector<float>(2000, 0.0f));
        for (int k = 0; k < 4; ++k) {
            // Twelve samples around the tap catch an impulse spread by interpolation and the
            // filters. A full unit sample would read 1/√12 ≈ 0.29, well over the 0.05 limit; the
            // closest taps are 88 samples apart, so windows never overlap.
            const double energy = zorv::test::rms(out.left.data() + at[k] - 6, 12);
            if (k < c.taps)
                EXPECT_GT(energy, 0.05) << c.taps << " taps, tap " << k;
            else
                EXPECT_LT(energy, 0.01) << c.taps << " taps, tap " << k;
        }
    }
}

TEST_F(ChorusRack, LinkCopiesRateDepthAndSync) {
    auto rack = make();
    // The text and the link use different thresholds at exactly 0.5, so rate B keeps its default
    // of 0 here.
    rack->setParameter(Rack::kLink, 0.5f);  // "ON" but not linked
    rack->setParameter(Rack::kRateA, 0.9f);
    EXPECT_EQ(rack->getParameter(Rack::kRateB), 0.0f);

    rack->setParameter(Rack::kDepthA, 0.7f);
    rack->setParameter(Rack::kSyncA, 1.0f);
    // Turning the link on copies A's current values to B at once, without waiting for the next
    // knob move.
    rack->setParameter(Rack::kLink, 1.0f);
    EXPECT_EQ(rack->getParameter(Rack::kRateB), 0.9f);
    EXPECT_EQ(rack->getParameter(Rack::kDepthB), 0.7f);
    EXPECT_EQ(rack->getParameter(Rack::kSyncB), 1.0f);
    EXPECT_EQ(rateTarget(*rack, 1), rateTarget(*rack, 0));

    // While linked, a change on either side reaches the other. The rows run in order on one rack,
    // so the last rate is 0.2 and the last depth 0.3, which the checks below rely on.
    const struct {
        int32_t set, twin;
        float value;
    } cases[] = {{Rack::kRateA, Rack::kRateB, 0.4f},   {Rack::kRateB, Rack::kRateA, 0.2f},
                 {Rack::kDepthB, Rack::kDepthA, 0.1f}, {Rack::kDepthA, Rack::kDepthB, 0.3f},
                 {Rack::kSyncB, Rack::kSyncA, 0.0f},   {Rack::kSyncA, Rack::kSyncB, 1.0f}};
    for (const auto& c : cases) {
        rack->setParameter(c.set, c.value);
        EXPECT_EQ(rack->getParameter(c.twin), c.value) << c.set;
        EXPECT_EQ(rack->getParameter(c.set), c.value) << c.set;
    }
    EXPECT_FLOAT_EQ(rack->voice(1).depthTarget.load(), 0.002f * 44100.0f * 0.3f);
    // Unlinking leaves the copied values in place: A moves on to 0.8 while B stays at 0.2.
    rack->setParameter(Rack::kLink, 0.0f);
    rack->setParameter(Rack::kShapeA, 0.001f);
    rack->setParameter(Rack::kRateA, 0.8f);
    EXPECT_EQ(rack->getParameter(Rack::kRateB), 0.2f);
}

// Synced, a rate knob picks a division: one LFO cycle per division at the
// tempo of the moment it is set. A tempo change alone recomputes nothing.
TEST_F(ChorusRack, SyncedRateFollowsTheDivisionWhenSet) {
    auto rack = make();
    rack->setParameter(Rack::kSyncA, 1.0f);
    // 0.55 selects a quarter note: at 120 BPM it lasts 0.5 s, hence 2 Hz.
    rack->setParameter(Rack::kRateA, 0.55f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateA)), "1/4");
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 2.0f);
    rack->setTempo(60.0f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 2.0f);
    // Setting the switch again, even to the same value, recomputes the rate: a quarter at 60 BPM
    // lasts 1 s, hence 1 Hz.
    rack->setParameter(Rack::kSyncA, 1.0f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 1.0f);
    rack->setTempo(120.0f);
    rack->setParameter(Rack::kRateA, 0.55f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 2.0f);

    // Voice B through its own switch, then through the link.
    rack->setParameter(Rack::kSyncB, 1.0f);
    rack->setParameter(Rack::kRateB, 1.0f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateB)), "1/1");
    // A whole note is four beats, 2 s at 120 BPM, hence 0.5 Hz.
    EXPECT_FLOAT_EQ(rateTarget(*rack, 1), 0.5f);
    rack->setTempo(240.0f);
    rack->setParameter(Rack::kSyncB, 1.0f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 1), 1.0f);
    rack->setParameter(Rack::kLink, 1.0f);
    // The link brings A's quarter note over and computes it at the present 240 BPM: 0.25 s, hence
    // 4 Hz.
    EXPECT_FLOAT_EQ(rateTarget(*rack, 1), 4.0f);

    // Knobs outside 0..1 pick the first and last divisions.
    rack->setParameter(Rack::kLink, 0.0f);
    rack->setParameter(Rack::kRateA, 7.0f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateA)), "1/1");
    rack->setParameter(Rack::kRateA, kNaN);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateA)), "1/32");
    // A 1/32 note is an eighth of a beat: 0.25 s / 8 = 0.03125 s at 240 BPM, hence 32 Hz.
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 32.0f);

    // Exactly 0.5: the switch is on, the text still shows hertz.
    rack->setParameter(Rack::kSyncA, 0.5f);
    rack->setParameter(Rack::kRateA, 0.55f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 4.0f);
    EXPECT_EQ(utf8(rack->getParameterText(Rack::kRateA)), "4.00Hz");
}

// Far above 7.5·fs BPM a synced period would be shorter than one sample: it
// is held at one sample, so every shape still counts and stays finite.
TEST_F(ChorusRack, ExtremeTemposKeepCountablePeriods) {
    // A 1/32 note lasts 7.5 / BPM seconds, so at 44.1 kHz it drops below one sample above 330750
    // BPM. The first two tempos lie far beyond that, and the last tries the other end, an
    // enormously long period.
    for (float bpm : {1e9f, 3e38f, 1e-30f}) {
        for (float shape : {0.0f, 0.001f, 0.002f, 0.003f}) {
            auto rack = make();
            // Must come before the sync switches, since setting those is what computes the period
            // from the tempo.
            rack->setTempo(bpm);
            for (int32_t i : {Rack::kSyncA, Rack::kSyncB})
                rack->setParameter(i, 1.0f);
            rack->setParameter(Rack::kShapeA, shape);
            rack->setParameter(Rack::kShapeB, shape);
            enable(*rack);
            const zorv::test::StereoSignal out =
                renderStereo(*rack, zorv::test::noise(4096, 1, 0.5), zorv::test::noise(4096, 2, 0.5));
            EXPECT_TRUE(allFinite(out.left) && allFinite(out.right)) << bpm << " " << shape;
        }
    }
}

// prepare clears the lines and write indices and applies again only what
// follows the rate; LFO phases and glides carry on. refresh silences the
// lines alone.
TEST_F(ChorusRack, PrepareAndRefresh) {
    auto rack = make();
    rack->setParameter(Rack::kSyncA, 1.0f);
    rack->setParameter(Rack::kRateA, 0.55f);
    enable(*rack);
    renderStereo(*rack, zorv::test::noise(3000, 5, 0.5), zorv::test::noise(3000, 6, 0.5));
    // A live reference, so the values to compare later are copied out before each step that could
    // change them.
    const ChorusVoice& a = rack->voice(0);
    const int32_t phase = a.phase;
    const float rate = a.rate, depth = a.depth;
    const int32_t written = a.writeIndex;
    // With an index of 0 the test could not tell a kept index from a cleared one.
    ASSERT_NE(written, 0);

    rack->refresh();
    EXPECT_EQ(a.writeIndex, written);
    EXPECT_TRUE(std::all_of(a.line(), a.line() + ChorusVoice::kLineLength, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(a.phase, phase);

    // Fills the line again after refresh has silenced it; otherwise the check that prepare clears
    // it would pass by itself.
    renderStereo(*rack, zorv::test::noise(100, 5, 0.5), zorv::test::noise(100, 6, 0.5));
    // Halving the tempo makes a recomputation visible: the synced target would fall from 2 Hz to 1
    // Hz, but the last check still expects 2.
    rack->setTempo(60.0f);
    const int32_t phaseBefore = a.phase;
    const float rateBefore = a.rate, depthBefore = a.depth;
    moveTo(*rack, 48000.0f);
    EXPECT_EQ(a.writeIndex, 0);
    EXPECT_TRUE(std::all_of(a.line(), a.line() + ChorusVoice::kLineLength, [](float v) { return v == 0.0f; }));
    EXPECT_EQ(a.phase, phaseBefore);
    EXPECT_EQ(a.rate, rateBefore);
    EXPECT_EQ(a.depth, depthBefore);
    // Shows that the glides had left zero, so finding them unchanged after the rate move means
    // something.
    EXPECT_NE(rate, 0.0f);
    EXPECT_NE(depth, 0.0f);
    // Depths and taps follow the new rate; the synced rate is not recomputed.
    EXPECT_FLOAT_EQ(a.depthTarget.load(), 48.0f);
    // The same 12.5 ms at the new rate: 12.5 × 48 = 600 samples.
    EXPECT_FLOAT_EQ(a.tapDelay[0].load(), 600.0f);
    EXPECT_FLOAT_EQ(rack->voice(1).tapDelay[3].load(), 0.0295f * 48000.0f);
    EXPECT_FLOAT_EQ(rateTarget(*rack, 0), 2.0f);
}

// At rates where the default 18 kHz high cut lies above Nyquist the design
// holds it below, and ten seconds of noise stay finite and bounded.
TEST_F(ChorusRack, DefaultsStayBoundedAtLowRates) {
    for (float rate : {32000.0f, 22050.0f}) {
        // Nested inside the fixture's 44.1 kHz scope and opened before make(), so the rack is
        // built at the low rate. Nyquist is then 16 kHz or 11.025 kHz, both under the 18 kHz
        // corner.
        SampleRateScope scope(rate);
        auto rack = make();
        enable(*rack);
        // Ten seconds, 320000 or 220500 frames, give a slowly growing filter time to pass the
        // bound; the lower limit on the peak rules out silence.
        const int frames = static_cast<int>(10 * rate);
        const zorv::test::StereoSignal out =
            renderStereo(*rack, zorv::test::noise(frames, 11, 0.5), zorv::test::noise(frames, 12, 0.5), 512);
        EXPECT_TRUE(allFinite(out.left) && allFinite(out.right)) << rate;
        EXPECT_LT(std::max(peakOf(out.left), peakOf(out.right)), 4.0) << rate;
        EXPECT_GT(peakOf(out.left), 0.05) << rate;
    }
}

TEST_F(ChorusRack, LongRecordsRunInPieces) {
    auto whole = make();
    auto pieces = make();
    enable(*whole);
    enable(*pieces);
    const std::vector<float> left = zorv::test::pluck(146.8, 44100.0, 10000), right = zorv::test::noise(10000, 8, 0.3);
    // The same signal as one block of 10000 and as blocks of 512, the last holding 272 frames.
    // Glides, LFO and filters must advance by sample and carry over between calls; anything
    // stepped once per call would break the bit-for-bit match.
    const zorv::test::StereoSignal a = renderStereo(*whole, left, right, 10000);
    const zorv::test::StereoSignal b = renderStereo(*pieces, left, right, 512);
    for (size_t i = 0; i < left.size(); ++i) {
        ASSERT_EQ(std::bit_cast<uint32_t>(a.left[i]), std::bit_cast<uint32_t>(b.left[i])) << i;
        ASSERT_EQ(std::bit_cast<uint32_t>(a.right[i]), std::bit_cast<uint32_t>(b.right[i])) << i;
    }
}
