#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/pedals/modulation/ChorusVoice.h"
#include "dsp/pedals/modulation/ModulationEffect.h"

// What one fixed stereo chorus sets: its knob count, whether each wet signal
// passes a treble shelf and a bass peak, its mix and output gain, and which
// knobs prepare applies again, in order.
struct FixedStereoChorusVoicing {
    int32_t parameters = 0;
    bool filtered = false;
    float mix = 0.0f;
    float outputGain = 1.0f;
    std::array<int32_t, 5> rateDependent = {};  // the first `parameters`
};

// The two-voice choruses with a fixed voicing (the stereo chorus, the small
// clone): the rack's voice step with a cosine LFO and two taps per voice,
// voice A at 22 and 24 ms on the left input, voice B at 12 and 14 ms on the
// right, each pair swung apart by the depth; voice B runs at a tenth of
// voice A's rate. The stereo image is the rack's at a fixed width of 0.4
// (side +4.8 dB, mid −4.8 dB), then a pan per voice and the mix.
//
// With one channel only voice A runs: out = ((1 − mix)·in + mix·wet A)·gain.
// Every channel past the second is copied from input to output.
//
// Construction builds the members at rest with the width gains, pans 0.6 and
// 0.4 and the voicing's mix; the owner then prepares and applies its
// defaults. prepare clears the lines and write indices, sets the tap delays
// for the rate and applies the voicing's knobs again; phases, glides and
// filter memories carry on. refresh clears the lines only.
class FixedStereoChorus : public ModulationEffect<5> {
public:
    void refresh() override;
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // Read-only views for measurement and tests.
    const ChorusVoice& voice(int32_t v) const noexcept { return v == 0 ? voiceA_ : voiceB_; }
    float pan(int32_t v) const noexcept { return (v == 0 ? panA_ : panB_).load(std::memory_order_relaxed); }
    float mix() const noexcept { return mix_.load(std::memory_order_relaxed); }
    float sideGain() const noexcept { return sideGain_; }
    float midGain() const noexcept { return midGain_; }
    const FiltBiQuad& trebleShelf(int32_t v) const noexcept { return v == 0 ? trebleA_ : trebleB_; }
    const FiltBiQuad& bassPeak(int32_t v) const noexcept { return v == 0 ? bassA_ : bassB_; }

protected:
    explicit FixedStereoChorus(const FixedStereoChorusVoicing& voicing);

    // Rate target A = hz, rate target B a tenth of it (in double, stored as float).
    void setRates(double hz) noexcept;
    // Both depth targets, samples.
    void setDepths(double samples) noexcept;
    void setPans(double a, double b) noexcept;
    // Both treble shelves (3 kHz, slope 1) or both bass peaks (100 Hz, Q 1) at a gain in dB.
    void setTreble(float db) noexcept;
    void setBass(float db) noexcept;

    static constexpr double kDepthScale = 0.002;  // seconds of swing at full depth

private:
    void processChunk(const float* const* in, float* const* out, int32_t n, int32_t channels) noexcept;

    const FixedStereoChorusVoicing& voicing_;
    std::atomic<float> mix_{0.0f};
    ChorusVoice voiceA_, voiceB_;
    FiltBiQuad trebleA_, bassA_, trebleB_, bassB_;
    FloatBuffer wetA_, wetB_;
    // The width of 0.4 in the rack's law: 10^(±12·0.4/20).
    float sideGain_ = 0.0f;
    float midGain_ = 0.0f;
    std::atomic<float> panA_{0.6f};
    std::atomic<float> panB_{0.4f};
};
