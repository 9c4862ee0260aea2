/*
 * Mixes the input with two modulated multi-tap delay voices, one fed from each channel. For each
 * sample a voice glides its rate and depth, steps its LFO, sums interpolated taps from its
 * circular line and then stores the input. process cuts the block into scratch-sized pieces, runs
 * the voices into the wet buffers and blends them, with mid/side width and panning when there are
 * two channels. Knobs are kept beside the sample counts derived from them, so a new sample rate
 * can recompute those counts.
 */
#include "dsp/framework/ChorusEngine.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN fails both comparisons. Setters that use this test keep their old value for a bad argument
// instead of limiting it.
bool isKnob(float x) noexcept { return x >= 0.0f && x <= 1.0f; }

// An LFO period outside 1 .. 2^30 samples cannot be counted: the modulo of
// the shapes would divide by zero, or the counter would never wrap.
constexpr double kLongestPeriod = 1073741824.0;

// The longest delay a tap may read: the position then stays inside the line
// even when an owner writes depths or delays beyond the knob ranges.
constexpr float kLongestDelay = static_cast<float>(ChorusEngine::kLineLength - 1);

}  // namespace

// The lines and scratch buffers get their full size here, because runVoice and process index them
// without checking. The rate comes last: it recomputes depth and delays from the knobs stored
// above.
ChorusEngine::ChorusEngine() {
    voiceA.line.assign(kLineLength, 0.0f);
    voiceB.line.assign(kLineLength, 0.0f);
    wetA_.assign(kScratchFrames, 0.0f);
    wetB_.assign(kScratchFrames, 0.0f);
    setVoiceDelays(0, 0.5f);
    setVoiceDelays(1, 0.5f);
    voiceA.pan = 0.0f;
    voiceB.pan = 1.0f;
    setGainPair(0.5f);
    mix = 0.5f;
    setSampleRate(44100.0f);
}

ChorusEngine::Voice* ChorusEngine::voiceAt(int voice) noexcept {
    if (voice == 0)
        return &voiceA;
    if (voice == 1)
        return &voiceB;
    return nullptr;
}

void ChorusEngine::setSampleRate(float fs) {
    if (!(fs > 0.0f) || !std::isfinite(fs))
        return;
    sampleRate = fs;
    clearLines();
    // Depth and tap delays are held in samples and must follow the rate. The depth glides to its
    // new target, while the delays change at once, which is why the lines are emptied first.
    for (Voice* v : {&voiceA, &voiceB}) {
        if (isKnob(v->depthKnob))
            v->depthTarget = maxDepthSeconds * fs * v->depthKnob;
        if (isKnob(v->delayKnob))
            applyVoiceDelays(*v, v->delayKnob);
    }
}

void ChorusEngine::clearLines() {
    for (Voice* v : {&voiceA, &voiceB}) {
        std::fill(v->line.begin(), v->line.end(), 0.0f);
        v->writeIndex = 0;
    }
}

// Not checked here; stepLfo tests the glided rate and holds the LFO when it has no usable period.
void ChorusEngine::setRate(int voice, float hz) {
    if (Voice* v = voiceAt(voice))
        v->rateTarget = hz;
}

void ChorusEngine::setDepth(int voice, float knob) {
    Voice* v = voiceAt(voice);
    if (!v || !isKnob(knob))
        return;
    v->depthKnob = knob;
    v->depthTarget = sampleRate * maxDepthSeconds * knob;
}

void ChorusEngine::setSineShape(int voice) {
    if (Voice* v = voiceAt(voice))
        v->shape = 0;
}

void ChorusEngine::setTaps(int voice, int count) {
    Voice* v = voiceAt(voice);
    if (v && count >= 0 && count <= kMaxTaps)
        v->taps = count;
}

void ChorusEngine::setVoiceDelays(int voice, float knob) {
    Voice* v = voiceAt(voice);
    if (v && isKnob(knob))
        applyVoiceDelays(*v, knob);
}

void ChorusEngine::applyVoiceDelays(Voice& v, float knob) noexcept {
    v.delayKnob = knob;
    // Knob 0..1 gives 1..20 ms, and each tap adds its own spread. At knob 0.5 the base is 10.5 ms,
    // so the first tap sits at 12.5 ms, or 551.25 samples at 44100 Hz.
    v.baseDelayMs = 19.0f * knob + 1.0f;
    const double base = 0.001 * static_cast<double>(v.baseDelayMs);
    const double fs = sampleRate;
    const double spread[kMaxTaps] = {0.002, 0.004, 0.009, 0.019};
    for (int j = 0; j < kMaxTaps; ++j)
        v.tapDelay[j] = static_cast<float>((base + spread[j]) * fs);
}

void ChorusEngine::setPan(int voice, float value) {
    Voice* v = voiceAt(voice);
    if (v && isKnob(value))
        v->pan = value;
}

void ChorusEngine::setGainPair(float width) {
    if (!isKnob(width))
        return;
    widthKnob = width;
    // Side and mid gains are reciprocal: width 0 leaves both at 1, width 0.5 gives about 2.0 and
    // 0.5 (±6 dB).
    sideGain = static_cast<float>(std::pow(10.0, 12.0 * width / 20.0));
    midGain = static_cast<float>(std::pow(10.0, -12.0 * width / 20.0));
}

void ChorusEngine::setMix(float value) {
    if (isKnob(value))
        mix = value;
}

// Writes the voice's LFO value for its phase counter. Returns false, and
// holds the last value, when the rate gives no countable period.
bool ChorusEngine::stepLfo(Voice& v) const noexcept {
    const float rate = v.rate;
    const float fs = sampleRate;
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return false;
    const float period = fs / rate;
    if (!(period >= 1.0f) || static_cast<double>(period) > kLongestPeriod)
        return false;
    const int t = v.phase;
    switch (v.shape) {
        case 0:
            v.lfoValue = std::cos(2.0f * kPi * rate * static_cast<float>(t) / fs);
            break;
        case 1: {
            // Triangle with half period d: it starts at +1, reaches −1 at m = d and climbs back.
            const float d = fs / (2.0f * rate);
            const int p = static_cast<int>(2.0f * d);
            if (p < 1)
                return false;
            const float m = static_cast<float>(t % p);
            v.lfoValue = -((d - std::fabs(m - d)) * (2.0f / d) - 1.0f);
            break;
        }
        case 2:
        case 3: {
            const int whole = static_cast<int>(period);
            // Skewed ramp: shape 2 rises for 90 % of the period, shape 3 for 10 %. With whole =
            // 100 and shape 3, m = 5 and m = 55 both give h = 0.5, so an LFO of 0. With whole = 1,
            // rise is 0 and the falling branch divides by 1, so neither divisor is ever zero.
            const int rise = static_cast<int>(static_cast<float>(whole) * (v.shape == 2 ? 0.9f : 0.1f));
            const int m = t % whole;
            const float h = m < rise ? static_cast<float>(m) / static_cast<float>(rise)
                                     : 1.0f - static_cast<float>(m - rise) / static_cast<float>(whole - rise);
            v.lfoValue = 2.0f * h - 1.0f;
            break;
        }
        default:
            break;  // an unknown shape keeps the previous value
    }
    return true;
}

void ChorusEngine::runVoice(Voice& v, const float* in, float* wet, int n) noexcept {
    float* line = v.line.data();
    int w = v.writeIndex;
    if (w < 0 || w >= kLineLength)
        w = 0;
    const int taps = std::clamp(v.taps, 0, kMaxTaps);
    const double fs = sampleRate;
    for (int i = 0; i < n; ++i) {
        // Glides: the differences in float, the steps in double.
        v.rate = static_cast<float>(v.rate + 0.01 * static_cast<double>(v.rateTarget - v.rate));
        // Depth closes 0.05 % of its gap per sample against 1 % for the rate. Depth shifts the
        // read position directly, so a jump in it would be a jump in the signal.
        v.depth = static_cast<float>(v.depth + 0.0005 * static_cast<double>(v.depthTarget - v.depth));

        const bool running = stepLfo(v);
        const float swing = v.lfoValue * v.depth;

        float acc = 0.0f;
        for (int j = 0; j < taps; ++j) {
            // Odd taps swing against even ones: a swing of 20 samples lengthens taps 0 and 2 and
            // shortens taps 1 and 3.
            float delay = (j & 1) ? v.tapDelay[j] - swing : v.tapDelay[j] + swing;
            if (!(delay >= 0.0f))  // also NaN
                delay = 0.0f;
            else if (delay > kLongestDelay)
                delay = kLongestDelay;
            double position = static_cast<double>(w) - static_cast<double>(delay);
            int k = static_cast<int>(std::floor(position));
            // One wrap is enough, as the delay is below the line length. Both values move together
            // to keep the fraction: w = 10 with delay 12.25 gives position −2.25 and k = −3, hence
            // frac 0.75.
            if (k < 0) {
                k += kLineLength;
                position += kLineLength;
            }
            const float frac = static_cast<float>(position - k);
            const int next = k >= kLineLength - 1 ? 0 : k + 1;
            // Taps are summed, not averaged, so the wet level grows with their number.
            acc += line[k] * (1.0f - frac) + line[next] * frac;
        }
        wet[i] = acc;

        if (running) {
            ++v.phase;
            // Compared with the gliding rate, so the cycle length follows it: at 0.5 Hz and 44100
            // Hz the counter restarts after 88200 samples.
            if (static_cast<double>(v.phase) * v.rate >= fs)
                v.phase = 0;
        }
        // The taps read before the current input enters the line.
        line[w] = in[i];
        if (++w == kLineLength)
            w = 0;
    }
    v.writeIndex = w;
}

void ChorusEngine::process(const float* const* in, float* const* out, int n, int channels) noexcept {
    if (n <= 0 || channels <= 0 || !in || !out)
        return;
    const float dry = 1.0f - mix;
    // The wet buffers hold kScratchFrames samples, so longer blocks go through in pieces; the
    // voices carry their state from one piece to the next.
    for (int start = 0; start < n; start += kScratchFrames) {
        const int m = std::min(kScratchFrames, n - start);
        const float* in0 = in[0] + start;
        float* out0 = out[0] + start;
        float* wetA = wetA_.data();
        runVoice(voiceA, in0, wetA, m);
        // Mono uses voice A alone, without width or pan; voice B's line and LFO stand still
        // meanwhile.
        if (channels == 1) {
            for (int i = 0; i < m; ++i)
                out0[i] = dry * in0[i] + mix * wetA[i];
            continue;
        }
        const float* in1 = in[1] + start;
        float* out1 = out[1] + start;
        float* wetB = wetB_.data();
        runVoice(voiceB, in1, wetB, m);
        const float panA = voiceA.pan;
        const float panB = voiceB.pan;
        for (int i = 0; i < m; ++i) {
            // At width 0 this returns a = wetA and b = wetB; with the starting pans of 0 and 1, a
            // then goes only to the first output and b only to the second.
            const float side = (wetA[i] - wetB[i]) * 0.5f * sideGain;
            const float mid = (wetA[i] + wetB[i]) * 0.5f * midGain;
            const float a = mid + side;
            const float b = mid - side;
            // Both inputs are read before either output is written, so processing in place works.
            const float x0 = in0[i];
            const float x1 = in1[i];
            out0[i] = ((1.0f - panB) * b + (1.0f - panA) * a) * mix + dry * x0;
            out1[i] = (panB * b + panA * a) * mix + dry * x1;
        }
    }
}
