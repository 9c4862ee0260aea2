// The tone-stack tables checked against the circuits they were derived from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/TonestackTables.h"
#include "tools/tonestack/ToneCircuit.h"
#include "tools/tonestack/ToneFit.h"

using namespace tonestack;

namespace {

constexpr int kJcm800 = 1;

const ToneCircuit& circuitOf(int model) {
    static const auto all = readCircuitFile(TONESTACK_CIRCUIT_FILE);
    for (const auto& c : all)
        if (c.name == kTonestackModelNames[model])
            return c;
    throw std::runtime_error("no circuit");
}

bool forced(int model, int node) { return model == kJcm800 && (node == 0 || node == 124); }

FitError tableError(const float* v, const std::vector<double>& target) {
    double sum = 0, worst = 0;
    const auto& grid = fitGrid();
    for (size_t i = 0; i < grid.size(); ++i) {
        const double m = mixMagnitudeB0(v[0], v[1], v[2], v[3], v[4], grid[i], 44100.0);
        const double e = 20.0 * std::log10(std::max(m, 1e-4)) - target[i];
        sum += e * e;
        worst = std::max(worst, std::abs(e));
    }
    return FitError{std::sqrt(sum / static_cast<double>(grid.size())), worst};
}

// Every node that is not given by hand follows its circuit at 44.1 kHz.
TEST(TonestackFit, EveryNodeFollowsItsCircuit) {
    for (int model = 0; model < kTonestackModelCount; ++model) {
        const ToneCircuit& c = circuitOf(model);
        const double makeup = makeupGain(c);
        const float* table = tonestackTable(model, 44100.0f);
        ASSERT_NE(table, nullptr);
        for (int node = 0; node < 125; ++node) {
            if (forced(model, node))
                continue;
            const Knobs knobs{(node / 25) / 4.0, (node / 5 % 5) / 4.0, (node % 5) / 4.0};
            const FitError e = tableError(table + node * 5, circuitTargetDb(c, makeup, knobs));
            EXPECT_LE(e.rmsDb, 1.5) << c.name << " node " << node;
            EXPECT_LE(e.maxDb, 5.0) << c.name << " node " << node;
        }
    }
}

// Trilinear interpolation of a table in double, the block's rule.
void interpolate(const float* table, double b, double m, double t, float out[5]) {
    const double v[3] = {b * 4, m * 4, t * 4};
    int s[3];
    double w[3];
    for (int a = 0; a < 3; ++a) {
        s[a] = std::min(static_cast<int>(v[a]), 3);
        w[a] = v[a] - s[a];
    }
    for (int q = 0; q < 5; ++q) {
        double sum = 0;
        for (int c = 0; c < 8; ++c) {
            const int di = c >> 2, dj = (c >> 1) & 1, dk = c & 1;
            const double weight = (di ? w[0] : 1 - w[0]) * (dj ? w[1] : 1 - w[1]) * (dk ? w[2] : 1 - w[2]);
            sum += weight * table[((s[0] + di) * 25 + (s[1] + dj) * 5 + (s[2] + dk)) * 5 + q];
        }
        out[q] = static_cast<float>(sum);
    }
}

// Between the nodes, the interpolated mix still follows the circuit: at the
// centre of every grid cell the RMS error stays within 4 dB. The two JCM800
// cells that touch a node given by hand are left out.
TEST(TonestackFit, CellCentresFollowTheCircuit) {
    for (int model = 0; model < kTonestackModelCount; ++model) {
        const ToneCircuit& c = circuitOf(model);
        const double makeup = makeupGain(c);
        const float* table = tonestackTable(model, 44100.0f);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    if (model == kJcm800 && ((i == 0 && j == 0 && k == 0) || (i == 3 && j == 3 && k == 3)))
                        continue;
                    const Knobs knobs{(i + 0.5) / 4, (j + 0.5) / 4, (k + 0.5) / 4};
                    float v[5];
                    interpolate(table, knobs.bass, knobs.middle, knobs.treble, v);
                    const FitError e = tableError(v, circuitTargetDb(c, makeup, knobs));
                    EXPECT_LE(e.rmsDb, 4.0) << c.name << " cell " << i << "," << j << "," << k;
                }
    }
}

}  // namespace
