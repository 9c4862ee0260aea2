#include "import/vesk_integration/AudioProcessor/CFx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/FxDescriptor.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace {

// A path runs one or two channels; the wrapper holds an instance per channel
// of a mono model and has room for no more than two.
int32_t limitedChannelCount(int32_t channels) { return std::clamp(channels, int32_t{1}, int32_t{2}); }

}  // namespace

CFx::CFx(IFxDescriptor* descriptor, std::unique_ptr<IFxCommon> effect)
    : descriptor_(descriptor), effect_(std::move(effect)) {
    multi_ = dynamic_cast<DSPLib::MultiChannelFx*>(effect_.get());
    if (multi_)
        effectChannels_.store(multi_->getChannelCount(), std::memory_order_relaxed);
    // Every node starts inactive with its effect switched off. In a derived
    // class's construction this is CFx's own deactivate, never the derived one.
    CFx::deactivate();
}

CFx::~CFx() = default;

void CFx::deactivate() {
    AudioProcessor::deactivate();
    // Without the lock: the switch is a relaxed store in the effect base,
    // picked up by the audio thread at its next block.
    if (effect_)
        effect_->setEnabled(false);
    notifyStateChanged();
}

void CFx::activateAndNotify(int32_t /*unused*/) {
    if (isActive())
        return;
    AudioProcessor::activate();
    if (effect_) {
        ScopeLock hold(lock_);
        effect_->setEnabled(true);
    }
    notifyStateChanged();
}

bool CFx::process(AudioBuffers& buffers) {
    if (!effect_ || buffers.channelCount <= 0 || !buffers.inputs || !buffers.outputs)
        return true;
    const int32_t channels = std::min(buffers.channelCount, kMaxChannels);
    // The effect takes as many channels as it was prepared for; the others
    // pass through unchanged rather than running past its instances.
    const int32_t handled = std::min(channels, effectChannels_.load(std::memory_order_relaxed));
    // A missing dry array means the input is the dry signal: the effect's
    // third array is never null.
    FloatBuffer* dry = buffers.dryInputs ? buffers.dryInputs : buffers.inputs;

    // The block is input 0's length; no channel is read or written past its own.
    int32_t frames = buffers.inputs[0].size();
    for (int32_t c = 0; c < channels; ++c) {
        frames = std::min(frames, buffers.inputs[c].size());
        frames = std::min(frames, buffers.outputs[c].size());
        if (c < handled)
            frames = std::min(frames, dry[c].size());
    }
    if (frames <= 0)
        return true;

    float* in[kMaxChannels];
    float* out[kMaxChannels];
    float* side[kMaxChannels];
    for (int32_t offset = 0; offset < frames; offset += kMaxFxFrames) {
        const int32_t n = std::min(kMaxFxFrames, frames - offset);
        for (int32_t c = handled - 1; c >= 0; --c) {
            in[c] = buffers.inputs[c].data() + offset;
            out[c] = buffers.outputs[c].data() + offset;
            side[c] = dry[c].data() + offset;
        }
        processBlockLocked(FxBlock{handled, n, in, out, side});
    }
    for (int32_t c = handled; c < channels; ++c) {
        const float* from = buffers.inputs[c].data();
        float* to = buffers.outputs[c].data();
        if (from != to)
            std::memmove(to, from, sizeof(float) * static_cast<size_t>(frames));
    }
    return true;
}

void CFx::processBlockLocked(const FxBlock& block) {
    ScopeLock hold(lock_);
    if (effect_)
        effect_->processBlock(block);
}

std::string CFx::getName() const { return DSPLib::wideToUtf8(getId()); }

void CFx::audioFormatChanged(const AudioFormat& format) {
    // A format arrives on every tempo change, from the host's audio thread
    // too. Re-preparing the effect each time would cut a switch short, clear
    // delay lines and allocate; so only what changed is passed on, and never
    // while a block runs.
    ScopeLock hold(lock_);
    if (effect_ && std::isfinite(format.tempo) && format.tempo > 0.0)
        effect_->setTempo(static_cast<float>(format.tempo));
    if (format.sampleRate > 0 && static_cast<double>(format.sampleRate) != getSampleRate())
        setSampleRate(format.sampleRate);
    if (format.channelCount > 0 && limitedChannelCount(format.channelCount) != getChannelMode())
        setChannelMode(format.channelCount);
}

IFxDescriptor* CFx::getDescriptor() const { return descriptor_; }

void CFx::refresh() {
    ScopeLock hold(lock_);
    if (effect_)
        effect_->refresh();
}

void CFx::setSampleRate(double rate) {
    if (!(std::isfinite(rate) && rate > 0.0))
        return;
    ScopeLock hold(lock_);
    sampleRate_.store(rate, std::memory_order_relaxed);
    if (effect_)
        effect_->setSampleRate(static_cast<float>(rate));
}

int32_t CFx::getChannelMode() const { return multi_ ? multi_->getChannelCount() : 1; }

void CFx::setChannelMode(int32_t channels) {
    if (!multi_)
        return;
    ScopeLock hold(lock_);
    multi_->setChannelCount(limitedChannelCount(channels));
    effectChannels_.store(multi_->getChannelCount(), std::memory_order_relaxed);
}

std::wstring CFx::getId() const { return descriptor_ ? descriptor_->getId() : std::wstring(); }

int32_t CFx::getNumParameters() const { return effect_ ? effect_->getNumParameters() : 0; }

bool CFx::isParameterIndex(int32_t index) const { return effect_ && index >= 0 && index < getNumParameters(); }

void CFx::logIndexOutOfRange(int32_t index) const {
    qzLog(__FILE__, __LINE__, "Trying to assign parameter value which index exceeds fx's total parameter count.");
    qzLog(__FILE__, __LINE__, "%s's total parameter count is %d,but trying to assign param index:%d",
          DSPLib::wideToUtf8(getId()).c_str(), getNumParameters(), index);
}

std::wstring CFx::getParameterName(int32_t index) {
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            return effect_->getParameterName(index);
    }
    logIndexOutOfRange(index);
    return {};
}

float CFx::getParameterValue(int32_t index) {
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            return effect_->getParameter(index);
    }
    logIndexOutOfRange(index);
    return 0.0f;
}

std::wstring CFx::getParameterText(int32_t index) {
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            return effect_->getParameterText(index);
    }
    logIndexOutOfRange(index);
    return {};
}

int32_t CFx::getMeterKind(int32_t kind) {
    ScopeLock hold(lock_);
    return effect_ ? effect_->getMeterKind(kind) : 0;
}

bool CFx::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    ScopeLock hold(lock_);
    return effect_ ? effect_->getMeterValue(kind, destination, size) : false;
}

void CFx::setParameterLocked(int32_t index, float value) {
    {
        // Indexes come from the page, learned controllers, automation tables
        // and preset files; effects guard only the upper end, so a negative
        // one is refused here.
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            effect_->setParameter(index, value);
    }
    notifyParameterChanged(index);
}

void CFx::addObserver(IFxObserver* observer) {
    if (observer)
        observers_.insert(observer);
}

void CFx::removeObserver(IFxObserver* observer) { observers_.erase(observer); }

void CFx::clearObservers() { observers_.clear(); }

void CFx::notifyStateChanged() {
    // Over a copy: an observer may unsubscribe while it is told.
    const std::set<IFxObserver*> observers = observers_;
    for (IFxObserver* o : observers)
        o->stateChanged(this);
}

void CFx::notifyParameterChanged(int32_t index) {
    const std::set<IFxObserver*> observers = observers_;
    for (IFxObserver* o : observers)
        o->parameterChanged(this, index);
}

std::string intToString(int32_t n) {
    char text[64];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

std::string pairToText(const std::pair<int32_t, int32_t>& pair) {
    return intToString(pair.first) + ":" + intToString(pair.second);
}
