#pragma once

#include <cstdint>

#include "dsp/amps/AmpOversampling.h"
#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/UnitRange.h"

// The 12AX7 record of the curve library, the triode behind the tube stages
// of the fixed guitar models.
inline constexpr int kTriodeCurve = 0;

// Fixes one tube stage of a model at construction: the operating point
// first, because selecting the curve re-zeroes it there (silence stays
// silence), then the drive into the stage and unit output gain.
inline void fixTriodeStage(AudioNonLinearCurve& stage, float drive, float offset) noexcept {
    stage.setOffset(offset);
    stage.selectCurve(kTriodeCurve);
    stage.setInputGain(drive);
    stage.setOutputGain(1.0f);
}

// Writes one tube stage on the 12AX7 curve in full: drive, unit output gain,
// operating point, clamps and the raw coefficients, re-zeroed at the
// operating point. A switch that moves a stage writes it so on every change:
// c0 is always corrected from the raw record (never again from a corrected
// one, which could drift in the last bit), and a field another block wrote
// directly is restored. The result equals fixTriodeStage's, field for field.
inline void writeTriodeStage(AudioNonLinearCurve& stage, float drive, float offset) noexcept {
    const float* r = AudioNonLinearCurve::kCurves[kTriodeCurve];
    stage.setCurve(drive, 1.0f, offset, r[5], r[6], r[0], r[1], r[2], r[3], r[4]);
    stage.curveRecord = r;
}

// The tap count of a cabinet whose response length follows the rate:
// taps × fs / 44100, in double and truncated (512 taps give 557 at 48000,
// exactly 1024 at 88200 and 1114 at 96000).
inline int cabinetTapsAtRate(double rate, int tapsAt44100) noexcept {
    return static_cast<int>(rate * tapsAt44100 / 44100.0);
}

// The cabinet lengths of the models that hold theirs as a rule of the rate,
// for a description's function pointer: fixed, or following the rate.
template <int Taps>
int cabinetTapsFixed(double) noexcept {
    return Taps;
}
template <int Taps>
int cabinetTapsFollowingRate(double rate) noexcept {
    return cabinetTapsAtRate(rate, Taps);
}

// The last step of a model whose level is its own (set per rate or by a
// channel switch) rather than the frame's fixed output gain: the gain is read
// once at the start of the chain and multiplied in here.
inline void applyModelGain(float* out, int32_t n, float gain) noexcept {
    for (int32_t i = 0; i < n; ++i)
        out[i] *= gain;
}

// The gain of a cut-and-boost EQ knob: −15 dB at 0, flat at 0.5, +15 dB at 1,
// the knob limited to 0..1 (NaN as 0) here, where it becomes a gain.
inline float eqKnobGainDb(float v) noexcept { return 30.0f * limitToUnit(v) - 15.0f; }

// The operating points of the two-stage high-gain preamps on the 12AX7
// curve, the JCM800's: the first stage, then the second. With the curve's
// clamps and coefficients they are the high-gain pair that the ENGL and
// Bogner models drive, each with its own input gains.
inline constexpr float kHighGainStage1Offset = 0.123f;
inline constexpr float kHighGainStage2Offset = 0.12f;

// The oversampled section of the two-stage preamps: out (n ≤ kMaxFxFrames
// base-rate samples) up-sampled into the section's buffer, the first FIR, the
// first stage, the DC blocker at the raised rate, the model's own inter-stage
// step on the raised buffer (interStage(buffer, raisedLength)), the second
// stage, the second FIR, and down-sampled back into out.
template <typename InterStage>
void processTwoTubeStages(AmpOversampling& os, AudioNonLinearCurve& tube1, FiltOnePole& dcBlock,
                          AudioNonLinearCurve& tube2, float* out, int32_t n, InterStage&& interStage) noexcept {
    float* up = os.buffer(n);
    const int32_t m = os.raised(n);
    os.up(out, up, n);
    os.antiAlias1.process(up, up, m);
    tube1.processPolynomial(up, up, m);
    dcBlock.processDcBlock(up, up, m);
    interStage(up, m);
    tube2.processPolynomial(up, up, m);
    os.antiAlias2.process(up, up, m);
    os.down(up, out, n);
}
