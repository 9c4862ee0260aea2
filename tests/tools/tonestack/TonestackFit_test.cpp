// The tone-stack tables checked against the circuits they were derived from.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/framework/Tonestack.h"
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

// Between the nodes, the interpolated mix still follows the circuit: at the
// centre of every grid cell the RMS error stays within 4 dB. The two JCM800
// cells that touch a node given by hand are left out.
TEST(TonestackFit, CellCentresFollowTheCircuit) {
    for (int model = 0; model < kTonestackModelCount; ++model) {
        const ToneCircuit& c = circuitOf(model);
        const double makeup = makeupGain(c);
        const float* table = tonestackTable(model, 44100.0f);
        Tonestack block;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k) {
                    if (model == kJcm800 && ((i == 0 && j == 0 && k == 0) || (i == 3 && j == 3 && k == 3)))
                        continue;
                    const Knobs knobs{(i + 0.5) / 4, (j + 0.5) / 4, (k + 0.5) / 4};
                    block.coeffTable = table;
                    block.setKnobs(static_cast<float>(knobs.bass), static_cast<float>(knobs.middle),
                                   static_cast<float>(knobs.treble));
                    const float v[5] = {block.gainLow, block.gainMid, block.gainHigh, block.lowSplit.b0,
                                        block.highSplit.b0};
                    const FitError e = tableError(v, circuitTargetDb(c, makeup, knobs));
                    EXPECT_LE(e.rmsDb, 4.0) << c.name << " cell " << i << "," << j << "," << k;
                }
    }
}

}  // namespace
