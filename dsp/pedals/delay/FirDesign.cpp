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

bool designSteps(int count, const float* f, const float* g, float* out) {
    const std::vector<double> mesh = fillMesh(count, f, g);

    // Linear phase: a delay of 1023.5 samples, the centre of the taps. The
    // angle −1023.5·π·k/2048 = −2047·π·k/4096 is reduced exactly (its period
    // is 8192 steps of π/4096), so its sine and cosine keep full precision.
    std::vector<kiss_fft_cpx> spectrum(kSpectrum);
    for (int k = 0; k < kFirDesignMeshBins; ++k) {
        const int steps = static_cast<int>((static_cast<int64_t>(kTaps - 1) * k) % (4 * kTaps));
        const double r = -std::numbers::pi * steps / (2.0 * kTaps);
        const double h = mesh[static_cast<size_t>(k)];
        spectrum[static_cast<size_t>(k)].r = static_cast<float>(h * std::cos(r));
        spectrum[static_cast<size_t>(k)].i = static_cast<float>(h * std::sin(r));
    }
    for (int k = 1; k < kTaps; ++k) {
        spectrum[static_cast<size_t>(kSpectrum - k)].r = spectrum[static_cast<size_t>(k)].r;
        spectrum[static_cast<size_t>(kSpectrum - k)].i = -spectrum[static_cast<size_t>(k)].i;
    }

    const std::unique_ptr<kiss_fft_state, KissConfigFree> cfg(kiss_fft_alloc(kSpectrum, 1, nullptr, nullptr));
    if (!cfg)
        return false;
    // Separate buffers: in place, KissFFT would allocate a temporary.
    std::vector<kiss_fft_cpx> impulse(kSpectrum);
    kiss_fft(cfg.get(), spectrum.data(), impulse.data());

    for (int t = 0; t < kTaps; ++t) {
        const double window = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * t / (kTaps - 1));
        const double v = static_cast<double>(impulse[static_cast<size_t>(t)].r) / kSpectrum * window;
        out[t] = static_cast<float>(v);
    }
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
