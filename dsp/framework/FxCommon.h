#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/IFxCommon.h"
#include "dsp/framework/LibCommon.h"

// The common base of every effect: the defaults of IFxCommon, a tempo, and
// the on/off machinery. Switching runs a 3 ms fade-out, a silent switch point
// at which refresh() clears the running state, and a fade-in (of the dry copy
// when switching off; of the effect's input and output when switching on).
//
// A derived effect runs its own prepare() in its constructor: the base
// constructor reaches only LibCommon's empty one.
class FxCommon : public LibCommon, public IFxCommon {
public:
    FxCommon();
    ~FxCommon() override = default;

    FxCommon(const FxCommon&) = delete;
    FxCommon& operator=(const FxCommon&) = delete;

    // --- IFxCommon defaults -------------------------------------------------
    void setParameter(int32_t, float) override {}
    float getParameter(int32_t) override { return 0.0f; }
    // Value × 10 as "%1.1f"; an index outside 0..N−1 reads as the value 0.
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    // The index in decimal.
    std::wstring getParameterName(int32_t index) override;
    // Rebuilds the fade ramp for the shared rate, then runs prepare().
    void sampleRateChanged() override;
    void setSampleRate(float rate) override { setSharedSampleRate(rate); }
    void processBlock(const FxBlock& block) override;
    void setEnabled(bool enabled) override;
    float getTempo() override { return tempo_.load(std::memory_order_relaxed); }
    // Stores a tempo > 0 and finite, then calls tempoChanged(); ignores any other.
    void setTempo(float bpm) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 1; }
    bool getMeterValue(int32_t, uint8_t*, int32_t) override { return false; }
    int32_t getMeterKind(int32_t) override { return 0; }
    bool copyIR(int32_t, uint8_t*, int32_t) override { return false; }
    int32_t getIRLength(int32_t) override { return 0; }
    bool setIR(int32_t, const uint8_t*, int32_t) override { return false; }

    // The per-channel entry of a mono effect. The default does nothing.
    virtual void processChannels(float** inputs, float** outputs, int32_t frames);

    // --- state, for owners and tests ---------------------------------------
    bool isEnabled() const noexcept { return enabled_.load(std::memory_order_relaxed); }
    bool isBypassed() const noexcept { return bypassed_; }
    bool isSwitching() const noexcept {
        return rampingDown_.load(std::memory_order_relaxed) || rampingUp_.load(std::memory_order_relaxed);
    }
    float getRampLength() const noexcept { return rampLength_; }

    // True for 0 <= index < getNumParameters().
    bool isParameterIndex(int32_t index) { return index >= 0 && index < getNumParameters(); }

protected:
    // The process driver. While bypassed it copies inputs to outputs; otherwise
    // it fades the inputs in (in place), calls chain(inputs, outputs, frames),
    // which writes the outputs, and then steps the switch on the outputs.
    // The chain is any callable; nothing is allocated.
    template <class Chain>
    void runProcess(float** inputs, float** outputs, int32_t frames, int32_t channels, Chain&& chain) {
        if (frames <= 0 || channels <= 0 || !inputs || !outputs)
            return;
        if (bypassed_) {
            copyChannels(inputs, outputs, frames, channels);
        } else {
            if (fadingIn_)
                fadeInStep(inputs, frames, channels);
            chain(inputs, outputs, frames);
        }
        switchStep(outputs, frames, channels);
    }

    template <class Chain>
    void runProcessBlock(const FxBlock& block, Chain&& chain) {
        runProcess(block.inputs, block.outputs, block.frames, block.channels, chain);
    }

    // The driver of a mono effect: chain(in, out, n) on channel 0, in pieces
    // of at most kMaxFxFrames, so buffers reserved for that length suffice
    // for a longer record handed over directly.
    template <class Chain>
    void runProcessMono(float** inputs, float** outputs, int32_t frames, Chain&& chain) {
        runProcess(inputs, outputs, frames, 1, [&chain](float** in, float** out, int32_t n) {
            for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
                chain(in[0] + pos, out[0] + pos, std::min(kMaxFxFrames, n - pos));
        });
    }

    // The fade ramp, ramp[k] = k / L for k = 0..L − 1 (L = getRampLength()),
    // rebuilt with every rate change before prepare(). The reverse delays
    // crossfade their segments on it.
    const float* rampTable() const noexcept { return ramp_.dataConst(); }

    static void copyChannels(float** inputs, float** outputs, int32_t frames, int32_t channels) noexcept {
        for (int32_t ch = channels - 1; ch >= 0; --ch)
            if (inputs[ch] != outputs[ch])
                std::memmove(outputs[ch], inputs[ch], sizeof(float) * static_cast<size_t>(frames));
    }

private:
    void rebuildRamp();
    void fadeInStep(float** inputs, int32_t frames, int32_t channels) noexcept;
    void switchStep(float** outputs, int32_t frames, int32_t channels);

    std::atomic<float> tempo_{60.0f};
    // Written by the caller's thread, read by the audio thread.
    std::atomic<bool> enabled_{false};
    std::atomic<bool> rampingUp_{false};
    std::atomic<bool> rampingDown_{false};
    std::atomic<int32_t> switchPos_{0};
    // Audio-thread state.
    bool bypassed_ = true;
    bool fadingIn_ = false;
    int32_t fadeInPos_ = 0;
    bool refreshPending_ = false;

    float rampLength_ = 0.0f;
    FloatBuffer ramp_;
};
