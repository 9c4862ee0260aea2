#include "dsp/pedals/drive/DriveCurve.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kNumerator[3] = {0.0f, 0.5f, -0.141477108f};
constexpr float kDenominator[3] = {0.00118727877f, 0.26020661f, -0.0825595036f};

}  // namespace

void setDriveCurve(AudioNonLinearCurve& curve, float inputGain, float outputGain) noexcept {
    curve.setSymmetricQuadratic(inputGain, outputGain, kNumerator[0], kNumerator[1], kNumerator[2], kDenominator[0],
                                kDenominator[1], kDenominator[2]);
}

void processDriveCurve(const AudioNonLinearCurve& curve, const float* in, float* out, int n) noexcept {
    const float g = curve.inGain, k = curve.outGain;
    const float a0 = curve.c0, a1 = curve.c1, a2 = curve.c2, b0 = curve.d0, b1 = curve.d1, b2 = curve.d2;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        // The same arithmetic as processRationalSymmetric, read below the pole.
        const float a = std::min(std::abs(x) * g, kDriveCurveLimit);
        const float q = ((a2 * a + a1) * a + a0) / ((b2 * a + b1) * a + b0);
        out[i] = (x < 0.0f ? -1.0f : 1.0f) * q * k;
    }
}

void setRationalStage(AudioNonLinearCurve& curve, const RationalStageCurve& record, float inputGain) noexcept {
    curve.setRational(inputGain, 1.0f, record.offset, record.lo, record.hi, record.c0, record.c1, 1.0f, record.d1,
                      record.d2);
}

float decadeGain(double exponent) noexcept { return static_cast<float>(std::pow(10.0, exponent)); }
