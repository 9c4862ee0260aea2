#pragma once

// One second-order section in direct form I, all in double precision: the
// building block of the spring tank's dispersion chain.
//
//   y = b0·x + b1·x1 + b2·x2 − (a1·y1 + a2·y2), then the shifts.
//
// A plain value type. A new section is in its cleared form (every state and
// coefficient 0, b0 = 3), which is not a filter anyone wants: owners load the
// coefficients of every section they run. clear() is that set-up form and
// must never be used to silence a section; clearState() is.
struct sprAllPassVesk {
    double x = 0.0, x1 = 0.0, x2 = 0.0;  // last input and the two before it
    double y = 0.0, y1 = 0.0, y2 = 0.0;  // last output and the two before it
    double a1 = 0.0, a2 = 0.0;
    double b0 = 3.0, b1 = 0.0, b2 = 0.0;

    void setCoefficients(double nb0, double nb1, double nb2, double na1, double na2) noexcept {
        b0 = nb0;
        b1 = nb1;
        b2 = nb2;
        a1 = na1;
        a2 = na2;
    }

    // Every state and coefficient 0, then b0 = 3.
    void clear() noexcept {
        *this = sprAllPassVesk{};
        b0 = 3.0;
    }

    // The states 0; the coefficients stay.
    void clearState() noexcept { x = x1 = x2 = y = y1 = y2 = 0.0; }

    double tick(double in) noexcept {
        x = in;
        y = b0 * x + b1 * x1 + b2 * x2 - (a1 * y1 + a2 * y2);
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    // tick over count floats, each converted to double and the result back to
    // float; in may equal out. The states live in locals for the loop.
    void processBlock(const float* in, float* out, int count) noexcept {
        if (count <= 0)
            return;
        double s1 = x1, s2 = x2, t1 = y1, t2 = y2;
        double xi = x, yi = y;
        for (int i = 0; i < count; ++i) {
            xi = in[i];
            yi = b0 * xi + b1 * s1 + b2 * s2 - (a1 * t1 + a2 * t2);
            s2 = s1;
            s1 = xi;
            t2 = t1;
            t1 = yi;
            out[i] = static_cast<float>(yi);
        }
        x = xi;
        y = yi;
        x1 = s1;
        x2 = s2;
        y1 = t1;
        y2 = t2;
    }
};

// The same section under the name the comb-model spring reverb uses.
using sprAllPass = sprAllPassVesk;
