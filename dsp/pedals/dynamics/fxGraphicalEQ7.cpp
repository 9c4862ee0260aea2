/*
 * Three low-passes run side by side on the same input, and the differences between neighbouring
 * outputs form the bands that are weighted and summed. Setters turn each knob into a linear gain
 * ahead of time, so processing only loads five atomics per block and computes no powers.
 */
#include "dsp/pedals/dynamics/fxGraphicalEQ7.h"

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/pedals/dynamics/EQBands.h"

fxGraphicalEQ7::fxGraphicalEQ7() {
    for (FloatBuffer* b : {&lp400_, &lp1000_, &lp2500_, &band2_, &band3_, &band4_})
        b->reserve(kMaxFxFrames);
    // Every value is still 0 at this point, so this stores gains of −15 dB, about 0.178. The loop
    // has to come afterwards to replace them with the flat setting.
    prepare();
    for (std::size_t i = 0; i < kParameterCount; ++i) {
        values_[i].store(0.5f, std::memory_order_relaxed);
        gains_[i].store(1.0f, std::memory_order_relaxed);
    }
}

void fxGraphicalEQ7::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    const std::size_t i = static_cast<std::size_t>(index);
    // A knob at 0.75 gives 22.5 − 15 = 7.5 dB, a gain of about 2.37.
    gains_[i].store(knobLevel(value, kGainSpanDb, GainArithmetic::doublePrecision), std::memory_order_relaxed);
    values_[i].store(value, std::memory_order_relaxed);
}

float fxGraphicalEQ7::getParameter(int32_t index) {
    return isParameterIndex(index) ? values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed) : 0.0f;
}

std::wstring fxGraphicalEQ7::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    // Worked out from the stored knob value, not from the gain, so no logarithm is needed.
    const float g = knobDecibels(getParameter(index), kGainSpanDb, GainArithmetic::singlePrecision);
    return formatWString(L"%1.1f", static_cast<double>(g));
}

void fxGraphicalEQ7::prepare() {
    // The filters take their cutoffs in rising order, which the band differences in processChain
    // rely on.
    for (std::size_t i = 0; i < lowPasses_.size(); ++i)
        lowPasses_[i].setCutoff(kCrossoversHz[i]);
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void fxGraphicalEQ7::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void fxGraphicalEQ7::processChain(const float* in, float* out, int32_t n) noexcept {
    // Within the reserved capacity: a change of length allocates nothing.
    float* l1 = lp400_.resize(n);
    float* l2 = lp1000_.resize(n);
    float* l3 = lp2500_.resize(n);
    float* b2 = band2_.resize(n);
    float* b3 = band3_.resize(n);
    float* b4 = band4_.resize(n);
    // The three low-passes in one pass, so their feedback chains overlap;
    // each is FiltOnePole::process's y = b0·x − a1·y1.
    FiltOnePole& p1 = lowPasses_[0];
    FiltOnePole& p2 = lowPasses_[1];
    FiltOnePole& p3 = lowPasses_[2];
    // The states live in locals during the loop and are written back after it, so the next block
    // continues where this one ended.
    float y1 = p1.y1, y2 = p2.y1, y3 = p3.y1;
    for (int32_t i = 0; i < n; ++i) {
        const float x = in[i];
        y1 = p1.b0 * x - p1.a1 * y1;
        y2 = p2.b0 * x - p2.a1 * y2;
        y3 = p3.b0 * x - p3.a1 * y3;
        l1[i] = y1;
        l2[i] = y2;
        l3[i] = y3;
    }
    if (n > 0) {
        p1.y1 = y1;
        p2.y1 = y2;
        p3.y1 = y3;
    }
    // Read once, so the weights stay constant within a block and a knob move is heard from the
    // next one.
    const float g1 = gain(0), g2 = gain(1), g3 = gain(2), g4 = gain(3), level = gain(kLevel);
    for (int32_t i = 0; i < n; ++i) {
        // The differences cancel when summed: with low-pass outputs 0.2, 0.5 and 0.7 and an input
        // of 1, the bands are 0.2, 0.3, 0.2 and 0.3, which add up to 1.
        b2[i] = l2[i] - l1[i];
        b3[i] = l3[i] - l2[i];
        b4[i] = in[i] - l3[i];
        out[i] = (l1[i] * g1 + b2[i] * g2 + b3[i] * g3 + b4[i] * g4) * level;
    }
}
