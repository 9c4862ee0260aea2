#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/framework/IrBuffer.h"
#include "dsp/pedals/dynamics/ToneMatchAnalyzer.h"

// Tone matching ("zorv.toneMatching"): learns the average spectrum of a
// source tone and of a target tone, derives the minimum-phase correction
// filter that turns the first into the second (the match curve, 2048 taps),
// and plays the signal through it with a mix, an output gain and a
// three-band tone control. One stereo instance.
//
// The page drives it through parameter 0 as a command channel (code =
// int(v·1000); NaN reads as 0, values outside 0..1 do nothing):
//    0  idle (dry)                      200  learn the target (heard ·learn gain)
//  100  learn the source                201  store the target
//  101  store the source                202  target level only (·learn gain)
//  300  compute the match               400  apply the match curve
// It reads the spectra through the meters (kinds 0, 1, 2: source, target,
// ratio; 2048 floats each, divided by the window sum) and reads or sets the
// curve as data block 0 (8192 bytes).
//
// Parameters, stored as given, limited to 0..1 (NaN as 0) at use:
//   0 command  0.0      3 learn gain   0.5  10^((30v − 15)/20)
//   1 flag 1   0.0      4 mix          1.0  v (0 dry, 1 matched)
//   2 flag 2   0.0      5 output gain  0.5  10^((30v − 15)/20)
//   6 low shelf 0.5, 7 mid peak 0.5, 8 high shelf 0.5: 30v − 15 dB at 150,
//     2000 and 5000 Hz (shelf slope argument 0.7, peak Q 0.7), both channels.
// Flags 1 and 2 are stored for the page; the chain does not read them.
//
// Threads: the audio thread touches only what the constructor made (FIFO,
// frame buffers, transform plan, convolvers, biquads, scratch) plus the atomic
// state and curve-valid flag. The match is computed inside setParameter on the
// caller's thread; it allocates there. The commands that touch the analyser
// or load the convolvers rely on the effect node's lock around setParameter
// and processBlock. The constructor prepares after storing the defaults and
// does not run a command: a new instance is learning the source (state 0).
class ToneMatching final : public FxCommon {
public:
    enum Parameter : int32_t {
        kCommand, kFlag1, kFlag2, kLearnGain, kMix, kOutputGain, kLowShelf, kMidPeak, kHighShelf,
        kParameterCount
    };
    enum State : int32_t {
        kLearnSource = 0,
        kLearnTarget = 1,
        kTargetLevel = 2,
        kComputing = 3,
        kApplying = 4,
        kIdle = 5,
    };
    static constexpr int32_t kCurveTaps = ToneMatchAnalyzer::kCurveTaps;
    static constexpr int32_t kCurveBytes = kCurveTaps * static_cast<int32_t>(sizeof(float));
    static constexpr int32_t kSpectrumBytes = ToneMatchAnalyzer::kBins * static_cast<int32_t>(sizeof(float));
    static constexpr float kLowShelfHz = 150.0f;
    static constexpr float kMidPeakHz = 2000.0f;
    static constexpr float kHighShelfHz = 5000.0f;
    static constexpr float kToneQ = 0.7f;

    ToneMatching();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;
    void prepare() override;

    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getMeterKind(int32_t kind) override;
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getIRLength(int32_t kind) override;
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override;

    // 10^((30v − 15)/20), v limited to 0..1: the learn and output gains.
    static float gainOf(float v) noexcept;
    // 30v − 15 dB, v limited to 0..1: the tone controls.
    static float toneDbOf(float v) noexcept;

    // --- state, for tests ---------------------------------------------------
    int32_t state() const noexcept { return state_.load(std::memory_order_acquire); }
    bool curveValid() const noexcept { return curveValid_.load(std::memory_order_acquire); }
    bool sourceLearned() const noexcept { return sourceLearned_; }
    bool targetLearned() const noexcept { return targetLearned_; }
    const float* curve() const noexcept { return curve_.data(); }
    const ToneMatchAnalyzer& analyzer() const noexcept { return analyzer_; }
    float learnGain() const noexcept { return learnGain_.load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float outputGain() const noexcept { return outputGain_.load(std::memory_order_relaxed); }
    float toneDb(int32_t band) const noexcept { return toneDb_[static_cast<size_t>(band)]; }
    const FiltBiQuad& toneStage(int32_t channel, int32_t band) const noexcept {
        return tone_[static_cast<size_t>(channel)][static_cast<size_t>(band)];
    }

private:
    static constexpr int32_t kBands = 3;

    float value(int32_t index) const noexcept { return values_[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    void apply(int32_t index, float v);
    void runCommand(float v);
    void computeMatch();
    void designTone(int32_t band);
    void processChunk(float** in, float** out, int32_t n, int32_t channels) noexcept;
    void applyMatch(int32_t channel, const float* in, float* out, int32_t n, float mix, float gain) noexcept;

    // Written by the caller's thread (release), read by the audio thread (acquire).
    std::atomic<int32_t> state_{kLearnSource};
    int32_t lastCommand_ = 0;
    std::array<IrBuffer, 2> convolvers_;
    ToneMatchAnalyzer analyzer_;
    std::atomic<bool> curveValid_{false};
    bool sourceLearned_ = false;
    bool targetLearned_ = false;
    FloatBuffer curve_;
    bool flag1_ = false;
    bool flag2_ = false;
    // Low shelf, peak and high shelf of the left channel, then the right.
    std::array<std::array<FiltBiQuad, kBands>, 2> tone_;
    std::atomic<float> learnGain_{1.0f};
    std::atomic<float> mix_{1.0f};
    std::atomic<float> outputGain_{1.0f};
    std::array<float, kBands> toneDb_{0.0f, 0.0f, 0.0f};
    std::array<std::atomic<float>, kParameterCount> values_{0.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    // Scratch for one chunk of kMaxFxFrames: the analysed fold and the two
    // convolved channels.
    FloatBuffer fold_;
    std::array<FloatBuffer, 2> filtered_;
};
