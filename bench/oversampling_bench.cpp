// The oversampling blocks: the anti-aliasing FIR per raised-rate sample, the
// whole 2x chain around a tube curve per base sample, and each curve form per
// raised-rate sample. Arguments are base-rate block lengths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FiltAliasing.h"

namespace {

// A slow sine (about 511 samples a cycle) plus a fast one (about 9), bounded by 0.6 + 0.2 = 0.8. A
// 128-sample run covers only the slow sine's rising quarter, so its input is mostly positive.
std::vector<float> testSignal(int n) {
    std::vector<float> x(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        x[static_cast<size_t>(i)] = 0.6f * std::sin(0.0123f * static_cast<float>(i)) + 0.2f * std::sin(0.71f * static_cast<float>(i));
    return x;
}

// The caller's count picks the unit: BM_FiltAliasing and BM_Curve pass raised-rate samples,
// BM_Chain2x passes base-rate ones, so each of its samples carries the cost of two raised ones.
void perSample(benchmark::State& state, double samplesPerIteration) {
    state.counters["ns/sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FiltAliasing(benchmark::State& state, float rate, int factor) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(rate);
    FiltAliasing f;
    f.setType(factor);
    const int n = factor * static_cast<int>(state.range(0));
    std::vector<float> x = testSignal(n), y(static_cast<size_t>(n));
    for (auto _ : state) {
        f.process(x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
    // The shared rate outlives this run, and BM_Curve sets none of its own, so without this line
    // it could inherit 96000.
    LibCommon::setSharedSampleRate(44100.0f);
}

void BM_Chain2x(benchmark::State& state) {
    ScopedDenormalGuard denormals;
    LibCommon::setSharedSampleRate(44100.0f);
    AudioUpDn updn;
    // One filter object for each side of the curve, so that any history a filter keeps between
    // blocks belongs to a single stream.
    FiltAliasing before, after;
    before.setType(2);
    after.setType(2);
    AudioNonLinearCurve curve;
    curve.selectCurve(0);
    const int n = static_cast<int>(state.range(0));
    std::vector<float> x = testSignal(n), y(static_cast<size_t>(n)), scratch(static_cast<size_t>(2 * n));
    for (auto _ : state) {
        // Fills 2 * n samples of scratch, 128 for a block of 64; the next three steps work on them
        // in place.
        updn.interleaveUp(x.data(), scratch.data(), 2, n);
        before.process(scratch.data(), scratch.data(), 2 * n);
        curve.processPolynomial(scratch.data(), scratch.data(), 2 * n);
        // The curve creates new harmonics, so this second pass must come before the rate drops, or
        // those above the base rate's Nyquist limit would fold back into the audible band.
        after.process(scratch.data(), scratch.data(), 2 * n);
        updn.interleaveDown(scratch.data(), y.data(), 2, n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

using Form = void (AudioNonLinearCurve::*)(const float*, float*, int) const noexcept;

void BM_Curve(benchmark::State& state, Form form) {
    ScopedDenormalGuard denormals;
    // Seven bounds cut the input range into eight intervals, and the 32 values make four for each.
    // Static storage keeps both arrays alive longer than the curve that is given them.
    static const float segments[32] = {0.1f, 0.0f, 0.5f, -0.3f, 0.1f, 0.0f, 0.6f, -0.2f, 0.1f, 0.0f, 0.7f,
                                       -0.1f, 0.1f, 0.0f, 0.8f, 0.0f, 0.1f, 0.0f, 0.8f, 0.0f, 0.1f, 0.0f,
                                       0.7f, 0.1f, 0.1f, 0.0f, 0.6f, 0.2f, 0.1f, 0.0f, 0.5f, 0.3f};
    static const float bounds[7] = {-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f};
    AudioNonLinearCurve curve;
    curve.setOffset(0.12328f);
    curve.selectCurve(0);
    // Assigned after selectCurve, so nothing that call stores can replace them. Every form's
    // values are set whichever form runs, which lets one body serve all five captures.
    curve.d0 = 0.00118727877f;
    curve.d1 = 0.26020661f;
    curve.d2 = -0.0825595036f;
    curve.d3 = 0.01f;
    curve.setPiecewise(segments, bounds);
    const int n = 2 * static_cast<int>(state.range(0));
    std::vector<float> x = testSignal(n), y(static_cast<size_t>(n));
    for (auto _ : state) {
        (curve.*form)(x.data(), y.data(), n);
        benchmark::DoNotOptimize(y.data());
        benchmark::ClobberMemory();
    }
    perSample(state, n);
}

}  // namespace

BENCHMARK_CAPTURE(BM_FiltAliasing, 44100x2_22taps, 44100.0f, 2)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_FiltAliasing, 96000x3_75taps, 96000.0f, 3)->Arg(64)->Arg(512);
BENCHMARK(BM_Chain2x)->Arg(64)->Arg(512);
// The captured member must fit Form: const, the same parameters and, since C++17, noexcept.
BENCHMARK_CAPTURE(BM_Curve, polynomial, &AudioNonLinearCurve::processPolynomial)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Curve, rational, &AudioNonLinearCurve::processRational)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Curve, rationalSymmetric, &AudioNonLinearCurve::processRationalSymmetric)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Curve, symmetricCubic, &AudioNonLinearCurve::processSymmetricCubic)->Arg(64)->Arg(512);
BENCHMARK_CAPTURE(BM_Curve, piecewise, &AudioNonLinearCurve::processPiecewise)->Arg(64)->Arg(512);
BENCHMARK_MAIN();
