#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/DelayLine.h"
#include "dsp/pedals/delay/DelayTime.h"

// A mono digital delay: one gliding delay line with feedback, free time from
// 1 to 1000 ms or a tempo division, an echo level, and a high shelf at
// 1500 Hz that darkens the echoes (not the loop, so full feedback repeats
// without loss). The dry signal passes at unity. Registered as "VESK.Delay".
//
// | index | role     | text                              | mapping                                  | default |
// |-------|----------|-----------------------------------|------------------------------------------|---------|
// | 0     | time     | division, or ms ("%1.2f"/"%1.1f"/"%1.0f") | free (0.001 + 0.999 v) s; synced int(13 v) | 0.6   |
// | 1     | feedback | "%1.1f" of v × 10                 | v                                        | 0.6     |
// | 2     | level    | "%1.1f" of v × 10                 | v                                        | 0.6     |
// | 3     | tone     | "%1.1f" of v × 10                 | shelf (v − 1) × 18 dB                    | 0       |
// | 4     | sync     | "ON" below 0.5, else "OFF"        | free above 0.5, else synced              | 1.0     |
//
// At exactly 0.5 the time is synced while its texts read free. Values are
// stored as given and limited to 0..1 (NaN as 0) where they are used.
class FxDelayBasic final : public FxCommon {
public:
    static constexpr int32_t kTime = 0;
    static constexpr int32_t kFeedback = 1;
    static constexpr int32_t kLevel = 2;
    static constexpr int32_t kTone = 3;
    static constexpr int32_t kSync = 4;
    static constexpr int32_t kParameterCount = 5;
    static constexpr std::array<float, kParameterCount> kDefaults = {0.6f, 0.6f, 0.6f, 0.0f, 1.0f};

    // Free time (a + b·v) seconds.
    static constexpr double kFreeMinSeconds = 0.001;
    static constexpr double kFreeSpanSeconds = 0.999;
    // The echo shelf: gain (v − 1) × 18 dB at 1500 Hz, slope argument 1 (S = 0.25, a gentle shelf).
    static constexpr float kShelfRangeDb = 18.0f;
    static constexpr float kShelfFrequency = 1500.0f;
    static constexpr float kShelfSlope = 1.0f;
    // Glide: 1 % of the distance per sample, snapping below 0.0001 samples.
    static constexpr double kGlideFactor = 0.01;
    static constexpr double kGlideSnap = 0.0001;

    FxDelayBasic();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Clears the line and the echo memories (on the audio thread, at the switch).
    void refresh() override;
    // A synced time follows the tempo; a free one is recomputed unchanged.
    void tempoChanged() override;
    // Restarts the line (write position and time 0, cleared), then applies
    // level, feedback, time and tone again, so the first echoes glide up.
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // For measurement and tests.
    const DelayLine& delayLine() const noexcept { return line_; }

private:
    void applyParameter(int32_t index, float value);
    void applyTime(float value);
    void processSamples(const float* in, float* out, int32_t n) noexcept;

    // Values as set, written by the caller's thread.
    std::array<std::atomic<float>, kParameterCount> parameters_{};
    const float inputGain_ = 1.0f;
    std::atomic<float> level_{0.6f};
    std::atomic<float> feedback_{0.6f};
    std::atomic<float> syncSwitch_{1.0f};
    DelayTime times_{DelayTime::SyncWhen::atOrBelowHalf, DelayTime::SyncWhen::belowHalf, DelayTime::MsLabel::byRange};
    DelayLine line_;
    float lastEcho_ = 0.0f;  // the read fed back with the next input
    FiltBiQuad tone_;
};
