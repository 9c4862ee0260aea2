#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/modulation/ChorusVoice.h"

// A two-voice stereo chorus with everything on the front panel: per voice a
// rate (free, 0.08–9.99 Hz, or one cycle per tempo division), a depth of up
// to 2 ms, an LFO shape, one to four taps, a base delay of 1–20 ms and a
// low-cut and high-cut on the wet signal; then a stereo width (mid/side
// gains of ±12 dB), a pan per voice and a dry/wet mix. Voice A runs on the
// left input, voice B on the right. Registered as "VESK.StereoChorusRack".
//
// setParameter stores first, then acts: the link and sync read the stored
// values. With link on, rate, depth and sync of one voice are copied to the
// other; a guard flag lets each copy bounce back once and then stop.
// prepare clears the lines and write indices and re-applies only the
// parameters that follow the sample rate (depths, delays, filters): LFO
// phases and glides carry on.
class FxStereoChorusRack : public FxCommon {
public:
    enum Parameter : int32_t {
        kRateA, kDepthA, kShapeA, kVoicesA, kDelayA, kLowCutA, kHighCutA,
        kRateB, kDepthB, kShapeB, kVoicesB, kDelayB, kLowCutB, kHighCutB,
        kWidth, kMix, kPanA, kPanB, kSyncA, kSyncB, kLink,
        kParameterCount
    };

    FxStereoChorusRack();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    // Silences both lines; indices, phases, filters and glides stay.
    void refresh() override;
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // Shape and voice codes as the knobs decode them (NaN read as 0).
    static int32_t shapeOfA(float x) noexcept;
    static int32_t shapeOfB(float x) noexcept;
    static int32_t tapsOf(float x) noexcept;

    // Read-only views for measurement and tests.
    const ChorusVoice& voice(int32_t v) const noexcept { return v == 0 ? voiceA_ : voiceB_; }
    float baseDelayMs(int32_t v) const noexcept { return baseDelayMs_[v == 0 ? 0 : 1].load(std::memory_order_relaxed); }
    const FiltBiQuad& lowCut(int32_t v) const noexcept { return v == 0 ? lowCutA_ : lowCutB_; }
    const FiltBiQuad& highCut(int32_t v) const noexcept { return v == 0 ? highCutA_ : highCutB_; }

private:
    struct VoiceIndices {
        int32_t rate, depth, shape, voices, delay, lowCut, highCut, pan, sync;
    };
    static constexpr VoiceIndices kVoiceA{kRateA, kDepthA, kShapeA, kVoicesA, kDelayA, kLowCutA, kHighCutA, kPanA, kSyncA};
    static constexpr VoiceIndices kVoiceB{kRateB, kDepthB, kShapeB, kVoicesB, kDelayB, kLowCutB, kHighCutB, kPanB, kSyncB};

    float value(int32_t index) const noexcept { return values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed); }
    bool linked() const noexcept { return value(kLink) > 0.5f; }
    // Sets the other voice's twin parameter to this one's value, once.
    void forwardToTwin(int32_t index, int32_t twin);
    void applyRate(ChorusVoice& voice, int32_t rateIndex, int32_t syncIndex) noexcept;
    void applyDelays(int32_t v, float x) noexcept;
    void processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    FiltBiQuad lowCutA_, highCutA_, lowCutB_, highCutB_;
    ChorusVoice voiceA_, voiceB_;
    std::array<std::atomic<float>, 2> baseDelayMs_{};
    std::atomic<float> sideGain_{1.0f};
    std::atomic<float> midGain_{1.0f};
    std::atomic<float> mix_{0.0f};
    std::atomic<float> panA_{0.0f};
    std::atomic<float> panB_{0.0f};
    FloatBuffer wetA_, wetB_;
    // Set at the end of construction; cleared only around a forwarded set.
    bool linkGuard_ = false;
};
