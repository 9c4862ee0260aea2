/*
 * Fits a three-band mix, built from two one-pole low-passes, to a circuit's response and measures
 * how far off it is. circuitTargetDb samples the circuit on the shared frequency grid; fitNode
 * then searches for gains and crossovers with nelderMead, which scores its points through
 * pointCost and fitCost. interpolateTable reads values from a stored table of such mixes, and
 * tableValuesError and mixError rate a mix against a target. Targets are matched to the grid by
 * index, so they must come in fitGrid's order and be no longer than it.
 */
#include "tools/tonestack/ToneFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tonestack {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFitRate = 44100.0;
// A Point holds the low, mid and high gains, then the natural logarithms of the low and high
// crossover.
constexpr int kDims = 5;
constexpr double kLowestUsefulCrossover = 60.0;
constexpr double kUnusedBandCost = 4.0;
using Point = std::array<double, kDims>;

// cos and sin of ω at every fit frequency, at the fit rate.
struct GridTrig {
    std::vector<double> c, s;
};

// Built once on first use, in fitGrid's order. The search evaluates the mix many thousands of
// times, and this spares it a cosine and sine per frequency each time.
const GridTrig& gridTrig() {
    static const GridTrig trig = [] {
        GridTrig t;
        for (double f : fitGrid()) {
            const double w = 2.0 * kPi * f / kFitRate;
            t.c.push_back(std::cos(w));
            t.s.push_back(std::sin(w));
        }
        return t;
    }();
    return trig;
}

// |H|² of the mix at one frequency, with z⁻¹ = c − j·s.
// H = gH + (gM − gH)·LP2 + (gL − gM)·LP1, LP = b0 / (1 − (1 − b0)·z⁻¹).
inline double mixPower(double gL, double gM, double gH, double b1, double b2, double c, double s) {
    const double a1 = 1.0 - b1, a2 = 1.0 - b2;
    const double d1r = 1.0 - a1 * c, d1i = a1 * s;
    const double d2r = 1.0 - a2 * c, d2i = a2 * s;
    // Each low-pass is b / d with d = (1 - a·c) + j·a·s. Multiplying by the conjugate of d turns
    // this into b·(dr - j·di) / |d|², so k1 and k2 hold the real factors and the imaginary parts
    // below are subtracted.
    const double k1 = (gL - gM) * b1 / (d1r * d1r + d1i * d1i);
    const double k2 = (gM - gH) * b2 / (d2r * d2r + d2i * d2i);
    // At 0 Hz c is 1 and s is 0, both low-passes equal 1, and the sum collapses to gL.
    const double re = gH + k2 * d2r + k1 * d1r;
    const double im = -k2 * d2i - k1 * d1i;
    return re * re + im * im;
}

// The floor keeps the logarithm finite when the mix cancels to zero. The factor is 10, not 20,
// because the input is a squared magnitude.
inline double powerDb(double power) {
    constexpr double kFloorPower = 1e-8;  // -80 dB
    return 10.0 * std::log10(std::max(power, kFloorPower));
}

// Keeps a point inside the fit's bounds: gains >= 0, 20 Hz <= f1 <= f2 <= 9 kHz.
Point project(Point p) {
    static const double lo = std::log(kMinCrossover), hi = std::log(kMaxCrossover);
    for (int i = 0; i < 3; ++i)
        p[static_cast<size_t>(i)] = std::max(p[static_cast<size_t>(i)], 0.0);
    p[3] = std::clamp(p[3], lo, hi);
    p[4] = std::clamp(p[4], lo, hi);
    // Lifting the high crossover after both clamps cannot leave the range, as p[3] is already
    // within it. A pair of 3000 and 1000 Hz becomes 3000 and 3000.
    p[4] = std::max(p[4], p[3]);
    return p;
}

MixNode toNode(const Point& raw) {
    const Point p = project(raw);
    // Clamped again after exp, which may round ln(20) back to just below 20.
    const double f1 = std::clamp(std::exp(p[3]), kMinCrossover, kMaxCrossover);
    // The lower limit is f1 itself, so rounding in exp cannot put the crossovers out of order.
    const double f2 = std::clamp(std::exp(p[4]), f1, kMaxCrossover);
    return MixNode{p[0], p[1], p[2], f1, f2};
}

// Inverse of toNode, up to rounding, for nodes within the bounds; both crossovers must be positive
// for the logarithm.
Point toPoint(const MixNode& n) {
    return Point{n.gainLow, n.gainMid, n.gainHigh, std::log(n.fLow), std::log(n.fHigh)};
}

// What the fit minimises: the mean squared dB error against the circuit,
// plus a pull toward the nodes already fitted beside this one, so that
// neighbouring nodes describe the response the same way and interpolate well.
// The pull is in dB-like units: the gains as levels (floored at -30 dB) and
// the crossovers as 20·log10 of their frequency.
struct Problem {
    // These are references, so both vectors must outlive the Problem.
    const std::vector<double>& target;
    const std::vector<MixNode>& neighbours;
    double pull;
};

std::array<double, kDims> pullCoordinates(const MixNode& n) {
    // The offset of 0.03 keeps a gain of 0 finite, at about -30.5 dB, and moves a gain of 1 by
    // only about 0.26 dB.
    const auto level = [](double g) { return 20.0 * std::log10(g + 0.03); };
    return {level(n.gainLow), level(n.gainMid), level(n.gainHigh), 20.0 * std::log10(n.fLow),
            20.0 * std::log10(n.fHigh)};
}

// The cost is taken at the projected node, so the simplex may wander outside the bounds: a point
// there simply costs what its projection costs.
double pointCost(const Point& p, const Problem& problem) {
    const MixNode node = toNode(p);
    double cost = fitCost(node, problem.target);
    // A low crossover below the fit band leaves the low band unheard, and the
    // mid band then stands in for it: a second description of the same
    // response, which would interpolate badly against neighbours that use the
    // bands as named. A small cost keeps the low band in use.
    if (node.fLow < kLowestUsefulCrossover) {
        // The penalty is zero at 60 Hz and grows smoothly below it. At 30 Hz, ln 2 is about 0.69
        // and the added cost is 4 * 0.48, about 1.9.
        const double below = std::log(kLowestUsefulCrossover / node.fLow);
        cost += kUnusedBandCost * below * below;
    }
    if (!problem.neighbours.empty() && problem.pull > 0) {
        const auto here = pullCoordinates(node);
        double sum = 0;
        for (const MixNode& n : problem.neighbours) {
            const auto there = pullCoordinates(n);
            for (size_t d = 0; d < kDims; ++d)
                sum += (here[d] - there[d]) * (here[d] - there[d]);
        }
        // Dividing by the number of neighbours keeps the pull equally strong for a node with one
        // neighbour or several.
        cost += problem.pull * sum / static_cast<double>(problem.neighbours.size());
    }
    return cost;
}

// Nelder–Mead with the usual coefficients (reflect 1, expand 2, contract ½,
// shrink ½) and a fixed budget of evaluations.
Point nelderMead(const Point& start, const Problem& target, int budget, double& bestCost) {
    std::array<Point, kDims + 1> simplex;
    std::array<double, kDims + 1> cost;
    simplex[0] = start;
    for (int d = 0; d < kDims; ++d) {
        Point p = start;
        const auto i = static_cast<size_t>(d);
        // The constant 0.05 gives a gain of 0 a step too, without which the simplex would be flat
        // in that direction. A gain of 0.5 moves by 0.15; a crossover moves by 0.4 in the
        // logarithm, a factor of about 1.49.
        p[i] += d < 3 ? 0.05 + 0.2 * std::abs(start[i]) : 0.4;
        simplex[i + 1] = p;
    }
    int evaluations = 0;
    for (size_t v = 0; v <= kDims; ++v) {
        cost[v] = pointCost(simplex[v], target);
        ++evaluations;
    }
    std::array<size_t, kDims + 1> order;
    // The budget is checked between rounds, so it can be overrun by up to 6 evaluations: a round
    // that shrinks uses 7.
    while (evaluations < budget) {
        for (size_t v = 0; v <= kDims; ++v)
            order[v] = v;
        // The stable sort lets ties keep their index order, so equal input takes the same path.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost[a] < cost[b]; });
        const size_t best = order[0], worst = order[kDims], second = order[kDims - 1];
        // Stops when the corners' costs are nearly equal. The 1 in the tolerance keeps it above
        // zero when the best cost is close to 0.
        if (cost[worst] - cost[best] <= 1e-12 * (1.0 + cost[best]))
            break;
        Point centroid{};
        for (size_t v = 0; v <= kDims; ++v)
            if (v != worst)
                for (size_t d = 0; d < kDims; ++d)
                    centroid[d] += simplex[v][d] / kDims;
        // Points on the line through the centroid and the worst corner: k = -1 mirrors the corner,
        // -2 goes twice as far, and 0.5 stays halfway on the worst side.
        const auto along = [&](double k) {
            Point p;
            for (size_t d = 0; d < kDims; ++d)
                p[d] = centroid[d] + k * (simplex[worst][d] - centroid[d]);
            return p;
        };
        const Point reflected = along(-1.0);
        const double fr = pointCost(reflected, target);
        ++evaluations;
        if (fr < cost[best]) {
            const Point expanded = along(-2.0);
            const double fe = pointCost(expanded, target);
            ++evaluations;
            if (fe < fr) {
                simplex[worst] = expanded;
                cost[worst] = fe;
            } else {
                simplex[worst] = reflected;
                cost[worst] = fr;
            }
            continue;
        }
        // Beating the second worst is required because otherwise the new corner would be the worst
        // again and the next round would reflect it straight back.
        if (fr < cost[second]) {
            simplex[worst] = reflected;
            cost[worst] = fr;
            continue;
        }
        // If the mirrored point at least beats the worst corner, the contraction is tried on its
        // side, and must then beat that point rather than the corner.
        const bool outside = fr < cost[worst];
        const Point contracted = along(outside ? -0.5 : 0.5);
        const double fc = pointCost(contracted, target);
        ++evaluations;
        if (fc < (outside ? fr : cost[worst])) {
            simplex[worst] = contracted;
            cost[worst] = fc;
            continue;
        }
        // Nothing on the line helped, so the other corners move halfway to the best one. Their
        // costs must be computed again; the best corner keeps its own.
        for (size_t v = 0; v <= kDims; ++v) {
            if (v == best)
                continue;
            for (size_t d = 0; d < kDims; ++d)
                simplex[v][d] = simplex[best][d] + 0.5 * (simplex[v][d] - simplex[best][d]);
            cost[v] = pointCost(simplex[v], target);
            ++evaluations;
        }
    }
    // order dates from the start of the last round, so the best corner is looked up afresh.
    size_t best = 0;
    for (size_t v = 1; v <= kDims; ++v)
        if (cost[v] < cost[best])
            best = v;
    bestCost = cost[best];
    // Projecting does not change the cost, since pointCost projects as well.
    return project(simplex[best]);
}

// Takes the last grid frequency at or below f, or the first one if f lies under the grid, and
// turns its level from dB into a gain: -20 dB gives 0.1.
double targetLinearAt(const std::vector<double>& targetDb, double f) {
    const auto& grid = fitGrid();
    size_t i = 0;
    while (i + 1 < grid.size() && grid[i + 1] <= f)
        ++i;
    return std::pow(10.0, targetDb[i] / 20.0);
}

}  // namespace

// At 44100 Hz a corner of 1000 Hz gives 1 - exp(-0.1425), about 0.133.
double onePoleB0(double f, double fs) { return 1.0 - std::exp(-2.0 * kPi * f / fs); }

// Undoes onePoleB0 at the same rate; b0 must be below 1 for the logarithm to exist.
double onePoleFrequency(double b0, double fs) { return -std::log(1.0 - b0) * fs / (2.0 * kPi); }

double mixMagnitudeB0(double gL, double gM, double gH, double b1, double b2, double f, double fs) {
    const double w = 2.0 * kPi * f / fs;
    return std::sqrt(mixPower(gL, gM, gH, b1, b2, std::cos(w), std::sin(w)));
}

double mixMagnitude(const MixNode& n, double f, double fs) {
    return mixMagnitudeB0(n.gainLow, n.gainMid, n.gainHigh, onePoleB0(n.fLow, fs), onePoleB0(n.fHigh, fs), f, fs);
}

const std::vector<double>& fitGrid() {
    static const std::vector<double> grid = logGrid(kFitLowHz, kFitHighHz, kFitPoints);
    return grid;
}

std::vector<double> circuitTargetDb(const ToneCircuit& circuit, double makeup, const Knobs& knobs) {
    std::vector<double> db;
    db.reserve(fitGrid().size());
    for (double f : fitGrid()) {
        const double h = std::abs(circuitResponse(circuit, knobs, f)) * makeup;
        // The inner limit keeps the logarithm finite for a response of 0; the outer one then sets
        // the lowest level a target can hold.
        db.push_back(std::max(20.0 * std::log10(std::max(h, 1e-300)), kFloorDb));
    }
    return db;
}

// Mean squared dB error at the fit rate, to which the cached cosines and sines are tied. The
// target must not be empty, as its size is the divisor.
double fitCost(const MixNode& n, const std::vector<double>& targetDb) {
    const auto& trig = gridTrig();
    const double b1 = onePoleB0(n.fLow, kFitRate), b2 = onePoleB0(n.fHigh, kFitRate);
    double sum = 0;
    for (size_t i = 0; i < targetDb.size(); ++i) {
        const double e = powerDb(mixPower(n.gainLow, n.gainMid, n.gainHigh, b1, b2, trig.c[i], trig.s[i])) - targetDb[i];
        sum += e * e;
    }
    return sum / static_cast<double>(targetDb.size());
}

FitError mixError(const MixNode& n, const std::vector<double>& targetDb, double fs) {
    FitError err;
    double sum = 0;
    const auto& grid = fitGrid();
    for (size_t i = 0; i < targetDb.size(); ++i) {
        // Unlike fitCost this takes the rate as a parameter, so it computes the coefficients and
        // angles anew and can rate a node at a rate it was not fitted at.
        const double m = mixMagnitude(n, grid[i], fs);
        const double e = powerDb(m * m) - targetDb[i];
        sum += e * e;
        err.maxDb = std::max(err.maxDb, std::abs(e));
    }
    err.rmsDb = std::sqrt(sum / static_cast<double>(targetDb.size()));
    return err;
}

// Trilinear interpolation in a 5 x 5 x 5 table with 5 values per node, 625 floats in all. Treble
// varies fastest among the knobs, then middle, then bass.
void interpolateTable(const float* table, const Knobs& knobs, double out[5]) {
    const double v[3] = {knobs.bass * 4, knobs.middle * 4, knobs.treble * 4};
    int s[3];
    double w[3];
    for (int a = 0; a < 3; ++a) {
        // A knob at 0.3 becomes 1.2: cell 1, weight 0.2. A knob at 1 becomes 4, and the clamp to
        // cell 3 with weight 1 lands on the last node without reading past it.
        s[a] = std::clamp(static_cast<int>(v[a]), 0, 3);
        w[a] = v[a] - s[a];
    }
    for (int q = 0; q < 5; ++q) {
        double sum = 0;
        for (int c = 0; c < 8; ++c) {
            // The three bits of c pick the lower or upper node along bass, middle and treble,
            // which visits the cell's eight corners; their weights sum to 1.
            const int di = c >> 2, dj = (c >> 1) & 1, dk = c & 1;
            const double weight = (di ? w[0] : 1 - w[0]) * (dj ? w[1] : 1 - w[1]) * (dk ? w[2] : 1 - w[2]);
            sum += weight * table[((s[0] + di) * 25 + (s[1] + dj) * 5 + (s[2] + dk)) * 5 + q];
        }
        out[q] = sum;
    }
}

FitError tableValuesError(const double v[5], const std::vector<double>& targetDb) {
    FitError err;
    double sum = 0;
    const auto& grid = fitGrid();
    for (size_t i = 0; i < targetDb.size(); ++i) {
        // The last two values go in as filter coefficients, not frequencies, so they hold for the
        // fit rate alone.
        const double m = mixMagnitudeB0(v[0], v[1], v[2], v[3], v[4], grid[i], kFitRate);
        const double e = powerDb(m * m) - targetDb[i];
        sum += e * e;
        err.maxDb = std::max(err.maxDb, std::abs(e));
    }
    err.rmsDb = std::sqrt(sum / static_cast<double>(targetDb.size()));
    return err;
}

MixNode fitNode(const std::vector<double>& targetDb, const std::vector<MixNode>& neighbours, double pull,
                const MixNode* current) {
    const Problem problem{targetDb, neighbours, pull};
    // Fixed crossover pairs that cover the usual tone-stack corners; the
    // gains start from the target's level in each band.
    static constexpr double kStarts[][2] = {{100, 1000}, {200, 2500}, {400, 1500}, {60, 600}, {150, 4000}};
    std::vector<Point> starts;
    // A given node replaces the fixed starts, so the search refines it; neighbours are still tried
    // as further starts.
    if (current)
        starts.push_back(toPoint(*current));
    for (const auto& s : kStarts) {
        if (current)
            break;
        // The geometric mean is the middle of the band on a logarithmic scale: 100 and 1000 Hz
        // give about 316 Hz.
        const double mid = std::sqrt(s[0] * s[1]);
        starts.push_back(Point{targetLinearAt(targetDb, 40.0), targetLinearAt(targetDb, mid),
                               targetLinearAt(targetDb, 12000.0), std::log(s[0]), std::log(s[1])});
    }
    for (const MixNode& n : neighbours)
        starts.push_back(toPoint(n));
    constexpr int kBudget = 900;
    Point best{};
    double bestCost = 0;
    bool first = true;
    for (const Point& s : starts) {
        double c = 0;
        const Point p = nelderMead(s, problem, kBudget, c);
        // first makes the first result count whatever its cost, since bestCost holds no real cost
        // yet. There is always a start: either the current node or the fixed pairs.
        if (first || c < bestCost) {
            best = p;
            bestCost = c;
            first = false;
        }
    }
    // Restarts with a fresh simplex get Nelder–Mead out of a collapsed one.
    for (int restart = 0; restart < 2; ++restart) {
        double c = 0;
        const Point p = nelderMead(best, problem, kBudget, c);
        // A restart replaces the result only if it is better, so these rounds cannot worsen the
        // fit.
        if (c < bestCost) {
            best = p;
            bestCost = c;
        }
    }
    return toNode(best);
}

}  // namespace tonestack
