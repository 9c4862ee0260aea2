#pragma once

#include <atomic>
#include <cstdint>

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/modulation/ProChorus.h"

// The pro chorus with a drive in front of its lines: one to four voices,
// five LFO shapes, a sign for the second channel's sweep, a drive of −6 to
// +12 dB into the "12AX7" triode curve (which inverts, about −1.75 for small
// signals), one rate and depth for both channels, and a wet level added to
// the full dry signal: out = wet·level + in. The drive shapes only what
// enters the lines. Registered as "VESK.ChorusPro".
//
// The rate and depth glide in the first channel's pass; the second channel
// runs on the values that pass left, with its own phase and line, and only
// when the record has exactly two channels. Every other channel is copied
// from input to output.
//
// Computes, then stores. The sync switch applies the rate again, and so does
// prepare (the depth keeps its value in samples).
class FxChorusPro final : public ProChorus {
public:
    enum Parameter : int32_t { kVoices, kSign, kShape, kDrive, kRate, kDepth, kLevel, kSync, kParameterCount };

    FxChorusPro();

    void processBlock(const FxBlock& block) override;

    // Read-only views for measurement and tests.
    float driveGain() const noexcept { return drive_.load(std::memory_order_relaxed); }
    float level() const noexcept { return level_.load(std::memory_order_relaxed); }
    const AudioNonLinearCurve& curve() const noexcept { return curve_; }

private:
    void applyParameter(int32_t index, float x) override;
    void processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;
    // One channel: the drive and curve into the conditioned buffer, the voice
    // into the zeroed wet buffer, then out = wet·level + in.
    void runChannel(ChorusVoice& voice, bool glide, const float* in, float* out, int32_t n) noexcept;

    AudioNonLinearCurve curve_;
    std::atomic<float> drive_{1.0f};
    std::atomic<float> level_{0.0f};
    FloatBuffer wet_, conditioned_;
};
