/*
 * Maps a knob position to a gain with one polynomial per pot kind, then glides the applied gain
 * toward that target. law limits the position before calling lawAt, which evaluates its argument
 * as given. The glide's state stays in the PotTaper between blocks.
 */
#include "dsp/framework/PotTaper.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/ValueLimits.h"

namespace {

double quartic(double c1, double c2, double c3, double c4, double x) noexcept {
    return c1 * x + c2 * x * x + c3 * x * x * x + c4 * x * x * x * x;
}

}  // namespace

float PotTaper::law(int32_t kind, float x) noexcept {
    // A NaN position would otherwise stay in the glided gain for good.
    return lawAt(kind, limitToUnit(x));
}

float PotTaper::lawAt(int32_t kind, float p) noexcept {
    const double d = p;
    switch (kind) {
        case 1:
            return static_cast<float>(
                quartic(0.104723672082216, 0.015714188195984, -0.250596548961738, 1.10445688471751, d));
        case 4:
            return static_cast<float>(
                quartic(4.21980554357958, -7.55416888963009, 6.50488331731685, -2.17069664375595, d));
        case 5:
            return static_cast<float>(
                quartic(2.11527060954362, -1.83435992861297, 0.941062816522106, -0.221074510317038, d));
        case 6:
            return p;
        // The coefficients sum to about 0.9988, the gain at full turn.
        default: {
            const float p2 = p * p;
            return 0.37623838f * p + 0.31467932f * p2 + 0.16335705f * p2 * p + 0.1445363f * p2 * p2;
        }
    }
}

void applySmoothedGain(PotTaper& taper, const float* in, float* out, int n) noexcept {
    const float step = 0.002f * taper.target;
    float g = taper.current;
    for (int i = 0; i < n; ++i) {
        // From 0 toward a target of 1 the first two gains are 0.002 and 0.003996; the remaining
        // gap shrinks by 0.2 % per sample.
        g = step + 0.998f * g;
        out[i] = g * in[i];
    }
    taper.current = g;
}
