#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "tests/support/Reference.h"

namespace zorv::test {

// An effect of the process-wide registry as its own class; null when the id
// makes something else.
template <class T>
std::unique_ptr<T> makeAs(const char* id) {
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    T* typed = dynamic_cast<T*>(fx.get());
    if (!typed)
        return nullptr;
    fx.release();
    return std::unique_ptr<T>(typed);
}

// How many leading samples of two signals agree bit for bit.
inline std::size_t leadingSameBits(const std::vector<float>& a, const std::vector<float>& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && std::bit_cast<uint32_t>(a[n]) == std::bit_cast<uint32_t>(b[n]))
        ++n;
    return n;
}

// True when two signals agree bit for bit over their whole length.
inline bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && leadingSameBits(a, b) == a.size();
}

inline std::string utf8(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The cookbook high-pass and peak in double, with the designs' float 2π.
inline RefBiquad referenceHighPass(double f, double q, double fs) {
    const double w = static_cast<double>(6.28318548f) * f / fs, c = std::cos(w), alpha = std::sin(w) / (2 * q);
    const double n = 1 + alpha;
    return {(1 + c) / 2 / n, -(1 + c) / n, (1 + c) / 2 / n, -2 * c / n, (1 - alpha) / n};
}
inline RefBiquad referencePeak(double db, double f, double q, double fs) {
    const double A = std::pow(10.0, db / 40), w = static_cast<double>(6.28318548f) * f / fs, c = std::cos(w);
    const double alpha = std::sin(w) / (2 * q), n = 1 + alpha / A;
    return {(1 + alpha * A) / n, -2 * c / n, (1 - alpha * A) / n, -2 * c / n, (1 - alpha / A) / n};
}

// x through the body voicing's four filters in double.
inline std::vector<double> throughVoicing(const std::vector<float>& x, double fs) {
    RefBiquad chain[] = {referenceHighPass(80, 1.24, fs), referencePeak(-4.05, 251, 1, fs),
                         referencePeak(1.92, 774, 0.38, fs), referencePeak(-2.69, 1600, 1, fs)};
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double v = x[i];
        for (RefBiquad& stage : chain)
            v = stage.step(v);
        y[i] = v;
    }
    return y;
}

}  // namespace zorv::test
