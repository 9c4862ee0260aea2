#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/IrBuffer.h"

// Combines impulse responses for whoever asks; it plays no sound of its own.
// Registered as "zorv.combineFIR".
//
// Response A (kind 0) and response B (kind 1) come in through the data block,
// counted in samples (32-bit floats), not bytes. Each block call computes the
// result: A convolved with one of the built-in cabinet responses (the first
// 471 taps that "zorv.cab" plays at 44100 Hz for a cabinet code's slot), or a
// copy of A, or, with the combine flag, the longer of A and B convolved with
// the shorter. The result goes out through the data block, again in samples.
// The block's input passes to its output unchanged (through the switch), so
// the object sits in a chain without harm.
//
// It has no parameters, yet takes the cabinet code at index 0 and the combine
// flag at index 1; both act at once, as relaxed atomics, since a caller's
// thread may set them while a block runs. The responses and the result
// belong to one caller at a time, in turn: set, process, copy out. Reports two
// channels, so the wrapper keeps one instance and hands the counts through.
class CombineFIR final : public FxCommon {
public:
    static constexpr int32_t kCode = 0;
    static constexpr int32_t kCombine = 1;
    // The built-in cabinet responses' length.
    static constexpr int kCabinetTaps = 471;

    CombineFIR();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t) override { return 0.0f; }
    int32_t getNumParameters() override { return 0; }
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;

    // Sizes in samples, whatever the kind.
    bool copyIR(int32_t kind, uint8_t* destination, int32_t count) override;
    int32_t getIRLength(int32_t kind) override;
    bool setIR(int32_t kind, const uint8_t* source, int32_t count) override;

    // The selection, for tests: the mode (1.0 convolves A with the selected
    // cabinet) and the cabinet slot (−1 before any slot code).
    float mode() const noexcept { return mode_.load(std::memory_order_relaxed); }
    int slot() const noexcept { return slot_.load(std::memory_order_relaxed); }
    bool combining() const noexcept { return combine_.load(std::memory_order_relaxed); }

private:
    // What the result was computed from.
    struct Inputs {
        float mode = 1.0f;
        int slot = -1;
        bool combine = false;
        bool operator==(const Inputs&) const = default;
    };

    // Recomputes the result when A, B or the selection changed since the
    // last one. Allocates nothing: setIR reserved for it.
    void computeResult() noexcept;
    void convolveInto(const float* taps, int tapCount, const std::vector<float>& signal) noexcept;

    std::atomic<float> mode_{1.0f};
    std::atomic<int> slot_{-1};
    std::atomic<bool> combine_{false};

    std::vector<float> a_;
    std::vector<float> b_;
    std::vector<float> result_;
    IrBuffer convolver_;
    Inputs computedFrom_;
    bool changed_ = true;
};
