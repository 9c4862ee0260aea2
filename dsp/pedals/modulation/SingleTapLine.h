#pragma once

#include <array>
#include <cstdint>

// One line of the single-tap choruses and the vibrato: 10 000 samples at
// every rate, a write index and an LFO phase. Per sample it can glide the
// rate (1 %) and the depth (0.05 %), then reads v = cos(2π·r·p/fs) for the
// phase p, advances the phase (back to 0 once p·r reaches fs), sets the
// delay to base + sign·depth·v, writes the input, reads the tap behind it
// with a blend formed in double and stored as float, and gives
// blend·level + x.
class SingleTapLine {
public:
    static constexpr int32_t kLength = 10000;

    // The glides, shared by the lines of one effect.
    struct Glides {
        float rate = 0.08f;  // Hz
        float depth = 0.0f;  // samples
    };
    // What one block reads.
    struct Settings {
        float rateTarget = 0.0f;   // Hz
        float depthTarget = 0.0f;  // samples
        float base = 0.0f;         // samples
        float level = 0.0f;        // of the wet tap
        float fs = 44100.0f;
    };

    // n samples in → out (in may equal out); the glides move only when `glide`.
    void run(const float* in, float* out, int32_t n, float sign, bool glide, Glides& glides,
             const Settings& settings) noexcept;

    void clear() noexcept { samples_.fill(0.0f); }
    // Silence and the write index back to the start; the phase carries on.
    void restart() noexcept {
        clear();
        write_ = 0;
    }
    // The delay of the last sample, samples.
    float delay() const noexcept { return delay_; }

private:
    int32_t write_ = 0;
    int32_t phase_ = 0;
    float delay_ = 0.0f;
    std::array<float, kLength> samples_{};
};
