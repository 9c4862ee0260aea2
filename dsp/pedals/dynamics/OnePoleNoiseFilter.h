#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FxCommon.h"

// Where one hiss filter's knob moves its cutoff: (1 − v)·spanHz + lowestHz,
// so 0 opens it to lowestHz + spanHz and full turn closes it to lowestHz.
struct NoiseFilterRange {
    float lowestHz;
    float spanHz;
};

// The shared body of the two mono hiss filters (FxNoiseFilter,
// FxNoiseFilterBasic): one first-order low-pass whose cutoff the single knob
// pulls down from 5000 Hz, so turning it up adds filtering. The filter is
// FiltOnePole's low-pass, y = b0·x − a1·y1, with b0 = 1 − exp(−2π·f/fs);
// its state carries over between blocks and rate changes.
//
//   0 filter 0.6  cutoff of the range above, v limited to 0..1 at use
//
// Texts and names are the defaults. Stores, then designs. The constructor
// starts from 0 and the one-pole's defaults and then sets 0.6 at the rate of
// that moment; prepare applies the stored value again for the new rate.
class OnePoleNoiseFilter : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 1;
    static constexpr float kDefault = 0.6f;

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The cutoff a knob position gives.
    float cutoffOf(float v) const noexcept;
    // Read-only view for tests.
    const FiltOnePole& lowPass() const noexcept { return lowPass_; }

protected:
    explicit OnePoleNoiseFilter(const NoiseFilterRange& range);

private:
    const NoiseFilterRange& range_;
    std::atomic<float> value_{0.0f};
    // Designed on the parameter path under the node lock.
    FiltOnePole lowPass_;
};
