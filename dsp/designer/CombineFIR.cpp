#include "dsp/designer/CombineFIR.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dsp/designer/CabinetModel.h"
#include "dsp/framework/CabSim.h"

namespace {

using Kind = CabinetModel::Code::Kind;

// The built-in cabinets are the ones "zorv.cab" plays at the base rate.
constexpr float kCabinetRate = 44100.0f;
// Room a new object keeps for response A and the result.
constexpr std::size_t kInitialResponse = 2048;
constexpr std::size_t kInitialResult = 512;

}  // namespace

CombineFIR::CombineFIR() {
    a_.reserve(kInitialResponse);
    result_.reserve(kInitialResult);
    convolver_.reserve(kCabinetTaps);
}

void CombineFIR::setParameter(int32_t index, float value) {
    if (index == kCombine) {
        combine_.store(value > 0.5f, std::memory_order_relaxed);
        return;
    }
    if (index != kCode)
        return;
    // The cabinet codes of "zorv.cab", compared exactly.
    const CabinetModel::Code code = CabinetModel::codeOf(value);
    switch (code.kind) {
        case Kind::none:
            mode_.store(1.0f, std::memory_order_relaxed);
            break;
        case Kind::slot:
            slot_.store(code.slot, std::memory_order_relaxed);
            mode_.store(1.0f, std::memory_order_relaxed);
            break;
        case Kind::filterSet:
            mode_.store(0.0f, std::memory_order_relaxed);
            break;
        case Kind::other:
            break;
    }
}

bool CombineFIR::setIR(int32_t kind, const uint8_t* source, int32_t count) {
    if ((kind != 0 && kind != 1) || !source || count <= 0)
        return false;
    try {
        std::vector<float> taken(static_cast<std::size_t>(count));
        std::memcpy(taken.data(), source, taken.size() * sizeof(float));
        // Room for the next result and its convolution, so that processBlock
        // allocates nothing: the longer response's length, and the cabinet's
        // or the shorter response's taps.
        const std::size_t other = (kind == 0 ? b_ : a_).size();
        const std::size_t longer = std::max(taken.size(), other);
        const std::size_t shorter = std::min(taken.size(), other);
        result_.reserve(longer);
        convolver_.reserve(static_cast<int>(std::max<std::size_t>(kCabinetTaps, shorter)));
        (kind == 0 ? a_ : b_).swap(taken);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    changed_ = true;
    return true;
}

int32_t CombineFIR::getIRLength(int32_t) { return static_cast<int32_t>(result_.size()); }

bool CombineFIR::copyIR(int32_t, uint8_t* destination, int32_t count) {
    if (!destination || count < 0 || static_cast<std::size_t>(count) > result_.size())
        return false;
    std::memcpy(destination, result_.data(), static_cast<std::size_t>(count) * sizeof(float));
    return true;
}

void CombineFIR::processBlock(const FxBlock& block) {
    // Computed in every call, switched on or not: an offline caller may never enable it.
    computeResult();
    runProcessBlock(block, [channels = block.channels](float** in, float** out, int32_t n) {
        copyChannels(in, out, n, channels);
    });
}

void CombineFIR::computeResult() noexcept {
    const Inputs now{mode_.load(std::memory_order_relaxed), slot_.load(std::memory_order_relaxed),
                     combine_.load(std::memory_order_relaxed)};
    if (!changed_ && now == computedFrom_)
        return;
    changed_ = false;
    computedFrom_ = now;
    if (now.combine) {
        // The longer response is the signal and the shorter the taps (A when
        // both are equally long), one output for each sample of the longer.
        const bool aLonger = a_.size() >= b_.size();
        const std::vector<float>& signal = aLonger ? a_ : b_;
        const std::vector<float>& taps = aLonger ? b_ : a_;
        convolveInto(taps.data(), static_cast<int>(taps.size()), signal);
        return;
    }
    const CabinetEntry cabinet = now.slot >= 0 ? cabinetEntry(kCabinetRate, now.slot) : CabinetEntry{};
    if (now.mode == 1.0f && cabinet.impulse && cabinet.length >= kCabinetTaps) {
        convolveInto(cabinet.impulse, kCabinetTaps, a_);
    } else {
        // Another mode, or no cabinet selected yet: A as it is.
        result_.assign(a_.begin(), a_.end());
    }
}

void CombineFIR::convolveInto(const float* taps, int tapCount, const std::vector<float>& signal) noexcept {
    result_.resize(signal.size());
    // A fresh history every time, so a result never depends on the one before.
    convolver_.resize(tapCount);
    convolver_.setResponse(taps);
    convolver_.convolve(signal.data(), result_.data(), static_cast<int>(signal.size()));
}
