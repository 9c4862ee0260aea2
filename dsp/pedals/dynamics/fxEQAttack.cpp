/*
 * Each block first moves the three path gains towards their targets, then filters the input into a
 * low and a high band and sums both with the direct signal. Setters touch only the atomic values
 * and targets, while the gains and band buffers belong to processing.
 */
#include "dsp/pedals/dynamics/fxEQAttack.h"

#include <algorithm>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"

namespace {

constexpr int32_t kDirectKind = 1;
constexpr double kGlide = 0.1;
// The gains glide in this order.
constexpr int32_t kGlideOrder[] = {fxEQAttack::kDirect, fxEQAttack::kLow, fxEQAttack::kHigh};

}  // namespace

fxEQAttack::fxEQAttack() {
    // Only the knob values are set here; the prepare call below derives the targets from them.
    for (int32_t i = 0; i < kParameterCount; ++i)
        values_[static_cast<size_t>(i)].store(0.5f, std::memory_order_relaxed);
    // Sized once for the longest piece processChain is given, so processing needs no further
    // allocation.
    lowBand_.resize(kMaxFxFrames);
    highBand_.resize(kMaxFxFrames);
    prepare();
}

float fxEQAttack::targetOf(int32_t index, float v) noexcept {
    return index == kDirect ? PotTaper::law(kDirectKind, v) : limitToUnit(v);
}

void fxEQAttack::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    // The value is kept as given, so getParameter returns it unlimited even where the target is
    // limited.
    values_[static_cast<size_t>(index)].store(v, std::memory_order_relaxed);
    targets_[static_cast<size_t>(index)].store(targetOf(index, v), std::memory_order_relaxed);
}

float fxEQAttack::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

void fxEQAttack::prepare() {
    for (FiltBiQuad& f : lowPasses_)
        f.setLowPass(0.0f, kLowHz, kQ);
    for (FiltBiQuad& f : highPasses_)
        f.setHighPass(0.0f, kHighHz, kQ);
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void fxEQAttack::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcess(inputs, outputs, frames, 1, [this](float** in, float** out, int32_t n) {
        // Once per block, whatever its length; the bands run in pieces that fit their buffers.
        glideGains();
        // All pieces of a block share the same gains. With pieces of at most 4096, a block of
        // 10000 frames runs as 4096, 4096 and 1808.
        for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
            processChain(in[0] + pos, out[0] + pos, std::min(kMaxFxFrames, n - pos));
    });
}

// current += (target − current)·0.1: the difference in float, the step in double.
void fxEQAttack::glideGains() noexcept {
    for (int32_t k : kGlideOrder) {
        float& g = gains_[static_cast<size_t>(k)];
        // With the defaults the direct gain starts at 0.5 and heads for about 0.094, so the first
        // block uses 0.5 − 0.0406, about 0.459.
        const float difference = target(k) - g;
        g = static_cast<float>(static_cast<double>(g) + static_cast<double>(difference) * kGlide);
    }
}

void fxEQAttack::processChain(const float* in, float* out, int32_t n) noexcept {
    float* low = lowBand_.data();
    float* high = highBand_.data();
    // Both cascades read the input itself, not each other's output, and finish before out is
    // written, so out may share the input's buffer.
    processBiquadCascade<3>({&lowPasses_[0], &lowPasses_[1], &lowPasses_[2]}, in, low, n);
    processBiquadCascade<3>({&highPasses_[0], &highPasses_[1], &highPasses_[2]}, in, high, n);
    const double gL = gains_[kLow], gD = gains_[kDirect], gH = gains_[kHigh];
    for (int32_t i = 0; i < n; ++i) {
        const double y = static_cast<double>(low[i]) * 2.0 * gL + static_cast<double>(in[i]) * 0.5 * gD +
                         static_cast<double>(high[i]) * 2.0 * gH;
        // With all knobs at 0.5 and the glide settled, the low and high bands are weighted by 3
        // and the direct signal by about 0.14.
        out[i] = static_cast<float>(y * 3.0);
    }
}
