/*
 * Runs a compressor or limiter whose threshold and ratio both come from one knob, and measures its
 * own output for the page. The setters publish derived values through relaxed atomics, which
 * processChain loads once per block; it keeps the envelope, glides and meter window in locals and
 * writes them back at the end. In the other direction it publishes the output level and the last
 * total gain, which getMeterValue turns into readings.
 */
#include "dsp/pedals/dynamics/fxLA2ACompVesk.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// The page's two output meters read the level 10 dB and 4 dB hotter.
constexpr float kOutputMeterOffsetDb[] = {10.0f, 0.0f, 4.0f};
constexpr float kOutputMeterSmoothing = 0.4f;
constexpr float kReductionMeterSmoothing = 0.6f;

// The meter selector's bands, for its setter and its text alike.
int32_t meterModeOf(float value) noexcept {
    const float v = limitToUnit(value);
    return v < 0.3f ? 0 : (v < 0.7f ? 1 : 2);
}

// A value of exactly 0.5 already counts as limiting.
bool limitOn(float limitSwitch) noexcept { return !(limitToUnit(limitSwitch) < 0.5f); }

}  // namespace

fxLA2AComp::fxLA2AComp() : CompressorPedal<4>({0.0f, 0.0f, 0.5f, 0.0f}) {
    // Peak reduction goes first, while limitSwitch_ still holds 0, and gives ratio 2·0.5 + 1 = 2.
    // The compress/limit entry then derives threshold and ratio once more from the stored knob.
    reapply(std::array{kPeakReduction, kMeterSelector, kCompressLimit, kGain});
    // The base constructor cannot reach this prepare.
    prepare();
}

// Threshold, ratio and gain do not depend on the sample rate, so a rate change needs just the time
// coefficients again.
void fxLA2AComp::prepare() {
    setAttackTime(kAttackTime);
    setReleaseTime(kFastReleaseTime);
    slowReleaseTime_.store(kSlowReleaseTime, std::memory_order_relaxed);
    slowReleaseCoef_.store(compressorTimeCoefficient(kSlowReleaseTime, sharedSampleRate()), std::memory_order_relaxed);
}

void fxLA2AComp::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kMeterSelector:
            meterMode_.store(meterModeOf(value), std::memory_order_relaxed);
            break;
        case kCompressLimit:
            // Stored before the call below, because applyPeakReduction reads the switch to choose
            // the ratio.
            limitSwitch_.store(value, std::memory_order_relaxed);
            applyPeakReduction(storedValue(kPeakReduction));
            break;
        case kPeakReduction:
            applyPeakReduction(value);
            break;
        default:
            // The knob is the exponent: 0 gives gain 1 (0 dB), 0.5 about 3.16 (10 dB) and 1 gives
            // 10 (20 dB).
            outputGain_.store(static_cast<float>(std::pow(10.0, static_cast<double>(limitToUnit(value)))),
                              std::memory_order_relaxed);
            break;
    }
}

void fxLA2AComp::applyPeakReduction(float value) noexcept {
    const float v = limitToUnit(value);
    // Comes to −40·v dB: 0.5 gives −20 dB, which is 0.1 as the linear threshold.
    const float db = (1.0f - v) * 40.0f - 40.0f;
    thresholdDb_.store(db, std::memory_order_relaxed);
    thresholdLin_.store(std::pow(10.0f, db / 20.0f), std::memory_order_relaxed);
    const bool limit = limitOn(limitSwitch_.load(std::memory_order_relaxed));
    // At v = 0.5 the ratio is 2 when compressing and 95 when limiting.
    ratio_.store(limit ? 10.0f * v + 90.0f : 2.0f * v + 1.0f, std::memory_order_relaxed);
}

std::wstring fxLA2AComp::getParameterText(int32_t index) {
    // The words follow what the setter reads at each index.
    if (index == kMeterSelector) {
        // In the order of meterModeOf's results, 0 to 2, which index this table directly.
        static const wchar_t* const kWords[] = {L"Output +10", L"GR", L"Output +4"};
        return kWords[meterModeOf(storedValue(kMeterSelector))];
    }
    if (index == kCompressLimit)
        return limitOn(storedValue(kCompressLimit)) ? L"LIMIT" : L"COMPRESS";
    return CompressorPedal<4>::getParameterText(index);
}

bool fxLA2AComp::getMeterValue(int32_t index, uint8_t* destination, int32_t size) {
    // The kind check has to turn away every index past 2, as index goes straight into the
    // three-entry kOutputMeterOffsetDb below.
    if (compressorMeterKind(index) == 0 || !meterDestinationFits(destination, size))
        return false;
    if (index != 1) {
        const float db = outputMeterDb_.load(std::memory_order_relaxed) - kOutputMeterOffsetDb[index];
        return writeMeterReading(destination, size, levelMeterDb(db));
    }
    // A bypassed or new instance has a total gain of 0: read at the floor,
    // so the smoothed value never meets log10(0) and stays finite.
    const float total = totalGain_.load(std::memory_order_relaxed);
    const float floored = total > kDetectorSilentEnvelope ? total : kDetectorSilentEnvelope;
    float gr = grMeterDb_.load(std::memory_order_relaxed);
    // From 0, a total gain of 0.5 (−6.02 dB) reads about −3.61 dB on the first call and −5.06 dB
    // on the second.
    gr = gr + (20.0f * std::log10(floored) - gr) * kReductionMeterSmoothing;
    grMeterDb_.store(gr, std::memory_order_relaxed);
    // The smoothed value was stored unclamped; the clamp and the change of sign shape just this
    // reading, so a total gain above 1 shows as 0.
    return writeMeterReading(destination, size, -std::clamp(gr, kReductionMeterLowDb, 0.0f));
}

void fxLA2AComp::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float fastRelease = releaseCoef();
    const float slowRelease = slowReleaseCoef_.load(std::memory_order_relaxed);
    const double slope = reductionSlope(ratio_.load(std::memory_order_relaxed));
    const double window = meterWindowLength();
    DecibelDetector detector = detector_;
    float output = smoothedOutput_;
    float releaseSwitch = releaseSwitch_;
    MeterWindow meter = meterWindow_;
    float peak = meterPeak_;
    // The published level is also the smoothing state, so it is loaded here to carry on from the
    // last window.
    float meterDb = outputMeterDb_.load(std::memory_order_relaxed);
    float total = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        output = glideStep(output, outputGain);
        detector.smoothedThresholdDb = glideStep(detector.smoothedThresholdDb, thresholdDb);
        float e = detector.envelope;
        // releaseSwitch still holds half the previous envelope: with e = 0.8 it is 0.4, so the
        // fast coefficient applies. At e = 0 the slow one is chosen, but the product is 0 either
        // way.
        e = e - e * (e > releaseSwitch ? fastRelease : slowRelease);
        e = attackPeak(e, x, attack);
        releaseSwitch = e * 0.5f;
        // computeGain takes no envelope argument, so the new one must be in the detector before
        // the call.
        detector.envelope = e;
        total = output * detector.computeGain(thresholdDb, slope);
        out[i] = total * x;
        if (meter.measures(window)) {
            peak = std::max(peak, std::fabs(out[i]));
        } else {
            peak = std::max(peak, kDetectorSilentEnvelope);
            // A peak of 0.5 is −6.02 dB; from a meter at 0 dB, one window moves it to about −2.41
            // dB. The sample that closes the window is not part of the peak.
            meterDb = meterDb + (20.0f * std::log10(peak) - meterDb) * kOutputMeterSmoothing;
            outputMeterDb_.store(meterDb, std::memory_order_relaxed);
            peak = kDetectorSilentEnvelope;
        }
    }
    detector_ = detector;
    smoothedOutput_ = output;
    releaseSwitch_ = releaseSwitch;
    meterWindow_ = meter;
    meterPeak_ = peak;
    totalGain_.store(total, std::memory_order_relaxed);
}
