#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"

// What every designed preamp ("zorv.preamp" and its Glassy, Crunch and Metal
// variants) is built around: the four stage gains, made from the gain terms
// and gliding toward their targets once per block, and the oversampled tube
// section that runs from the low-cut DC blocker to the 30 Hz DC blocker after
// it: up to twice the rate, the first anti-aliasing FIR, triode A, a DC
// blocker, whatever the stage puts between the triodes, triode B (or another
// curve), the second FIR, and back down.
//
// The triodes are the built-in 12AX7, 12AT7 and 12AU7 curves, re-zeroed at
// the operating point so that silence stays silent. The lower-gain types get
// less input; the second stage's type also sets its output trim and the range
// of a low cut that follows it.
//
// The stages own one each as the base of their blocks; its fields are public
// for measurement and tests. Raised-rate filters are designed at the base
// rate with f / 2. The raised buffer is reserved for 2 × 4096 frames, so
// nothing allocates after construction.
struct PreampTubeSection {
    static constexpr int32_t kFactor = 2;

    // Tube types by curve index.
    static constexpr int kTube12AX7 = 0;
    static constexpr int kTube12AT7 = 1;
    static constexpr int kTube12AU7 = 2;

    // The gain terms in dB.
    struct GainTerms {
        float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;  // tube-stage setting
        float va = 0.0f, vb = 0.0f;                        // stage drive
        float t1a = 0.0f, t1b = 0.0f;                      // stage-1 tube type
        float t2a = 0.0f, t2b = 0.0f;                      // stage-2 tube type
    };

    FloatBuffer oversampled;  // reserved for kFactor × 4096
    FiltOnePole dcBlock1;     // base rate, before up-sampling: the low cut
    FiltOnePole dcBlock2;     // raised rate, between the tube stages: the low cut
    FiltOnePole dcBlock3;     // base rate, after down-sampling: 30 Hz
    AudioNonLinearCurve tubeA;
    AudioNonLinearCurve tubeB;
    FiltAliasing antiAlias1;  // after up-sampling
    FiltAliasing antiAlias2;  // before down-sampling
    int32_t factor = kFactor;
    GainTerms terms;
    float lowCutRange = 245.0f;  // Hz, set by the second stage's type
    std::array<FiltOnePole, 4> smoothers;  // their y1 are the smoothed stage gains
    float operatingPoint = 0.1f;
    std::array<float, 4> targets{};  // linear: G0, G1 (inputs), G2, G3 (outputs)
    // Where the second drive term goes: into tube B (G1) or, for a stage whose
    // drive knob also sets its level, out of it (G3).
    bool secondDriveAtOutput = false;

    // Construction: both triodes on 12AX7 at their initial drives and the
    // operating point 0.1, smoothers with this coefficient starting from 0
    // (so a new stage fades in), the low-cut range 245 Hz, the raised buffer
    // reserved.
    void build(float smoothing);
    // The first prepare steps: twice the rate, its anti-aliasing FIRs, and
    // the DC blockers at 30 Hz (15 Hz designed for the raised one).
    void prepareSection() noexcept;

    // The operating point e = (v − 0.5) × 0.5 + 0.1 of both triodes (v
    // limited to 0..1), each re-zeroed there.
    void setOperatingPoint(float knob) noexcept;
    // Tube stage 0 (A) or 1 (B) to a type: its curve, re-zeroed at the
    // current offset, its gain terms and, for B, the low-cut range. Records
    // the type in force for the texts. The targets are not recomputed.
    void selectTube(int stage, int type) noexcept;
    // A tube type chosen by a parameter: selects it (a type of −1 changes
    // nothing), then recomputes the targets either way.
    void setTubeType(int stage, int type) noexcept {
        selectTube(stage, type);
        recomputeTargets();
    }
    // The tube-stage setting 1..6 (rows of S0..S3); the targets are not recomputed.
    void setTubeStage(int setting) noexcept;
    // Both low-cut DC blockers to a corner in Hz.
    void setLowCut(float hz) noexcept;
    // The four targets from the gain terms.
    void recomputeTargets() noexcept;
    // The high-cut pair between the triodes at the corners prepare gives
    // them: 0 dB, Q 0.7, at 2308 / 2 and 2550 / 2 Hz (integer division:
    // 1154 and 1275).
    void designPrepareHighCut(FiltBiQuad& lowPass1, FiltBiQuad& lowPass2) const noexcept;
    // The bright shelf of the base rate: +3.5 dB (on) or −3.5 dB (off) above
    // 3184 Hz, slope argument 2.
    static void designBrightShelf(FiltBiQuad& shelf, bool on) noexcept;

    // The type a stage plays, for the texts (any thread).
    int typeInForce(int stage) const noexcept {
        return typeInForce_[static_cast<std::size_t>(stage)].load(std::memory_order_relaxed);
    }
    // The type a stage's text names: that of its stored value, or the type in
    // force when the value selects none (−1).
    int typeForText(int stage, int typeOfValue) const noexcept {
        return typeOfValue >= 0 ? typeOfValue : typeInForce(stage);
    }

    // A tube code by exact codes 0, 0.001, 0.002; −1 for any other value.
    static int tubeTypeByCode(float v) noexcept;
    // A tube code by ranges: below 0.0005 12AX7, below 0.0015 12AT7, below
    // 0.0025 12AU7 (NaN as 0); −1 from 0.0025 on.
    static int tubeTypeByRange(float v) noexcept;
    // The five tube-stage settings of the general preamp: 1 below 0.3, 2
    // below 0.4, 3 below 0.6, 4 below 0.7, else 5 (v as a double, NaN as 0).
    static int fiveStageSettingOf(float v) noexcept;
    // The low-cut range in Hz of the second stage's type (145, 245, 345).
    static float lowCutRangeOf(int type) noexcept;

    // Once per block: each stage gain moves its smoother's share of the way
    // to its target and goes into the triodes' gain fields.
    void smoothGains() noexcept {
        tubeA.setInputGain(smoothers[0].step(targets[0]));
        tubeB.setInputGain(smoothers[1].step(targets[1]));
        tubeA.setOutputGain(smoothers[2].step(targets[2]));
        tubeB.setOutputGain(smoothers[3].step(targets[3]));
    }

    // The section on out (n <= 4096 frames): low-cut DC blocker, up, FIR 1,
    // triode A, DC blocker, between(up, m), second(up, m), FIR 2, down, the
    // 30 Hz DC blocker. m = 2n frames at the raised rate.
    template <class BetweenTubes, class SecondTube>
    void process(float* out, int32_t n, BetweenTubes&& between, SecondTube&& second) noexcept {
        float* up = oversampled.resize(factor * n);
        const int32_t m = factor * n;
        dcBlock1.processDcBlock(out, out, n);
        AudioUpDn::interleaveUp(out, up, factor, n);
        antiAlias1.process(up, up, m);
        tubeA.processPolynomial(up, up, m);
        dcBlock2.processDcBlock(up, up, m);
        between(up, m);
        second(up, m);
        antiAlias2.process(up, up, m);
        AudioUpDn::interleaveDown(up, out, factor, n);
        dcBlock3.processDcBlock(out, out, n);
    }
    // The same with triode B as the second curve.
    template <class BetweenTubes>
    void process(float* out, int32_t n, BetweenTubes&& between) noexcept {
        process(out, n, between, [this](float* up, int32_t m) { tubeB.processPolynomial(up, up, m); });
    }

private:
    // Written where the types are applied, read by the texts.
    std::array<std::atomic<int>, 2> typeInForce_{};
};

// The texts the preamps share.
namespace preamp_text {

// An equaliser gain in dB of a knob: v × 30 − 15 (v limited to 0..1).
float gainDb(float knob) noexcept;
// "%1.2fdB" of the equaliser gain.
std::wstring decibels(float knob);
// "%1.1f" of v × scale + offset.
std::wstring scaled(float v, float scale, float offset = 0.0f);
// "Tube Type: 12AX7", "… 12AT7" or "… 12AU7".
std::wstring tubeType(int type);
// "Tube Stage: %d".
std::wstring tubeStage(int setting);
// on above 0.5, else off (NaN reads off).
const wchar_t* aboveHalf(float v, const wchar_t* on, const wchar_t* off) noexcept;

}  // namespace preamp_text
