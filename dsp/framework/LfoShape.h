#pragma once

// The low-frequency oscillator of the designed modulation pedals (flanger,
// chorus, phaser, ring modulator, tremolo): five shapes, a rate and a depth
// that glide toward their targets. Shapes: 1 triangle, 2 square, 3 and 4
// ramps rising over 90 % and 10 % of the period; 0 and any other value a
// sine. The triangle starts at +depth, the sine at 0.
//
// next() gives the value for the current sample counter without moving it;
// advance() moves it. A rate that gives no countable period (not a positive
// finite number, or a period below 1 or above 2^30 samples) holds the last
// value and leaves the counter where it is.
class LfoShape {
public:
    LfoShape() = default;

    // Stores k when k < 5 (a signed comparison, so −1 is kept and runs as a sine), else 0.
    void setShape(int k) noexcept { shape_ = k < 5 ? k : 0; }
    int getShape() const noexcept { return shape_; }
    void setRate(float hz) noexcept { rateTarget_ = hz; }
    float getRate() const noexcept { return rateTarget_; }
    void setDepth(float depth) noexcept { depthTarget_ = depth; }
    float getDepth() const noexcept { return depthTarget_; }
    void configure(int mode, float a, float b) noexcept {
        configMode_ = mode;
        configA_ = a;
        configB_ = b;
    }

    // Counter, current rate and current depth to 0; the targets stay.
    void reset() noexcept;
    // Copies the program-wide sample rate.
    void updateSampleRate() noexcept;

    // Glides rate and depth by 1 % (each snapped to its target within 1e−5)
    // and returns the shape's value times depth for the current counter.
    float next() noexcept;
    // Counter + 1, back to 0 when counter·rate ≥ sampleRate; returns it.
    int advance() noexcept;
    // n rounds of next() then advance().
    void process(float* out, int n) noexcept;
    // As process, but the rate follows rateIn[i]·rate target by 10 % per
    // sample, without snapping; the depth glides as in next().
    void processRateModulated(float* out, const float* rateIn, int n) noexcept;

    float currentRate() const noexcept { return rate_; }
    float currentDepth() const noexcept { return depth_; }
    int counter() const noexcept { return counter_; }
    float sampleRate() const noexcept { return sampleRate_; }

private:
    bool periodUsable() const noexcept;
    void glideDepth() noexcept;
    float shapeValue() noexcept;

    int shape_ = 0;
    int counter_ = 0;
    int configMode_ = 0;
    float configA_ = 0.0f;
    float configB_ = 1.0f;
    float rate_ = 0.0f;
    float depth_ = 0.0f;
    float rateTarget_ = 0.0f;
    float depthTarget_ = 0.0f;
    float sampleRate_ = 44100.0f;
    float held_ = 0.0f;  // the last value, given while the rate is unusable
};
