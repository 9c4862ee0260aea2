#pragma once

// The tone-stack tables: for every model and supported rate, 5 × 5 × 5 knob
// nodes of five floats. Node (i, j, k) (bass step i, middle step j, treble
// step k, knob = step / 4) lies at float offset (i·25 + j·5 + k)·5 and holds
// gainLow, gainMid, gainHigh, the low crossover's b0 and the high
// crossover's b0.
//
// The data is written by tools/tonestack from passive tone circuits described
// in tools/tonestack/circuits.txt (scripts/regen-data rewrites it).

inline constexpr int kTonestackModelCount = 14;
inline constexpr int kTonestackRateCount = 6;
inline constexpr int kTonestackNodeFloats = 5;
inline constexpr int kTonestackTableFloats = 125 * kTonestackNodeFloats;

// The supported rates, in the order they are tried.
inline constexpr float kTonestackRates[kTonestackRateCount] = {44100.0f, 32000.0f, 22050.0f,
                                                               48000.0f, 88200.0f, 96000.0f};

inline constexpr const char* kTonestackModelNames[kTonestackModelCount] = {
    "Bassman59", "JCM800", "EVH3", "Rect2", "AC30TB", "Dlx57", "Dlx65",
    "SuperSonic", "AD30", "Sansamp", "DC30", "DR103", "Fire625", "Route66"};

// Every model's table at every rate, in the order of kTonestackRates. At
// 22 050 Hz "AD30" shares the "SuperSonic" table.
extern const float* const kTonestackTables[kTonestackRateCount][kTonestackModelCount];

// The table of a model at a rate compared exactly with the six, or null for
// any other rate or a model outside 0..13.
inline const float* tonestackTable(int model, float rate) noexcept {
    if (model < 0 || model >= kTonestackModelCount)
        return nullptr;
    for (int r = 0; r < kTonestackRateCount; ++r)
        if (rate == kTonestackRates[r])
            return kTonestackTables[r][model];
    return nullptr;
}
