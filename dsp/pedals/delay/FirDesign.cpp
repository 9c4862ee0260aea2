#include "dsp/pedals/delay/FirDesign.h"

#include <kiss_fft.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

namespace {

constexpr int kTaps = kFirDesignTaps;
// The transform mirrors the mesh into a full spectrum of twice the taps.
constexpr int kSpectrum = 2 * kTaps;
// Width of a jump's transition in mesh positions: floor(2048 / 25).
constexpr int kJumpWidth = kTaps / 25;

struct KissConfigFree {
    void operator()(kiss_fft_state* cfg) const noexcept { kiss_fft_free(cfg); }
};

bool finiteAll(const float* x, int count) {
    return std::all_of(x, x + count, [](float v) { return std::isfinite(v); });
}

bool acceptedCurve(int count, const float* f, const float* g) {
    return count >= 2 && f != nullptr && g != nullptr && finiteAll(f, count) && finiteAll(g, count);
}

// Fills the mesh (bin = position − 1) linearly between the points. A jump
// (two equal frequencies) starts half a transition width before it and runs
// the full width; the parts of a transition that fall outside the mesh are not
// stored, while the slope still counts from its true ends.
std::vector<double> fillMesh(int count, const float* f, const float* gain) {
    std::vector<float> freq(f, f + count);
    for (float& v : freq)
        v = std::clamp(v, 0.0f, 1.0f);
    freq.front() = 0.0f;
    freq.back() = 1.0f;

    std::vector<double> mesh(kFirDesignMeshBins, 0.0);
    mesh[0] = gain[0];
    int64_t nb = 1;
    for (size_t i = 0; i + 1 < freq.size(); ++i) {
        int64_t ne = 0;
        if (freq[i + 1] != freq[i]) {
            ne = static_cast<int64_t>(std::floor(kFirDesignMeshBins * static_cast<double>(freq[i + 1])));
        } else {
            nb = static_cast<int64_t>(std::ceil(static_cast<double>(nb) - kJumpWidth / 2.0));
            ne = nb + kJumpWidth;
        }
        const double g0 = gain[i];
        const double g1 = gain[i + 1];
        for (int64_t j = std::max<int64_t>(nb, 1); j <= std::min<int64_t>(ne, kFirDesignMeshBins); ++j) {
            const double inc = ne == nb ? 0.0 : static_cast<double>(j - nb) / static_cast<double>(ne - nb);
            mesh[static_cast<size_t>(j - 1)] = (1.0 - inc) * g0 + inc * g1;
        }
        nb = ne + 1;
    }
    return mesh;
}

// The linear-phase rotation of each bin and the Hamming window depend on the
// length alone, so they are made once, on first use, and then only read.
struct DesignTables {
    std::vector<double> shiftCos, shiftSin;  // per mesh bin
    std::vector<double> window;              // per tap
};

const DesignTables& designTables() {
    static const DesignTables tables = [] {
        DesignTables t;
        // A delay of 1023.5 samples, the centre of the taps. The angle
        // −1023.5·π·k/2048 = −2047·π·k/4096 reaches −3215 rad; reduced exactly
        // (its period is 8192 steps of π/4096) its sine and cosine keep full
        // precision.
        for (int k = 0; k < kFirDesignMeshBins; ++k) {
            const int steps = static_cast<int>((static_cast<int64_t>(kTaps - 1) * k) % (4 * kTaps));
            const double r = -std::numbers::pi * steps / (2.0 * kTaps);
            t.shiftCos.push_back(std::cos(r));
            t.shiftSin.push_back(std::sin(r));
        }
        for (int n = 0; n < kTaps; ++n)
            t.window.push_back(0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / (kTaps - 1)));
        return t;
    }();
    return tables;
}

bool designSteps(int count, const float* f, const float* g, float* out) {
    const DesignTables& tables = designTables();
    const std::vector<double> mesh = fillMesh(count, f, g);

    // The mesh with its linear phase, rounded to float for the transform, and
    // mirrored: H[0..2048], then the conjugates of H[2047] down to H[1].
    std::vector<kiss_fft_cpx> spectrum(kSpectrum);
    for (size_t k = 0; k < kFirDesignMeshBins; ++k) {
        spectrum[k].r = static_cast<float>(mesh[k] * tables.shiftCos[k]);
        spectrum[k].i = static_cast<float>(mesh[k] * tables.shiftSin[k]);
    }
    for (size_t k = 1; k < kTaps; ++k) {
        spectrum[kSpectrum - k].r = spectrum[k].r;
        spectrum[kSpectrum - k].i = -spectrum[k].i;
    }

    // Making a configuration computes its 4096 twiddles, most of a design's
    // cost, so each thread keeps its own (made again after a failed
    // allocation); none is shared between threads.
    thread_local std::unique_ptr<kiss_fft_state, KissConfigFree> cfg;
    if (!cfg)
        cfg.reset(kiss_fft_alloc(kSpectrum, 1, nullptr, nullptr));
    if (!cfg)
        return false;
    // Separate buffers: in place, KissFFT would allocate a temporary.
    std::vector<kiss_fft_cpx> impulse(kSpectrum);
    kiss_fft(cfg.get(), spectrum.data(), impulse.data());

    // KissFFT does not scale its inverse.
    for (size_t t = 0; t < kTaps; ++t)
        out[t] = static_cast<float>(static_cast<double>(impulse[t].r) / kSpectrum * tables.window[t]);
    return finiteAll(out, kTaps);
}

}  // namespace

std::vector<double> firDesignMesh(int count, const float* f, const float* g) {
    if (!acceptedCurve(count, f, g))
        return {};
    return fillMesh(count, f, g);
}

bool designFirFromCurve(int count, const float* f, const float* g, float* out) {
    if (out == nullptr)
        return false;
    bool done = false;
    if (acceptedCurve(count, f, g)) {
        try {
            done = designSteps(count, f, g, out);
        } catch (const std::bad_alloc&) {
            done = false;
        }
    }
    if (!done)
        std::fill(out, out + kTaps, 0.0f);
    return done;
}
