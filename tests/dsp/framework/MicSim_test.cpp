/*
 * Checks which filters a microphone index and a low-pass mode produce, and how
 * CabFilterBank::process runs a signal through them. Designs depend on the sample rate, so a
 * SampleRateScope has to be in place before setMic, setLowPassMode or prepare. Expected
 * coefficients come from a separate FiltBiQuad given the same design calls. The low-pass sits in
 * stage 4, beyond the three stages a microphone uses, so tests that want it to run raise the stage
 * count to five after setMic.
 */
#include "dsp/framework/MicSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/support/AllocationGuard.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

using zorv::test::SampleRateScope;

// Equality is exact because both sides come from the same design calls at the same rate. The
// committed values are compared with the active ones of want, so a design must have reached both
// sets. The state words are left out, which lets a stage that has already processed audio be
// compared with a new one.
void expectSameDesign(const FiltBiQuad& got, const FiltBiQuad& want, const char* what) {
    EXPECT_EQ(got.b0, want.b0) << what;
    EXPECT_EQ(got.b1, want.b1) << what;
    EXPECT_EQ(got.b2, want.b2) << what;
    EXPECT_EQ(got.a1, want.a1) << what;
    EXPECT_EQ(got.a2, want.a2) << what;
    EXPECT_EQ(got.committedB0, want.b0) << what;
    EXPECT_EQ(got.committedA2, want.a2) << what;
}

enum class Design { HighPass, Peak };
// The arguments of one design call, in the order the FiltBiQuad setters take them.
struct StageDesign {
    Design kind;
    float gainDb, freq, q;
};
// Designs at the sample rate in force during the call, so it must run under the same rate as the
// MicSim it is compared with.
FiltBiQuad designed(const StageDesign& d) {
    FiltBiQuad f;
    if (d.kind == Design::HighPass)
        f.setHighPass(d.gainDb, d.freq, d.q);
    else
        f.setPeak(d.gainDb, d.freq, d.q);
    return f;
}

struct MicCase {
    int index;
    const wchar_t* label;
    int stageCount;
    std::vector<StageDesign> stages;
};

// Built once, on the first call. Positions in the list are not microphone indices: element 2 holds
// index 6.
const std::vector<MicCase>& micCases() {
    static const std::vector<MicCase> cases = {
        {0, L"bypass", 0, {}},
        {1, L"C 414B", 3,
         {{Design::HighPass, -0.1f, 60, 0.65f}, {Design::Peak, 6.5f, 135, 0.7f}, {Design::Peak, -1.5f, 6500, 0.7f}}},
        {6, L"SM57", 3,
         {{Design::HighPass, -0.1f, 85, 0.65f}, {Design::Peak, 4.5f, 135, 0.7f}, {Design::Peak, 2.25f, 2500, 0.7f}}},
    };
    return cases;
}

TEST(MicSim, MicrophonesDesignTheirStages) {
    for (const float rate : {44100.0f, 96000.0f}) {
        SampleRateScope scope(rate);
        for (const MicCase& c : micCases()) {
            MicSim mic;
            mic.setMic(c.index);
            EXPECT_EQ(mic.getLabel(), c.label);
            EXPECT_EQ(mic.stageCount(), c.stageCount);
            EXPECT_EQ(mic.micIndex(), c.index);
            // The bypass entry lists no stages, so for it only the label, count and index are
            // checked.
            for (size_t i = 0; i < c.stages.size(); ++i)
                expectSameDesign(mic.stage(static_cast<int>(i)), designed(c.stages[i]), "stage");
        }
    }
    // An unknown index is only recorded: label, count and filters stay.
    MicSim mic;
    mic.setMic(6);
    mic.setMic(3);
    EXPECT_EQ(mic.micIndex(), 3);
    EXPECT_EQ(mic.getLabel(), L"SM57");
    EXPECT_EQ(mic.stageCount(), 3);
    expectSameDesign(mic.stage(2), designed(micCases()[2].stages[2]), "kept");

    // A new MicSim starts at index 0 with no low-pass, so an early prepare is
    // the bypass microphone.
    MicSim fresh;
    EXPECT_EQ(fresh.micIndex(), 0);
    EXPECT_EQ(fresh.lowPassMode(), -1);
    fresh.prepare();
    EXPECT_EQ(fresh.getLabel(), L"bypass");
    expectSameDesign(fresh.stage(4), FiltBiQuad(), "no low-pass");
}

TEST(MicSim, LowPassModesAndPrepareFollowTheRate) {
    SampleRateScope rate(44100.0f);
    FiltBiQuad lowPass;
    lowPass.setLowPass(0.0f, 15000.0f, 0.7f);
    // All three modes are expected to give the same 15 kHz design.
    for (const int mode : {0, 1, 2}) {
        MicSim mic;
        mic.setLowPassMode(mode);
        EXPECT_EQ(mic.lowPassMode(), mode);
        expectSameDesign(mic.stage(4), lowPass, "low-pass");
    }
    MicSim unknown;
    unknown.setLowPassMode(7);
    EXPECT_EQ(unknown.lowPassMode(), 7);
    expectSameDesign(unknown.stage(4), FiltBiQuad(), "unknown mode");

    // prepare at a new rate gives fresh designs at that rate; states survive.
    MicSim mic;
    mic.setMic(1);
    mic.setLowPassMode(2);
    std::vector<float> x = zorv::test::noise(256, 1u, 0.5);
    // Must follow setMic, which sets the count to 3; without it the run would stop before the
    // low-pass.
    mic.setStageCount(5);
    CabFilterBank::process(mic, nullptr, x.data(), 256);
    const double s1 = mic.stage(0).s1;
    // Guards the check after prepare: if the state were still zero, finding it unchanged would
    // prove nothing.
    ASSERT_NE(s1, 0.0);
    {
        SampleRateScope other(88200.0f);
        mic.prepare();
        EXPECT_EQ(mic.stage(0).s1, s1);
        expectSameDesign(mic.stage(0), designed(micCases()[1].stages[0]), "at 88200");
        FiltBiQuad lp88;
        lp88.setLowPass(0.0f, 15000.0f, 0.7f);
        expectSameDesign(mic.stage(4), lp88, "low-pass at 88200");
    }

    // At 22050 Hz the 15 kHz corner lies past Nyquist; the stage stays finite
    // and stable.
    SampleRateScope low(22050.0f);
    MicSim slow;
    slow.setLowPassMode(0);
    const FiltBiQuad& f = slow.stage(4);
    for (float c : {f.b0, f.b1, f.b2, f.a1, f.a2})
        EXPECT_TRUE(std::isfinite(c));
    // Together these two conditions keep both poles inside the unit circle, for a recursion that
    // subtracts a1 and a2 terms. For example, a2 = 0.7 allows a1 = -1.5, since 1.5 is below 1.7,
    // but not -1.8.
    EXPECT_LT(std::abs(f.a2), 1.0f);
    EXPECT_LT(std::abs(f.a1), 1.0f + f.a2);
}

// The run against a double reference of its rule: b-products in single
// precision, everything else in double, y rounded only where stored.
TEST(MicSim, FilterRunMatchesItsPrecisionRule) {
    SampleRateScope rate(48000.0f);
    MicSim mic;
    mic.setMic(1);
    mic.setLowPassMode(0);
    mic.setStageCount(5);
    const std::vector<float> x = zorv::test::noise(8192, 2u, 0.5);

    std::vector<double> ref(x.begin(), x.end());
    // The reference takes the whole signal through one stage before starting the next. That equals
    // going sample by sample, because no stage feeds back into an earlier one.
    for (int s = 0; s < 5; ++s) {
        const FiltBiQuad& f = mic.stage(s);
        double s1 = 0, s2 = 0;
        for (double& v : ref) {
            // Each stage reads its input as a float, so rounding happens between stages as well as
            // at the end.
            const float xf = static_cast<float>(v);
            const double y = double(xf * f.b0) + s1;
            // Both state updates use y before it is rounded. s1 has to come first, since it needs
            // the s2 of the previous sample.
            s1 = double(xf * f.b1) + s2 - double(f.a1) * y;
            s2 = double(xf * f.b2) - double(f.a2) * y;
            v = static_cast<float>(y);
        }
    }
    std::vector<float> y = x;
    // Two calls of different lengths: the state words carry over.
    CabFilterBank::process(mic, nullptr, y.data(), 3000);
    int dummy = 0;
    // A non-null second argument must make no difference: the output still has to follow the same
    // reference.
    CabFilterBank::process(mic, &dummy, y.data() + 3000, 5192);
    double err = 0, scale = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        err = std::max(err, std::abs(y[i] - ref[i]));
        scale = std::max(scale, std::abs(ref[i]));
    }
    // The limit is relative to the reference's peak, so it doesn't depend on the signal's level.
    EXPECT_LE(err, 1e-6 * scale);

    // The biquad's own process continues from the same state words.
    std::vector<float> more = zorv::test::noise(64, 3u, 0.5);
    std::vector<float> viaBiquad = more;
    // Copied before either path goes on, so both start from the same state words.
    MicSim copy = mic;
    for (int s = 0; s < 5; ++s)
        copy.stage(s).process(viaBiquad.data(), viaBiquad.data(), 64);
    CabFilterBank::process(mic, nullptr, more.data(), 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(more[i], viaBiquad[i], 1e-4 * scale);
}

TEST(MicSim, StageCountLimitsAndCoefficients) {
    SampleRateScope rate(44100.0f);
    // No stages (0 or negative): a unit impulse comes out exact to the bit.
    for (const int count : {0, -4}) {
        MicSim mic;
        // This microphone has real filters, so an unchanged impulse can only be due to the stage
        // count.
        mic.setMic(6);
        mic.setStageCount(count);
        EXPECT_EQ(mic.stageCount(), count);
        const std::vector<float> x = zorv::test::impulse(64);
        std::vector<float> y = x;
        CabFilterBank::process(mic, nullptr, y.data(), 64);
        // Comparing bytes also catches a zero that turned into negative zero, which == would
        // accept.
        EXPECT_EQ(std::memcmp(x.data(), y.data(), 64 * sizeof(float)), 0);
    }

    // Stage 4 runs only with five stages; a count above five runs five.
    MicSim mic;
    mic.setLowPassMode(0);
    std::vector<float> four = zorv::test::impulse(16);
    mic.setStageCount(4);
    CabFilterBank::process(mic, nullptr, four.data(), 16);
    // Stages 0 to 3 have had no design here and pass the signal unchanged, so any change would
    // have to come from stage 4.
    EXPECT_EQ(four[0], 1.0f);
    EXPECT_EQ(four[1], 0.0f);
    for (const int count : {5, 9}) {
        MicSim m;
        m.setLowPassMode(0);
        m.setStageCount(count);
        EXPECT_EQ(m.activeStageCount(), 5);
        std::vector<float> y = zorv::test::impulse(16);
        CabFilterBank::process(m, nullptr, y.data(), 16);
        // The first output sample for a unit impulse from cleared state is b0, and the four stages
        // before leave the impulse as it is.
        EXPECT_FLOAT_EQ(y[0], m.stage(4).b0) << count;
    }

    // Coefficients go into the stages the run uses, active and committed.
    const float b0[5] = {0.5f, 0.25f, 9, 9, 9}, b1[5] = {0.1f, 0.2f, 9, 9, 9}, b2[5] = {0.05f, 0.02f, 9, 9, 9};
    const float a1[5] = {-0.3f, -0.2f, 9, 9, 9}, a2[5] = {0.1f, 0.05f, 9, 9, 9};
    MicSim set;
    set.setStageCount(2);
    set.setStageCoefficients(b0, b1, b2, a1, a2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(set.stage(i).b0, b0[i]);
        EXPECT_EQ(set.stage(i).committedB1, b1[i]);
        EXPECT_EQ(set.stage(i).a2, a2[i]);
        EXPECT_EQ(set.stage(i).committedA1, a1[i]);
        EXPECT_EQ(set.stage(i).a0, 1.0f);
    }
    // The count was 2, so the 9s from the third element on must not have reached this stage.
    expectSameDesign(set.stage(2), FiltBiQuad(), "beyond the count");
    set.setStageCount(9);  // reads five elements, never more
    set.setStageCoefficients(b0, b1, b2, a1, a2);
    EXPECT_EQ(set.stage(4).b0, 9.0f);
    MicSim untouched;
    untouched.setStageCount(3);
    // One null array cancels the whole call; even the stages covered by the other four arrays keep
    // their coefficients.
    untouched.setStageCoefficients(b0, nullptr, b2, a1, a2);
    expectSameDesign(untouched.stage(0), FiltBiQuad(), "null array");

    // Labels are copies.
    std::wstring text = L"ribbon";
    set.setLabel(text);
    text[0] = L'R';
    EXPECT_EQ(set.getLabel(), L"ribbon");
}

TEST(MicSim, SelectionAndRunAllocateNothing) {
    SampleRateScope rate(48000.0f);
    MicSim mic;
    std::vector<float> x = zorv::test::noise(4096, 4u, 0.5);
    // Created after the signal buffer, so only selecting and running are watched. The indices
    // include the bypass, an unknown one and a return to the first.
    zorv::test::AllocationGuard guard;
    for (const int index : {1, 6, 0, 3, 1}) {
        mic.setMic(index);
        CabFilterBank::process(mic, nullptr, x.data(), 4096);
    }
}

}  // namespace
