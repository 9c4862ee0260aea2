/*
 * Scales three knobs for the shared tremolo engine and runs it on a single channel. Construction
 * passes the defaults, listed in Parameter order, to the base class.
 */
#include "dsp/pedals/modulation/FxTremolo.h"

#include "dsp/framework/ValueLimits.h"

namespace {

constexpr float kDefaults[FxTremolo::kParameterCount] = {0.4f, 0.6f, 0.6f};

}  // namespace

FxTremolo::FxTremolo() : TremoloEffect<3>(kParameterCount, 0.6f, 1.0f) { construct(kDefaults); }

void FxTremolo::applyParameter(int32_t index, float x) {
    const float v = limitToUnit(x);
    switch (index) {
        case kRate:
            // The default 0.4 gives 1.25 + 1.5 = 2.75 Hz.
            setRateTarget(static_cast<float>(1.25 + 3.75 * static_cast<double>(v)));
            break;
        case kDepth:
            setDepthTarget(v);
            break;
        case kMix:
            setMix(v);
            break;
        default:
            break;
    }
}

void FxTremolo::processChannels(float** inputs, float** outputs, int32_t frames) {
    // The two null pointers stand for the absent second channel.
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { run<false>(in, out, nullptr, nullptr, n); });
}
