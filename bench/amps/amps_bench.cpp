// The fixed amplifier models as the signal path runs them: created by id
// through the multi-channel wrapper with one channel (so figures are per
// instance), 48 kHz, switched on and past the fade, fed a looped, decaying
// chord, with denormals flushed. "core%" is the share of one core the stream
// needs: ns per sample × rate / 10^7 (0.7 % at 48 kHz is 145.8 ns per sample).
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "bench/support/EffectBench.h"

namespace {

constexpr double kRate = 48000.0;

// Two seconds of a strummed E chord (82 to 330 Hz), each note decaying,
// scaled to −12 dBFS peak; the loop restarts the strum.
std::vector<float> chord() {
    const double notes[] = {82.41, 123.47, 164.81, 207.65, 246.94, 329.63};
    std::vector<double> x(static_cast<size_t>(2 * kRate));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        for (int k = 0; k < 6; ++k) {
            const double start = 0.012 * k;
            if (t >= start)
                x[i] += std::exp(-(t - start) * 2.5) * std::sin(2.0 * std::numbers::pi * notes[k] * (t - start));
        }
    }
    double peak = 0.0;
    for (const double v : x)
        peak = std::max(peak, std::abs(v));
    std::vector<float> out(x.size());
    const double scale = std::pow(10.0, -12.0 / 20.0) / peak;
    for (size_t i = 0; i < x.size(); ++i)
        out[i] = static_cast<float>(x[i] * scale);
    return out;
}

void BM_Amp(benchmark::State& state, const char* id) {
    static const std::vector<float> signal = chord();
    zorv::bench::runMonoEffect(state, id, kRate, signal);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Amp, JCM800, "JCM800")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, JCM900, "JCM900")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Plexi, "Plexi")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, AC_Boost, "AC Boost")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Hiwatt103, "Hiwatt103")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, LaneyGH50, "LaneyGH50")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, MatchlessDC30, "MatchlessDC30")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, CrunchChannel, "CrunchChannel")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, SexyChannel, "SexyChannel")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, LeadChannel, "LeadChannel")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, EVH, "EVH")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, EvhMarrik, "EvhMarrik")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Twin, "Twin")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, TwinYarvo, "TwinYarvo")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Deluxe65, "Deluxe65")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, RolandJC120, "RolandJC120")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, JC120Tellan, "JC120Tellan")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Deluxe57, "Deluxe57")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Bassman, "Bassman")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, RedHead, "RedHead")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, PowerAmp, "PowerAmp")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, OrangeAD30, "OrangeAD30")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Rectifier, "Rectifier")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, RectifierYarvo, "RectifierYarvo")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, ENGL, "ENGL")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, ENGLMarrik, "ENGLMarrik")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, ENGLTellan, "ENGLTellan")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, Bogner, "Bogner")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_CAPTURE(BM_Amp, DrZ, "DrZ")->Arg(64)->Arg(96)->Arg(512)->Arg(1000);
BENCHMARK_MAIN();
