#pragma once

#include <array>
#include <cstdint>

#include "dsp/pedals/modulation/AllPassStage.h"

// The loop every all-pass phaser and phaser vibe runs: a chain of
// first-order all-pass sections sharing one LFO-swept coefficient, whose
// output is fed back into its input. The output is the chain alone, with no
// dry mix: the peaks and notches come from the feedback around the swept
// chain. Since every section passes DC at unity, a constant input settles at
// level·gain/(1 − factor·feedback) whatever the sweep does.
//
// Per sample, in this order (n is the channel's counter, y its last output):
//   1. u = level·(x·inputGain) + factor·(y·feedback), where level is 1, or
//      (1 − e) + 0.6 + e·(w + 1)/2 with w = cos(2π·rate·n/fs) for a throb;
//   2. the LFO value from n, then n advances;
//   3. coefficient = (0.5·lfo + 0.5)·depth + offset;
//   4. away from 44100 Hz, the re-map (below);
//   5. n returns to 0 once n·rate reaches fs;
//   6. every section takes the coefficient, the first `stages` run in order
//      from u, and the last one's output is y; the output sample is
//      y·outputGain.
// Everything is single precision but the sections. The sine and the throb's
// cosine share one phase, 6.2831855·rate·n/fs. A ramp or staircase position
// is the counter modulo its own period, so it can jump to 0 one sample early
// when fs/rate is not a whole number.

// The LFO functions.
enum class PhaserLfo : int32_t {
    sine,       // sin(2π·rate·n/fs)
    slowRise,   // rises over int(0.9·P) of the P = int(fs/rate) samples, falls over the rest
    fastRise,   // rises over int(0.1·P), falls over the rest
    staircase,  // a triangle from +1 (at n = 0) taken to the seven levels −1, −2/3, …, 1
};

// What a class fixes about its loop besides its section count.
struct PhaserDesign {
    bool throb = false;  // the input level follows the LFO, a quarter period ahead of the sweep
    bool remap = true;   // the coefficient keeps the 44100 Hz sweep frequencies at any rate
};

// The controls one block of the loop reads.
struct PhaserControls {
    float inputGain = 1.0f;
    float outputGain = 1.0f;
    float feedback = 0.0f;
    float feedbackFactor = 1.0f;
    float rate = 1.0f;       // Hz
    float depth = 0.0f;      // coefficient swing over the LFO's range
    float offset = 0.0f;     // coefficient at lfo = −1
    float intensity = 0.0f;  // throb depth e
    PhaserLfo lfo = PhaserLfo::sine;
    int32_t stages = 0;      // sections that run, the first ones of the channel
};

// The running state of one channel.
template <int32_t Stages>
struct PhaserChannel {
    std::array<AllPassStage, Stages> stages{};
    int32_t counter = 0;       // LFO samples
    float y = 0.0f;            // the chain's last output
    float coefficient = 0.0f;  // the last sample's, for measurement
    float lfo = 0.0f;          // the last sample's LFO value, for measurement

    void clearStages() noexcept {
        for (AllPassStage& stage : stages)
            stage.clear();
    }
};

// The coefficient re-mapped from 44100 Hz to a rate `ratio` = fs/44100
// times as high: k = ratio·(1 − c)/(1 + c), c' = (1 − k)/(1 + k). The
// section's unwarped −90° frequency fs·(1 + c)/(1 − c) stays what it was at
// 44100 Hz; what the bilinear warping does to it near the top of a sweep
// remains. Any c in (−1, 1) stays in (−1, 1).
inline float remapCoefficient(float c, float ratio) noexcept {
    const float k = (1.0f - c) / (1.0f + c) * ratio;
    return (1.0f - k) / (1.0f + k);
}

// n samples of one channel through the loop at rate fs; in may equal out.
template <int32_t Stages>
void runPhaserLoop(PhaserChannel<Stages>& channel, const PhaserDesign& design, const PhaserControls& controls,
                   float fs, const float* in, float* out, int32_t n) noexcept;

extern template void runPhaserLoop<4>(PhaserChannel<4>&, const PhaserDesign&, const PhaserControls&, float,
                                      const float*, float*, int32_t) noexcept;
extern template void runPhaserLoop<12>(PhaserChannel<12>&, const PhaserDesign&, const PhaserControls&, float,
                                       const float*, float*, int32_t) noexcept;
