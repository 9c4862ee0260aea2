/*
 * Runs one channel through a single modulated delay tap. The knobs are converted to rate, depth
 * and wet targets held in atomics, and each run hands a snapshot of them to the delay line
 * together with the glides, which persist between calls.
 */
#include "dsp/pedals/modulation/FxVibrato.h"

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr float kDefaults[FxVibrato::kParameterCount] = {0.2f, 0.7f, 0.5f};
constexpr int32_t kRateDependent[] = {FxVibrato::kRate, FxVibrato::kDepth, FxVibrato::kWet};
constexpr double kCentreSeconds = 0.0021;

}  // namespace

FxVibrato::FxVibrato() : ModulationEffect<3>(kParameterCount) { construct(kDefaults); }

void FxVibrato::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate:
            // The default 0.2 gives about 2.06 Hz.
            rateTarget_.store(static_cast<float>(0.08 + 9.92 * static_cast<double>(limitToUnit(x))),
                              std::memory_order_relaxed);
            break;
        case kDepth:
            depthTarget_.store(sharedSampleRate() * kDepthScale * limitToUnit(x), std::memory_order_relaxed);
            break;
        case kWet:
            wet_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

void FxVibrato::refresh() { line_.clear(); }

void FxVibrato::prepare() {
    line_.restart();
    // The centre delay is in samples, 100.8 at 48 kHz, so it is recomputed whenever the effect is
    // prepared.
    centre_.store(static_cast<float>(kCentreSeconds * static_cast<double>(sharedSampleRate())),
                  std::memory_order_relaxed);
    // The count passed is the length of kRateDependent, which lists every parameter; the two must
    // stay equal.
    reapply(kRateDependent, kParameterCount);
}

void FxVibrato::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) {
        // Filled by position, so the order must match the fields of Settings.
        const SingleTapLine::Settings settings{
            rateTarget_.load(std::memory_order_relaxed), depthTarget_.load(std::memory_order_relaxed),
            centre_.load(std::memory_order_relaxed), wet_.load(std::memory_order_relaxed), sharedSampleRate()};
        line_.run(in, out, n, 1.0f, true, glides_, settings);
    });
}
