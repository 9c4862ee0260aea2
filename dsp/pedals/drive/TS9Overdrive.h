#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FiltThreeBand.h"
#include "dsp/framework/FxCommon.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ToneRecords.h"
#include "dsp/pedals/drive/DriveOversampling.h"

// What sets one TS9-style overdrive apart from the others of its family.
struct TS9Voicing {
    int32_t parameterCount;          // 3 or 4
    std::array<float, 4> defaults;   // applied in index order
    // true: parameter 0 is a plain drive factor on the input and parameter 2
    // a level at the end; false: parameter 0 is a smoothed drive gain (pot
    // kind 1) and parameter 2 a dry/wet mix.
    bool driveIsFactor;
    bool antiAliasBeforeClip;        // an anti-aliasing FIR before the clipper as well as after
    float clipInputGain;
    double highPassRadians;          // input high-pass k = exp(−highPassRadians/fs): 2π·f in rad/s
    float lowPassHz;                 // output low-pass corner
    std::size_t toneRates;           // tone records for the first N of 44100, 32000, 22050, 48000, 88200, 96000 Hz
};

// The TS9 family of mono overdrives (FxTS9, fxDistortionTS9,
// fxOverdriveTellan): a high-passed input driven into the shared drive curve
// at twice the rate, a DC blocker, a one-pole low-pass that takes the fizz
// off, and a three-band tone whose five rows tilt from dark and flat to a
// mid-scooped, bright top. The rows are the family's voicing; their records
// are b0 = 1 − exp(−2π·f/fs) of the crossover frequencies at each rate.
//
// Order of construction: the blocks at rest (gains at 0, so a new pedal
// rises from silence), prepare at the shared rate with every parameter 0,
// then the defaults in index order. setParameter acts, then stores; prepare
// applies every stored value again in index order.
class TS9Overdrive : public FxCommon {
public:
    static constexpr int32_t kDrive = 0;
    static constexpr int32_t kTone = 1;
    static constexpr int32_t kLevelOrMix = 2;
    static constexpr int32_t kStoredOnly = 3;
    static constexpr int32_t kMaxParameters = 4;
    static constexpr int32_t kOversampling = DriveOversampling::kFactor;

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return voicing_.parameterCount; }
    void refresh() override {}
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        DriveOversampling oversampled;  // its first FIR only with antiAliasBeforeClip
        PotTaper driveGain;            // kind 1 (smoothed-drive voicings)
        FiltThreeBand tone;
        PotTaper level;                // kind 3 (drive-factor voicing)
        FiltOnePole inputHighPass;
        FiltOnePole outputLowPass;
        FiltOnePole dcBlocker;
    };

    // Read-only views for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }
    const TS9Voicing& voicing() const noexcept { return voicing_; }
    float driveFactor() const noexcept { return driveFactor_.load(std::memory_order_relaxed); }
    float mixFactor() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float levelTarget() const noexcept { return levelTarget_.load(std::memory_order_relaxed); }
    float driveTarget() const noexcept { return driveTarget_.load(std::memory_order_relaxed); }

    // The tone rows (gains, crossover Hz), and their records at the six rates
    // in the order they are tried: 44100, 32000, 22050, 48000, 88200, 96000.
    static const AmpToneRows& toneRows() noexcept;
    static std::span<const AmpRateRecords> toneRecords();

protected:
    explicit TS9Overdrive(const TS9Voicing& voicing);

private:
    void applyParameter(int32_t index, float value) noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    const TS9Voicing& voicing_;
    // Written by the caller's thread, read by prepare and the page.
    std::array<std::atomic<float>, kMaxParameters> values_{};
    Blocks blocks_;
    AmpToneRecordSelector records_;
    // Scalars the audio thread reads, handed to their blocks at each block's start.
    std::atomic<float> driveFactor_{0.0f};
    std::atomic<float> driveTarget_{0.0f};
    std::atomic<float> levelTarget_{0.0f};
    std::atomic<float> mix_{0.0f};
};
