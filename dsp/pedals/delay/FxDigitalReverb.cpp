/*
 * Adds a reverb to one or two channels by running an early-reflection ring and a tail on the same
 * input, then mixing them under the dry signal. Choosing a type replaces the size range, damping,
 * wet gain, weights and shelves, while the size knob is kept apart so that a change of either
 * recomputes the room size. After a rate change prepare has to run, as it moves the taps and
 * applies the stored values again.
 */
#include "dsp/pedals/delay/FxDigitalReverb.h"

#include <algorithm>
#include <cstddef>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/delay/StereoReverbRecord.h"

namespace {

constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;

}  // namespace

FxDigitalReverb::FxDigitalReverb() {
    earlyBuffer_.resize(kMaxFxFrames);
    dryLeft_.resize(kMaxFxFrames);
    dryRight_.resize(kMaxFxFrames);
    refresh();
    // First with every parameter 0, which chooses no type.
    prepare();
    for (int32_t index = 0; index < kParameterCount; ++index)
        setParameter(index, kDefaults[static_cast<std::size_t>(index)]);
}

// 0.41 gives 4, which is CHAMBER. The limit keeps the result within 0 to 10, of which only 3 to 6
// have a type.
int32_t FxDigitalReverb::typeCode(float v) noexcept { return static_cast<int32_t>(limitToUnit(v) * 10.0f); }

const FxDigitalReverb::RoomType* FxDigitalReverb::roomTypeFor(int32_t code) noexcept {
    for (const RoomType& type : kRoomTypes)
        if (type.code == code)
            return &type;
    return nullptr;
}

const wchar_t* FxDigitalReverb::typeText(float v) noexcept {
    const float x = limitToUnit(v);
    if (static_cast<double>(x) < 0.4)
        return kRoomTypes[0].text;
    if (x < 0.5f)
        return kRoomTypes[1].text;
    if (static_cast<double>(x) < 0.6)
        return kRoomTypes[2].text;
    return kRoomTypes[3].text;
}

// The value is stored as given and limited only where it is used, so getParameter returns what was
// set. An index out of range is ignored.
void FxDigitalReverb::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    applyParameter(index, value);
    parameters_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float FxDigitalReverb::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return parameters_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

std::wstring FxDigitalReverb::getParameterText(int32_t index) {
    if (index == kType)
        return typeText(getParameter(kType));
    return FxCommon::getParameterText(index);
}

void FxDigitalReverb::applyParameter(int32_t index, float value) {
    switch (index) {
        case kLevel:
            level_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        case kTone: {
            // 0.6 gives 5000 Hz. The two sides share one design but need a filter each, since a
            // filter carries the state of its own signal.
            const float frequency = kToneLowestHz + kToneSpanHz * limitToUnit(value);
            toneFrequency_.store(frequency, std::memory_order_relaxed);
            toneLowPassLeft_.setLowPass(0.0f, frequency, kToneQ);
            toneLowPassRight_.setLowPass(0.0f, frequency, kToneQ);
            break;
        }
        case kSize:
            // Kept in a member because selectType needs it to place the same knob position in a
            // new type's range.
            sizeValue_ = limitToUnit(value);
            applyRoomSize();
            break;
        case kType: {
            const int32_t code = typeCode(value);
            // Stored even when it selects no type, so roomType() can differ from the type in
            // force.
            roomType_.store(code, std::memory_order_relaxed);
            if (const RoomType* type = roomTypeFor(code))
                selectType(*type);
            break;
        }
        default:
            break;
    }
}

void FxDigitalReverb::applyRoomSize() noexcept {
    // roomSize acts as the tail's comb feedback and has to stay below 1: the largest sizeMax,
    // 0.96, gives 0.9688, while a range reaching about 1.0714 would give 1.
    reverb_.roomSize = (roomSizeMin_ + (roomSizeMax_ - roomSizeMin_) * sizeValue_) * kRoomScale + kRoomOffset;
    reverb_.update();
}

void FxDigitalReverb::selectType(const RoomType& type) {
    roomSizeMax_ = type.sizeMax;
    roomSizeMin_ = type.sizeMin;
    applyRoomSize();
    earlyLevel_.store(type.earlyLevel, std::memory_order_relaxed);
    tailLevel_.store(type.tailLevel, std::memory_order_relaxed);
    reverb_.damp = type.damp;
    reverb_.update();
    reverb_.wet = type.wet;
    reverb_.update();
    designShelves(type);
    // Remembered for prepare, which designs this type's shelves again when the stored value
    // selects none, for example 0.9 with code 9.
    typeInForce_ = &type;
}

void FxDigitalReverb::designShelves(const RoomType& type) {
    earlyShelf_.setHighShelf(type.early.gainDb, type.early.frequency, type.early.slope);
    tailShelfLeft_.setHighShelf(type.tail.gainDb, type.tail.frequency, type.tail.slope);
    tailShelfRight_.setHighShelf(type.tail.gainDb, type.tail.frequency, type.tail.slope);
}

void FxDigitalReverb::refresh() {
    early_.clear();
    earlyBuffer_.clear();
    // The damping states go too: otherwise a short burst of the old tail
    // follows the switch.
    reverb_.clearAll();
}

void FxDigitalReverb::prepare() {
    const float rate = sharedSampleRate();
    early_.clear();
    reverb_.setSampleRate(revmodel::truncatedRate(rate));
    early_.followRate(EarlyReflectionRing::TapRule::sampleCount, rate);
    // The filters are designed for a sample rate, so the stored values are applied again once the
    // tail and the taps have taken the new one.
    for (int32_t index = 0; index < kParameterCount; ++index)
        applyParameter(index, getParameter(index));
    // A stored type value that chooses none leaves the type in force, whose
    // shelves must still follow the new rate.
    if (typeInForce_ && !roomTypeFor(typeCode(getParameter(kType))))
        designShelves(*typeInForce_);
}

void FxDigitalReverb::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runStereoReverbRecord(in, out, n, channels, [this](float* const* ins, float* const* outs, int32_t frames,
                                                           int32_t used) { processChunk(ins, outs, frames, used); });
    });
}

void FxDigitalReverb::processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    // The ring must read the input before the tail writes the output, as both may be the same
    // buffer.
    float* early = earlyBuffer_.data();
    if (channels == 2)
        early_.process(in[0], in[1], early, n, kEarlyFeedback);
    else
        early_.process(in[0], early, n, kEarlyFeedback);
    earlyShelf_.process(early, early, n);

    // The tail overwrites an output that is its own input: keep that dry first.
    float* savedDry[] = {dryLeft_.data(), dryRight_.data()};
    // Points at the input itself unless the output shares that buffer, so a copy is made only when
    // needed.
    const float* dry[2] = {in[0], channels == 2 ? in[1] : nullptr};
    for (int32_t ch = 0; ch < channels; ++ch)
        if (out[ch] == in[ch]) {
            std::copy_n(in[ch], n, savedDry[ch]);
            dry[ch] = savedDry[ch];
        }
    reverb_.process(in, out, channels, n);

    // With the default type and level, early and tail each enter at 0.899 · 0.3, about 0.27.
    const float level = level_.load(std::memory_order_relaxed);
    const float earlyLevel = earlyLevel_.load(std::memory_order_relaxed);
    const float tailLevel = tailLevel_.load(std::memory_order_relaxed);
    FiltBiQuad* tailShelf[] = {&tailShelfLeft_, &tailShelfRight_};
    FiltBiQuad* tone[] = {&toneLowPassLeft_, &toneLowPassRight_};
    for (int32_t ch = 0; ch < channels; ++ch) {
        float* o = out[ch];
        tailShelf[ch]->processBlock(o, o, n);
        // Both channels take the same early reflections.
        for (int32_t i = 0; i < n; ++i)
            o[i] = (early[i] * earlyLevel + o[i] * tailLevel) * level;
        // The tone shapes the reverb only; the dry joins after it.
        tone[ch]->process(o, o, n);
        // The level does not scale the dry, so at level 0 it still passes at unity.
        const float* d = dry[ch];
        for (int32_t i = 0; i < n; ++i)
            o[i] += d[i];
    }
}
