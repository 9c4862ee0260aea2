/*
 * Makes dither noise one sample at a time: nextSample draws an integer below range_, centres it,
 * scales it by the source word length and sends it through the chosen filter. range_ is computed
 * only in setWordLength, so setBits has to come first.
 */
#include "dsp/framework/DitherNoise.h"

#include <cstring>

namespace {

constexpr int kDrawRange = Random15::kRange;  // 15-bit draws

bool wordLengthUsable(int bits) noexcept { return bits >= 1 && bits <= 31; }

}  // namespace

DitherNoise::DitherNoise() = default;

// Restarts the draws only; with a shaping filter, a run repeats exactly only if clearHistories is
// called too.
void DitherNoise::seed(uint64_t value) noexcept { generator_.seed(value); }

int DitherNoise::draw() noexcept { return generator_.next(); }

int DitherNoise::drawInRange() noexcept {
    if (range_ > kDrawRange) {
        // One 15-bit draw cannot reach the upper steps of a wider range.
        const int high = draw();
        // Two statements fix which draw becomes the high half, so a seed gives the same sequence
        // everywhere.
        const int low = draw();
        // The range is a power of two no larger than 2^30, so the remainder favours no value.
        return ((high << 15) | low) % range_;  // 30 bits
    }
    return draw() % range_;
}

void DitherNoise::setFilter(int filter) noexcept {
    filter_ = filter;
    clearHistories();
}

void DitherNoise::clearHistories() noexcept {
    inputHistory_.fill(0.0f);
    outputHistory_.fill(0.0f);
}

void DitherNoise::setWordLength(int choice) noexcept {
    if (choice != 1 && choice != 2)
        return;
    exponent_ = targetBits_ < sourceBits_ ? sourceBits_ + choice - targetBits_ : choice;
    // From 24 to 16 bits with choice 1 the exponent is 24 + 1 − 16 = 9 and the range 512, two
    // steps of the 16-bit word.
    const bool usable = wordLengthUsable(sourceBits_) && wordLengthUsable(targetBits_) && exponent_ <= 30;
    range_ = usable ? 1 << exponent_ : 0;
}

float DitherNoise::shape(float v) noexcept {
    float* h = inputHistory_.data();
    float* y = outputHistory_.data();
    auto push = [](float* history, float value) {
        std::memmove(history + 1, history, sizeof(float) * (kHistory - 1));
        history[0] = value;
    };
    switch (filter_) {
        case 1:
            // Pushed first, so h[0] is the current value and h[1] the one before.
            push(h, v);
            return h[0] - 0.95f * h[1];
        case 2: {
            const float r = h[0] - 1.1474f * h[1] + 0.5383f * h[2] - 0.352f * h[3] + 0.3475f * h[4] -
                            1.0587f * y[0] - 0.0676f * y[1] + 0.6054f * y[2] + 0.2738f * y[3];
            push(h, v);
            push(y, r);
            return r;
        }
        case 3: {
            // v is pushed only after the sum, so h[0] is still the previous input here.
            const float r = v - (2.033f * h[0] - 2.165f * h[1] + 1.959f * h[2] - 1.59f * h[3] + 0.6149f * h[4]);
            push(h, v);
            return r;
        }
        case 4: {
            const float r = v - (2.847f * h[0] - 4.685f * h[1] + 6.214f * h[2] - 7.184f * h[3] + 6.639f * h[4] -
                                 5.032f * h[5] + 3.263f * h[6] - 1.632f * h[7] + 0.4191f * h[8]);
            push(h, v);
            return r;
        }
        default:
            return v;
    }
}

float DitherNoise::nextSample() noexcept {
    // setBits may have changed sourceBits_ since range_ was computed, so it is tested again before
    // it sets the shift below.
    if (range_ <= 0 || !wordLengthUsable(sourceBits_))
        return 0.0f;
    int64_t d = 0;
    switch (kind_) {
        case 1:
            d = drawInRange();
            break;
        case 2:
            d = (static_cast<int64_t>(drawInRange()) + drawInRange()) / 2;
            break;
        case 3: {
            // Twelve draws of up to 2^30 − 1 would overflow 32 bits.
            int64_t sum = 0;
            for (int k = 0; k < 12; ++k)
                sum += drawInRange();
            d = sum / 12;
            break;
        }
        default:
            break;  // no draw: the centring term alone
    }
    const double step = static_cast<double>(int64_t{1} << (sourceBits_ - 1));
    // With range 512 and 24 source bits, d − 256 runs from −256 to 255, and −256 / 2^23 is about
    // −0.00003.
    const float v = static_cast<float>(static_cast<double>(d - range_ / 2) / step);
    return shape(v);
}

void DitherNoise::process(const float* in, float* out, int n) noexcept {
    if (n <= 0 || !in || !out)
        return;
    if (range_ <= 0 || !wordLengthUsable(sourceBits_)) {
        // Adding 0 would turn −0 into +0: copy instead, so silence is exact.
        if (in != out)
            std::memmove(out, in, sizeof(float) * static_cast<size_t>(n));
        return;
    }
    for (int i = 0; i < n; ++i)
        out[i] = in[i] + nextSample();
}
