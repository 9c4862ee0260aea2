// zorv_tonestack_gen OUTPUT_ROOT [CIRCUIT_FILE]
// zorv_tonestack_gen --inspect MODEL BASS MIDDLE TREBLE [CIRCUIT_FILE]
//
// Writes dsp/framework/data/TonestackTables.cpp under OUTPUT_ROOT: the
// tone-stack tables of every model and rate, derived from the passive tone
// circuits of tools/tonestack/circuits.txt.
//
// For every circuit and every knob node (5 × 5 × 5), the network is analysed
// and the three-band mix fitted to its magnitude with make-up; the two fitted
// crossover frequencies become b0 values for every rate, and the gains are
// the same at every rate. Two JCM800 nodes are given values that replace the
// fit. The output is written to a temporary file and renamed, and nothing is
// written when a rule fails.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/framework/TonestackTables.h"
#include "tools/tonestack/ToneCircuit.h"
#include "tools/tonestack/ToneFit.h"

#ifndef TONESTACK_CIRCUIT_FILE
#error "TONESTACK_CIRCUIT_FILE must name tools/tonestack/circuits.txt"
#endif

namespace {

using namespace tonestack;

constexpr const char* kOutput = "dsp/framework/data/TonestackTables.cpp";
constexpr int kJcm800 = 1;
constexpr int kSuperSonic = 7;
constexpr int kAd30 = 8;
constexpr double kReferenceRate = 44100.0;
// Weight of the pull toward the neighbouring nodes in the fit (dB² per dB²).
constexpr double kNeighbourPull = 0.0005;
// The smoothing passes after the first fit, and their pull.
constexpr int kSmoothingPasses = 2;
constexpr double kSmoothingPull = 0.003;

struct GenError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string nodeName(int i, int j, int k) {
    char text[48];
    std::snprintf(text, sizeof text, "(%d,%d,%d)", i, j, k);
    return text;
}

// The two JCM800 nodes whose values are given: stored as they stand at
// 44.1 kHz; at the other rates the gains as given and the b0 values of the
// frequencies the given b0 encode at 44.1 kHz.
struct ForcedNode {
    int i, j, k;
    float values[kTonestackNodeFloats];
};
constexpr ForcedNode kForced[] = {
    {0, 0, 0, {0.40106f, 0.0f, 0.0f, 0.08246f, 0.3343f}},
    {4, 4, 4, {0.75389f, 0.27389f, 1.05789f, 0.02254f, 0.21734f}},
};

const ForcedNode* forcedNode(int model, int i, int j, int k) {
    if (model != kJcm800)
        return nullptr;
    for (const auto& f : kForced)
        if (f.i == i && f.j == j && f.k == k)
            return &f;
    return nullptr;
}

struct ModelFit {
    MixNode nodes[125];
    double worstRms = 0, worstMax = 0;
};

ModelFit fitModel(int model, const ToneCircuit& circuit) {
    ModelFit fit;
    const double makeup = makeupGain(circuit);
    if (!std::isfinite(makeup) || !(makeup > 0))
        throw GenError("circuit " + circuit.name + ": make-up gain is not finite");
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const Knobs knobs{i / 4.0, j / 4.0, k / 4.0};
                const auto target = circuitTargetDb(circuit, makeup, knobs);
                // The nodes already fitted next to this one, one step down each axis.
                std::vector<MixNode> neighbours;
                if (k > 0)
                    neighbours.push_back(fit.nodes[i * 25 + j * 5 + k - 1]);
                if (j > 0)
                    neighbours.push_back(fit.nodes[i * 25 + (j - 1) * 5 + k]);
                if (i > 0)
                    neighbours.push_back(fit.nodes[(i - 1) * 25 + j * 5 + k]);
                const MixNode node = fitNode(target, neighbours, kNeighbourPull);
                MixNode& stored = fit.nodes[(i * 25 + j * 5 + k)];
                stored = node;
                const ForcedNode* forced = forcedNode(model, i, j, k);
                if (forced) {
                    std::printf("%s node %s: fitted %.5f %.5f %.5f b0 %.5f %.5f (%.1f Hz, %.1f Hz) replaced by the given node\n",
                                circuit.name.c_str(), nodeName(i, j, k).c_str(), node.gainLow, node.gainMid,
                                node.gainHigh, onePoleB0(node.fLow, kReferenceRate),
                                onePoleB0(node.fHigh, kReferenceRate), node.fLow, node.fHigh);
                    continue;
                }
            }
    // Smoothing passes: each node is refitted from its own and its six
    // neighbours' solutions with a stronger pull toward them, so that
    // neighbouring nodes settle on one description of the response and the
    // table interpolates well between them.
    for (int pass = 0; pass < kSmoothingPasses; ++pass)
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                for (int k = 0; k < 5; ++k) {
                    if (forcedNode(model, i, j, k))
                        continue;
                    std::vector<MixNode> neighbours;
                    const int here[3] = {i, j, k};
                    for (int axis = 0; axis < 3; ++axis)
                        for (int step : {-1, 1}) {
                            int at[3] = {here[0], here[1], here[2]};
                            at[axis] += step;
                            if (at[axis] < 0 || at[axis] > 4 || forcedNode(model, at[0], at[1], at[2]))
                                continue;
                            neighbours.push_back(fit.nodes[at[0] * 25 + at[1] * 5 + at[2]]);
                        }
                    MixNode& node = fit.nodes[i * 25 + j * 5 + k];
                    const auto target = circuitTargetDb(circuit, makeup, Knobs{i / 4.0, j / 4.0, k / 4.0});
                    node = fitNode(target, neighbours, kSmoothingPull, &node);
                }
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const MixNode& node = fit.nodes[i * 25 + j * 5 + k];
                const double values[] = {node.gainLow, node.gainMid, node.gainHigh, node.fLow, node.fHigh};
                for (double v : values)
                    if (!std::isfinite(v))
                        throw GenError("circuit " + circuit.name + ", node " + nodeName(i, j, k) +
                                       ": the fit ended non-finite");
                if (node.gainLow < 0 || node.gainMid < 0 || node.gainHigh < 0 || node.fLow < kMinCrossover ||
                    node.fHigh > kMaxCrossover || node.fLow > node.fHigh)
                    throw GenError("circuit " + circuit.name + ", node " + nodeName(i, j, k) +
                                   ": the fit ended out of bounds");
                if (forcedNode(model, i, j, k))
                    continue;
                const auto target = circuitTargetDb(circuit, makeup, Knobs{i / 4.0, j / 4.0, k / 4.0});
                const FitError err = mixError(node, target);
                fit.worstRms = std::max(fit.worstRms, err.rmsDb);
                fit.worstMax = std::max(fit.worstMax, err.maxDb);
            }
    return fit;
}

// One model's table at one rate, checked against the table rules.
std::vector<float> buildTable(int model, const std::string& name, const ModelFit& fit, double rate) {
    std::vector<float> table(kTonestackTableFloats);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            for (int k = 0; k < 5; ++k) {
                const int node = i * 25 + j * 5 + k;
                float* out = &table[static_cast<size_t>(node * kTonestackNodeFloats)];
                const MixNode& n = fit.nodes[node];
                if (const ForcedNode* forced = forcedNode(model, i, j, k)) {
                    for (int v = 0; v < kTonestackNodeFloats; ++v)
                        out[v] = forced->values[v];
                    if (rate != kReferenceRate) {
                        out[3] = static_cast<float>(onePoleB0(onePoleFrequency(forced->values[3], kReferenceRate), rate));
                        out[4] = static_cast<float>(onePoleB0(onePoleFrequency(forced->values[4], kReferenceRate), rate));
                    }
                } else {
                    out[0] = static_cast<float>(n.gainLow);
                    out[1] = static_cast<float>(n.gainMid);
                    out[2] = static_cast<float>(n.gainHigh);
                    out[3] = static_cast<float>(onePoleB0(n.fLow, rate));
                    out[4] = static_cast<float>(onePoleB0(n.fHigh, rate));
                }
                bool ok = true;
                for (int v = 0; v < kTonestackNodeFloats; ++v)
                    ok = ok && std::isfinite(out[v]);
                ok = ok && out[0] >= 0 && out[1] >= 0 && out[2] >= 0;
                ok = ok && out[3] > 0 && out[3] < 1 && out[4] > 0 && out[4] < 1 && out[3] <= out[4];
                if (!ok)
                    throw GenError("circuit " + name + ", node " + nodeName(i, j, k) + " at " +
                                   std::to_string(static_cast<int>(rate)) +
                                   " Hz: values break the table rules (finite, gains >= 0, 0 < b0 < 1, low b0 <= high b0)");
            }
    return table;
}

// Prints the worst error of the interpolated table against the circuit at
// the cell centres, to help with voicing. The JCM800 cells touching the nodes
// given by hand are left out.
void reportCells(int model, const ToneCircuit& circuit, const std::vector<float>& table) {
    const double makeup = makeupGain(circuit);
    double worst = 0;
    std::string where;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) {
                if (model == kJcm800 && ((i == 0 && j == 0 && k == 0) || (i == 3 && j == 3 && k == 3)))
                    continue;
                const Knobs knobs{(i + 0.5) / 4, (j + 0.5) / 4, (k + 0.5) / 4};
                double v[5];
                interpolateTable(table.data(), knobs, v);
                const FitError e = tableValuesError(v, circuitTargetDb(circuit, makeup, knobs));
                if (e.rmsDb > worst) {
                    worst = e.rmsDb;
                    where = nodeName(i, j, k);
                }
            }
    std::printf("%-10s worst cell centre: RMS %.2f dB in cell %s\n", circuit.name.c_str(), worst, where.c_str());
}

std::string number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    std::string s = text;
    if (s.find_first_of(".eEn") == std::string::npos)
        s += ".0";
    return s + "f";
}

std::string arrayName(int model, int rate) {
    return std::string("k") + kTonestackModelNames[model] + "_" + std::to_string(rate);
}

bool hasTable(int model, int rate) { return !(rate == 22050 && model == kAd30); }

void writeAtomically(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    const auto temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out)
            throw GenError("cannot write " + temp);
    }
    std::filesystem::rename(temp, path);
}

int run(const std::string& root, const std::string& circuitFile) {
    const auto circuits = readCircuitFile(circuitFile);
    std::map<std::string, const ToneCircuit*> byName;
    for (const auto& c : circuits)
        byName[c.name] = &c;
    for (const auto& c : circuits)
        if (std::find_if(std::begin(kTonestackModelNames), std::end(kTonestackModelNames),
                         [&](const char* n) { return c.name == n; }) == std::end(kTonestackModelNames))
            throw GenError("circuit " + c.name + ": not a tone-stack model");

    std::ostringstream out;
    out << "// Generated by tools/tonestack (zorv_tonestack_gen) from tools/tonestack/circuits.txt.\n"
           "// Do not edit: rewrite it with scripts/regen-data.\n"
           "//\n"
           "// Per model and rate, 125 knob nodes (bass outer, treble inner) of gainLow, gainMid,\n"
           "// gainHigh, low b0, high b0. The gains are the same at every rate; the b0 values\n"
           "// encode the same crossover frequencies at each rate.\n"
           "#include \"dsp/framework/TonestackTables.h\"\n\nnamespace {\n";
    for (int model = 0; model < kTonestackModelCount; ++model) {
        const auto it = byName.find(kTonestackModelNames[model]);
        if (it == byName.end())
            throw GenError(std::string("circuit ") + kTonestackModelNames[model] + ": not described in " + circuitFile);
        const ToneCircuit& circuit = *it->second;
        const ModelFit fit = fitModel(model, circuit);
        std::printf("%-10s worst node fit: RMS %.2f dB, max %.2f dB\n", circuit.name.c_str(), fit.worstRms,
                    fit.worstMax);
        char summary[160];
        std::snprintf(summary, sizeof summary, "// Fit at 44100 Hz, worst node: RMS %.2f dB, max %.2f dB.\n",
                      fit.worstRms, fit.worstMax);
        out << "\n// " << circuit.name << " (model " << model << ").\n" << summary;
        for (float rate : kTonestackRates) {
            const int r = static_cast<int>(rate);
            if (!hasTable(model, r))
                continue;
            const auto table = buildTable(model, circuit.name, fit, rate);
            if (r == 44100)
                reportCells(model, circuit, table);
            out << "const float " << arrayName(model, r) << "[" << kTonestackTableFloats << "] = {\n";
            for (int node = 0; node < 125; ++node) {
                if (node % 5 == 0)
                    out << "    // bass " << node / 25 << ", middle " << (node / 5) % 5 << ", treble 0..4\n";
                out << "   ";
                for (int v = 0; v < kTonestackNodeFloats; ++v)
                    out << " " << number(table[static_cast<size_t>(node * kTonestackNodeFloats + v)]) << ",";
                out << "\n";
            }
            out << "};\n";
        }
    }
    out << "\n}  // namespace\n\n"
           "const float* const kTonestackTables[kTonestackRateCount][kTonestackModelCount] = {\n";
    for (float rate : kTonestackRates) {
        const int r = static_cast<int>(rate);
        out << "    {";
        for (int model = 0; model < kTonestackModelCount; ++model) {
            const int source = hasTable(model, r) ? model : kSuperSonic;
            out << (model ? ", " : "") << arrayName(source, r);
        }
        out << "},\n";
    }
    out << "};\n";
    writeAtomically(std::filesystem::path(root) / kOutput, out.str());
    return 0;
}

// The inspection mode: fits one model and prints, as CSV, the circuit's
// magnitude with make-up and the interpolated table's at the given knobs.
int inspect(const std::string& circuitFile, const std::string& name, const Knobs& knobs) {
    const auto circuits = readCircuitFile(circuitFile);
    for (int model = 0; model < kTonestackModelCount; ++model) {
        if (name != kTonestackModelNames[model])
            continue;
        for (const auto& circuit : circuits) {
            if (circuit.name != name)
                continue;
            const ModelFit fit = fitModel(model, circuit);
            const auto table = buildTable(model, circuit.name, fit, kReferenceRate);
            double v[5];
            interpolateTable(table.data(), knobs, v);
            const auto target = circuitTargetDb(circuit, makeupGain(circuit), knobs);
            std::printf("# gains %.5f %.5f %.5f, crossovers %.1f Hz %.1f Hz\nfrequency,circuit_db,table_db\n", v[0],
                        v[1], v[2], onePoleFrequency(v[3], kReferenceRate), onePoleFrequency(v[4], kReferenceRate));
            const auto& grid = fitGrid();
            for (size_t i = 0; i < grid.size(); ++i)
                std::printf("%.1f,%.2f,%.2f\n", grid[i], target[i],
                            20.0 * std::log10(std::max(mixMagnitudeB0(v[0], v[1], v[2], v[3], v[4], grid[i],
                                                                      kReferenceRate), 1e-4)));
            return 0;
        }
    }
    throw GenError("circuit " + name + ": not described in " + circuitFile);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    const std::string usage =
        "usage: zorv_tonestack_gen OUTPUT_ROOT [CIRCUIT_FILE]\n"
        "       zorv_tonestack_gen --inspect MODEL BASS MIDDLE TREBLE [CIRCUIT_FILE]\n";
    try {
        if (argc >= 6 && std::string(argv[1]) == "--inspect")
            return inspect(argc > 6 ? argv[6] : TONESTACK_CIRCUIT_FILE, argv[2],
                           Knobs{std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5])});
        if (argc < 2 || argc > 3 || argv[1][0] == '-') {
            std::cerr << usage;
            return 2;
        }
        return run(argv[1], argc > 2 ? argv[2] : TONESTACK_CIRCUIT_FILE);
    } catch (const std::exception& e) {
        std::cerr << "zorv_tonestack_gen: " << e.what() << "\n";
        return 1;
    }
}
