#include "dsp/designer/zorvCabAMCombine.h"

#include <cmath>
#include <cstring>
#include <new>

#include "dsp/designer/ResponseBytes.h"
#include "dsp/designer/ResponseControls.h"
#include "dsp/framework/FxLimits.h"

namespace {

// Tone controls: ±15 dB shelves at 150 Hz and 5000 Hz (argument 0.7, a
// gentle slope) and a peak at 2000 Hz.
constexpr float kLowShelfHz = 150.0f;
constexpr float kPeakHz = 2000.0f;
constexpr float kHighShelfHz = 5000.0f;
constexpr float kToneShape = 0.7f;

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
            b.lowCut.setHighPass(0.0f, response_controls::lowCutHz(v), response_controls::kCutQ);
            b.lowCutOn = response_controls::lowCutOn(v);
            break;
        case kHighCut:
            b.highCut.setLowPass(0.0f, response_controls::highCutHz(v), response_controls::kCutQ);
            b.highCutOn = response_controls::highCutOn(v);
            break;
        case kResponseLevel:
            b.responseLevel = response_controls::level(v);
            break;
        default:
            // 1 to 5 belong to the cabinet model. 14 and 16 are only stored;
            // so is 18, which once reset two working values that nothing reads.
            m.applyParameter(index, v, value(kPositionX), value(kPositionY));
            break;
    }
}

int32_t zorvCabAMCombine::getIRLength(int32_t kind) { return kind == kResponseKind ? responseByteCount(store_) : 0; }

bool zorvCabAMCombine::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    return kind == kResponseKind && writeResponseBytes(store_, destination, size);
}

bool zorvCabAMCombine::setIR(int32_t kind, const uint8_t* source, int32_t size) {
    std::vector<float> store;
    if (kind != kResponseKind || !readResponseBytes(source, size, store))
        return false;
    try {
        // The new convolver is built here, on the caller's thread, and handed over whole.
        ResponseHandover<1>::Set built;
        built[0].resize(static_cast<int>(store.size()));
        built[0].setResponse(store.data());
        response_.publish(built);
        store_.swap(store);
        // `built` now holds the set it replaced, freed here as it goes.
    } catch (const std::bad_alloc&) {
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
        response_controls::blendWithDry(in, out, n, b.responseBlend, b.responseLevel);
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
