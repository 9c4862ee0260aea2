/*
 * Runs a mono low-pass whose cutoff falls as its one knob rises; the constructor and prepare both
 * go through setParameter, so the stored value and the filter design change together.
 */
#include "dsp/pedals/dynamics/OnePoleNoiseFilter.h"

#include "dsp/framework/ValueLimits.h"

// range_ is a reference, so the range passed in must outlive this filter.
OnePoleNoiseFilter::OnePoleNoiseFilter(const NoiseFilterRange& range) : range_(range) {
    setParameter(0, kDefault);
}

float OnePoleNoiseFilter::cutoffOf(float v) const noexcept {
    return (1.0f - limitToUnit(v)) * range_.spanHz + range_.lowestHz;
}

void OnePoleNoiseFilter::setParameter(int32_t index, float v) {
    if (index != 0)
        return;
    // The value is kept as given and only the cutoff is limited: 1.5 reads back as 1.5 but filters
    // like 1.
    value_.store(v, std::memory_order_relaxed);
    lowPass_.setCutoff(cutoffOf(v));
}

float OnePoleNoiseFilter::getParameter(int32_t index) {
    return index == 0 ? value_.load(std::memory_order_relaxed) : 0.0f;
}

void OnePoleNoiseFilter::prepare() {
    setParameter(0, getParameter(0));
}

void OnePoleNoiseFilter::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { lowPass_.process(in, out, n); });
}
