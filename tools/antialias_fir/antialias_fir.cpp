// zorv_antialias_fir <output-root>
//
// Designs the ten anti-aliasing low-pass FIR tap sets that run at the raised
// rate around every oversampled drive stage, and writes them as
// dsp/framework/data/AntialiasTaps.cpp under <output-root>.
//
// Method: linear-phase (symmetric) FIR, constrained weighted least squares.
// The squared error of the zero-phase amplitude A(w) against the set's DC gain
// S over the pass band [0, wp] and against 0 over the stop band [ws, pi] is
// integrated in closed form (weights 1 and 100), so no frequency grid enters
// the design. The sum of the taps (= A(0)) and any taps the set must keep are
// equality constraints; the resulting KKT system is solved in double by
// Gaussian elimination with partial pivoting. The pass-band edge wp is found by
// bisection so that the -3 dB point sits at the set's target frequency; the
// finished float taps are then measured on a 1 Hz grid against the set's
// rules, and a set that misses one fails the run.
//
// The taps are deliberately not normalised to 1: the owners' gains count on
// the chain's DC gain (the square of the sum).
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "tools/gensupport/GeneratedFile.h"

namespace {

constexpr double kPassWeight = 1.0;
constexpr double kStopWeight = 100.0;
constexpr const char* kOutput = "dsp/framework/data/AntialiasTaps.cpp";

struct FixedTap {
    int index;             // in the first half; its mirror is fixed too
    const char* literal;   // written as it stands, so the stored float is exactly it
};

struct SetRule {
    double deviceRate;
    int factor;
    int taps;
    double sum;
    double target3dB;      // where the bisection puts the -3 dB point
    double min3dB, max3dB; // the band the -3 dB point must lie in
    double passCheck;      // the pass band stays within passTolDb of DC up to here
    double passTolDb;
    double stopEdge;       // design stop-band edge and start of the stop-band check
    double stopLimitDb;    // the stop band stays at or below this, relative to DC
    std::vector<FixedTap> fixed;
    double edgeLo = 0, edgeHi = 0;  // pass-edge search range (0: from half the target to the stop edge)
};

const std::vector<SetRule>& rules() {
    static const std::vector<SetRule> r = {
        // The 44 100 x2 set keeps three given taps. With them fixed, seven
        // free taps remain: a -3 dB point near 15.2 kHz would cost more than
        // 0.5 dB of pass-band ripple and most of the stop band, so this set
        // aims lower (14.25 kHz, about -50 dB from 21.3 kHz). Its -3 dB point
        // is not monotonic in the pass edge below 10 kHz, hence the range.
        {44100, 2, 22, 1.0766, 14250, 14000, 15600, 10000, 0.5, 21300, -40,
         {{0, "-0.0046543f"}, {1, "-0.00890082f"}, {10, "0.358241f"}}, 10000, 15500},
        {48000, 2, 24, 1.0766, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {88200, 2, 44, 1.0766, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {96000, 2, 48, 1.0766, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {44100, 3, 35, 0.9943, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {48000, 3, 38, 0.9943, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {88200, 3, 68, 0.9943, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {96000, 3, 75, 0.9943, 15200, 14600, 15800, 10000, 0.5, 21300, -40, {}},
        {32000, 2, 32, 0.9257, 13000, 12500, 16200, 8000, 0.5, 16200, -40, {}},
        {22050, 2, 22, 1.0731, 10600, 10300, 10900, 7000, 0.6, 13000, -30, {}},
    };
    return r;
}

// Zero-phase amplitude of a symmetric FIR: A(w) = sum_k m_k g_k cos(a_k w)
// over the first half g of the taps, a_k the distance from the centre and
// m_k 2, or 1 for the centre tap of an odd length.
struct Basis {
    std::vector<double> a, m;
    explicit Basis(int taps) {
        const int half = (taps + 1) / 2;
        for (int k = 0; k < half; ++k) {
            a.push_back((taps - 1) / 2.0 - k);
            m.push_back((taps % 2 == 1 && k == half - 1) ? 1.0 : 2.0);
        }
    }
    int size() const { return static_cast<int>(a.size()); }
};

// Integral of cos(p w) cos(q w) over [w1, w2].
double cosCosIntegral(double p, double q, double w1, double w2) {
    auto part = [](double c, double w1, double w2) {
        return c == 0.0 ? (w2 - w1) : (std::sin(c * w2) - std::sin(c * w1)) / c;
    };
    return 0.5 * (part(p - q, w1, w2) + part(p + q, w1, w2));
}

// Solves A x = b in place (A is n x n, row-major). Returns false if singular.
bool solve(std::vector<double>& A, std::vector<double>& b, int n) {
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(A[r * n + col]) > std::fabs(A[pivot * n + col]))
                pivot = r;
        if (std::fabs(A[pivot * n + col]) < 1e-300)
            return false;
        if (pivot != col) {
            for (int c = 0; c < n; ++c)
                std::swap(A[col * n + c], A[pivot * n + c]);
            std::swap(b[col], b[pivot]);
        }
        for (int r = col + 1; r < n; ++r) {
            const double f = A[r * n + col] / A[col * n + col];
            if (f == 0.0)
                continue;
            for (int c = col; c < n; ++c)
                A[r * n + c] -= f * A[col * n + c];
            b[r] -= f * b[col];
        }
    }
    for (int r = n - 1; r >= 0; --r) {
        double acc = b[r];
        for (int c = r + 1; c < n; ++c)
            acc -= A[r * n + c] * b[c];
        b[r] = acc / A[r * n + r];
    }
    return true;
}

double literalValue(const char* literal) { return static_cast<double>(std::strtof(literal, nullptr)); }

// One constrained least-squares design for pass edge fp; returns all taps.
bool design(const SetRule& rule, double fp, std::vector<double>& taps) {
    const double raised = rule.deviceRate * rule.factor;
    const double wp = 2.0 * std::numbers::pi * fp / raised;
    const double ws = 2.0 * std::numbers::pi * rule.stopEdge / raised;
    const Basis basis(rule.taps);
    const int half = basis.size();

    std::vector<double> fixedValue(half, 0.0);
    std::vector<bool> isFixed(half, false);
    for (const auto& f : rule.fixed) {
        isFixed[f.index] = true;
        fixedValue[f.index] = literalValue(f.literal);
    }
    std::vector<int> freeIndex;
    for (int k = 0; k < half; ++k)
        if (!isFixed[k])
            freeIndex.push_back(k);

    // Quadratic form of the error in g: g'Qg - 2 r'g + const.
    std::vector<double> Q(half * half), r(half);
    for (int j = 0; j < half; ++j) {
        for (int k = 0; k < half; ++k)
            Q[j * half + k] = basis.m[j] * basis.m[k] *
                              (kPassWeight * cosCosIntegral(basis.a[j], basis.a[k], 0.0, wp) +
                               kStopWeight * cosCosIntegral(basis.a[j], basis.a[k], ws, std::numbers::pi));
        r[j] = kPassWeight * rule.sum * basis.m[j] * cosCosIntegral(basis.a[j], 0.0, 0.0, wp);
    }

    // KKT system over the free taps and one multiplier for the sum.
    const int nf = static_cast<int>(freeIndex.size());
    const int n = nf + 1;
    std::vector<double> K(n * n, 0.0), rhs(n, 0.0);
    double fixedSum = 0.0;
    for (int k = 0; k < half; ++k)
        if (isFixed[k])
            fixedSum += basis.m[k] * fixedValue[k];
    for (int i = 0; i < nf; ++i) {
        const int j = freeIndex[i];
        for (int l = 0; l < nf; ++l)
            K[i * n + l] = Q[j * half + freeIndex[l]];
        K[i * n + nf] = basis.m[j];
        K[nf * n + i] = basis.m[j];
        double acc = r[j];
        for (int k = 0; k < half; ++k)
            if (isFixed[k])
                acc -= Q[j * half + k] * fixedValue[k];
        rhs[i] = acc;
    }
    rhs[nf] = rule.sum - fixedSum;
    if (!solve(K, rhs, n))
        return false;

    std::vector<double> g = fixedValue;
    for (int i = 0; i < nf; ++i)
        g[freeIndex[i]] = rhs[i];
    taps.assign(rule.taps, 0.0);
    for (int k = 0; k < half; ++k) {
        taps[k] = g[k];
        taps[rule.taps - 1 - k] = g[k];
    }
    return true;
}

template <typename T>
double magnitude(const std::vector<T>& h, double f, double rate) {
    const double w = 2.0 * std::numbers::pi * f / rate;
    double re = 0.0, im = 0.0;
    for (size_t k = 0; k < h.size(); ++k) {
        re += static_cast<double>(h[k]) * std::cos(w * static_cast<double>(k));
        im -= static_cast<double>(h[k]) * std::sin(w * static_cast<double>(k));
    }
    return std::hypot(re, im);
}

double sumOf(const std::vector<double>& h) {
    double s = 0.0;
    for (double v : h)
        s += v;
    return s;
}

// First frequency where the response falls 3 dB below DC, to 0.01 Hz.
template <typename T>
double minus3dB(const std::vector<T>& h, double rate, double dc) {
    const double level = dc * std::pow(10.0, -3.0 / 20.0);
    double f = 0.0;
    const double step = 10.0;
    while (f < rate / 2 && magnitude(h, f + step, rate) > level)
        f += step;
    double lo = f, hi = f + step;
    while (hi - lo > 0.01) {
        const double mid = 0.5 * (lo + hi);
        (magnitude(h, mid, rate) > level ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

struct Measured {
    double fp = 0;
    double at3dB = 0;
    double worstStopDb = 0;
    double worstPassDb = 0;
    double sum = 0;
};

std::string setName(const SetRule& rule) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f Hz x%d (%d taps)", rule.deviceRate, rule.factor, rule.taps);
    return buf;
}

// Designs one set; on success fills the float taps and what was measured.
bool designSet(const SetRule& rule, std::vector<float>& out, Measured& m, std::string& why) {
    const double raised = rule.deviceRate * rule.factor;
    std::vector<double> h;
    auto at3 = [&](double fp) {
        if (!design(rule, fp, h))
            return -1.0;
        return minus3dB(h, raised, sumOf(h));
    };
    // The -3 dB point rises with the pass edge; bisect the edge between a low
    // bound and just below the stop edge.
    double lo = rule.edgeLo > 0 ? rule.edgeLo : 0.5 * rule.target3dB;
    double hi = rule.edgeHi > 0 ? rule.edgeHi : rule.stopEdge - 50.0;
    if (at3(lo) < 0 || at3(hi) < 0) {
        why = "singular design system";
        return false;
    }
    for (int it = 0; it < 60 && hi - lo > 1e-3; ++it) {
        const double mid = 0.5 * (lo + hi);
        (at3(mid) < rule.target3dB ? lo : hi) = mid;
    }
    m.fp = 0.5 * (lo + hi);
    design(rule, m.fp, h);

    out.assign(h.begin(), h.end());
    for (const auto& f : rule.fixed) {
        out[f.index] = std::strtof(f.literal, nullptr);
        out[rule.taps - 1 - f.index] = out[f.index];
    }
    double s = 0.0;
    for (float v : out)
        s += v;
    m.sum = s;
    m.at3dB = minus3dB(out, raised, s);
    m.worstPassDb = 0.0;
    for (double f = 0.0; f <= rule.passCheck; f += 1.0)
        m.worstPassDb = std::max(m.worstPassDb, std::fabs(20.0 * std::log10(magnitude(out, f, raised) / s)));
    m.worstStopDb = -400.0;
    for (double f = rule.stopEdge; f <= raised / 2; f += 1.0)
        m.worstStopDb = std::max(m.worstStopDb, 20.0 * std::log10(magnitude(out, f, raised) / s + 1e-30));

    char buf[256];
    if (std::fabs(s - rule.sum) > 1e-5) {
        std::snprintf(buf, sizeof buf, "sum %.7f, wanted %.7f", s, rule.sum);
        why = buf;
        return false;
    }
    if (m.at3dB < rule.min3dB || m.at3dB > rule.max3dB) {
        std::snprintf(buf, sizeof buf, "-3 dB point %.1f Hz outside %.0f..%.0f Hz", m.at3dB, rule.min3dB, rule.max3dB);
        why = buf;
        return false;
    }
    if (m.worstPassDb > rule.passTolDb) {
        std::snprintf(buf, sizeof buf, "pass band deviates %.3f dB up to %.0f Hz (limit %.1f dB)", m.worstPassDb,
                      rule.passCheck, rule.passTolDb);
        why = buf;
        return false;
    }
    if (m.worstStopDb > rule.stopLimitDb) {
        std::snprintf(buf, sizeof buf, "stop band reaches %.2f dB from %.0f Hz (limit %.0f dB)", m.worstStopDb,
                      rule.stopEdge, rule.stopLimitDb);
        why = buf;
        return false;
    }
    for (int k = 0; k < rule.taps; ++k) {
        if (out[k] != out[rule.taps - 1 - k]) {
            why = "taps not symmetric";
            return false;
        }
    }
    return true;
}

using zorv::gen::floatLiteral;

std::string arrayName(const SetRule& rule) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "kTaps%.0fx%d", rule.deviceRate, rule.factor);
    return buf;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc != 2) {
        std::fprintf(stderr, "usage: zorv_antialias_fir <output-root>\n");
        return 2;
    }
    const auto& all = rules();
    std::vector<std::vector<float>> sets(all.size());
    std::vector<Measured> measured(all.size());
    bool ok = true;
    for (size_t i = 0; i < all.size(); ++i) {
        std::string why;
        if (!designSet(all[i], sets[i], measured[i], why)) {
            std::fprintf(stderr, "zorv_antialias_fir: set %s fails its design rule: %s\n", setName(all[i]).c_str(),
                         why.c_str());
            ok = false;
        }
    }
    if (!ok)
        return 1;

    std::string text;
    auto add = [&](const std::string& s) { text += s; };
    char buf[512];
    add("// Generated by tools/antialias_fir (zorv_antialias_fir); do not edit by hand.\n");
    add("// Rewrite it with scripts/regen-data, or run\n");
    add("//   build/tools/antialias_fir/zorv_antialias_fir <repository root>\n");
    add("//\n");
    add("// Symmetric low-pass FIRs for the raised rate, by constrained weighted least\n");
    add("// squares (pass-band weight 1, stop-band weight 100; the sum and any kept taps\n");
    add("// are equality constraints; the pass edge is stepped to place the -3 dB point).\n");
    add("// Figures measured on the stored float taps, relative to each set's sum:\n");
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        const auto& m = measured[i];
        std::snprintf(buf, sizeof buf,
                      "//   %-22s pass edge %7.1f Hz, stop edge %5.0f Hz, weights %.0f/%.0f, -3 dB at %7.1f Hz,\n"
                      "//   %-22s stop band <= %6.2f dB, pass band within +-%.3f dB up to %.0f Hz, sum %.7f\n",
                      setName(r).c_str(), m.fp, r.stopEdge, kPassWeight, kStopWeight, m.at3dB, "", m.worstStopDb,
                      m.worstPassDb, r.passCheck, m.sum);
        add(buf);
    }
    add("#include \"dsp/framework/AntialiasTaps.h\"\n\n");
    add("namespace {\n\n");
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        std::snprintf(buf, sizeof buf, "const float %s[%d] = {\n", arrayName(r).c_str(), r.taps);
        add(buf);
        for (int k = 0; k < r.taps; ++k) {
            std::string lit = floatLiteral(sets[i][k]);
            for (const auto& f : r.fixed)
                if (k == f.index || k == r.taps - 1 - f.index)
                    lit = f.literal;
            add((k % 4 == 0 ? "    " : " ") + lit + ",");
            if (k % 4 == 3 || k == r.taps - 1)
                add("\n");
        }
        add("};\n\n");
    }
    add("}  // namespace\n\n");
    std::snprintf(buf, sizeof buf, "const AntialiasTapSet kAntialiasTapSets[kAntialiasTapSetCount] = {\n");
    add(buf);
    for (const auto& r : all) {
        std::snprintf(buf, sizeof buf, "    {%.1ff, %d, %d, %s},\n", r.deviceRate, r.factor, r.taps,
                      arrayName(r).c_str());
        add(buf);
    }
    add("};\n");

    return zorv::gen::writeGeneratedFile("zorv_antialias_fir", argv[1], kOutput, text) ? 0 : 1;
}
