#include "dsp/framework/FiltThreeBand.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/ValueLimits.h"

namespace {

// Per-sample glide of the band gains. A fixed step that does not follow the
// sample rate, as the models were voiced with it.
const float kGlide = static_cast<float>(1.0 - std::exp(-0.028495170975056692));

}  // namespace

FiltThreeBand::FiltThreeBand() {
    lowBuf.resize(kMaxChunk);
    midBuf.resize(kMaxChunk);
    highBuf.resize(kMaxChunk);
}

void FiltThreeBand::setTone() noexcept {
    if (toneTable == nullptr)
        return;
    const float position = limitToUnit(knob);
    const float a = position * 4.0f;
    const int i = std::min(static_cast<int>(a), kRows - 1);
    const float t = a - static_cast<float>(i);
    const float* r0 = toneTable + i * kColumns;
    // The last row has no successor; t is 0 there.
    const float* r1 = i + 1 < kRows ? r0 + kColumns : r0;
    float v[kColumns];
    for (int c = 0; c < kColumns; ++c)
        v[c] = (1.0f - t) * r0[c] + t * r1[c];
    targetLow = v[0];
    targetMid = v[1];
    targetHigh = v[2];
    targetFourth = 1.0f;
    lowPass1.setB0(v[3]);
    lowPass1.setA1(-(1.0f - v[3]));
    lowPass2.setB0(v[4]);
    lowPass2.setA1(-(1.0f - v[4]));
}

void FiltThreeBand::process(const float* in, float* out, int n) noexcept {
    for (int pos = 0; pos < n; pos += kMaxChunk)
        processChunk(in + pos, out + pos, std::min(kMaxChunk, n - pos));
}

void FiltThreeBand::processChunk(const float* in, float* out, int n) noexcept {
    float* low = lowBuf.data();
    float* mid = midBuf.data();
    float* high = highBuf.data();
    // Both low-passes in one pass: their two feedback chains run side by side.
    // Each is the one-pole low-pass y = b0·x − a1·y1, as FiltOnePole::process.
    const float c1 = lowPass1.b0, d1 = lowPass1.a1, c2 = lowPass2.b0, d2 = lowPass2.a1;
    float y1 = lowPass1.y1, y2 = lowPass2.y1;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        y1 = c1 * x - d1 * y1;
        y2 = c2 * x - d2 * y2;
        low[i] = y1;
        mid[i] = y2 - y1;
        high[i] = x - y2;
    }
    lowPass1.y1 = y1;
    lowPass2.y1 = y2;

    const float k = kGlide;
    const float tl = targetLow, tm = targetMid, th = targetHigh;
    float gl = gainLow, gm = gainMid, gh = gainHigh;
    for (int i = 0; i < n; ++i) {
        gl += k * (tl - gl);
        gm += k * (tm - gm);
        gh += k * (th - gh);
        out[i] = gl * low[i] + gm * mid[i] + gh * high[i];
    }
    gainLow = gl;
    gainMid = gm;
    gainHigh = gh;
}
