#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"

// The split of the dual signal path: one stereo input into path A (outputs 0
// and 1) and path B (outputs 2 and 3; for a one-channel block outputs 0 and 2
// only). It splits by routing (A, both, or B), by frequency (a high-pass copy
// to A and a low-pass copy to B at one crossover, q 4, so the two do not sum
// flat), or by level (an envelope follower crossfades toward A while the
// input is above the threshold and toward B while it is below, over 0.5 s).
//
// The mode and routing parameters take the codes 0, 0.001 and 0.002 that the
// splitter node sends; the stored values are kept as given and read through
// the same thresholds everywhere (NaN as 0), so a text names the running mode.
// setParameter stores, then acts; the constructor starts from the defaults
// and prepares, which designs the crossover from the stored frequency.
// Registered as "VESK.Splitter".
class fxSplitter final : public FxCommon {
public:
    static constexpr int32_t kSplitMode = 0;
    static constexpr int32_t kRouting = 1;
    static constexpr int32_t kCrossover = 2;
    static constexpr int32_t kThreshold = 3;
    static constexpr int32_t kParameterCount = 4;

    enum SplitMode : int32_t { routingMode = 0, frequencyMode = 1, levelMode = 2 };
    enum Routing : int32_t { pathAOnly = 0, bothPaths = 1, pathBOnly = 2 };

    fxSplitter();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Clears the crossover memories and designs the crossover again from the
    // stored frequency, so a switch or a preset load never stops the split.
    void refresh() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;
    void prepare() override;

    // A code (0, 0.001, 0.002) as the choice it selects: below 0.0005 the
    // first, below 0.0015 the second, else the third; NaN reads as 0.
    static int32_t choiceOf(float code) noexcept;
    // 100 + 1900 t(v) Hz with the kind-1 taper, v limited to 0..1.
    static float crossoverOf(float v) noexcept;
    // 60 v - 60 dB, v limited to 0..1.
    static float thresholdDbOf(float v) noexcept;

    // Read-outs for tests and meters.
    int32_t splitMode() const noexcept { return splitMode_.load(std::memory_order_relaxed); }
    int32_t routing() const noexcept { return routing_.load(std::memory_order_relaxed); }
    float crossover() const noexcept { return crossover_.load(std::memory_order_relaxed); }
    float crossfade() const noexcept { return crossfade_; }
    float crossfadeStep() const noexcept { return crossfadeStep_; }

private:
    void applyCrossover(float v) noexcept;
    void processSamples(float** in, float** out, int32_t n, int32_t channels) noexcept;
    void route(float** in, float** out, int32_t n, int32_t channels) const noexcept;
    void splitByFrequency(float** in, float** out, int32_t n, int32_t channels) noexcept;
    void splitByLevel(float** in, float** out, int32_t n, int32_t channels) noexcept;

    std::array<std::atomic<float>, kParameterCount> parameters_{0.0f, 0.5f, 0.0f, 0.0f};
    std::atomic<int32_t> splitMode_{routingMode};
    std::atomic<int32_t> routing_{pathBOnly};
    std::atomic<float> crossover_{100.0f};
    std::atomic<float> threshold_{0.001f};
    std::atomic<float> thresholdDb_{-60.0f};
    // The crossover: path A above it, path B below. Designed on the caller's
    // thread under the node lock, run by the audio thread.
    FiltBiQuad highPassLeft_, highPassRight_, lowPassLeft_, lowPassRight_;
    // Level mode, audio thread only.
    float crossfade_ = 0.5f;  // 0 all to A, 1 all to B
    float envelope_ = 0.5f;
    // Derived from the rate in prepare().
    float attackCoeff_ = 0.0f;
    float releaseCoeff_ = 0.0f;
    float crossfadeStep_ = 0.0f;
};
