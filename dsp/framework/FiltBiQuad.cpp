/*
 * Turns filter settings into the five coefficients of a second-order section and runs blocks of
 * samples through them. The designs compute normalised values and end in commitDesign, which
 * either writes the active and committed copies together or refuses and writes neither. process
 * reads the active copy and carries s1 and s2 from call to call, so a redesign between blocks
 * takes effect without clearing the signal's history. The smoothed peak needs two steps:
 * preparePeak stores the frequency terms, then repeated setPeakSmoothed calls move the gain and
 * redesign from those terms.
 */
#include "dsp/framework/FiltBiQuad.h"

#include <cmath>
#include <numbers>

#include "dsp/framework/FilterConstants.h"

namespace {

bool finite(float v) noexcept { return std::isfinite(v); }

// A = 10^(dB/40), in single precision like every cookbook design here.
float amplitudeOf(float gainDb) noexcept { return std::pow(10.0f, gainDb / 40.0f); }

// w0 of a design frequency already limited below Nyquist.
float omegaOf(float freq) noexcept {
    // A request of 30000 Hz at 48000 Hz is limited to 23952 Hz and gives w0 = 3.1353, just under
    // π, so its sine stays positive.
    const float fs = LibCommon::sharedSampleRate();
    return kTwoPiFloat * limitDesignFrequency(freq, fs) / fs;
}

}  // namespace

bool FiltBiQuad::commitDesign(double nb0, double nb1, double nb2, double na1, double na2) noexcept {
    // The check runs on the narrowed floats because a finite double can become infinite as a
    // float.
    const float c[5] = {static_cast<float>(nb0), static_cast<float>(nb1), static_cast<float>(nb2),
                        static_cast<float>(na1), static_cast<float>(na2)};
    // All five values are tested before the first write, so a refusal cannot leave a mix of old
    // and new coefficients.
    for (float v : c)
        if (!finite(v))
            return false;
    a0 = 1.0f;
    b0 = committedB0 = c[0];
    b1 = committedB1 = c[1];
    b2 = committedB2 = c[2];
    a1 = committedA1 = c[3];
    a2 = committedA2 = c[4];
    return true;
}

bool FiltBiQuad::designPeakFromTerms(float gainDb, float al, float cw) noexcept {
    const float a = amplitudeOf(gainDb);
    // At 0 dB a is 1, so numerator and denominator match and the section passes the signal
    // unchanged. A gain so extreme that a overflows or reaches zero ends in a non-finite
    // coefficient for any al above zero, and commitDesign refuses it.
    const float norm = 1.0f + al / a;
    return commitDesign((1.0f + al * a) / norm, -2.0f * cw / norm, (1.0f - al * a) / norm, -2.0f * cw / norm,
                        (1.0f - al / a) / norm);
}

bool FiltBiQuad::setPeak(float gainDb, float freq, float q) {
    if (!finite(gainDb) || !finite(freq) || !finite(q) || !(q > 0.0f))
        return false;
    const float w = omegaOf(freq);
    return designPeakFromTerms(gainDb, std::sin(w) / (2.0f * q), std::cos(w));
}

// Keeps the terms for the sample rate of this call, so a rate change needs another call before the
// next setPeakSmoothed. currentPeakGainDb is left alone, so a glide continues across a frequency
// change.
bool FiltBiQuad::preparePeak(float freq, float q) {
    if (!finite(freq) || !finite(q) || !(q > 0.0f))
        return false;
    const float w = omegaOf(freq);
    w0 = w;
    alpha = std::sin(w) / (2.0f * q);
    cosW0 = std::cos(w);
    return true;
}

bool FiltBiQuad::setPeakSmoothed(float targetGainDb) {
    // A non-finite target would stay in the glide for good.
    if (!finite(targetGainDb))
        return false;
    // From 0 dB toward 6 dB the first call gives 0.06 and the second 0.1194. The glide's speed
    // therefore follows how often the owner calls, not the number of samples.
    const float gain = currentPeakGainDb + 0.01f * (targetGainDb - currentPeakGainDb);
    if (!designPeakFromTerms(gain, alpha, cosW0))
        return false;
    // Stored after the design is accepted, so the gain and the coefficients stay in step when a
    // design is refused.
    currentPeakGainDb = gain;
    return true;
}

bool FiltBiQuad::setLowPass(float gainDb, float freq, float q) {
    if (!finite(gainDb) || !finite(freq) || !finite(q) || !(q > 0.0f))
        return false;
    const float w = omegaOf(freq);
    const float cw = std::cos(w);
    const float al = std::sin(w) / (2.0f * q);
    const float a = amplitudeOf(gainDb);
    const float norm = 1.0f + al;
    // The outer two coefficients are equal and the middle one is twice as large, which makes the
    // gain at DC exactly a: 12 dB gives a = 1.995, about 6 dB.
    const float edge = a * (1.0f - cw) / 2.0f / norm;
    return commitDesign(edge, a * (1.0f - cw) / norm, edge, -2.0f * cw / norm, (1.0f - al) / norm);
}

bool FiltBiQuad::setHighPass(float gainDb, float freq, float q) {
    if (!finite(gainDb) || !finite(freq) || !finite(q) || !(q > 0.0f))
        return false;
    const float w = omegaOf(freq);
    const float cw = std::cos(w);
    const float al = std::sin(w) / (2.0f * q);
    const float a = amplitudeOf(gainDb);
    const float norm = 1.0f + al;
    // The numerator sums to zero, which blocks DC, while the gain at Nyquist comes to a.
    const float edge = a * (1.0f + cw) / 2.0f / norm;
    return commitDesign(edge, -a * (1.0f + cw) / norm, edge, -2.0f * cw / norm, (1.0f - al) / norm);
}

bool FiltBiQuad::setBandPass(float gainDb, float freq, float q) {
    if (!finite(gainDb) || !finite(freq) || !finite(q) || !(q > 0.0f))
        return false;
    const float w = omegaOf(freq);
    const float cw = std::cos(w);
    const float al = std::sin(w) / (2.0f * q);
    const float a = amplitudeOf(gainDb);
    const float norm = 1.0f + al;
    // Opposite outer coefficients with a zero between them cancel DC and Nyquist. The gain at the
    // centre is a whatever q is, so q changes the width alone.
    return commitDesign(a * al / norm, 0.0f, -a * al / norm, -2.0f * cw / norm, (1.0f - al) / norm);
}

bool FiltBiQuad::setLowShelf(float gainDb, float freq, float slopeTimesFour) {
    if (!finite(gainDb) || !finite(freq) || !finite(slopeTimesFour))
        return false;
    const float w = omegaOf(freq);
    const float cw = std::cos(w);
    const float a = amplitudeOf(gainDb);
    // An argument of 4 gives s = 1, where the root is √2 for any gain. An argument of 0 makes 1/s
    // infinite, which turns into NaN in the quotients and is refused.
    const float s = slopeTimesFour * 0.25f;
    // A slope that makes the root's argument negative comes out NaN and is refused below.
    const float al = std::sin(w) / 2.0f * std::sqrt((1.0f / s - 1.0f) * (a + 1.0f / a) + 2.0f);
    const float k = 2.0f * std::sqrt(a) * al;
    const float norm = (a + 1.0f) + (a - 1.0f) * cw + k;
    // The gain is a² at DC and 1 at Nyquist, so a shelf reaches its full dB: +6 dB gives a =
    // 1.4125 and a DC gain of 1.995.
    return commitDesign(a * ((a + 1.0f) - (a - 1.0f) * cw + k) / norm, 2.0f * a * ((a - 1.0f) - (a + 1.0f) * cw) / norm,
                        a * ((a + 1.0f) - (a - 1.0f) * cw - k) / norm, -2.0f * ((a - 1.0f) + (a + 1.0f) * cw) / norm,
                        ((a + 1.0f) + (a - 1.0f) * cw - k) / norm);
}

bool FiltBiQuad::setHighShelf(float gainDb, float freq, float slopeTimesFour) {
    if (!finite(gainDb) || !finite(freq) || !finite(slopeTimesFour))
        return false;
    const float w = omegaOf(freq);
    const float cw = std::cos(w);
    const float a = amplitudeOf(gainDb);
    const float s = slopeTimesFour * 0.25f;
    const float al = std::sin(w) / 2.0f * std::sqrt((1.0f / s - 1.0f) * (a + 1.0f / a) + 2.0f);
    const float k = 2.0f * std::sqrt(a) * al;
    const float norm = (a + 1.0f) - (a - 1.0f) * cw + k;
    // Mirror of the low shelf: the gain is 1 at DC and a² at Nyquist.
    return commitDesign(a * ((a + 1.0f) + (a - 1.0f) * cw + k) / norm, -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cw) / norm,
                        a * ((a + 1.0f) + (a - 1.0f) * cw - k) / norm, 2.0f * ((a - 1.0f) - (a + 1.0f) * cw) / norm,
                        ((a + 1.0f) - (a - 1.0f) * cw - k) / norm);
}

bool FiltBiQuad::setShelfFromGains(double lowGainLinear, double highGainLinear, double freq) {
    if (!std::isfinite(lowGainLinear) || !std::isfinite(highGainLinear) || !std::isfinite(freq))
        return false;
    const double gL = lowGainLinear, gH = highGainLinear;
    const double fs = LibCommon::sharedSampleRate();
    const double f = std::clamp(freq, 0.0, static_cast<double>(kDesignNyquistFraction) * fs);
    // Bilinear first-order shelf: DC gain gL, Nyquist gain gH.
    const double g = std::sqrt(gL * gH);
    const double sum = gH * gH + gL * gL;
    const double den = sum - 2.0 * g * g;
    double h = 0.0;
    // With both gains 2, den is 0 and h stays 0; pole and zero then cancel and leave a flat gain
    // of 2.
    if (den != 0.0) {
        const double m = (gH * gH - gL * gL) / den;
        const double sign = m > 0.0 ? 1.0 : (m < 0.0 ? -1.0 : 0.0);
        // The sign picks the smaller of two reciprocal roots, which keeps h within ±1. For gains 1
        // and 2, m = 3 and h = 3 − √8 = 0.1716.
        h = m - sign * std::sqrt(m * m - 1.0);
    }
    const double l = (h * (gL + gH) + (gL - gH)) / 2.0;
    const double mm = (gL + gH + h * (gL - gH)) / 2.0;
    const double phi = std::numbers::pi * f / fs / 2.0;
    const double u = std::sin(phi - std::numbers::pi / 4.0) / std::sin(phi + std::numbers::pi / 4.0);
    const double d = u * h + 1.0;
    // The DC gain is (l + mm)/(1 + h) and the Nyquist gain (mm − l)/(1 − h), both independent of
    // u. For gains 1 and 2, l = −0.2426 and mm = 1.4142 give back 1 and 2.
    return commitDesign((u * l + mm) / d, (u * mm + l) / d, 0.0, (u + h) / d, 0.0);
}

bool FiltBiQuad::setCoefficients(float nb0, float nb1, float nb2, float na1, float na2) {
    return commitDesign(nb0, nb1, nb2, na1, na2);
}

void FiltBiQuad::commitCoefficients() noexcept {
    committedB0 = b0;
    committedB1 = b1;
    committedB2 = b2;
    committedA1 = a1;
    committedA2 = a2;
}

// The prepared peak terms and currentPeakGainDb survive, so a later setPeakSmoothed resumes from
// the last gain.
void FiltBiQuad::reset() noexcept {
    a0 = 1.0f;
    b0 = committedB0 = 1.0f;
    b1 = committedB1 = 0.0f;
    b2 = committedB2 = 0.0f;
    a1 = committedA1 = 0.0f;
    a2 = committedA2 = 0.0f;
    clearState();
}

void FiltBiQuad::clearState() noexcept {
    state0 = s1 = s2 = 0.0;
    work1.clear();
}

void FiltBiQuad::process(const float* in, float* out, int n) noexcept {
    if (n <= 0)
        return;
    const float c0 = b0, c1 = b1, c2 = b2, d1 = a1, d2 = a2;
    double z1 = s1, z2 = s2;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        // Keep this arithmetic identical to step and Lanes::step, since the cascade helpers
        // promise bit-equal results. x is read before out[i] is written, which permits in-place
        // use.
        const float y = static_cast<float>(static_cast<double>(c0 * x) + z1);
        // Uses z2 from the previous sample, so it must come before z2 is updated.
        z1 = static_cast<double>(c1 * x) - static_cast<double>(d1 * y) + z2;
        z2 = static_cast<double>(c2 * x) - static_cast<double>(d2 * y);
        out[i] = y;
    }
    s1 = z1;
    s2 = z2;
}

void FiltBiQuad::processBlock(const float* in, float* out, int n) noexcept { process(in, out, n); }
