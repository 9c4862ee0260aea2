#include "dsp/framework/Tonestack.h"

#include "dsp/framework/TonestackTables.h"

namespace {

constexpr int kJcm800 = 1;

// The grid step and weight of one knob: s = int(v·4), t = v·4 − s, with the
// knob limited to 0..1 (NaN as 0). A knob of 1.0 takes s = 3 and t = 1, so
// node 4 is used alone and nothing past the table is read.
inline void gridPosition(float v, int& s, float& t) noexcept {
    if (!(v > 0.0f))
        v = 0.0f;  // also NaN
    else if (v > 1.0f)
        v = 1.0f;
    const float scaled = v * 4.0f;
    s = static_cast<int>(scaled);
    t = scaled - static_cast<float>(s);
    if (s >= 4) {
        s = 3;
        t = 1.0f;
    }
}

}  // namespace

Tonestack::Tonestack() {
    setModel(kJcm800);
    updateCoefficients();
}

void Tonestack::setModel(int32_t index) noexcept {
    if (index < 0 || index >= kTonestackModelCount)
        return;
    model = index;
    if (const float* table = tonestackTable(index, sharedSampleRate()))
        coeffTable = table;
    else if (!coeffTable)
        coeffTable = tonestackTable(index, 44100.0f);
}

void Tonestack::setKnobs(float bassKnob, float middleKnob, float trebleKnob) noexcept {
    bass = bassKnob;
    middle = middleKnob;
    treble = trebleKnob;
    updateCoefficients();
}

void Tonestack::updateCoefficients() noexcept {
    int si, sj, sk;
    float ti, tj, tk;
    gridPosition(bass, si, ti);
    gridPosition(middle, sj, tj);
    gridPosition(treble, sk, tk);
    float v[kTonestackNodeFloats] = {};
    for (int corner = 0; corner < 8; ++corner) {
        const int di = corner >> 2, dj = (corner >> 1) & 1, dk = corner & 1;
        const float w = (di ? ti : 1.0f - ti) * (dj ? tj : 1.0f - tj) * (dk ? tk : 1.0f - tk);
        const float* node = coeffTable + ((si + di) * 25 + (sj + dj) * 5 + (sk + dk)) * kTonestackNodeFloats;
        for (int q = 0; q < kTonestackNodeFloats; ++q)
            v[q] += w * node[q];
    }
    gainLow = v[0];
    gainMid = v[1];
    gainHigh = v[2];
    lowSplit.b0 = v[3];
    lowSplit.a1 = -(1.0f - v[3]);
    highSplit.b0 = v[4];
    highSplit.a1 = -(1.0f - v[4]);
    unity = 1.0f;
}

const char* Tonestack::modelName() const noexcept {
    return model >= 0 && model < kTonestackModelCount ? kTonestackModelNames[model] : "";
}

void Tonestack::process(const float* in, float* out, int n) noexcept {
    if (n <= 0)
        return;
    // Per sample, with the states in locals: no work buffers, so nothing is
    // allocated whatever the block length.
    const float lb0 = lowSplit.b0, la1 = lowSplit.a1;
    const float hb0 = highSplit.b0, ha1 = highSplit.a1;
    const float gL = gainLow, gM = gainMid, gH = gainHigh;
    float low = lowSplit.y1, high = highSplit.y1;
    for (int i = 0; i < n; ++i) {
        const float x = in[i];
        low = lb0 * x - la1 * low;
        high = hb0 * x - ha1 * high;
        out[i] = gM * (high - low) + gL * low + gH * (x - high);
    }
    lowSplit.y1 = low;
    highSplit.y1 = high;
}
