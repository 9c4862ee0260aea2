/*
 * Produces a low-frequency wave from a sample counter while rate and depth glide towards their
 * targets. For each sample, next computes the value and advance then moves the counter; a caller
 * using them singly must keep that pairing. When the rate gives no usable period, the last value
 * is held and the counter stands still.
 */
#include "dsp/framework/LfoShape.h"

#include <cmath>

#include "dsp/framework/LibCommon.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kSnap = 1e-5f;
constexpr double kLongestPeriod = 1073741824.0;  // 2^30 samples

}  // namespace

// The targets stay, so the wave swells from zero: with a depth target of 1 the first depth is
// 0.01.
void LfoShape::reset() noexcept {
    counter_ = 0;
    rate_ = 0.0f;
    depth_ = 0.0f;
    held_ = 0.0f;
}

void LfoShape::updateSampleRate() noexcept { sampleRate_ = LibCommon::sharedSampleRate(); }

// The lower bound keeps the integer periods below at 1 or more, so no modulo divides by zero; the
// upper bound keeps them and the counter within int.
bool LfoShape::periodUsable() const noexcept {
    if (!(rate_ > 0.0f) || !std::isfinite(rate_))
        return false;
    const float period = sampleRate_ / rate_;
    return period >= 1.0f && static_cast<double>(period) <= kLongestPeriod;
}

void LfoShape::glideDepth() noexcept {
    depth_ += 0.01f * (depthTarget_ - depth_);
    if (std::fabs(depthTarget_ - depth_) < kSnap)
        depth_ = depthTarget_;
}

float LfoShape::shapeValue() noexcept {
    if (!periodUsable())
        return held_;
    const float fs = sampleRate_;
    const float rate = rate_;
    const int t = counter_;
    float value;
    switch (shape_) {
        case 1: {
            // d is half a period. At 48000 Hz and rate 2 it is 12000: the triangle starts at
            // +depth, crosses 0 at 6000 and reaches −depth at 12000.
            const float d = fs / (2.0f * rate);
            const int p = static_cast<int>(2.0f * d);
            if (p < 1)
                return held_;
            const float m = static_cast<float>(t % p);
            value = -((d - std::fabs(m - d)) * (2.0f / d) - 1.0f) * depth_;
            break;
        }
        case 2: {
            const int p = static_cast<int>(fs / rate);
            value = t % p < p / 2 ? depth_ : -depth_;
            break;
        }
        case 3:
        case 4: {
            const int whole = static_cast<int>(fs / rate);
            // May truncate to 0 (whole = 5 in shape 4), but then m < rise is false and nothing
            // divides by it.
            const int rise = static_cast<int>(static_cast<float>(whole) * (shape_ == 3 ? 0.9f : 0.1f));
            const int m = t % whole;
            const float h = m < rise ? static_cast<float>(m) / static_cast<float>(rise)
                                     : 1.0f - static_cast<float>(m - rise) / static_cast<float>(whole - rise);
            value = (2.0f * h - 1.0f) * depth_;
            break;
        }
        default:
            value = std::sin(static_cast<float>(t) * rate * kTwoPi / fs) * depth_;
            break;
    }
    held_ = value;
    return value;
}

float LfoShape::next() noexcept {
    rate_ += 0.01f * (rateTarget_ - rate_);
    if (std::fabs(rateTarget_ - rate_) < kSnap)
        rate_ = rateTarget_;
    glideDepth();
    return shapeValue();
}

int LfoShape::advance() noexcept {
    if (periodUsable()) {
        ++counter_;
        if (static_cast<double>(counter_) * rate_ >= sampleRate_)
            counter_ = 0;
    }
    return counter_;
}

void LfoShape::process(float* out, int n) noexcept {
    if (!out)
        return;
    for (int i = 0; i < n; ++i) {
        out[i] = next();
        advance();
    }
}

void LfoShape::processRateModulated(float* out, const float* rateIn, int n) noexcept {
    if (!out || !rateIn)
        return;
    for (int i = 0; i < n; ++i) {
        // Ten times the usual glide speed, to follow a target that may move with each sample.
        rate_ += 0.1f * (rateIn[i] * rateTarget_ - rate_);
        glideDepth();
        out[i] = shapeValue();
        advance();
    }
}
