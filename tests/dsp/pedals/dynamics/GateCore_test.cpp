// What the noise gates share: one core runs them all, in one pass that gives
// the pass-by-pass chain bit for bit; the registered ids; self-keyed gates
// ignore the third array.
#include "dsp/pedals/dynamics/GateCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/pedals/dynamics/fxISPDecimatorG.h"
#include "dsp/pedals/dynamics/fxNoisegate.h"
#include "dsp/pedals/dynamics/fxNoisegateBasic.h"
#include "dsp/pedals/dynamics/fxNoisegateMarrik.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using zorv::test::enable;
using zorv::test::renderKeyed;

namespace {

constexpr int kFrames = 44100;

// A note that decays through the threshold into noise around it, then
// silence: every band opens, hovers and closes.
std::vector<float> gateProgram(double hz, uint32_t seed) {
    std::vector<float> x = zorv::test::pluck(hz, 44100.0, kFrames, 0.5, seed);
    const std::vector<float> hiss = zorv::test::noise(kFrames, seed + 7, 2e-4);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = i < 30000 ? x[i] * 0.01f + hiss[i] : i < 40000 ? hiss[i] : 0.0f;
    return x;
}

// The chain step by step, as the gates' description lists it: split the key
// into three band buffers, run each band's detector over its buffer in place,
// split the input, then combine (all bands, or the high band over A and then
// the output one-pole). Filters designed afresh; detectors as the gate has them.
template <class Detector, class InputSplit>
std::vector<float> passByPass(const std::vector<float>& in, const std::vector<float>& key, Detector high,
                              Detector mid, Detector low, InputSplit inSplit, bool highBandOnly) {
    FiltOnePole keyHigh, keyLow, darken;
    keyHigh.setCutoff(1000.0f);
    keyLow.setCutoff(300.0f);
    darken.setCutoff(1000.0f);
    const int n = static_cast<int>(in.size());
    std::vector<float> h(in.size()), m(in.size()), l(in.size()), a(in.size()), b(in.size()), out(in.size());
    keyHigh.process(key.data(), h.data(), n);
    keyLow.process(key.data(), l.data(), n);
    for (size_t i = 0; i < in.size(); ++i) {
        m[i] = h[i] - l[i];
        h[i] = key[i] - h[i];
    }
    high.process(h.data(), h.data(), n);
    mid.process(m.data(), m.data(), n);
    low.process(l.data(), l.data(), n);
    inSplit(in, a, b);
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = highBandOnly ? (in[i] - a[i]) * h[i] + a[i]
                              : (in[i] - a[i]) * h[i] + (a[i] - b[i]) * m[i] + b[i] * l[i];
    if (highBandOnly)
        darken.process(out.data(), out.data(), n);
    return out;
}

void onePoleSplit(const std::vector<float>& x, std::vector<float>& a, std::vector<float>& b) {
    FiltOnePole high, low;
    high.setCutoff(1000.0f);
    low.setCutoff(300.0f);
    high.process(x.data(), a.data(), static_cast<int>(x.size()));
    low.process(x.data(), b.data(), static_cast<int>(x.size()));
}

void biquadSplit(const std::vector<float>& x, std::vector<float>& a, std::vector<float>& b) {
    FiltBiQuad high, low;
    high.setLowPass(0.0f, 1000.0f, 0.7f);
    low.setLowPass(0.0f, 300.0f, 0.7f);
    high.process(x.data(), a.data(), static_cast<int>(x.size()));
    low.process(x.data(), b.data(), static_cast<int>(x.size()));
}

// The gate switched on, its output for the program and the reference's.
struct Rendered {
    std::vector<float> gate, reference;
};

template <class Gate, class Split>
Rendered render(Gate& gate, bool keyed, Split split, bool highBandOnly) {
    enable(gate);
    const std::vector<float> in = gateProgram(110.0, 3);
    const std::vector<float> key = keyed ? gateProgram(146.8, 11) : in;
    // The detectors after the silence of the switch-on, which left every
    // filter state at 0; denormals flushed, as the render does.
    ScopedDenormalGuard denormals;
    const auto reference =
        passByPass(in, key, gate.detectHigh(), gate.detectMid(), gate.detectLow(), split, highBandOnly);
    // The other key, to show which array a self-keyed gate reads.
    const std::vector<float> third = keyed ? key : gateProgram(146.8, 11);
    return Rendered{renderKeyed(gate, in, third, 100), reference};
}

TEST(GateCore, OnePassGivesThePassByPassChainBitForBit) {
    zorv::test::SampleRateScope rate(44100.0f);
    const struct {
        std::string name;
        std::function<Rendered()> run;
    } rows[] = {
        {"Noisegate",
         [] {
             fxNoisegate g;
             return render(g, true, onePoleSplit, false);
         }},
        {"VESK.NoiseGate mute",
         [] {
             fxNoisegateBasic g;
             return render(g, false, onePoleSplit, false);
         }},
        {"VESK.NoiseGate reduce",
         [] {
             fxNoisegateBasic g;
             g.setParameter(fxNoisegateBasic::kMode, 0.0f);
             return render(g, false, onePoleSplit, false);
         }},
        {"NoisegateMarrik three bands",
         [] {
             fxNoisegateMarrik g;
             return render(g, true, biquadSplit, false);
         }},
        {"NoisegateMarrik high band",
         [] {
             fxNoisegateMarrik g;
             g.setParameter(fxNoisegateMarrik::kMode, 1.0f);
             return render(g, true, biquadSplit, true);
         }},
        {"VESK.ISPDecimator",
         [] {
             fxISPDecimatorG g;
             g.setParameter(fxISPDecimatorG::kThreshold, 1.0f);
             return render(g, false, onePoleSplit, false);
         }},
    };
    for (const auto& row : rows) {
        const Rendered r = row.run();
        EXPECT_EQ(r.gate, r.reference) << row.name;
        // The note opened the gate (its peak is about 0.005).
        EXPECT_GT(*std::max_element(r.gate.begin(), r.gate.end()), 0.002f) << row.name;
    }
}

TEST(GateCore, TheGatesAreRegisteredMono) {
    const struct {
        const char* id;
        std::function<bool(IFxCommon*)> isClass;
        int32_t parameters;
        std::vector<float> defaults;
    } rows[] = {
        {"VESK.NoiseGate", [](IFxCommon* fx) { return dynamic_cast<fxNoisegateBasic*>(fx) != nullptr; }, 4,
         {0.01f, 0.7f, 0.7f, 1.0f}},
        {"NoisegateMarrik", [](IFxCommon* fx) { return dynamic_cast<fxNoisegateMarrik*>(fx) != nullptr; }, 3,
         {0.5f, 0.5f, 0.4f}},
        {"VESK.ISPDecimator", [](IFxCommon* fx) { return dynamic_cast<fxISPDecimatorG*>(fx) != nullptr; }, 1,
         {0.01f}},
    };
    for (const auto& row : rows) {
        std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(row.id);
        ASSERT_TRUE(row.isClass(fx.get())) << row.id;
        EXPECT_EQ(fx->getNumParameters(), row.parameters) << row.id;
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << row.id;
        for (int32_t i = 0; i < row.parameters; ++i)
            EXPECT_EQ(fx->getParameter(i), row.defaults[static_cast<size_t>(i)]) << row.id << " " << i;
        // Negative indices too are ignored.
        fx->setParameter(-1, 0.9f);
        EXPECT_EQ(fx->getParameter(-1), 0.0f) << row.id;
    }
}

}  // namespace
