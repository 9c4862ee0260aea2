#include "dsp/designer/zorvIRLoader.h"

#include <algorithm>
#include <cmath>

#include "dsp/designer/ResponseBytes.h"
#include "dsp/designer/ResponseControls.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"

namespace {

using namespace response_controls;

// The delay: up to 20 ms, gliding 1 % of the way per sample and snapping to
// the target once within 1e-4 samples.
constexpr float kLongestDelayMs = 20.0f;
constexpr double kDelayGlide = 0.01;
constexpr double kDelaySnap = 0.0001;
// The played length: 64 + 1984·v samples.
constexpr float kLengthSpan = 1984.0f;

struct Default {
    int32_t index;
    float value;
};
// In index order; 2 and 4 are stored only.
constexpr Default kDefaults[] = {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {3, 1.0f}, {4, 0.0f}, {5, 0.4f}, {6, 0.0f}, {7, 1.0f}};
// The parameters that depend on the rate.
constexpr int32_t kRateParameters[] = {zorvIRLoader::kLowCut, zorvIRLoader::kHighCut, zorvIRLoader::kDelay};

float delayMs(float v) noexcept { return kLongestDelayMs * knobAtUse(v); }

}  // namespace

zorvIRLoader::zorvIRLoader() : DesignerStage(kParameterCount) {
    for (Channel& c : blocks_.channels) {
        c.scratch.reserve(kMaxFxFrames);
        c.line.resize(kLineLength);
    }
    // Every set the response travels in holds the longest played length, so
    // neither a rebuild nor a hand-over ever grows one.
    response_.reserve(kLongestTaps);
    for (IrBuffer& buffer : built_)
        buffer.reserve(kLongestTaps);
    store_.assign(static_cast<std::size_t>(kInitialTaps), 0.0f);
    store_[0] = 1.0f;
    for (const Default& d : kDefaults)
        storeAndApply(d.index, d.value);
    // The first played response, in place before any block runs.
    {
        std::lock_guard<std::mutex> lock(storeLock_);
        rebuild();
    }
    response_.takeIfReady();
}

void zorvIRLoader::prepare() {
    // The cuts and the delay follow the new rate; the lines keep their contents.
    applyDirect(kRateParameters);
}

void zorvIRLoader::setParameter(int32_t index, float value) {
    DesignerStage::setParameter(index, value);
    if (index == kLength) {
        std::lock_guard<std::mutex> lock(storeLock_);
        rebuild();
    }
}

void zorvIRLoader::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kWet:
            b.wet = knobAtUse(v);
            break;
        case kLowCut:
            b.lowCutHz = lowCutHz(v);
            b.lowCutOn = lowCutOn(v);
            for (Channel& c : b.channels)
                c.lowCut.setHighPass(0.0f, b.lowCutHz, kCutQ);
            break;
        case kHighCut:
            b.highCutHz = highCutHz(v);
            b.highCutOn = highCutOn(v);
            for (Channel& c : b.channels)
                c.highCut.setLowPass(0.0f, b.highCutHz, kCutQ);
            break;
        case kLevel:
            b.level = level(v);
            break;
        case kDelay:
            // At most 20 ms: 3840 samples at 192 kHz, far inside the line
            // (which bounds it at any rate).
            b.delayTarget = std::min(static_cast<double>(delayMs(v)) * 0.001 * static_cast<double>(sharedSampleRate()),
                                     static_cast<double>(kLineLength - 2));
            break;
        default:
            // 2 and 4 are stored only; 7 has rebuilt the response where it was set.
            break;
    }
}

std::wstring zorvIRLoader::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kWet:
        case kLength:
            return formatWString(L"%1.0f%%", static_cast<double>(knobAtUse(v) * 100.0f));
        case kLowCut:
            if (!lowCutOn(v))
                return L"off";
            // The knob's end reads as the round figure; the cutoff there is 699.19 Hz.
            if (codeAtUse(v) == 1.0f)
                return L"700Hz";
            return formatWString(L"%1.1fHz", static_cast<double>(lowCutHz(v)));
        case kHighCut:
            if (!highCutOn(v))
                return L"off";
            return formatWString(L"%1.1fkHz", static_cast<double>(highCutHz(v) / 1000.0f));
        case kLevel:
            return formatWString(L"%1.1fdB", static_cast<double>(levelDb(v)));
        case kDelay:
            return formatWString(L"%1.1fms", static_cast<double>(delayMs(v)));
        default:
            return FxCommon::getParameterText(index);
    }
}

void zorvIRLoader::rebuild() {
    const float v = knobAtUse(value(kLength));
    const int limit = static_cast<int>(kLengthSpan * v + static_cast<float>(kShortestTaps));
    const int used = std::min(static_cast<int>(store_.size()), limit);
    for (IrBuffer& buffer : built_) {
        buffer.resize(used);
        buffer.setResponse(store_.data());
    }
    response_.publish(built_);
    usedLength_ = used;
    // built_ now holds the set the hand-over gave back, reserved like the rest.
}

int zorvIRLoader::usedLength() {
    std::lock_guard<std::mutex> lock(storeLock_);
    return usedLength_;
}

int32_t zorvIRLoader::getIRLength(int32_t kind) {
    if (kind != kResponseKind)
        return 0;
    std::lock_guard<std::mutex> lock(storeLock_);
    return responseByteCount(store_);
}

bool zorvIRLoader::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    if (kind != kResponseKind)
        return false;
    std::lock_guard<std::mutex> lock(storeLock_);
    return writeResponseBytes(store_, destination, size);
}

bool zorvIRLoader::setIR(int32_t kind, const uint8_t* source, int32_t size) {
    std::vector<float> store;
    if (kind != kResponseKind || !readResponseBytes(source, size, store))
        return false;
    std::lock_guard<std::mutex> lock(storeLock_);
    store_.swap(store);
    rebuild();
    return true;
}

void zorvIRLoader::processStage(const FxBlock& block) {
    // A response built since the last block plays from this one on.
    response_.takeIfReady();
    // Channel 1 only when the record has it; nothing beyond it.
    FxBlock record = block;
    record.channels = std::min(block.channels, kChannels);
    runProcessBlock(record, [this, channels = record.channels](float** in, float** out, int32_t n) {
        for (int32_t ch = 0; ch < channels; ++ch) {
            Channel& c = blocks_.channels[static_cast<std::size_t>(ch)];
            IrBuffer& response = response_.active(static_cast<std::size_t>(ch));
            for (int32_t pos = 0; pos < n; pos += kMaxFxFrames)
                processChannel(c, response, in[ch] + pos, out[ch] + pos, std::min(kMaxFxFrames, n - pos));
        }
    });
}

void zorvIRLoader::processChannel(Channel& c, IrBuffer& response, const float* in, float* out, int32_t n) noexcept {
    const Blocks& b = blocks_;
    // 1. The convolution.
    float* scratch = c.scratch.resize(n);
    response.convolve(in, scratch, n);
    // 2. The delay, gliding toward its target. s is a double: a float one
    // stalls short of the snap for delays above about 1000 samples.
    float* line = c.line.data();
    const double target = b.delayTarget;
    double s = c.delay;
    int32_t w = c.write;
    for (int32_t i = 0; i < n; ++i) {
        s += (target - s) * kDelayGlide;
        if (std::fabs(target - s) < kDelaySnap)
            s = target;
        line[w] = scratch[i];
        float r = static_cast<float>(static_cast<double>(w) - s);
        if (r < 0.0f)
            r += static_cast<float>(kLineLength);
        int32_t i1 = static_cast<int32_t>(std::floor(r));
        float f = 0.0f;
        // A tiny negative r can round up to the line's length itself.
        if (i1 >= kLineLength)
            i1 = 0;
        else
            f = r - static_cast<float>(i1);
        const int32_t i2 = i1 + 1 == kLineLength ? 0 : i1 + 1;
        out[i] = line[i1] * (1.0f - f) + f * line[i2];
        w = w + 1 == kLineLength ? 0 : w + 1;
    }
    c.delay = s;
    c.write = w;
    // 3. The cuts, while on.
    if (b.lowCutOn)
        c.lowCut.process(out, out, n);
    if (b.highCutOn)
        c.highCut.process(out, out, n);
    // 4. The blend with the dry input, at the output level.
    blendWithDry(in, out, n, b.wet, b.level);
}
