#pragma once

#include <vector>

// A two-voice, multi-tap modulated delay line with stereo width and pan: the
// core of the choruses and vibes. Each voice reads up to four taps of its own
// 10 000-sample line at delays spread from its base delay; one LFO per voice
// moves the taps alternately longer and shorter (+, −, +, −), so the taps
// detune against each other. The voices' wet signals are widened by a
// mid/side pair of gains and panned.
//
// The fields are public: the modulation effects write rate targets and depth
// fields directly. The knob setters ignore values outside 0..1 (and NaN) and
// leave the state alone. Everything is allocated at construction; process
// works through any length in chunks of its reserved scratch.
class ChorusEngine {
public:
    static constexpr int kLineLength = 10000;
    static constexpr int kMaxTaps = 4;
    // The graph's largest block; longer calls run in chunks of this size.
    static constexpr int kScratchFrames = 4096;
    static constexpr float kPi = 3.1415927f;

    struct Voice {
        std::vector<float> line;   // kLineLength samples
        float rateTarget = 4.0f;   // Hz
        float rate = 0.08f;        // current LFO rate, Hz
        float depthTarget = 44.1f; // samples
        float depth = 0.0f;        // current depth, samples
        float depthKnob = 0.5f;
        int shape = 0;             // 0 cosine, 1 triangle, 2 and 3 ramps rising over 90 % and 10 %
        int taps = 2;              // 0..4
        float baseDelayMs = 10.5f; // 1..20 ms
        float delayKnob = 0.5f;
        float pan = 0.0f;          // 0 left .. 1 right
        float lfoValue = 0.0f;     // last oscillator value, held while the rate is unusable
        int phase = 0;             // samples into the current LFO period
        float tapDelay[kMaxTaps] = {};
        int writeIndex = 0;
    };

    ChorusEngine();

    // Stores fs (ignored unless > 0 and finite), clears both lines, and
    // recomputes the depth targets and tap delays from the stored knobs.
    // Phases, current rates and current depths stay.
    void setSampleRate(float fs);
    // Both lines and write indices to zero.
    void clearLines();

    void setRate(int voice, float hz);
    void setDepth(int voice, float knob);
    void setSineShape(int voice);
    void setTaps(int voice, int count);
    // Base delay 19·knob + 1 ms; taps at base + 2, + 4, + 9 and + 19 ms.
    void setVoiceDelays(int voice, float knob);
    void setPan(int voice, float value);
    // Side gain 10^(12w/20), mid gain its inverse.
    void setGainPair(float width);
    void setMix(float value);

    // in and out hold `channels` pointers of n samples; out may equal in.
    // One channel: voice A only; two or more: both voices and the stereo
    // image on channels 0 and 1. n ≤ 0 or channels ≤ 0 write nothing.
    void process(const float* const* in, float* const* out, int n, int channels) noexcept;

    Voice voiceA;
    Voice voiceB;
    float maxDepthSeconds = 0.002f;  // depth at knob 1.0
    float widthKnob = 0.5f;
    float sideGain = 1.0f;
    float midGain = 1.0f;
    float mix = 0.5f;
    float sampleRate = 44100.0f;

private:
    Voice* voiceAt(int voice) noexcept;
    void applyVoiceDelays(Voice& v, float knob) noexcept;
    void runVoice(Voice& v, const float* in, float* wet, int n) noexcept;
    bool stepLfo(Voice& v) const noexcept;

    std::vector<float> wetA_;
    std::vector<float> wetB_;
};
