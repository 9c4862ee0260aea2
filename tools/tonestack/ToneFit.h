#pragma once

#include <vector>

#include "tools/tonestack/ToneCircuit.h"

// The digital three-band mix a tone-stack table node describes, and its fit
// to a circuit's magnitude response.
//
// The mix: low = LP(f1)·x, h = LP(f2)·x, out = gM·(h - low) + gL·low + gH·(x - h),
// with one-pole low-passes y = b0·x + (1 - b0)·y1, b0 = 1 - exp(-2π·f/fs).
namespace tonestack {

struct MixNode {
    double gainLow = 0, gainMid = 0, gainHigh = 0;
    double fLow = 0, fHigh = 0;  // crossover frequencies, Hz
};

// The bounds of a fit: gains >= 0 and 20 Hz <= f1 <= f2 <= 9 kHz.
inline constexpr double kMinCrossover = 20.0;
inline constexpr double kMaxCrossover = 9000.0;

// The fit's band: 30 Hz..15 kHz, circuit magnitudes floored at -80 dB.
inline constexpr double kFitLowHz = 30.0;
inline constexpr double kFitHighHz = 15000.0;
inline constexpr int kFitPoints = 96;
inline constexpr double kFloorDb = -80.0;

// b0 of the one-pole low-pass at f for rate fs, in double.
double onePoleB0(double f, double fs);
// The frequency a b0 encodes at rate fs: f = -ln(1 - b0)·fs / 2π.
double onePoleFrequency(double b0, double fs);

// |H| of the mix with coefficients given directly as b0 values.
double mixMagnitudeB0(double gainLow, double gainMid, double gainHigh, double b0Low, double b0High, double f,
                      double fs);
double mixMagnitude(const MixNode& node, double f, double fs);

// The fit grid (kFitPoints log-spaced points over the fit band).
const std::vector<double>& fitGrid();

// The circuit's magnitude with make-up, in dB and floored, on the fit grid.
std::vector<double> circuitTargetDb(const ToneCircuit& circuit, double makeup, const Knobs& knobs);

// Mean squared dB error of a mix against a target on the fit grid, at 44.1 kHz.
double fitCost(const MixNode& node, const std::vector<double>& targetDb);

// Error figures of a mix against a target, in dB.
struct FitError {
    double rmsDb = 0, maxDb = 0;
};
FitError mixError(const MixNode& node, const std::vector<double>& targetDb, double fs = 44100.0);

// Trilinear interpolation of a 625-float table at knob positions 0..1, in
// double: the five values of the mix there.
void interpolateTable(const float* table, const Knobs& knobs, double out[5]);

// Error figures of a mix given as five table values (gains and b0) against a
// target, at 44.1 kHz.
FitError tableValuesError(const double values[5], const std::vector<double>& targetDb);

// Fits a node to a target: Nelder–Mead on (gL, gM, gH, ln f1, ln f2) from a
// fixed set of starts plus the solutions of the neighbouring nodes already
// fitted, polished by restarts. `pull` weighs a penalty on the distance to
// those neighbours (0 fits the node alone). With `current`, the node is
// refined instead: the starts are its current solution and the neighbours'.
// Deterministic.
MixNode fitNode(const std::vector<double>& targetDb, const std::vector<MixNode>& neighbours, double pull,
                const MixNode* current = nullptr);

}  // namespace tonestack
