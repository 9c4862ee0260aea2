#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "dsp/framework/FxCommon.h"

// The mix of the dual signal path: path A (inputs 0 and 1) and path B
// (inputs 2 and 3; for a one-channel block inputs 0 and 2) into one stereo
// output. Each path has a level (-100.1 dB to about +6 dB on the kind-5
// taper), a short delay of up to 3 ms, and a linear balance: the path is
// folded to mono and placed between the two outputs, so at the centre each
// side receives half of the path's sum. setParameter stores, then acts; the
// constructor applies the defaults, then prepares, which re-applies the delays
// for the rate. Registered as "VESK.Mixer".
class fxMixer final : public FxCommon {
public:
    static constexpr int32_t kLevelA = 0;
    static constexpr int32_t kBalanceA = 1;
    static constexpr int32_t kDelayA = 2;
    static constexpr int32_t kLevelB = 3;
    static constexpr int32_t kBalanceB = 4;
    static constexpr int32_t kDelayB = 5;
    static constexpr int32_t kParameterCount = 6;
    // Each ring holds this many samples; the longest delay (3 ms at 192 kHz)
    // is 576 of them.
    static constexpr int32_t kRingLength = 10000;

    fxMixer();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Zeroes the four rings and their positions.
    void refresh() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;
    void prepare() override;

    // 106 t(v) - 100.1 dB with the kind-5 taper, v limited to 0..1.
    static float levelDbOf(float v) noexcept;
    // 3 v ms, v limited to 0..1.
    static float delayMsOf(float v) noexcept;

    // Read-outs for tests.
    float gain(int32_t path) const noexcept { return paths_[path & 1].gain.load(std::memory_order_relaxed); }
    int32_t delaySamples(int32_t path) const noexcept {
        return paths_[path & 1].delaySamples.load(std::memory_order_relaxed);
    }

private:
    // What the block reads of one path, derived by the setters.
    struct PathSettings {
        std::atomic<float> gain{0.0f};
        std::atomic<float> balance{0.5f};
        std::atomic<int32_t> delaySamples{0};
    };

    void applyParameter(int32_t index, float value) noexcept;
    void processSamples(float** in, float** out, int32_t n, int32_t channels) noexcept;
    float* ring(int32_t k) noexcept { return rings_.data() + static_cast<size_t>(k) * kRingLength; }

    std::array<std::atomic<float>, kParameterCount> parameters_{0.76f, 0.5f, 0.0f, 0.76f, 0.5f, 0.0f};
    std::array<PathSettings, 2> paths_;
    // Path A left and right, then path B left and right, kRingLength each.
    std::vector<float> rings_;
    int32_t writePosA_ = 0;
    int32_t writePosB_ = 0;
};
