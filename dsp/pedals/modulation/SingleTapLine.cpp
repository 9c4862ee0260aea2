/*
 * Computes a chorus line sample by sample: glide, cosine, delay, write, blended read, output.
 * Index, phase and last delay are copied to locals for the loop and stored back at the end, so
 * they carry over between blocks.
 */
#include "dsp/pedals/modulation/SingleTapLine.h"

#include <cmath>

#include "dsp/pedals/modulation/ModulationGlide.h"
#include "dsp/pedals/modulation/WriteFirstTap.h"

namespace {

constexpr double kRateGlide = 0.01;
constexpr double kDepthGlide = 0.0005;
constexpr float kTwoPi = 6.28318548f;

}  // namespace

void SingleTapLine::run(const float* in, float* out, int32_t n, float sign, bool glide, Glides& glides,
                        const Settings& settings) noexcept {
    // Locals, so that the stores to out cannot be taken to change them.
    const Settings s = settings;
    float r = glides.rate, d = glides.depth;
    float* line = samples_.data();
    int32_t w = write_;
    int32_t p = phase_;
    float delay = delay_;
    for (int32_t i = 0; i < n; ++i) {
        // Without `glide`, r and d hold the values found in `glides` for the whole block.
        if (glide) {
            r = glideStep(r, s.rateTarget, kRateGlide);
            d = glideStep(d, s.depthTarget, kDepthGlide);
        }
        const float v = std::cos(kTwoPi * r * static_cast<float>(p) / s.fs);
        ++p;
        // The phase counts samples: at 2 Hz and 48 kHz it returns to 0 after 24000. Testing with
        // >= also catches a rising rate that carries the product past fs.
        if (static_cast<float>(p) * r >= s.fs)
            p = 0;
        delay = s.base + sign * (d * v);
        // Must come before w advances, since the tap is measured back from the slot about to be
        // written.
        const TapPoints tap = writeFirstTap(w, delay, kLength);
        // Read before the output is written: in and out may be one buffer.
        const float x = in[i];
        line[w] = x;
        if (++w == kLength)
            w = 0;
        const double f = tap.fraction;
        const float blend =
            static_cast<float>(static_cast<double>(line[tap.a]) * (1.0 - f) + f * static_cast<double>(line[tap.b]));
        out[i] = blend * s.level + x;
    }
    write_ = w;
    phase_ = p;
    delay_ = delay;
    if (glide) {
        glides.rate = r;
        glides.depth = d;
    }
}
