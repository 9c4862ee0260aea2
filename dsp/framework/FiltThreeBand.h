#pragma once

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"

// A knob-driven three-band tilt: two one-pole low-passes split the signal into
// low (below crossover 1), mid (between the two) and high (above crossover 2),
// and the knob blends gains and crossovers between the rows of the owner's
// tone table. The band gains glide toward their targets per sample at a fixed
// rate, starting from 0, so a new model rises from silence.
//
// Tone table: five rows (knob 0, 0.25, 0.5, 0.75, 1) of five floats each: low,
// mid and high gain, then the b0 of low-pass 1 and of low-pass 2 (pole 1 − b0).
// The table belongs to the owner.
class FiltThreeBand {
public:
    static constexpr int kRows = 5;
    static constexpr int kColumns = 5;
    // Scratch length; a longer call runs in chunks of this size.
    static constexpr int kMaxChunk = 4096;

    FiltThreeBand();

    FiltOnePole lowPass1;  // lower crossover
    FiltOnePole lowPass2;  // upper crossover
    FloatBuffer lowBuf, midBuf, highBuf;
    float knob = 0.0f;
    float targetLow = 0.0f, targetMid = 0.0f, targetHigh = 0.0f;
    float targetFourth = 1.0f;  // fixed at 1
    float gainLow = 0.0f, gainMid = 0.0f, gainHigh = 0.0f;
    const float* toneTable = nullptr;

    void setToneTable(const float* rows) noexcept { toneTable = rows; }
    // Stores the knob as given, then looks the tone up.
    void setKnob(float v) noexcept {
        knob = v;
        setTone();
    }
    // Blends the two table rows around the stored knob (limited to 0..1, NaN
    // as 0; 1.0 reads the last row alone). Without a table nothing changes.
    void setTone() noexcept;

    // n samples in → out; in may equal out; n <= 0 does nothing.
    void process(const float* in, float* out, int n) noexcept;

private:
    void processChunk(const float* in, float* out, int n) noexcept;
};
