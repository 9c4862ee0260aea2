#include "dsp/pedals/dynamics/FxCompRack.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// The ratio switch: each position up to its bound (exclusive), the last from
// 0.0045 on. The step codes 0, 0.001 … 0.005 sit in the middle of their bands.
struct RatioStep {
    double below;
    float ratio;
    const wchar_t* text;
};
constexpr RatioStep kRatioSteps[] = {
    {0.0005, 1.0f, L"1"}, {0.0015, 4.0f, L"4"}, {0.0025, 8.0f, L"8"}, {0.0035, 12.0f, L"12"}, {0.0045, 20.0f, L"20"},
};
constexpr RatioStep kRatioAll{0.0, 50.0f, L"ALL"};

const RatioStep& ratioStepOf(float value) noexcept {
    const double v = limitToUnit(value);
    for (const RatioStep& step : kRatioSteps)
        if (v < step.below)
            return step;
    return kRatioAll;
}

int32_t meterModeOf(float value) noexcept {
    const double v = limitToUnit(value);
    return v < 0.05 ? 0 : (v < 0.15 ? 1 : 2);
}

// A time knob turned toward fast: (1 − v)·span + shortest, in ms.
float reversedTimeSeconds(float value, float spanMs, float shortestMs) noexcept {
    return ((1.0f - limitToUnit(value)) * spanMs + shortestMs) / 1000.0f;
}

// −15 to +15 dB.
float rackGain(float value) noexcept {
    return static_cast<float>(std::pow(10.0, (30.0 * limitToUnit(value) - 15.0) / 20.0));
}

}  // namespace

FxCompRack::FxCompRack() : CompressorPedal<7>({0.001f, 0.5f, 0.5f, 0.8f, 0.5f, 0.5f, 0.1f}) {
    reapply(std::array{kRatio, kAttack, kRelease, kThreshold, kInputGain, kOutputGain, kMeterSelector});
}

void FxCompRack::prepare() { reapply(std::array{kAttack, kRelease}); }

void FxCompRack::apply(int32_t index, float value) noexcept {
    switch (index) {
        case kRatio:
            ratio_.store(ratioStepOf(value).ratio, std::memory_order_relaxed);
            break;
        case kAttack:
            setAttackTime(reversedTimeSeconds(value, 79.8f, 0.2f));
            break;
        case kRelease:
            setReleaseTime(reversedTimeSeconds(value, 1050.0f, 50.0f));
            break;
        case kThreshold: {
            const float db = 60.0f * limitToUnit(value) - 60.0f;
            thresholdDb_.store(db, std::memory_order_relaxed);
            thresholdLin_.store(std::pow(10.0f, db / 20.0f), std::memory_order_relaxed);
            break;
        }
        case kInputGain:
            inputGain_.store(rackGain(value), std::memory_order_relaxed);
            break;
        case kOutputGain:
            outputGain_.store(rackGain(value), std::memory_order_relaxed);
            break;
        default:
            meterMode_.store(meterModeOf(value), std::memory_order_relaxed);
            break;
    }
}

std::wstring FxCompRack::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return std::wstring();
    const float value = storedValue(index);
    switch (index) {
        case kRatio:
            return ratioStepOf(value).text;
        case kAttack:
        case kRelease:
            return formatWString(L"%1.1f", static_cast<double>(8.0f * limitToUnit(value) + 1.0f));
        case kThreshold: {
            // The page shows the dB of the value in double: −11.9999993 at 0.8
            // falls in the whole-dB form and reads "-12dB".
            const double db = 60.0 * static_cast<double>(limitToUnit(value)) - 60.0;
            if (db == 0.0)
                return L"-0.0dB";
            return formatWString(db > -10.0 ? L"%1.1fdB" : L"%1.0fdB", db);
        }
        case kMeterSelector: {
            static const wchar_t* const kWords[] = {L"Preamp", L"GR", L"Output"};
            return kWords[meterModeOf(value)];
        }
        default:
            return CompressorPedal<7>::getParameterText(index);
    }
}

bool FxCompRack::getMeterValue(int32_t index, uint8_t* destination, int32_t size) {
    switch (index) {
        case 0:
            return writeMeterReading(destination, size, levelMeterDb(inputMeterDb_.load(std::memory_order_relaxed)));
        case 1: {
            const float db = 20.0f * std::log10(totalGain_.load(std::memory_order_relaxed));
            return writeMeterReading(destination, size, std::clamp(db, kReductionMeterLowDb, 0.0f));
        }
        case 2:
            return writeMeterReading(destination, size, levelMeterDb(outputMeterDb_.load(std::memory_order_relaxed)));
        default:
            return false;
    }
}

void FxCompRack::processChain(float* in, float* out, int32_t n) noexcept {
    const float thresholdDb = thresholdDb_.load(std::memory_order_relaxed);
    const float outputGain = outputGain_.load(std::memory_order_relaxed);
    const float inputGain = inputGain_.load(std::memory_order_relaxed);
    const float attack = attackCoef();
    const float release = releaseCoef();
    const double slope = reductionSlope(ratio_.load(std::memory_order_relaxed));
    const double window = meterWindowLength();
    DecibelDetector detector = detector_;
    float output = smoothedOutput_;
    MeterWindow meter = meterWindow_;
    float inputPeak = inputPeak_, outputPeak = outputPeak_;
    float total = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        const float gained = inputGain * x;
        output = glideStep(output, outputGain);
        total = output * detector.step(gained, thresholdDb, attack, release, slope);
        out[i] = gained * total;
        if (meter.measures(window)) {
            inputPeak = std::max(inputPeak, std::fabs(x));
            outputPeak = std::max(outputPeak, std::fabs(out[i]));
        } else {
            // Unsmoothed: a silent window reads −inf, which the meter read
            // shows at its floor.
            inputMeterDb_.store(20.0f * std::log10(inputPeak), std::memory_order_relaxed);
            outputMeterDb_.store(20.0f * std::log10(outputPeak), std::memory_order_relaxed);
            inputPeak = 0.0f;
            outputPeak = 0.0f;
        }
    }
    detector_ = detector;
    smoothedOutput_ = output;
    meterWindow_ = meter;
    inputPeak_ = inputPeak;
    outputPeak_ = outputPeak;
    totalGain_.store(total, std::memory_order_relaxed);
}
