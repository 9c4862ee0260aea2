#pragma once

#include <cstdint>
#include <type_traits>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/pedals/dynamics/GateDetector.h"

// The one core of the three-band noise gates (GateDetector.h tells the
// design). A gate is this core with a choice of
//   - key: the block's third array, or the gated input itself (self-keyed);
//   - detector: GateDetector, or GateDetectorFloor with its attack, release
//     and floor;
//   - input split: the key's one-poles again, or second-order low-passes;
//   - output: the three bands under their gains (ThreeBandOutput), or a
//     gate's own per-sample rule.
// Each effect keeps its own knob maps, texts, defaults and order of set-up.
//
// The key's split, the three detectors, the input's split and the output run
// in one pass, sample by sample. Each feedback chain is two or three
// dependent operations; run as separate passes they wait on each other, in
// one pass they overlap. Every step is the filter's or detector's own
// per-sample step, so the result is bit for bit that of the pass-by-pass
// chain (split the key into buffers, detect each band in place, split the
// input, combine), and nothing needs a work buffer.

// The one-pole split of the design: A is the 1000 Hz low-pass, B the 300 Hz one.
struct OnePoleGateSplit {
    FiltOnePole high;  // 1000 Hz
    FiltOnePole low;   // 300 Hz

    void design() noexcept {
        high.setCutoff(kGateSplitHighHz);
        low.setCutoff(kGateSplitLowHz);
    }
    struct Run {
        explicit Run(const OnePoleGateSplit& s) noexcept : high(s.high), low(s.low) {}
        void step(float x, float& a, float& b) noexcept {
            a = high.step(x);
            b = low.step(x);
        }
        void store(OnePoleGateSplit& s) const noexcept {
            high.store(s.high);
            low.store(s.low);
        }
        FiltOnePole::LowPassRun high, low;
    };
};

// A split of the input by second-order low-passes (Q 0.7, 0 dB) at the same
// frequencies: steeper bands for the output. The bands still add back to the
// input, since the gate sums x − A, A − B and B whatever A and B are.
struct BiquadGateSplit {
    static constexpr float kQ = 0.7f;
    FiltBiQuad high;  // 1000 Hz
    FiltBiQuad low;   // 300 Hz

    void design() noexcept {
        high.setLowPass(0.0f, kGateSplitHighHz, kQ);
        low.setLowPass(0.0f, kGateSplitLowHz, kQ);
    }
    struct Run {
        explicit Run(BiquadGateSplit& s) noexcept : lanes({&s.high, &s.low}) {}
        void step(float x, float& a, float& b) noexcept {
            a = lanes.step(0, x);
            b = lanes.step(1, x);
        }
        void store(BiquadGateSplit& s) const noexcept { lanes.store({&s.high, &s.low}); }
        biquad_detail::Lanes<2> lanes;
    };
};

// A self-keyed gate's input split: the key's own. Its two one-poles would
// see the same samples with the same coefficients as a second pair, so they
// are that pair.
struct SelfKeyedSplit {
    void design() noexcept {}
    struct Run {
        explicit Run(SelfKeyedSplit&) noexcept {}
        void store(SelfKeyedSplit&) const noexcept {}
    };
};

// The design's output: each band of the input under its gain. With all three
// gains at 1 the bands telescope back to the input.
struct ThreeBandOutput {
    float operator()(float x, float a, float b, float high, float mid, float low) const noexcept {
        return (x - a) * high + (a - b) * mid + b * low;
    }
};

template <class Detector, class InputSplit>
class GateCore {
public:
    static constexpr bool kSelfKeyed = std::is_same_v<InputSplit, SelfKeyedSplit>;

    OnePoleGateSplit keySplit;
    [[no_unique_address]] InputSplit inSplit;
    Detector detectHigh;
    Detector detectMid;
    Detector detectLow;

    // Both splits for the shared rate; filter states and gains stay.
    void designSplits() noexcept {
        keySplit.design();
        inSplit.design();
    }
    void setThreshold(float linear) noexcept {
        detectHigh.threshold = linear;
        detectMid.threshold = linear;
        detectLow.threshold = linear;
    }
    // The three bands' smoothing coefficients of a GateDetector gate.
    void setCoefficients(const GateSpeeds& speeds) noexcept
        requires std::is_same_v<Detector, GateDetector>
    {
        detectHigh.coef = speeds.high;
        detectMid.coef = speeds.mid;
        detectLow.coef = speeds.low;
    }

    // n samples of the input gated by the key into out; out may be in.
    // output(x, A, B, high gain, mid gain, low gain) gives each output sample.
    template <class Output>
        requires(!kSelfKeyed)
    void process(const float* in, const float* key, float* out, int32_t n, Output&& output) noexcept {
        run(in, key, out, n, output);
    }
    // The same, keyed by the input.
    template <class Output>
        requires kSelfKeyed
    void process(const float* in, float* out, int32_t n, Output&& output) noexcept {
        run(in, in, out, n, output);
    }

private:
    template <class Output>
    void run(const float* in, const float* key, float* out, int32_t n, Output& output) noexcept {
        OnePoleGateSplit::Run keys(keySplit);
        typename Detector::Run high(detectHigh), mid(detectMid), low(detectLow);
        typename InputSplit::Run inputs(inSplit);
        for (int32_t i = 0; i < n; ++i) {
            const float k = key[i];
            float a = 0.0f, b = 0.0f;
            keys.step(k, a, b);
            // High band key − A, mid A − B, low B; each gain after its sample.
            const float gainHigh = high.step(k - a);
            const float gainMid = mid.step(a - b);
            const float gainLow = low.step(b);
            const float x = in[i];
            if constexpr (!kSelfKeyed)
                inputs.step(x, a, b);
            out[i] = output(x, a, b, gainHigh, gainMid, gainLow);
        }
        keys.store(keySplit);
        high.store(detectHigh);
        mid.store(detectMid);
        low.store(detectLow);
        inputs.store(inSplit);
    }
};
