/*
 * Multiplies a driven mono signal by a cosine whose frequency an LFO sways. applyParameter turns
 * the knobs into relaxed atomics, and processBlock reads these once per call of its lambda, so a
 * knob change never lands in the middle of that run of samples. The glided carrier frequency and
 * the two phase counters are worked on as locals and written back at the end, so each run
 * continues where the last one stopped.
 */
#include "dsp/pedals/modulation/FxMoogRingModulator.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/ModulationDriveCurve.h"
#include "dsp/pedals/modulation/ModulationGlide.h"

namespace {

// LFO depth 0.16, clipped, 0.1 Hz; −5 dB in; mix 0.5; "LO" at 7.70 Hz.
constexpr float kDefaults[FxMoogRingModulator::kParameterCount] = {0.4f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f};
constexpr float kTwoPi = 6.28318548f;
constexpr double kCarrierGlide = 0.01;

// One segment of a carrier range: scale·P(w) + base Hz.
struct CarrierSegment {
    double scale, base;
};
// Below 0.333, below 0.666 and above, of "LO" then "HI".
constexpr CarrierSegment kSegments[2][3] = {{{1.9, 0.6}, {17.5, 2.5}, {60.0, 20.0}},
                                            {{90.0, 30.0}, {880.0, 120.0}, {3000.0, 1000.0}}};

// "%1.2f" below 10 and "%1.1f" below 100 of `hz`, with the unit after.
std::wstring twoRangeText(double hz, const wchar_t* fine, const wchar_t* coarse) {
    return formatWString(hz < 10.0 ? fine : coarse, hz);
}

}  // namespace

FxMoogRingModulator::FxMoogRingModulator() : ModulationEffect<7>(kParameterCount) {
    setModulationDriveCurve(curve_);
    construct(kDefaults);
}

// Each third of the knob restarts w at 0 with its own scale and base. Scale plus base equals the
// next base (0.6 + 1.9 = 2.5, 2.5 + 17.5 = 20), so the segments join up. A knob of 0.5 on "LO"
// falls in the middle third: w = 3 · (0.5 − 0.333) = 0.501, and the result is 17.5 · P(0.501) +
// 2.5.
float FxMoogRingModulator::carrierOf(float range, float knob) noexcept {
    const double v = limitToUnit(knob);
    const int segment = v < 0.333 ? 0 : (v < 0.666 ? 1 : 2);
    const double start = segment == 0 ? 0.0 : (segment == 1 ? 0.333 : 0.666);
    // w reaches 1.002 at full turn: the law runs a little past its end there.
    const float w = static_cast<float>(3.0 * (v - start));
    const CarrierSegment& s = kSegments[isHighRange(range) ? 1 : 0][segment];
    return static_cast<float>(s.scale * static_cast<double>(PotTaper::lawAt(0, w)) + s.base);
}

void FxMoogRingModulator::applyParameter(int32_t index, float x) {
    const float v = limitToUnit(x);
    switch (index) {
        case kLfoDepth:
            lfoDepth_.store(static_cast<float>(0.4 * static_cast<double>(v)), std::memory_order_relaxed);
            break;
        case kLfoWave:
            // Stored as given: processBlock tests the threshold, and NaN fails that comparison and
            // so gives the clipped wave.
            lfoWave_.store(x, std::memory_order_relaxed);
            break;
        case kLfoRate:
            lfoRate_.store(static_cast<float>(24.9 * static_cast<double>(PotTaper::law(0, v)) + 0.1),
                           std::memory_order_relaxed);
            break;
        case kInputLevel: {
            // Decibels over 20: knob 0 gives −0.25 and a gain of 0.562, knob 1 gives 0.5 and
            // 3.162, and unity lies at one third.
            const float exponent = (15.0f * v - 5.0f) / 20.0f;
            inputLevel_.store(static_cast<float>(std::pow(10.0, static_cast<double>(exponent))),
                              std::memory_order_relaxed);
            break;
        }
        case kMix:
            mix_.store(v, std::memory_order_relaxed);
            break;
        case kRange:
            range_.store(x, std::memory_order_relaxed);
            // The carrier case reads range_, so the new range has to be stored first. The knob
            // keeps its value and only the frequency is worked out again.
            setParameter(kCarrier, stored(kCarrier));
            break;
        case kCarrier:
            carrierTarget_.store(carrierOf(range_.load(std::memory_order_relaxed), x), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void FxMoogRingModulator::prepare() {
    highPass_.hpCoeff = modulationDriveHighPass(sharedSampleRate());
}

std::wstring FxMoogRingModulator::getParameterText(int32_t index) {
    switch (index) {
        case kLfoWave: {
            // Only exactly 0 (or NaN) reads "Square", though the LFO is clipped up to 0.5.
            const float wave = getParameter(index);
            return wave == 0.0f || std::isnan(wave) ? L"Square" : L"Sin";
        }
        case kLfoRate:
            return twoRangeText(lfoRate(), L"%1.2fHz", L"%1.1fHz");
        case kRange:
            return isHighRange(getParameter(index)) ? L"HI" : L"LO";
        case kCarrier: {
            const double hz = carrierTarget();
            // Precision falls as the frequency rises: 7.70 reads "7.70Hz", 381.47 reads "381Hz"
            // and 1500 reads "1.50KHz".
            if (hz < 100.0)
                return twoRangeText(hz, L"%1.2fHz", L"%1.1fHz");
            if (hz < 1000.0)
                return formatWString(L"%1.0fHz", hz);
            return formatWString(L"%1.2fKHz", hz / 1000.0);
        }
        default:
            return ModulationEffect<7>::getParameterText(index);
    }
}

void FxMoogRingModulator::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        // The drive stage works on the input channel in place.
        float* x = in[0];
        float* y = out[0];
        runModulationDrive(x, n, inputLevel_.load(std::memory_order_relaxed), highPass_, curve_);

        const float fs = sharedSampleRate();
        const float mix = mix_.load(std::memory_order_relaxed);
        const float target = carrierTarget_.load(std::memory_order_relaxed);
        const float depth = lfoDepth_.load(std::memory_order_relaxed);
        const bool sine = lfoWave_.load(std::memory_order_relaxed) > 0.5f;
        const float lfoRate = lfoRate_.load(std::memory_order_relaxed);
        const float lfoStep = lfoRate * kTwoPi;
        float current = carrier_;
        int32_t carrierCounter = carrierCounter_, lfoCounter = lfoCounter_;
        for (int32_t i = 0; i < n; ++i) {
            const float c = std::cos(static_cast<float>(lfoCounter) * lfoStep / fs);
            // The gain of 4 saturates wherever |c| reaches 0.25, which leaves steep but continuous
            // edges.
            float lfo = sine ? c : std::clamp(4.0f * c, -1.0f, 1.0f);
            // A factor around 1: depth 0.16 swings the target between 0.84 and 1.16 times its
            // value.
            lfo = depth * lfo + 1.0f;
            // At 0.1 Hz and 48 kHz the counter restarts after about 480000 samples, still small
            // enough for a float to hold exactly.
            if (static_cast<float>(++lfoCounter) * lfoRate >= fs)
                lfoCounter = 0;
            // Gliding after the LFO also smooths the edges of the clipped wave.
            current = glideStep(current, lfo * target, kCarrierGlide);
            const float carrier = std::cos(static_cast<float>(carrierCounter) * kTwoPi * current / fs);
            if (static_cast<float>(++carrierCounter) * current >= fs)
                carrierCounter = 0;
            y[i] = mix * x[i] * carrier + (1.0f - mix) * x[i];
        }
        carrier_ = current;
        carrierCounter_ = carrierCounter;
        lfoCounter_ = lfoCounter;
        if (channels > 1)
            copyChannels(in + 1, out + 1, n, channels - 1);
    });
}
