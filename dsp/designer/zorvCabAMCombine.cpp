#include "dsp/designer/zorvCabAMCombine.h"

#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/PotTaper.h"

namespace {

// Tone controls: ±15 dB shelves at 150 Hz and 5000 Hz (argument 0.7, a
// gentle slope) and a peak at 2000 Hz.
constexpr float kLowShelfHz = 150.0f;
constexpr float kPeakHz = 2000.0f;
constexpr float kHighShelfHz = 5000.0f;
constexpr float kToneShape = 0.7f;
// The cuts follow the default potentiometer law: the low cut from 20 to
// 700 Hz, the high cut from 3 to 14 kHz.
constexpr int32_t kCutTaper = 0;
constexpr float kLowCutFloorHz = 20.0f;
constexpr float kLowCutSpanHz = 680.0f;
constexpr float kHighCutFloorHz = 3000.0f;
constexpr float kHighCutSpanHz = 11000.0f;
constexpr float kCutQ = 1.0f;

// Knob to −15..+15 dB.
float knobDb(float v) noexcept { return 30.0f * knobAtUse(v) - 15.0f; }

}  // namespace

zorvCabAMCombine::zorvCabAMCombine() : DesignerStage(kParameterCount) {
    Blocks& b = blocks_;
    b.pre.reserve(kMaxFxFrames);
    b.route.reserve(kMaxFxFrames);
    // 1. The preparation with every parameter 0; 2. level 1.0.
    prepare();
    b.model.level = 1.0f;
    // 3. The unit impulse, in the store and in the convolver.
    store_.assign(static_cast<std::size_t>(kInitialTaps), 0.0f);
    store_[0] = 1.0f;
    IrBuffer& active = response_.active(0);
    active.resize(kInitialTaps);
    active.setResponse(store_.data());
    // 4. The defaults, in this order.
    storeAndApply(kGain, 0.5f);
    storeAndApply(kRoute, 0.0f);
    storeAndApply(kOutputBlend, 1.0f);
    storeAndApply(kLowCut, 0.0f);
    storeAndApply(kHighCut, 1.0f);
    storeAndApply(kGain, 0.4f);
    storeAndApply(kReset, 0.0f);
}

void zorvCabAMCombine::prepare() {
    blocks_.model.prepare();
    // All 19 again, in index order: every filter is designed for the new rate.
    applyAll();
}

void zorvCabAMCombine::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    CabinetModel& m = b.model;
    switch (index) {
        case kCabinet:
            m.applyCode(CabinetModel::codeOf(v));
            break;
        case kOutputBlend:
            b.outputBlend = knobAtUse(v);
            break;
        case kOutputLevel:
            b.outputLevel = std::pow(10.0f, knobDb(v) / 20.0f);
            break;
        case kLowShelf:
            b.tone[0].setLowShelf(knobDb(v), kLowShelfHz, kToneShape);
            break;
        case kPeak:
            b.tone[1].setPeak(knobDb(v), kPeakHz, kToneShape);
            break;
        case kHighShelf:
            b.tone[2].setHighShelf(knobDb(v), kHighShelfHz, kToneShape);
            break;
        case kRoute:
            b.cabinetFirst = codeAtUse(v) <= 0.5f;
            break;
        case kResponseBlend:
            b.responseBlend = knobAtUse(v);
            break;
        case kLowCut:
            b.lowCut.setHighPass(0.0f, kLowCutFloorHz + kLowCutSpanHz * PotTaper::law(kCutTaper, v), kCutQ);
            b.lowCutOn = codeAtUse(v) != 0.0f;
            break;
        case kHighCut:
            b.highCut.setLowPass(0.0f, kHighCutFloorHz + kHighCutSpanHz * PotTaper::law(kCutTaper, v), kCutQ);
            b.highCutOn = codeAtUse(v) != 1.0f;
            break;
        case kResponseLevel:
            // 0 dB at 0.8.
            b.responseLevel =
                static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(knobAtUse(v)) - 24.0) / 20.0));
            break;
        default:
            // 1 to 5 belong to the cabinet model. 14 and 16 are only stored;
            // so is 18, which once reset two working values that nothing reads.
            m.applyParameter(index, v, value(kPositionX), value(kPositionY));
            break;
    }
}

int32_t zorvCabAMCombine::getIRLength(int32_t kind) {
    return kind == kResponseKind ? static_cast<int32_t>(store_.size() * sizeof(float)) : 0;
}

bool zorvCabAMCombine::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    if (kind != kResponseKind || !destination)
        return false;
    const std::size_t bytes = store_.size() * sizeof(float);
    // Never past the caller's size: a short destination gets nothing.
    if (size < 0 || static_cast<std::size_t>(size) < bytes)
        return false;
    std::memcpy(destination, store_.data(), bytes);
    return true;
}

bool zorvCabAMCombine::setIR(int32_t kind, const uint8_t* source, int32_t size) {
    // A set must hold at least one whole sample; a partial last one is dropped.
    if (kind != kResponseKind || !source || size < static_cast<int32_t>(sizeof(float)))
        return false;
    const std::size_t taps = static_cast<std::size_t>(size) / sizeof(float);
    try {
        std::vector<float> store(taps);
        std::memcpy(store.data(), source, taps * sizeof(float));
        // A sample that is not a number would make every later output non-finite.
        for (float& s : store)
            if (!std::isfinite(s))
                s = 0.0f;
        // The new convolver is built here, on the caller's thread, and handed over whole.
        ResponseHandover<1>::Set built;
        built[0].resize(static_cast<int>(taps));
        built[0].setResponse(store.data());
        response_.publish(built);
        store_.swap(store);
        // `built` now holds the set it replaced, freed here as it goes.
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

void zorvCabAMCombine::processChannels(float** inputs, float** outputs, int32_t frames) {
    // A response set since the last block plays from this one on.
    response_.takeIfReady();
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvCabAMCombine::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    IrBuffer& response = response_.active(0);
    float* pre = b.pre.resize(n);
    const std::size_t bytes = sizeof(float) * static_cast<std::size_t>(n);
    if (b.cabinetFirst) {
        // 1. The cabinet model (no stored responses); 2. its copy; 3. the response.
        b.model.process(in, out, n, nullptr);
        std::memcpy(pre, out, bytes);
        response.convolve(out, out, n);
    } else {
        // 1. The response alone; 2. its copy; 3. the cuts.
        response.convolve(in, out, n);
        float* route = b.route.resize(n);
        std::memcpy(route, out, bytes);
        const float* source = route;
        if (b.lowCutOn) {
            b.lowCut.process(route, out, n);
            source = out;
        }
        if (b.highCutOn)
            b.highCut.process(source, out, n);
        // 4. Blended with the input, at the response's level; 5. the copy.
        const float wet = b.responseBlend;
        const float dry = 1.0f - wet;
        const float level = b.responseLevel;
        for (int32_t i = 0; i < n; ++i)
            out[i] = (dry * in[i] + wet * out[i]) * level;
        std::memcpy(pre, out, bytes);
    }
    // Tone controls, then the output blend against the copy at the output level.
    processBiquadCascade<3>({&b.tone[0], &b.tone[1], &b.tone[2]}, out, out, n);
    const float c = b.outputBlend;
    const float keep = 1.0f - c;
    const float level = b.outputLevel;
    for (int32_t i = 0; i < n; ++i)
        out[i] = (keep * pre[i] + c * out[i]) * level;
}
