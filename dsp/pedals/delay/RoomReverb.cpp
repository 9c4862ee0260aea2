/*
 * Turns knob values into settings for the ring, the tail and the shelves, and runs audio through
 * them in chunks. Knob changes pass through applyParameter, which setParameter and prepare share,
 * so a new rate rebuilds the sound from the stored values. processChannels and the stereo branch
 * of processBlock both end in processChunk. Filters, ring and tail carry state between chunks, so
 * chunks must run in time order.
 */
#include "dsp/pedals/delay/RoomReverb.h"

#include <algorithm>
#include <cstddef>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/delay/StereoReverbRecord.h"

namespace {

constexpr float kRoomScale = 0.28f;
constexpr float kRoomOffset = 0.7f;
constexpr double kToneRangeDb = 30.0;
constexpr double kToneLowestDb = -15.0;

// What prepare applies again, in this order.
constexpr int32_t kReapplyOrder[] = {RoomReverb::kLevel, RoomReverb::kDamping, RoomReverb::kSize, RoomReverb::kTone};
// The defaults after the first prepare, in this order.
constexpr int32_t kDefaultOrder[] = {RoomReverb::kLevel, RoomReverb::kTone, RoomReverb::kSize, RoomReverb::kDamping};

}  // namespace

RoomReverb::RoomReverb(const RoomVoicing& voicing) : voicing_(voicing) {
    // Sized once for the longest chunk, so processChunk can fill both buffers without allocating.
    dryCopy_.resize(kMaxFxFrames);
    earlyBuffer_.resize(kMaxFxFrames);
    reverb_.wet = kTailWet;
    reverb_.update();
    reverb_.dry = kTailDry;
    // First with every parameter 0, as a freshly built effect.
    prepare();
    // kStoredOnly is missing from the order because its default, 0, is what the zeroed store
    // already holds.
    for (int32_t index : kDefaultOrder)
        setParameter(index, kDefaults[static_cast<std::size_t>(index)]);
}

float RoomReverb::roomSizeFor(const RoomVoicing& voicing, float v) noexcept {
    // With base 0.2, span 0.4 and v = 0.5, inner is 0.4 and the result 0.4·0.28 + 0.7 = 0.812.
    const float inner = static_cast<float>(voicing.sizeBase + voicing.sizeSpan * static_cast<double>(limitToUnit(v)));
    return inner * kRoomScale + kRoomOffset;
}

float RoomReverb::dampFor(const RoomVoicing& voicing, float v) noexcept {
    // With base 0.7, span 0.1 and v = 0.6 this gives 0.7 + 0.1·0.4 = 0.74.
    return static_cast<float>(voicing.dampBase + voicing.dampSpan * (1.0 - static_cast<double>(limitToUnit(v))));
}

float RoomReverb::toneGainDb(float v) noexcept {
    // v = 0 gives −15 dB, 0.5 gives 0 dB (a flat shelf) and 1 gives +15 dB.
    return static_cast<float>(static_cast<double>(limitToUnit(v)) * kToneRangeDb + kToneLowestDb);
}

void RoomReverb::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    applyParameter(index, value);
    // The raw value is kept, not the limited one: 1.7 acts as 1 but reads back as 1.7.
    parameters_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float RoomReverb::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return parameters_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

void RoomReverb::applyParameter(int32_t index, float value) {
    switch (index) {
        case kSize:
            reverb_.roomSize = roomSizeFor(voicing_, value);
            reverb_.update();
            break;
        case kDamping:
            reverb_.damp = dampFor(voicing_, value);
            reverb_.update();
            break;
        case kTone: {
            const float gain = toneGainDb(value);
            toneShelfLeft_.setHighShelf(gain, kToneShelfHz, kToneShelfSlope);
            toneShelfRight_.setHighShelf(gain, kToneShelfHz, kToneShelfSlope);
            break;
        }
        case kLevel:
            // Limited here, so the audio loop can multiply by it without a check.
            level_.store(limitToUnit(value), std::memory_order_relaxed);
            break;
        default:  // kStoredOnly
            break;
    }
}

void RoomReverb::refresh() { early_.clear(); }

void RoomReverb::prepare() {
    const float rate = sharedSampleRate();
    early_.clear();
    reverb_.setSampleRate(revmodel::truncatedRate(rate));
    inputShelfLeft_.setHighShelf(kInputShelfDb, kInputShelfHz, kInputShelfSlope);
    inputShelfRight_.setHighShelf(kInputShelfDb, kInputShelfHz, kInputShelfSlope);
    earlyShelf_.setHighShelf(kEarlyShelfDb, kEarlyShelfHz, kEarlyShelfSlope);
    early_.followRate(voicing_.taps, rate);
    // Runs on stored values, so a knob position survives a rate change; the tone shelves need it
    // because their corner is given in Hz.
    for (int32_t index : kReapplyOrder)
        applyParameter(index, getParameter(index));
}

void RoomReverb::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](float* in, float* out, int32_t n) {
        // One-element arrays are enough: with a channel count of 1, processChunk touches index 0
        // only.
        float* const ins[] = {in};
        float* const outs[] = {out};
        processChunk(ins, outs, n, 1);
    });
}

void RoomReverb::processBlock(const FxBlock& block) {
    if (voicing_.outputs < 2) {
        FxCommon::processBlock(block);
        return;
    }
    // The channel count is captured because the inner callback receives only pointers and a frame
    // count.
    runProcessBlock(block, [this, channels = block.channels](float** in, float** out, int32_t n) {
        runStereoReverbRecord(in, out, n, channels, [this](float* const* ins, float* const* outs, int32_t frames,
                                                           int32_t used) { processChunk(ins, outs, frames, used); });
    });
}

void RoomReverb::processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    float* dry = dryCopy_.data();
    float* early = earlyBuffer_.data();
    std::copy_n(in[0], n, dry);
    // Both paths hear the shelved input; the caller's buffers keep it.
    inputShelfLeft_.process(in[0], in[0], n);
    if (channels == 2) {
        inputShelfRight_.process(in[1], in[1], n);
        // One early signal is made from both inputs and later mixed into each output.
        early_.process(in[0], in[1], early, n, kEarlyFeedback);
    } else {
        early_.process(in[0], early, n, kEarlyFeedback);
    }
    earlyShelf_.process(early, early, n);
    // Must follow the ring: when in and out are the same buffers, the tail overwrites the shelved
    // input the ring reads.
    reverb_.process(in, out, channels, n);

    // Read once per chunk, so both channels get the same gain even if the knob moves meanwhile.
    const float level = level_.load(std::memory_order_relaxed);
    FiltBiQuad* tone[] = {&toneShelfLeft_, &toneShelfRight_};
    for (int32_t ch = 0; ch < channels; ++ch) {
        float* o = out[ch];
        // For early 0.1, tail 0.2, a flat tone shelf, level 0.5 and dry 0.3: 0.0999 + 0.14 =
        // 0.2399, halved to 0.11995, plus dry gives 0.41995. At level 0 only the dry remains.
        for (int32_t i = 0; i < n; ++i)
            o[i] = early[i] * kEarlyLevel + o[i] * kTailLevel;
        tone[ch]->process(o, o, n);
        // Both outputs take the first channel's dry: a right-only input has none.
        for (int32_t i = 0; i < n; ++i)
            o[i] = o[i] * level + dry[i];
    }
}
