/*
 * Fills curve records and runs two of the drive clippers sample by sample. processDriveCurve reads
 * the gains and coefficients that setDriveCurve stored, so the setter has to come first. The
 * asymmetric clipper needs no record: it picks one of two constant sets. Neither loop carries
 * state from one sample to the next.
 */
#include "dsp/pedals/drive/DriveCurve.h"

#include <algorithm>
#include <cmath>

void setDriveCurve(AudioNonLinearCurve& curve, float inputGain, float outputGain) noexcept {
    setDriveCurve(curve, kDriveCurve, inputGain, outputGain);
}

void setDriveCurve(AudioNonLinearCurve& curve, const DriveCurveRecord& r, float inputGain,
                   float outputGain) noexcept {
    curve.setSymmetricQuadratic(inputGain, outputGain, r.c0, r.c1, r.c2, r.d0, r.d1, r.d2);
}

void processDriveCurve(const AudioNonLinearCurve& curve, const float* in, float* out, int n) noexcept {
    // Local copies, because a write through out could alias the record's floats and force a reload
    // for each sample.
    const float g = curve.inGain, k = curve.outGain;
    const float a0 = curve.c0, a1 = curve.c1, a2 = curve.c2, b0 = curve.d0, b1 = curve.d1, b2 = curve.d2;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        // The same arithmetic as processRationalSymmetric, read below the pole.
        const float a = std::min(std::abs(x) * g, kDriveCurveLimit);
        // With x = −2 and an input gain of 10, a is held at 3 instead of 20, q is 0.2267/0.03877 ≈
        // 5.85, and the sign makes the output −5.85·k.
        const float q = ((a2 * a + a1) * a + a0) / ((b2 * a + b1) * a + b0);
        out[i] = (x < 0.0f ? -1.0f : 1.0f) * q * k;
    }
}

void setRationalStage(AudioNonLinearCurve& curve, const RationalStageCurve& record, float inputGain) noexcept {
    curve.setRational(inputGain, 1.0f, record.offset, record.lo, record.hi, record.c0, record.c1, 1.0f, record.d1,
                      record.d2);
}

float decadeGain(double exponent) noexcept { return static_cast<float>(std::pow(10.0, exponent)); }

namespace {

const AsymmetricClipRecord& recordOf(AsymmetricClipSet set) noexcept {
    return set == AsymmetricClipSet::two ? kAsymmetricClipSet2 : kAsymmetricClipSet1;
}

}  // namespace

void applyAsymmetricClip(float* x, int n, AsymmetricClipSet set) noexcept {
    const AsymmetricClipRecord& r = recordOf(set);
    for (int i = 0; i < n; ++i) {
        const float u = std::clamp(x[i], -1.0f, 1.0f);
        const float u2 = u * u;
        const float u3 = u2 * u;
        float y;
        // For set 1, u = 0.01 takes the first cubic: −0.016708/0.0019037 ≈ −8.78, which the lower
        // limit then raises to −1.5114557.
        if (static_cast<double>(u) >= -0.0178)
            y = (r.p3 * u3 - (r.p2 * u2 + r.p1 * u + r.p0)) / (u3 + 0.3452147f * u2 + 0.031581562f * u + 0.0015523516f);
        else
            y = (r.q3 * u3 + r.q2 * u2 + r.q1 * u + r.q0) / (u3 + 0.06514285f * u2 + 0.0014031287f * u + 9.738695e-6f);
        if (static_cast<double>(y) > 0.96146929233696)
            y = 0.9614693f;
        if (static_cast<double>(y) < -1.51145562397485)
            y = -1.5114557f;
        x[i] = y;
    }
}
