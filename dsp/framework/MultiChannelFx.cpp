/*
 * Presents one or two instances of an effect as a single effect that takes a whole multichannel
 * record. The mode read at construction decides the routing: mono effects get one instance per
 * channel, stereo effects one instance for the record. Settings are sent to every instance and
 * read back from instance 0, while read-outs are joined in channel order. Slots below
 * instanceCount_ are always filled, which is why the loops here call through them without a null
 * test.
 */
#include "dsp/framework/MultiChannelFx.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "dsp/framework/FxLimits.h"

namespace DSPLib {

namespace {

// The channels a stereo effect can be handed when a long record is cut into
// chunks (the per-chunk pointer arrays live on the stack).
constexpr int32_t kMaxChunkChannels = 16;

// A null channel pointer stays null instead of becoming a small invalid address that would pass a
// later null test.
float* advanced(float* p, int32_t offset) noexcept { return p ? p + offset : nullptr; }

// Channels [from, to) that no instance processes pass through unchanged.
void passThrough(float* const* inputs, float* const* outputs, int32_t from, int32_t to, int32_t offset,
                 int32_t frames) noexcept {
    for (int32_t ch = from; ch < to; ++ch) {
        const float* in = inputs[ch];
        float* out = outputs[ch];
        // With in equal to out the samples are already in place. memmove allows buffers that
        // partly overlap.
        if (in && out && in != out)
            std::memmove(out + offset, in + offset, sizeof(float) * static_cast<size_t>(frames));
    }
}

}  // namespace

MultiChannelFx::MultiChannelFx(const std::string& id) : MultiChannelFx(id, FxRegistry::global()) {}

MultiChannelFx::MultiChannelFx(const std::string& id, const FxRegistry& registry) : registry_(&registry), id_(id) {
    instances_[0] = registry_->create(id_);
    // Instance 0 must exist once construction ends, since the getters and the setters use it
    // without a test.
    if (!instances_[0])
        throw std::invalid_argument("invalid fxid");
    // Asked once and kept: the mode decides how many instances there may be and how each block is
    // routed.
    instances_[0]->getNumOutputChannels(mode_);
}

MultiChannelFx::~MultiChannelFx() {
    // Instances go in reverse order of creation; resetting an empty slot does nothing.
    for (int32_t k = kMaxChannels - 1; k >= 0; --k)
        instances_[static_cast<size_t>(k)].reset();
}

IFxCommon* MultiChannelFx::getInstance(int32_t channel) const noexcept {
    return (channel >= 0 && channel < instanceCount_) ? instances_[static_cast<size_t>(channel)].get() : nullptr;
}

void MultiChannelFx::setChannelCount(int32_t n) {
    // A format can carry more channels than the two a path runs; a request
    // outside 1..2 would address an instance slot that does not exist.
    n = std::clamp(n, int32_t{1}, kMaxChannels);
    // In other modes instance 0 serves every channel, so only the requested count changes.
    if (mode_ == 1) {
        IFxCommon& first = *instances_[0];
        while (instanceCount_ < n) {
            std::unique_ptr<IFxCommon> fx = registry_->create(id_);
            if (!fx)
                break;  // out of memory: the existing instances keep running
            const int32_t count = first.getNumParameters();
            // Settings are copied before the instance is stored, so it joins with the values
            // instance 0 has now. Going from 1 to 2 channels fills slot 1 this way.
            for (int32_t i = 0; i < count; ++i)
                fx->setParameter(i, first.getParameter(i));
            fx->setTempo(first.getTempo());
            fx->setEnabled(enabled_);
            instances_[static_cast<size_t>(instanceCount_)] = std::move(fx);
            // Raised only after the slot is filled, so no loop over the instances meets an empty
            // one.
            ++instanceCount_;
        }
        while (instanceCount_ > n) {
            // Lowered first, so the index names the last instance: going from 2 to 1 clears slot 1
            // and keeps instance 0.
            --instanceCount_;
            instances_[static_cast<size_t>(instanceCount_)].reset();
        }
    }
    // Records the request even when a creation failed, so it can be greater than instanceCount_.
    channelCount_ = n;
}

void MultiChannelFx::setParameter(int32_t index, float value) {
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->setParameter(index, value);
}

float MultiChannelFx::getParameter(int32_t index) { return instances_[0]->getParameter(index); }

std::wstring MultiChannelFx::getParameterText(int32_t index) { return instances_[0]->getParameterText(index); }

int32_t MultiChannelFx::getNumParameters() { return instances_[0]->getNumParameters(); }

void MultiChannelFx::refresh() {
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->refresh();
}

std::wstring MultiChannelFx::getParameterName(int32_t index) { return instances_[0]->getParameterName(index); }

void MultiChannelFx::sampleRateChanged() {
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->sampleRateChanged();
}

void MultiChannelFx::setSampleRate(float rate) {
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->setSampleRate(rate);
    // A second pass, so every instance has been given the new rate before the first one reacts to
    // the change.
    sampleRateChanged();
}

void MultiChannelFx::processBlock(const FxBlock& block) {
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs)
        return;
    // With a limit of L, a record of 2L + 5 frames runs as chunks of L, L and 5, in time order
    // because effects carry state from one chunk to the next.
    for (int32_t offset = 0; offset < block.frames; offset += kMaxFxFrames)
        processChunk(block, offset, std::min(kMaxFxFrames, block.frames - offset));
}

void MultiChannelFx::processChunk(const FxBlock& block, int32_t offset, int32_t frames) {
    // The graph never passes a null third array; should a caller do so, the
    // inputs stand in, so that no effect ever sees null.
    float** aux = block.aux ? block.aux : block.inputs;
    // True when the record fits in one chunk; the caller's pointers can then be handed on without
    // an offset.
    const bool whole = offset == 0 && frames == block.frames;
    if (mode_ == 1) {
        const int32_t active = std::min(block.channels, instanceCount_);
        for (int32_t ch = 0; ch < active; ++ch) {
            IFxCommon& fx = *instances_[static_cast<size_t>(ch)];
            if (whole) {
                // The address of a channel's entry serves as a pointer array of length one, so the
                // mono effect sees its channel as channel 0.
                fx.processBlock(FxBlock{1, frames, &block.inputs[ch], &block.outputs[ch], &aux[ch]});
            } else {
                // The shifted pointers are local copies, so the caller's arrays stay as they were
                // for the next chunk.
                float* in = advanced(block.inputs[ch], offset);
                float* out = advanced(block.outputs[ch], offset);
                float* side = advanced(aux[ch], offset);
                fx.processBlock(FxBlock{1, frames, &in, &out, &side});
            }
        }
        // Channels without an instance (a failed creation, or more channels
        // than instances) pass through rather than going silent or stale.
        passThrough(block.inputs, block.outputs, active, block.channels, offset, frames);
    } else if (mode_ == 2) {
        if (whole) {
            // Only the third array may differ from the caller's record, hence a copy. The channel
            // count is not limited on this path.
            FxBlock record = block;
            record.aux = aux;
            instances_[0]->processBlock(record);
            return;
        }
        // The limit applies only to records cut into chunks: of 20 channels, 0 to 15 go to the
        // effect and 16 to 19 are copied through.
        const int32_t channels = std::min(block.channels, kMaxChunkChannels);
        float* in[kMaxChunkChannels];
        float* out[kMaxChunkChannels];
        float* side[kMaxChunkChannels];
        for (int32_t ch = 0; ch < channels; ++ch) {
            in[ch] = advanced(block.inputs[ch], offset);
            out[ch] = advanced(block.outputs[ch], offset);
            side[ch] = advanced(aux[ch], offset);
        }
        instances_[0]->processBlock(FxBlock{channels, frames, in, out, side});
        passThrough(block.inputs, block.outputs, channels, block.channels, offset, frames);
    } else {
        // No effect reports another mode; were one to, its output would
        // otherwise hold whatever the buffer held before.
        passThrough(block.inputs, block.outputs, 0, block.channels, offset, frames);
    }
}

void MultiChannelFx::setEnabled(bool enabled) {
    // Kept as well as sent, because setChannelCount gives the flag to instances it creates later.
    enabled_ = enabled;
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->setEnabled(enabled);
}

float MultiChannelFx::getTempo() { return instances_[0]->getTempo(); }

void MultiChannelFx::setTempo(float bpm) {
    for (int32_t k = 0; k < instanceCount_; ++k)
        instances_[static_cast<size_t>(k)]->setTempo(bpm);
}

void MultiChannelFx::getNumOutputChannels(int32_t& mode) {
    int32_t ignored = 0;
    // The instance is still called, but its answer is dropped; the routing uses the mode stored at
    // construction.
    instances_[0]->getNumOutputChannels(ignored);
    mode = 2;
}

// Asks each instance for its block size, then has it write exactly that much at the running
// offset. With a size of 10 and two blocks of 6, the first is written, the second finds 4 left and
// the result is false; the first block stays in the destination.
bool MultiChannelFx::copyBlocks(int32_t kind, uint8_t* destination, int32_t size,
                                int32_t (IFxCommon::*blockSize)(int32_t),
                                bool (IFxCommon::*copyBlock)(int32_t, uint8_t*, int32_t)) {
    // The instances' blocks are laid one after the other, channel 0 first.
    // The caller's size bounds every write: a page that asks for less room
    // than the instances' sum gets false, never a write past its buffer.
    if (!destination)
        return false;
    bool result = true;
    int32_t used = 0;
    for (int32_t k = 0; k < instanceCount_; ++k) {
        IFxCommon& fx = *instances_[static_cast<size_t>(k)];
        const int32_t s = (fx.*blockSize)(kind);
        // Comparing with the room left avoids a sum that could overflow. A negative size fails
        // here too, as any block size from 0 up exceeds it.
        if (s < 0 || s > size - used)
            return false;
        // The call stands before the && so that a false from one instance does not keep the next
        // from writing its block.
        result = (fx.*copyBlock)(kind, destination + used, s) && result;
        used += s;
    }
    return result;
}

bool MultiChannelFx::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    // getMeterKind supplies the byte count of each block, and getMeterValue fills it.
    return copyBlocks(kind, destination, size, &IFxCommon::getMeterKind, &IFxCommon::getMeterValue);
}

int32_t MultiChannelFx::sumBlockSizes(int32_t kind, int32_t (IFxCommon::*blockSize)(int32_t)) {
    int32_t sum = 0;
    // Uses the same size functions as copyBlocks, so a buffer of this size holds the joined blocks
    // as long as the sizes do not change in between.
    for (int32_t k = 0; k < instanceCount_; ++k)
        sum += (instances_[static_cast<size_t>(k)].get()->*blockSize)(kind);
    return sum;
}

int32_t MultiChannelFx::getMeterKind(int32_t kind) { return sumBlockSizes(kind, &IFxCommon::getMeterKind); }

bool MultiChannelFx::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    return copyBlocks(kind, destination, size, &IFxCommon::getIRLength, &IFxCommon::copyIR);
}

int32_t MultiChannelFx::getIRLength(int32_t kind) { return sumBlockSizes(kind, &IFxCommon::getIRLength); }

bool MultiChannelFx::setIR(int32_t kind, const uint8_t* source, int32_t size) {
    if (!source || size <= 0)
        return false;
    bool result = true;
    // Each instance is called even after an earlier one answered false, so one refusal does not
    // leave the others with the old response.
    for (int32_t k = 0; k < instanceCount_; ++k)
        result = instances_[static_cast<size_t>(k)]->setIR(kind, source, size) && result;
    return result;
}

// Lets the instances of a mono effect differ. getParameter still shows channel 0's value, and a
// later setParameter on the same index makes them equal again.
void MultiChannelFx::setParameterOnChannel(int32_t index, float value, int32_t channel) {
    if (IFxCommon* fx = getInstance(channel))
        fx->setParameter(index, value);
}

float MultiChannelFx::getParameterOnChannel(int32_t index, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->getParameter(index) : 0.0f;
}

std::wstring MultiChannelFx::getParameterTextOnChannel(int32_t index, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->getParameterText(index) : std::wstring();
}

// The channel's block starts at the destination itself, with no offset for the channels before it.
// Size it with getMeterKindOnChannel rather than the sum.
bool MultiChannelFx::getMeterValueOnChannel(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->getMeterValue(kind, destination, size) : false;
}

int32_t MultiChannelFx::getMeterKindOnChannel(int32_t kind, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->getMeterKind(kind) : 0;
}

bool MultiChannelFx::copyIROnChannel(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->copyIR(kind, destination, size) : false;
}

int32_t MultiChannelFx::getIRLengthOnChannel(int32_t kind, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->getIRLength(kind) : 0;
}

// Gives one channel its own response; a later setIR sends its block to every instance, this one
// included.
bool MultiChannelFx::setIROnChannel(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) {
    IFxCommon* fx = getInstance(channel);
    return fx ? fx->setIR(kind, source, size) : false;
}

}  // namespace DSPLib
