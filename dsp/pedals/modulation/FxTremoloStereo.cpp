/*
 * Scales four knobs for the shared tremolo engine and runs one or two channels through a single
 * call to it, with the LFO shape kept here and handed over on each run.
 */
#include "dsp/pedals/modulation/FxTremoloStereo.h"

#include <cmath>

#include "dsp/framework/ValueLimits.h"

namespace {

// Depth 0.6, cosine, 2.06 Hz, +3 dB.
constexpr float kDefaults[FxTremoloStereo::kParameterCount] = {0.6f, 0.0f, 0.4f, 0.6f};

}  // namespace

FxTremoloStereo::FxTremoloStereo() : TremoloEffect<4>(kParameterCount, 0.6f, 1.0f) { construct(kDefaults); }

void FxTremoloStereo::applyParameter(int32_t index, float x) {
    const float v = limitToUnit(x);
    switch (index) {
        case kDepth:
            setDepthTarget(v);
            break;
        case kShape:
            shape_.store(v, std::memory_order_relaxed);
            break;
        case kRate:
            setRateTarget(static_cast<float>(0.1 + 4.9 * static_cast<double>(v)));
            break;
        case kInputGain:
            // Linear in decibels: 0.5 is unity, and the default 0.6 gives +3 dB, a gain of about
            // 1.41.
            setInputGain(static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(v) - 15.0) / 20.0)));
            break;
        default:
            break;
    }
}

void FxTremoloStereo::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        const bool both = channels == 2;
        run<true>(in[0], out[0], both ? in[1] : nullptr, both ? out[1] : nullptr, n,
                  shape_.load(std::memory_order_relaxed));
        // With two channels run has already written out[1], so copying starts only at three, where
        // channel 1 is passed through as well.
        if (channels > 2)
            copyChannels(in + 1, out + 1, n, channels - 1);
    });
}
