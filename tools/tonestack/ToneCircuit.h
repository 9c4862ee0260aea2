#pragma once

#include <complex>
#include <stdexcept>
#include <string>
#include <vector>

// The passive three-knob tone network every tone-stack model is derived from,
// and its nodal analysis.
//
// Topology (one for all models, values per model):
//   an ideal 1 V source drives IN through Rs;
//   C1 from IN to T; the treble pot R1 from T to B with its wiper at OUT
//   (T-OUT = (1 - t)·R1, OUT-B = t·R1); the slope resistor R4 from IN to S;
//   C2 from S to B; C3 from S to M; the bass pot as a variable resistor l·R2
//   from B to M; the middle pot as a variable resistor m·R3 from M to ground;
//   the load RL from OUT to ground.
// t, l and m are the knob positions passed through each pot's law.
namespace tonestack {

enum class PotLaw { Linear, Audio };

struct Pot {
    double track = 0;       // ohms, end to end
    PotLaw law = PotLaw::Linear;
};

struct ToneCircuit {
    std::string name;
    Pot treble;             // R1
    Pot bass;               // R2
    Pot middle;             // R3
    double slope = 0;       // R4, ohms
    double c1 = 0, c2 = 0, c3 = 0;  // farads
    double source = 0;      // Rs, ohms
    double load = 0;        // RL, ohms
    double endFraction = 0.005;     // end resistance of every pot, as a fraction of its track
};

// Knob positions 0..1 as the player sets them (before the pot laws).
struct Knobs {
    double bass = 0, middle = 0, treble = 0;
};

// A circuit description that breaks a rule: names the circuit, the field and why.
class CircuitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pot law: linear x, or audio (81^x - 1)/80, which gives 10 % at mid-turn.
double potLaw(PotLaw law, double x);

// Resistance of one leg of a pot at a law-mapped position p (0..1). The track
// carries an end resistance at each end, so no leg is smaller than it and the
// two legs of a three-terminal pot still sum to the track.
double potLeg(const Pot& pot, double endFraction, double p);

// Reads circuit descriptions. Format, one item per line, '#' starts a comment:
//   circuit NAME
//   R1 220k audio      treble pot (track and law)
//   R2 1M audio        bass pot
//   R3 22k linear      middle pot
//   R4 33k             slope resistor
//   C1 470p  C2 22n  C3 22n
//   Rs 1k    RL 1M
//   end 0.5%           optional, end resistance of the pots (default 0.5 %)
// Values take the suffixes p n u m k M. Throws CircuitError naming the
// circuit, the field and the reason for a missing value, a value <= 0, an
// unknown pot law, an end resistance of at least half the track, or a line it
// cannot read.
std::vector<ToneCircuit> parseCircuits(const std::string& text);
std::vector<ToneCircuit> readCircuitFile(const std::string& path);

// Checks one circuit's values; throws CircuitError like the parser.
void validateCircuit(const ToneCircuit& circuit);

// A small nodal solver: node voltages of a network of admittances and
// current injections, node -1 being ground.
class NodalNetwork {
public:
    explicit NodalNetwork(int nodes);
    void addAdmittance(int a, int b, std::complex<double> y);
    // An ideal voltage source of v behind a resistance r, feeding node a
    // (its Norton equivalent).
    void addSource(int a, std::complex<double> v, double r);
    // Solves Y·V = I by Gaussian elimination with partial pivoting. Throws
    // std::runtime_error when the matrix is singular.
    std::vector<std::complex<double>> solve() const;

private:
    int n_;
    std::vector<std::complex<double>> y_;
    std::vector<std::complex<double>> i_;
};

// Voltage at OUT for the 1 V source at frequency f (Hz).
std::complex<double> circuitResponse(const ToneCircuit& circuit, const Knobs& knobs, double f);

// Log-spaced frequencies from f0 to f1 inclusive.
std::vector<double> logGrid(double f0, double f1, int points);

// One per circuit: 1 / (peak of |H| over 30 Hz..15 kHz with all knobs at 1).
double makeupGain(const ToneCircuit& circuit);

}  // namespace tonestack
