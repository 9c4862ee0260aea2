/*
 * Pans by weighting the sum of both inputs with g and 1 − g, where g follows an LFO sample by
 * sample. applyParameter writes atomic targets; processBlock loads them once per call of its
 * lambda, glides rate and depth towards them and asks shapeValue for the LFO at the current
 * counter. Rate, depth, counter and last LFO value carry over to the next call.
 */
#include "dsp/pedals/modulation/FxPanner.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/LfoCycle.h"
#include "dsp/pedals/modulation/ModulationGlide.h"

namespace {

constexpr double kRateGlide = 0.01;
constexpr double kDepthGlide = 0.0005;

// The value of a shape at counter k and the current rate, or `held` with
// counted false when the period cannot be counted (the counter then stays).
// No shape yet: held, while the counter runs.
float shapeValue(int32_t shape, int32_t k, float rate, float fs, float held, bool& counted) noexcept {
    counted = true;
    switch (shape) {
        case FxPanner::kCosine:
            return std::cos(static_cast<float>(k) * (rate * 6.28318548f) / fs);
        case FxPanner::kTriangle: {
            const float half = fs / (rate * 2.0f);
            if (const int32_t period = countedPeriod(2.0f * half); period > 0)
                return cycleTriangle(k, period, half);
            break;
        }
        case FxPanner::kSquare:
        case FxPanner::kSlowRise:
        case FxPanner::kFastRise: {
            const int32_t period = countedPeriod(fs / rate);
            if (period == 0)
                break;
            // The rate may have glided up since k was last checked, so k can lie past the period;
            // the remainder keeps both ramps within 0 to 1.
            const int32_t m = k % period;
            if (shape == FxPanner::kSquare)
                return m < period / 2 ? 1.0f : -1.0f;
            // The turn at 90 % or 10 % of the cycle, the product in double, truncated.
            const double share = shape == FxPanner::kSlowRise ? 0.9 : 0.1;
            // A period of 4800 turns at 4320 or 480. Below a period of 10 the fast rise truncates
            // to 0: no m is below it, so the division by turn is never reached and the ramp only
            // falls. The slow rise truncates below the period, so the other divisor is at least 1.
            const int32_t turn = static_cast<int32_t>(share * static_cast<double>(period));
            const float r = m < turn ? static_cast<float>(m) / static_cast<float>(turn)
                                     : 1.0f - static_cast<float>(m - turn) / static_cast<float>(period - turn);
            return 2.0f * r - 1.0f;
        }
        default:
            return held;
    }
    counted = false;
    return held;
}

}  // namespace

FxPanner::FxPanner() : ModulationEffect<4>(kParameterCount) {
    // Every knob stays 0 and only the rate is applied: no shape yet.
    setParameter(kRate, 0.0f);
}

FxPanner::Shape FxPanner::shapeOf(float knob) noexcept {
    const double v = limitToUnit(knob);
    // The limits sit halfway between steps of 0.001, so 0, 0.001, 0.002, 0.003 and 0.004 pick the
    // five shapes in turn, and everything from 0.0035 to 1 is the fast rise.
    if (v < 0.0005)
        return kCosine;
    if (v < 0.0015)
        return kTriangle;
    if (v < 0.0025)
        return kSquare;
    if (v < 0.0035)
        return kSlowRise;
    return kFastRise;
}

void FxPanner::applyParameter(int32_t index, float x) {
    switch (index) {
        case kRate: {
            const float rate =
                syncs(sync_.load(std::memory_order_relaxed))
                    ? divisionRate(x, getTempo())
                    : static_cast<float>(9.92 * static_cast<double>(PotTaper::law(0, x)) + 0.08);
            rateTarget_.store(rate, std::memory_order_relaxed);
            break;
        }
        case kDepth:
            depthTarget_.store(limitToUnit(x), std::memory_order_relaxed);
            break;
        case kShape:
            shape_.store(shapeOf(x), std::memory_order_relaxed);
            break;
        case kSync:
            sync_.store(x, std::memory_order_relaxed);
            // The rate case reads sync_, so the switch has to be stored before the rate is worked
            // out again.
            setParameter(kRate, stored(kRate));
            break;
        default:
            break;
    }
}

void FxPanner::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        const float rateTarget = rateTarget_.load(std::memory_order_relaxed);
        const float depthTarget = depthTarget_.load(std::memory_order_relaxed);
        const int32_t shape = shape_.load(std::memory_order_relaxed);
        const float fs = sharedSampleRate();
        const bool stereo = channels >= 2;
        float rate = rate_, depth = depth_, lfo = lfo_;
        int32_t k = counter_;
        for (int32_t i = 0; i < n; ++i) {
            // This step comes before shapeValue, which divides by the rate, because rate_ starts
            // at 0.
            rate = glideStep(rate, rateTarget, kRateGlide);
            depth = glideStep(depth, depthTarget, kDepthGlide);
            bool counted = true;
            lfo = shapeValue(shape, k, rate, fs, lfo, counted);
            // With counted false the && stops before ++k, so the counter stands still.
            if (counted && static_cast<float>(++k) * rate >= fs)
                k = 0;
            // Depth 0.5 at lfo 1 gives g = 0.75: three quarters of the sum go left and one quarter
            // right.
            const float g = std::clamp((depth * lfo + 1.0f) * 0.5f, 0.0f, 1.0f);
            const float h = 1.0f - g;
            const float left = in[0][i];
            if (stereo) {
                // Both inputs are read before either output is written, so the sum stays right
                // when they share buffers.
                const float right = in[1][i];
                out[0][i] = (1.0f - h) * right + g * left;
                out[1][i] = h * right + h * left;
            } else {
                out[0][i] = left;
            }
        }
        rate_ = rate;
        depth_ = depth;
        lfo_ = lfo;
        counter_ = k;
        if (channels > 2)
            copyChannels(in + 2, out + 2, n, channels - 2);
    });
}
