/*
 * Checks the circuit text parser, the nodal solver, the pot laws and the frequency response that
 * follows from them. Text passes through parseCircuits or readCircuitFile into ToneCircuit values,
 * and circuitResponse turns one of these, a knob setting and a frequency into a complex gain.
 * Tests over the real circuits share one list, while parser tests make a single edit to one valid
 * description. One test instead runs the generator as a separate process and judges it by its exit
 * status and the files it leaves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tools/tonestack/ToneCircuit.h"

using namespace tonestack;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The function-local static is filled on the first call, so the file is read once however many
// tests use it.
const std::vector<ToneCircuit>& circuits() {
    static const auto all = readCircuitFile(TONESTACK_CIRCUIT_FILE);
    return all;
}

// A valid description to break one field at a time.
std::string validCircuit(const std::string& replace = "", const std::string& with = "") {
    std::string text =
        "circuit JCM800\nR1 220k audio\nR2 1M audio\nR3 22k linear\nR4 33k\nC1 470p\nC2 22n\nC3 22n\nRs 1k\nRL 1M\n";
    // Only the first match is replaced. A pattern that does not occur makes find return npos and
    // replace throw std::out_of_range, so a mistyped edit cannot pass as an unchanged description.
    if (!replace.empty()) {
        const auto at = text.find(replace);
        text.replace(at, replace.size(), with);
    }
    return text;
}

TEST(ToneCircuit, NodalSolverMatchesClosedFormRcDivider) {
    // 1 V through R into node 0, C from node 0 to ground, a load RL on node 1
    // behind a series resistor Rx: V0 = 1 / (1 + R·(jωC + 1/(Rx + RL))).
    const double r = 10e3, c = 47e-9, rx = 22e3, rl = 100e3;
    // 339 Hz lies next to 1/(2π·r·c) ≈ 338.6 Hz, where the capacitor's admittance about equals 1/r
    // and the phase shift matters as much as the loss.
    for (double f : {1.0, 100.0, 339.0, 5000.0, 20000.0}) {
        const std::complex<double> jw(0.0, 2 * kPi * f);
        NodalNetwork net(2);
        net.addSource(0, 1.0, r);
        net.addAdmittance(0, -1, jw * c);
        net.addAdmittance(0, 1, 1.0 / rx);
        net.addAdmittance(1, -1, 1.0 / rl);
        const auto v = net.solve();
        const auto expected0 = 1.0 / (1.0 + r * (jw * c + 1.0 / (rx + rl)));
        // The complex values are subtracted before abs, so a phase error fails as well as a wrong
        // magnitude.
        EXPECT_NEAR(std::abs(v[0] - expected0), 0.0, 1e-12) << f;
        EXPECT_NEAR(std::abs(v[1] - expected0 * rl / (rx + rl)), 0.0, 1e-12) << f;
    }
}

TEST(ToneCircuit, PotLawsAndLegs) {
    EXPECT_DOUBLE_EQ(potLaw(PotLaw::Audio, 0.5), 0.1);
    EXPECT_DOUBLE_EQ(potLaw(PotLaw::Audio, 0.0), 0.0);
    EXPECT_DOUBLE_EQ(potLaw(PotLaw::Audio, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(potLaw(PotLaw::Linear, 0.3), 0.3);
    const Pot pot{100e3, PotLaw::Linear};
    // The floor is the end fraction times the track: 0.005 · 100 kΩ = 500 Ω.
    EXPECT_DOUBLE_EQ(potLeg(pot, 0.005, 0.0), 500.0);  // never below the end resistance
    EXPECT_DOUBLE_EQ(potLeg(pot, 0.005, 0.3) + potLeg(pot, 0.005, 0.7), 100e3);
}

TEST(ToneCircuit, ReadsEveryModelsCircuit) {
    ASSERT_EQ(circuits().size(), 14u);
    // The edit inserts an extra line after R4, so "end 1%" must read as 0.01; without that line
    // the fraction falls back to 0.005.
    const auto jcm = parseCircuits(validCircuit("R4 33k", "R4 33k\nend 1%"));
    ASSERT_EQ(jcm.size(), 1u);
    EXPECT_DOUBLE_EQ(jcm[0].treble.track, 220e3);
    EXPECT_EQ(jcm[0].treble.law, PotLaw::Audio);
    EXPECT_EQ(jcm[0].middle.law, PotLaw::Linear);
    EXPECT_DOUBLE_EQ(jcm[0].c1, 470e-12);
    EXPECT_DOUBLE_EQ(jcm[0].endFraction, 0.01);
    EXPECT_DOUBLE_EQ(parseCircuits(validCircuit())[0].endFraction, 0.005);
}

TEST(ToneCircuit, BrokenDescriptionsNameCircuitFieldAndReason) {
    struct Case {
        std::string replace, with, field, reason;
    };
    const Case cases[] = {
        {"C3 22n\n", "", "C3", "missing value"},
        {"R4 33k", "R4 0", "R4", "greater than 0"},
        {"C1 470p", "C1 -470p", "C1", "greater than 0"},
        {"R1 220k audio", "R1 220k log", "R1", "unknown pot law"},
        {"R2 1M audio", "R2 1M", "R2", "missing pot law"},
        {"R4 33k", "R4 33k\nend 50%", "end", "half the track"},
        {"RL 1M", "RL 1Q", "RL", "cannot read"},
    };
    for (const auto& c : cases) {
        try {
            parseCircuits(validCircuit(c.replace, c.with));
            // Reached only if parsing did not throw. It does not abort the test, so the remaining
            // cases still run.
            ADD_FAILURE() << c.with << " was accepted";
        } catch (const CircuitError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("circuit JCM800"), std::string::npos) << what;
            EXPECT_NE(what.find("field " + c.field), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST(ToneCircuit, GeneratorStopsOnBrokenDescriptionAndLeavesOutputUntouched) {
    // The process id keeps test processes running at the same time out of each other's directory.
    const auto root = std::filesystem::temp_directory_path() / ("tonestack-broken-" + std::to_string(::getpid()));
    const auto output = root / "dsp/framework/data/TonestackTables.cpp";
    std::filesystem::create_directories(output.parent_path());
    { std::ofstream(output) << "checked-in\n"; }
    const auto circuitFile = root / "broken.txt";
    { std::ofstream(circuitFile) << validCircuit("R3 22k linear", "R3 22k reverse"); }
    // Both input streams were temporaries and are closed by now, so the generator sees complete
    // files.
    const std::string command = std::string(TONESTACK_GENERATOR) + " " + root.string() + " " +
                                circuitFile.string() + " >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "checked-in\n");
    EXPECT_FALSE(std::filesystem::exists(output.string() + ".tmp"));
    std::filesystem::remove_all(root);
}

// For every circuit and every knob node: passive before make-up, from 10 Hz
// to 20 kHz, and falling toward 0 at DC since no resistor path reaches it.
TEST(ToneCircuit, EveryCircuitIsPassiveAndBlocksDc) {
    const auto grid = logGrid(10.0, 20000.0, 60);
    for (const auto& c : circuits())
        for (int n = 0; n < 125; ++n) {
            // The node index counts in base 5 with treble fastest: n = 67 is 2·25 + 3·5 + 2,
            // giving bass 0.5, middle 0.75, treble 0.5.
            const Knobs k{(n / 25) / 4.0, (n / 5 % 5) / 4.0, (n % 5) / 4.0};
            for (double f : grid)
                ASSERT_LE(std::abs(circuitResponse(c, k, f)), 1.0 + 1e-12) << c.name << " node " << n << " " << f;
            const double at1 = std::abs(circuitResponse(c, k, 1.0));
            const double atMilli = std::abs(circuitResponse(c, k, 1e-3));
            // A response proportional to frequency drops 1000-fold from 1 Hz to 1 mHz; requiring
            // 100-fold leaves margin.
            EXPECT_LT(atMilli, at1 * 0.01) << c.name << " node " << n;
            EXPECT_LT(atMilli, 1e-3) << c.name << " node " << n;
        }
}

// Bass at 60 Hz, middle at 700 Hz and treble at 6 kHz each rise (never fall)
// with their own knob over the five steps, whatever the two others are.
TEST(ToneCircuit, EachKnobRaisesItsOwnBand) {
    struct Band {
        const char* name;
        int axis;
        double f;
    };
    const Band bands[] = {{"bass", 0, 60.0}, {"middle", 1, 700.0}, {"treble", 2, 6000.0}};
    for (const auto& c : circuits())
        for (const auto& band : bands)
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b) {
                    double last = 0;
                    for (int step = 0; step < 5; ++step) {
                        double v[3];
                        v[band.axis] = step / 4.0;
                        // The modulo hands a and b to the two other knobs: for middle (axis 1), a
                        // sets treble and b sets bass.
                        v[(band.axis + 1) % 3] = a / 4.0;
                        v[(band.axis + 2) % 3] = b / 4.0;
                        const double h = std::abs(circuitResponse(c, Knobs{v[0], v[1], v[2]}, band.f));
                        // Each step is compared with the one before it. The relative slack lets a
                        // flat response pass despite rounding.
                        EXPECT_GE(h, last * (1 - 1e-12))
                            << c.name << " " << band.name << " step " << step << " others " << a << "," << b;
                        last = h;
                    }
                }
}

}  // namespace
