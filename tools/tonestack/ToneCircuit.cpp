/*
 * Turns text descriptions of tone circuits into checked values and computes their frequency
 * response. The parser fills one pending block at a time; the next circuit line or the end of the
 * text closes it, which checks it and adds it to the result. circuitResponse builds a fresh
 * NodalNetwork for each frequency, solves it and picks out one node voltage, and makeupGain scans
 * that response over a logarithmic grid. Rule breaks in a description are thrown as CircuitError,
 * so no partial list is returned.
 */
#include "tools/tonestack/ToneCircuit.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace tonestack {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Node numbers of the network.
enum Node { kIn = 0, kT, kOut, kB, kS, kM, kNodeCount };

std::string trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return {};
    const auto b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

[[noreturn]] void fail(const std::string& circuit, const std::string& field, const std::string& reason) {
    throw CircuitError("circuit " + (circuit.empty() ? std::string("(none)") : circuit) + ", field " + field + ": " +
                       reason);
}

// "220k" -> 220000; "0.5%" -> 0.005. Returns false for anything else.
bool parseValue(const std::string& text, double& value) {
    if (text.empty())
        return false;
    std::istringstream in(text);
    // The classic locale keeps the decimal point a dot, whatever the global locale is.
    in.imbue(std::locale::classic());
    double number = 0;
    in >> number;
    if (!in && !in.eof())
        return false;
    std::string suffix;
    // The whole rest of the text is the suffix, so "10kk" is refused rather than read as 10k.
    std::getline(in, suffix);
    double scale = 1.0;
    if (suffix == "p")
        scale = 1e-12;
    else if (suffix == "n")
        scale = 1e-9;
    else if (suffix == "u")
        scale = 1e-6;
    else if (suffix == "m")
        scale = 1e-3;
    else if (suffix == "k")
        scale = 1e3;
    else if (suffix == "M")
        scale = 1e6;
    else if (suffix == "%")
        scale = 1e-2;
    else if (!suffix.empty())
        return false;
    value = number * scale;
    // Scaling can overflow a number that was finite when read, so the check comes after it.
    return std::isfinite(value);
}

// The block being read. seen records which fields the text gave, which catches repeats and lets
// finish tell a missing field from a given one.
struct Pending {
    ToneCircuit circuit;
    std::map<std::string, bool> seen;
};

// The fields a block must give; "end" is not among them because it has a default.
const char* const kFields[] = {"R1", "R2", "R3", "R4", "C1", "C2", "C3", "Rs", "RL"};

// Missing fields are looked for first, so that they are reported as missing and not as values that
// fail to be greater than 0.
void finish(Pending& p, std::vector<ToneCircuit>& out) {
    for (const char* field : kFields)
        if (!p.seen.count(field))
            fail(p.circuit.name, field, "missing value");
    validateCircuit(p.circuit);
    out.push_back(p.circuit);
}

}  // namespace

// Both laws meet at the ends of the turn: audio gives (1 - 1)/80 = 0 at x = 0 and (81 - 1)/80 = 1
// at x = 1.
double potLaw(PotLaw law, double x) {
    return law == PotLaw::Audio ? (std::pow(81.0, x) - 1.0) / 80.0 : x;
}

// A 220k track with an end fraction of 0.005 has 1100 ohms at each end, so p = 0 gives 1100 and p
// = 1 gives 218900. With valid values a leg is never zero, which circuitResponse needs because it
// divides by it.
double potLeg(const Pot& pot, double endFraction, double p) {
    const double end = endFraction * pot.track;
    return end + p * (pot.track - 2.0 * end);
}

void validateCircuit(const ToneCircuit& c) {
    const std::pair<const char*, double> values[] = {
        {"R1", c.treble.track}, {"R2", c.bass.track}, {"R3", c.middle.track}, {"R4", c.slope},
        {"C1", c.c1},           {"C2", c.c2},         {"C3", c.c3},           {"Rs", c.source},
        {"RL", c.load},         {"end", c.endFraction}};
    // The negated comparison also refuses NaN, which a plain value <= 0 would let through.
    for (const auto& [field, value] : values)
        if (!(value > 0) || !std::isfinite(value))
            fail(c.name, field, "value must be greater than 0");
    // At half the track potLeg's travel, track - 2 * end, is zero and the knob has no effect;
    // beyond that it would turn backwards.
    if (c.endFraction >= 0.5)
        fail(c.name, "end", "end resistance must be less than half the track");
}

std::vector<ToneCircuit> parseCircuits(const std::string& text) {
    std::vector<ToneCircuit> circuits;
    std::istringstream in(text);
    std::string raw;
    Pending pending;
    bool open = false;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        if (const auto hash = raw.find('#'); hash != std::string::npos)
            raw.erase(hash);
        const std::string line = trim(raw);
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string key, value, extra;
        words >> key >> value;
        // What follows the second word is the pot law for R1, R2 and R3; for other fields it must
        // be empty.
        std::getline(words, extra);
        extra = trim(extra);
        const std::string where = "line " + std::to_string(lineNumber);
        if (key == "circuit") {
            // The previous block is closed before the name check, so that its name is already in
            // circuits when the loop looks for a duplicate.
            if (open)
                finish(pending, circuits);
            if (value.empty() || !extra.empty())
                fail(value, "circuit", where + ": expected one name");
            for (const auto& c : circuits)
                if (c.name == value)
                    fail(value, "circuit", where + ": described twice");
            // A new Pending clears the seen fields and brings back the default end fraction.
            pending = Pending{};
            pending.circuit.name = value;
            open = true;
            continue;
        }
        if (!open)
            fail("", key, where + ": value outside a circuit block");
        ToneCircuit& c = pending.circuit;
        if (pending.seen.count(key))
            fail(c.name, key, where + ": given twice");
        if (value.empty())
            fail(c.name, key, where + ": missing value");
        double v = 0;
        if (!parseValue(value, v))
            fail(c.name, key, where + ": cannot read the value '" + value + "'");
        // validateCircuit would refuse these values too, but here the line number is still known.
        if (!(v > 0))
            fail(c.name, key, where + ": value must be greater than 0");
        Pot* pot = key == "R1" ? &c.treble : key == "R2" ? &c.bass : key == "R3" ? &c.middle : nullptr;
        if (pot) {
            if (extra == "linear")
                pot->law = PotLaw::Linear;
            else if (extra == "audio")
                pot->law = PotLaw::Audio;
            else if (extra.empty())
                fail(c.name, key, where + ": missing pot law (linear or audio)");
            else
                fail(c.name, key, where + ": unknown pot law '" + extra + "'");
            pot->track = v;
        } else {
            if (!extra.empty())
                fail(c.name, key, where + ": unexpected '" + extra + "'");
            if (key == "R4")
                c.slope = v;
            else if (key == "C1")
                c.c1 = v;
            else if (key == "C2")
                c.c2 = v;
            else if (key == "C3")
                c.c3 = v;
            else if (key == "Rs")
                c.source = v;
            else if (key == "RL")
                c.load = v;
            else if (key == "end")
                c.endFraction = v;
            else
                fail(c.name, key, where + ": unknown field");
        }
        // Reached only by known fields whose value has been stored, since the error paths above
        // throw.
        pending.seen[key] = true;
    }
    // No further circuit line follows the last block, so it is closed here.
    if (open)
        finish(pending, circuits);
    return circuits;
}

std::vector<ToneCircuit> readCircuitFile(const std::string& path) {
    std::ifstream in(path);
    if (!in)
        throw CircuitError("cannot read the circuit file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parseCircuits(text.str());
}

// The matrix is stored row by row, entry (r, c) at r * n_ + c, and starts at zero, so that parts
// can be added in any order.
NodalNetwork::NodalNetwork(int nodes)
    : n_(nodes), y_(static_cast<size_t>(nodes * nodes)), i_(static_cast<size_t>(nodes)) {}

// An element adds its admittance to the diagonal entry of each end and subtracts it from the two
// entries that link them. With one end at ground (-1) only the other end's diagonal changes,
// because ground has no row.
void NodalNetwork::addAdmittance(int a, int b, std::complex<double> y) {
    if (a >= 0)
        y_[static_cast<size_t>(a * n_ + a)] += y;
    if (b >= 0)
        y_[static_cast<size_t>(b * n_ + b)] += y;
    if (a >= 0 && b >= 0) {
        y_[static_cast<size_t>(a * n_ + b)] -= y;
        y_[static_cast<size_t>(b * n_ + a)] -= y;
    }
}

// Node a must not be ground, as it indexes the current vector directly, and r must not be zero.
void NodalNetwork::addSource(int a, std::complex<double> v, double r) {
    addAdmittance(a, -1, 1.0 / r);
    i_[static_cast<size_t>(a)] += v / r;
}

// Works on copies of the matrix and the currents, so the network itself is unchanged and can be
// extended or solved again.
std::vector<std::complex<double>> NodalNetwork::solve() const {
    auto m = y_;
    auto rhs = i_;
    const auto at = [&](int r, int c) -> std::complex<double>& { return m[static_cast<size_t>(r * n_ + c)]; };
    for (int col = 0; col < n_; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n_; ++r)
            if (std::abs(at(r, col)) > std::abs(at(pivot, col)))
                pivot = r;
        // Written as a negation so that a NaN pivot is refused as well as a zero one.
        if (!(std::abs(at(pivot, col)) > 0))
            throw std::runtime_error("singular nodal matrix");
        if (pivot != col) {
            for (int c = 0; c < n_; ++c)
                std::swap(at(col, c), at(pivot, c));
            std::swap(rhs[static_cast<size_t>(col)], rhs[static_cast<size_t>(pivot)]);
        }
        for (int r = col + 1; r < n_; ++r) {
            const auto factor = at(r, col) / at(col, col);
            if (factor == 0.0)
                continue;
            // Columns left of col are already eliminated in these rows, so the update starts at
            // col.
            for (int c = col; c < n_; ++c)
                at(r, c) -= factor * at(col, c);
            rhs[static_cast<size_t>(r)] -= factor * rhs[static_cast<size_t>(col)];
        }
    }
    std::vector<std::complex<double>> v(static_cast<size_t>(n_));
    // Back substitution runs from the last row up, since each row needs the voltages of the nodes
    // after it.
    for (int r = n_ - 1; r >= 0; --r) {
        auto sum = rhs[static_cast<size_t>(r)];
        for (int c = r + 1; c < n_; ++c)
            sum -= at(r, c) * v[static_cast<size_t>(c)];
        v[static_cast<size_t>(r)] = sum / at(r, r);
    }
    return v;
}

std::complex<double> circuitResponse(const ToneCircuit& c, const Knobs& knobs, double f) {
    const double t = potLaw(c.treble.law, knobs.treble);
    const double l = potLaw(c.bass.law, knobs.bass);
    const double m = potLaw(c.middle.law, knobs.middle);
    const std::complex<double> jw(0.0, 2.0 * kPi * f);
    NodalNetwork net(kNodeCount);
    net.addSource(kIn, 1.0, c.source);
    net.addAdmittance(kIn, kT, jw * c.c1);
    // A capacitor's admittance is jωC, so the network has to be rebuilt for each frequency.
    net.addAdmittance(kT, kOut, 1.0 / potLeg(c.treble, c.endFraction, 1.0 - t));
    // The treble legs take t and 1 - t, so full treble brings OUT within the end resistance of T.
    net.addAdmittance(kOut, kB, 1.0 / potLeg(c.treble, c.endFraction, t));
    net.addAdmittance(kIn, kS, 1.0 / c.slope);
    net.addAdmittance(kS, kB, jw * c.c2);
    net.addAdmittance(kS, kM, jw * c.c3);
    net.addAdmittance(kB, kM, 1.0 / potLeg(c.bass, c.endFraction, l));
    net.addAdmittance(kM, -1, 1.0 / potLeg(c.middle, c.endFraction, m));
    net.addAdmittance(kOut, -1, 1.0 / c.load);
    // The source is 1 V, so this voltage is also the transfer function H.
    return net.solve()[kOut];
}

// Neighbouring points share a constant ratio: 100 to 10000 in 3 points gives 100, 1000, 10000. A
// single point gives f0 without dividing by zero. Both frequencies must be positive.
std::vector<double> logGrid(double f0, double f1, int points) {
    std::vector<double> f(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
        f[static_cast<size_t>(i)] = f0 * std::pow(f1 / f0, points > 1 ? static_cast<double>(i) / (points - 1) : 0.0);
    return f;
}

// A peak of 0.25 gives a gain of 4, which lifts the full-knob peak to 1.
double makeupGain(const ToneCircuit& c) {
    double peak = 0;
    for (double f : logGrid(30.0, 15000.0, 400))
        peak = std::max(peak, std::abs(circuitResponse(c, Knobs{1.0, 1.0, 1.0}, f)));
    return 1.0 / peak;
}

}  // namespace tonestack
