#include "dsp/designer/zorvTransformer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/StringFormat.h"

namespace {

// A new stage: solid-state rectifier, GZ 34 chosen for when a tube is, both
// levels at 0 dB, ratio 2.782, attack 4.7 ms, release 90 ms, threshold
// −15.5 dB, American transformer.
constexpr std::array<float, zorvTransformer::kParameterCount> kDefaults{1.0f, 0.0f, 0.5f, 0.5f, 0.3f,
                                                                        0.7f, 0.5f, 0.5f, 0.0f};

// Per-sample glides: the levels and the threshold 1 %, the make-up 10 %.
constexpr float kLevelGlide = 0.01f;
constexpr float kMakeupGlide = 0.1f;

// Rectifier tubes: the GZ 34 holds up longer (+3 dB) with a wide knee, the
// 5Y3GT sags earlier (−3 dB) with a narrower one.
constexpr float kGz34OffsetDb = 3.0f;
constexpr float kGz34Knee = 1.0f;
constexpr float k5y3OffsetDb = -3.0f;
constexpr float k5y3Knee = 0.707f;

// Transformer colour: a peak (gain dB, Hz, Q) and a high shelf (gain dB, Hz,
// slope argument) per type.
struct Colour {
    float peakDb, peakHz, peakQ;
    float shelfDb, shelfHz, shelfSlope;
    const wchar_t* text;
};
constexpr std::array<Colour, 3> kColours{{
    {-2.5f, 450.0f, 0.6f, 2.5f, 2500.0f, 2.3f, L"Transformer Type: American"},
    {3.5f, 92.0f, 0.7f, 4.0f, 2500.0f, 2.5f, L"Transformer Type: British"},
    {1.5f, 102.0f, 1.0f, 3.1f, 3000.0f, 2.0f, L"Transformer Type: Fat Style"},
}};

// The one-pole coefficient of a time constant at the shared rate.
float coefficientOf(float seconds) noexcept {
    return static_cast<float>(
        1.0 - std::exp(-1.0 / (static_cast<double>(seconds) * static_cast<double>(LibCommon::sharedSampleRate()))));
}

}  // namespace

zorvTransformer::zorvTransformer() : DesignerStage(kParameterCount) {
    // Stored first, applied by prepare in index order.
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, kDefaults[static_cast<std::size_t>(i)]);
    prepare();
}

void zorvTransformer::prepare() {
    // Every parameter again: the time coefficients and the filters follow the rate.
    applyAll();
}

float zorvTransformer::levelDb(float v) noexcept { return knobAtUse(v) * 24.0f - 12.0f; }

float zorvTransformer::ratioOf(float v) noexcept {
    return static_cast<float>(std::pow(10.0, 1.5 * static_cast<double>(PotTaper::law(0, v))));
}

float zorvTransformer::attackTimeOf(float v) noexcept { return 0.135f * PotTaper::law(1, v) + 0.00001f; }

float zorvTransformer::releaseTimeOf(float v) noexcept {
    // A cubic fit of the release pot; positive over the whole knob.
    const double k = knobAtUse(v);
    const double p = 0.00040519976 + 0.081999624 * k - 0.93320858 * k * k + 1.8518901 * k * k * k;
    return static_cast<float>(p * 0.34 + 0.01);
}

float zorvTransformer::thresholdDbOf(float v, float offsetDb) noexcept {
    return (1.0f - knobAtUse(v)) * 19.0f - 25.0f + offsetDb;
}

int zorvTransformer::transformerTypeOf(float v) noexcept {
    // 0 is American, 0.001 British, anything else (0.002 too) Fat Style.
    const int code = exactCodeIndex(v);
    return code == 0 ? kAmerican : code == 1 ? kBritish : kFatStyle;
}

float zorvTransformer::solidStateGain(float e, float threshold, float ratio) noexcept {
    if (e <= threshold)
        return 1.0f;
    return std::pow(e / threshold, 1.0f / ratio - 1.0f);
}

float zorvTransformer::tubeGain(float e, float threshold, float ratio, float knee) noexcept {
    const float x = std::min(e, 1.0f);
    const float slope = 1.0f / ratio - 1.0f;
    const float half = 0.5f * knee;
    if (x <= threshold - half)
        return 1.0f;
    if (x >= threshold + half)
        return (x - threshold) * slope + 1.0f;
    // The quadratic that leaves 1 with slope 0 and meets the line with its slope.
    const float d = x - threshold + half;
    return 1.0f + slope * d * d / (2.0f * knee);
}

float zorvTransformer::rectifierOffsetFor() noexcept {
    if (codeAtUse(value(kRectifierType)) > 0.5f)
        return 0.0f;
    return codeAtUse(value(kRectifierTube)) == 0.0f ? kGz34OffsetDb : k5y3OffsetDb;
}

void zorvTransformer::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (index) {
        case kRectifierType:
            // The branch that runs is the one the text names.
            b.solidState = codeAtUse(v) > 0.5f;
            if (b.solidState) {
                b.rectifierOffsetDb = 0.0f;
                // The threshold drops the tube's offset at once.
                applyThreshold(value(kThreshold));
            } else {
                applyRectifierTube(value(kRectifierTube));
            }
            break;
        case kRectifierTube:
            applyRectifierTube(v);
            break;
        case kOutputLevel:
            b.outputTarget = gainOfDecibels(levelDb(v));
            break;
        case kSagDepth:
            b.ratio = ratioOf(v);
            recomputeMakeup();
            break;
        case kAttack:
            b.attackTime = attackTimeOf(v);
            b.attack = coefficientOf(b.attackTime);
            break;
        case kRelease:
            b.releaseTime = releaseTimeOf(v);
            b.release = coefficientOf(b.releaseTime);
            break;
        case kThreshold:
            applyThreshold(v);
            break;
        case kInputLevel:
            b.inputTarget = gainOfDecibels(levelDb(v));
            break;
        case kTransformerType: {
            b.transformerType = transformerTypeOf(v);
            const Colour& c = kColours[static_cast<std::size_t>(b.transformerType)];
            b.peak.setPeak(c.peakDb, c.peakHz, c.peakQ);
            b.shelf.setHighShelf(c.shelfDb, c.shelfHz, c.shelfSlope);
            break;
        }
        default:
            break;
    }
}

void zorvTransformer::applyRectifierTube(float v) noexcept {
    Blocks& b = blocks_;
    // The tube's offset and knee count only while a tube rectifies.
    if (!b.solidState) {
        const bool gz34 = codeAtUse(v) == 0.0f;
        b.rectifierOffsetDb = gz34 ? kGz34OffsetDb : k5y3OffsetDb;
        b.knee = gz34 ? kGz34Knee : k5y3Knee;
    }
    applyThreshold(value(kThreshold));
}

void zorvTransformer::applyThreshold(float v) noexcept {
    Blocks& b = blocks_;
    b.thresholdDb = thresholdDbOf(v, b.rectifierOffsetDb);
    b.thresholdTarget = gainOfDecibels(b.thresholdDb);
    recomputeMakeup();
}

void zorvTransformer::recomputeMakeup() noexcept {
    Blocks& b = blocks_;
    const float atFullLevel = b.solidState ? solidStateGain(1.0f, b.thresholdTarget, b.ratio)
                                           : tubeGain(1.0f, b.thresholdTarget, b.ratio, b.knee);
    b.makeupTarget = 1.0f / atFullLevel;
}

std::wstring zorvTransformer::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    switch (index) {
        case kRectifierType:
            return codeAtUse(v) > 0.5f ? L"Rectifier Type: Solid State" : L"Rectifier Type: Tube";
        case kRectifierTube:
            return codeAtUse(v) == 0.0f ? L"Rectifier Tube: GZ 34" : L"Rectifier Tube: 5Y3GT";
        case kOutputLevel:
        case kInputLevel:
            return formatWString(L"%1.2fdB", static_cast<double>(levelDb(v)));
        case kSagDepth:
            return formatWString(L"%1.3f", static_cast<double>(ratioOf(v)));
        case kAttack:
            return formatWString(L"%1.3fms", static_cast<double>(attackTimeOf(v)) * 1000.0);
        case kRelease:
            return formatWString(L"%1.3fms", static_cast<double>(releaseTimeOf(v)) * 1000.0);
        case kThreshold:
            return formatWString(L"%1.2fdB", static_cast<double>(thresholdDbOf(v, rectifierOffsetFor())));
        case kTransformerType:
            return kColours[static_cast<std::size_t>(transformerTypeOf(v))].text;
        default:
            return FxCommon::getParameterText(index);
    }
}

int32_t zorvTransformer::getMeterKind(int32_t kind) { return kind == 0 ? static_cast<int32_t>(sizeof(float)) : 0; }

bool zorvTransformer::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    if (kind != 0 || destination == nullptr || size < static_cast<int32_t>(sizeof(float)))
        return false;
    const float g = meterGain_.load(std::memory_order_relaxed);
    std::memcpy(destination, &g, sizeof g);
    return true;
}

void zorvTransformer::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void zorvTransformer::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    const bool solid = b.solidState;
    const float ratio = b.ratio, knee = b.knee, attack = b.attack, release = b.release;
    const float outputTarget = b.outputTarget, inputTarget = b.inputTarget;
    const float thresholdTarget = b.thresholdTarget, makeupTarget = b.makeupTarget;
    float outputGain = b.outputGain, inputGain = b.inputGain, threshold = b.threshold, makeup = b.makeup;
    float e = b.envelope;
    float g = meterGain_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i) {
        // 1. Glides.
        outputGain += (outputTarget - outputGain) * kLevelGlide;
        inputGain += (inputTarget - inputGain) * kLevelGlide;
        threshold += (thresholdTarget - threshold) * kLevelGlide;
        makeup += (makeupTarget - makeup) * kMakeupGlide;
        // 2. Input level.
        const float x = inputGain * in[i];
        // 3. Envelope: release, then attack toward a louder sample.
        e -= e * release;
        const float level = std::fabs(x);
        if (level > e)
            e += (level - e) * attack;
        // The floor also catches a NaN that an infinite input leaves behind.
        if (!(e >= kEnvelopeFloor))
            e = kEnvelopeFloor;
        // 4. Sag gain.
        g = solid ? solidStateGain(e, threshold, ratio) : tubeGain(e, threshold, ratio, knee);
        // 5. Output.
        out[i] = g * x * outputGain * makeup;
    }
    b.outputGain = outputGain;
    b.inputGain = inputGain;
    b.threshold = threshold;
    b.makeup = makeup;
    b.envelope = e;
    meterGain_.store(g, std::memory_order_relaxed);
    // The transformer's colour.
    processBiquadCascade<2>({&b.peak, &b.shelf}, out, out, n);
}
