#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/KnobFrame.h"
#include "dsp/pedals/dynamics/SweptFilter.h"

// The auto-wah ("AutoWah01"): a band-pass of Q 2 swept between a bottom and a
// top frequency by a raised-cosine oscillator, mixed with the dry signal.
// Mono; texts and names are the defaults.
//
//   0 rate   0.4  9.92·taper(v) + 0.08 Hz, the gate threshold's taper in
//                 double: 0.08 Hz at 0, 2.2127903 Hz at 0.4, 9.988206 at 1
//   1 top    0.6  (1600 − bottom)·v + bottom
//   2 bottom 0.4  300·v + 200 Hz; the top follows from the stored knob 1
//   3 mix    0.4  share of the band-pass: out = (1 − mix)·x + 2·mix·y
//   4 mix    0    the same mix; the later of 3 and 4 to be set wins
//
// Acts, then stores (KnobFrame). The constructor stores the defaults and then
// sets the mix to 0.4 directly, so a new instance mixes at 0.4 while knob 4
// reads 0. Rate and top glide toward their targets (1 % and 0.05 % per
// sample) from 10 Hz and 6500 Hz, so a new instance starts with a fast, wide
// sweep. The oscillator reads its counter before counting, and the counter
// restarts at 0 at the first count where count·rate reaches the rate of the
// processor. Nothing is reset by prepare or refresh.
class FxAutoWah final : public KnobFrame<5> {
public:
    static constexpr int32_t kRate = 0;
    static constexpr int32_t kTop = 1;
    static constexpr int32_t kBottom = 2;
    static constexpr int32_t kMix = 3;
    static constexpr int32_t kMixToo = 4;
    static constexpr int32_t kParameterCount = 5;

    FxAutoWah();

    static float rateOf(float v) noexcept;
    static float bottomOf(float v) noexcept;
    static float topOf(float v, float bottom) noexcept;

    void refresh() override {}
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The running state, for tests.
    struct Sweep {
        float rateNow = 10.0f;
        float topNow = 6500.0f;
        float lfoValue = 0.0f;
        int32_t lfoCounter = 0;
        SweptState state;
    };
    const Sweep& sweep() const noexcept { return sweep_; }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }

private:
    void applyParameter(int32_t index, float v) override;
    void processChain(const float* in, float* out, int32_t n, float rateTarget, float bottom, float topTarget,
                      float mix, float fs) noexcept;

    std::atomic<float> mix_{0.0f};
    Sweep sweep_;
};
