#pragma once

#include <cstdint>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/LibCommon.h"

// The bass, middle and treble controls of fourteen amplifier tone circuits,
// played without simulating a circuit: a table per model and rate holds the
// three band gains and the two crossover coefficients at 5 × 5 × 5 knob
// positions (dsp/framework/TonestackTables.h, derived from the circuits by
// tools/tonestack). The block interpolates the table trilinearly at the knobs
// and mixes the bands of two one-pole crossovers:
//   low = lowSplit(x), h = highSplit(x),
//   out = gainMid·(h − low) + gainLow·low + gainHigh·(x − h).
class Tonestack : public LibCommon {
public:
    Tonestack();

    FiltOnePole lowSplit;   // low-pass whose output is the low band
    FiltOnePole highSplit;  // low-pass that separates the mid and high bands
    int32_t model = 1;
    float bass = 0.0f, middle = 0.0f, treble = 0.0f;  // knob positions 0..1
    float gainLow = 0.0f, gainMid = 0.0f, gainHigh = 0.0f;
    float unity = 1.0f;               // set by every interpolation, not applied
    const float* coeffTable = nullptr;  // the model's table for the current rate

    // Stores the model and points at its table for the shared rate (compared
    // exactly with the six supported rates). An index outside 0..13 is
    // ignored. At another rate the table chosen before stays; with none chosen
    // yet the model's 44 100 Hz table is taken. Does not re-interpolate.
    void setModel(int32_t index) noexcept;
    // Stores the knobs, then interpolates.
    void setKnobs(float bassKnob, float middleKnob, float trebleKnob) noexcept;
    // Interpolates the table at the knobs, each limited at use to 0..1 (NaN
    // as 0); the stored knobs stay as given.
    void updateCoefficients() noexcept;
    const char* modelName() const noexcept;

    // One block; in may equal out. The crossover states run on across calls.
    void process(const float* in, float* out, int n) noexcept;
};
