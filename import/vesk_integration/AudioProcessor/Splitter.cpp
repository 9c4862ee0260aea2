/*
 * Divides a block between two effect chains with a splitting effect, runs the chains, and joins
 * them with a mixing effect. process cuts the block into pieces that fit the prepared buffers, and
 * processPiece takes each through split, paths and mix. The vector's lock guards the chains, while
 * the node lock guards the two effects, whose parameters hold the gain, pan and delay settings.
 * Those settings are reached by index, three per path, also on behalf of the mixer node linked to
 * this one. Path enables and the gain link are separate atomics.
 */
#include "import/vesk_integration/AudioProcessor/Splitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/LibCommon.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/ProgramConstants.h"
#include "dsp/framework/WideText.h"
#include "import/vesk_integration/AudioProcessor/CFxs.h"
#include "import/vesk_integration/AudioProcessor/Mixer.h"

namespace {

// Each flag stands alone and publishes no other data, so relaxed order is enough.
constexpr auto kRelaxed = std::memory_order_relaxed;

// The mixing effect's parameters: gain, pan and delay of path 0, then of path 1.
constexpr int32_t kMixGain = 0;
constexpr int32_t kMixPan = 1;
constexpr int32_t kMixDelay = 2;
// The index is 3 * path + kind, so the pan of path 1 is 3 * 1 + 1 = 4.
constexpr int32_t kMixPerPath = 3;

// What a new splitter sets: routing to both paths; both paths at full
// level (about +6 dB), centred, without delay.
constexpr float kSplitDefaults[] = {0.0f, 0.001f, 0.0f, 0.0f};
constexpr float kMixDefaults[] = {1.0f, 0.5f, 0.0f, 1.0f, 0.5f, 0.0f};

// NaN fails both comparisons, so setters that test with this ignore it.
bool isKnob(float value) { return value >= 0.0f && value <= 1.0f; }

// Starts with two channels, the full width of a path; audioFormatChanged narrows the effect to one
// for a mono format.
std::unique_ptr<IFxCommon> stereoEffect(std::string_view id) {
    auto fx = std::make_unique<DSPLib::MultiChannelFx>(std::string(id));
    fx->setChannelCount(2);
    return fx;
}

void copyRange(const FloatBuffer& from, FloatBuffer& to, int32_t offset, int32_t frames) noexcept {
    const float* source = from.data() + offset;
    float* target = to.data() + offset;
    // When a caller processes in place, source and target are the same and there is nothing to
    // copy; memmove also copes with a partial overlap.
    if (source != target)
        std::memmove(target, source, sizeof(float) * static_cast<size_t>(frames));
}

}  // namespace

Splitter::SplitterDescriptor::SplitterDescriptor() : DualPathDescriptor(std::wstring(zorv::splitterIdW)) {}

Splitter::SplitterDescriptor& Splitter::SplitterDescriptor::instance() {
    static SplitterDescriptor descriptor;
    return descriptor;
}

std::unique_ptr<CFx> Splitter::SplitterDescriptor::createFx() { return std::make_unique<Splitter>(); }

Splitter::Splitter() : Splitter(stereoEffect(zorv::splitterId), stereoEffect(zorv::mixerId)) {}

Splitter::Splitter(std::unique_ptr<IFxCommon> splitting, std::unique_ptr<IFxCommon> mixing)
    : CFx(&SplitterDescriptor::instance(), nullptr), splitting_(std::move(splitting)), mixing_(std::move(mixing)) {
    // The starting point for the comparison in audioFormatChanged: a first format at this same
    // rate does not set the rate again.
    effectsRate_ = LibCommon::sharedSampleRate();
    if (splitting_) {
        // kSplitDefaults needs an entry for each of the kParameterCount indexes, or this reads
        // past its end.
        for (int32_t i = 0; i < kParameterCount; ++i)
            splitting_->setParameter(i, kSplitDefaults[i]);
        splitting_->setEnabled(true);
    }
    if (mixing_) {
        for (int32_t i = 0; i < 2 * kMixPerPath; ++i)
            mixing_->setParameter(i, kMixDefaults[i]);
        mixing_->setEnabled(true);
    }
    // Gives the buffers a size before any format arrives, as process refuses to run while the
    // piece size is 0.
    prepareBuffers(kPathChannels, kMaxBlockSize);
    // The two path chains, owned by this node's vector and owning their nodes.
    setOwnsElements(true);
    // The order matters: insert refuses an index beyond the current size, so path 0 has to go in
    // before path 1.
    for (int path = 0; path < 2; ++path) {
        auto* chain = new CFxs(true);
        chain->activate();
        insert(path, chain);
    }
}

Splitter::~Splitter() {
    {
        // The vector's own destructor deletes no element, so the chains are removed here, which
        // deletes them because the vector owns them. Holding the lock throughout keeps other lock
        // holders from seeing only one path.
        ScopeLock hold(getLock());
        while (size() > 0)
            remove(size() - 1);
    }
    // Without this the mixer would keep a dangling pointer and write through it in its own
    // destructor.
    if (mixer_)
        mixer_->splitter_ = nullptr;
}

std::string Splitter::getName() const { return std::string(zorv::splitterId); }

void Splitter::prepareBuffers(int /*channels*/, int blockSize) {
    // Two channels per path whatever the format: the layout is fixed.
    for (auto* set : {&split_, &pathOut_})
        for (FloatBuffer& b : *set) {
            b.reserve(blockSize);
            b.resize(blockSize);
        }
    for (FloatBuffer& b : mix_) {
        b.reserve(blockSize);
        b.resize(blockSize);
    }
    // The most frames processPiece may be given: all its buffers have exactly this length.
    pieceFrames_ = blockSize;
}

void Splitter::audioFormatChanged(const AudioFormat& format) {
    if (format.channelCount <= 0)
        return;
    // Sizes the buffers when the block size changed, then hands the format
    // to the paths.
    SplitAndMixAudioProcessorGroup::audioFormatChanged(format);
    // The setters take this lock too, so none of them can reach an effect while its tempo or
    // channel count changes.
    ScopeLock hold(nodeLock());
    for (IFxCommon* fx : {splitting_.get(), mixing_.get()}) {
        if (!fx)
            continue;
        if (std::isfinite(format.tempo) && format.tempo > 0.0)
            fx->setTempo(static_cast<float>(format.tempo));
        auto* multi = dynamic_cast<DSPLib::MultiChannelFx*>(fx);
        // A mono format gives 1 and a six-channel format gives 2; channels above the second never
        // enter the effects.
        const int32_t channels = std::min(format.channelCount, kPathChannels);
        if (multi && multi->getChannelCount() != channels)
            multi->setChannelCount(channels);
    }
    // Comparing with the last rate set spares the effects a new setSampleRate when only the tempo
    // or block size changed.
    if (format.sampleRate > 0 && static_cast<double>(format.sampleRate) != effectsRate_)
        setSampleRate(format.sampleRate);
}

bool Splitter::process(AudioBuffers& buffers) {
    if (!isActive())
        return false;
    // Held for the whole block, so chains cannot be replaced or removed between two pieces.
    ScopeLock hold(getLock());
    if (buffers.channelCount <= 0 || !buffers.inputs || !buffers.outputs || pieceFrames_ <= 0)
        return false;
    const int32_t channels = std::min(buffers.channelCount, CFx::kMaxChannels);
    const int32_t pathChannels = std::min(channels, kPathChannels);
    // The block is input 0's length; no channel is read or written past its own.
    int32_t frames = buffers.inputs[0].size();
    // One short channel shortens the block for all: inputs of 512 frames with an output of 480
    // give 480.
    for (int32_t c = 0; c < channels; ++c)
        frames = std::min({frames, buffers.inputs[c].size(), buffers.outputs[c].size()});
    if (frames <= 0)
        return false;

    auto passThrough = [&](int32_t offset, int32_t n) {
        for (int32_t c = pathChannels - 1; c >= 0; --c)
            copyRange(buffers.inputs[c], buffers.outputs[c], offset, n);
    };
    bool anyProcessed = false;
    // With a piece size of 512, a block of 1200 frames runs as 512, 512 and 176.
    for (int32_t offset = 0; offset < frames; offset += pieceFrames_) {
        const int32_t n = std::min(pieceFrames_, frames - offset);
        const bool processed = processPiece(buffers, pathChannels, offset, n);
        // The block reports one result: should the paths answer apart from
        // piece to piece, a piece without a result carries its input, as an
        // enclosing chain would pass it on.
        if (processed && !anyProcessed && offset > 0)
            passThrough(0, offset);
        else if (!processed && anyProcessed)
            passThrough(offset, n);
        // Updated only after the two tests above, which need to know whether an earlier piece had
        // a result.
        anyProcessed = anyProcessed || processed;
    }
    // Channels beyond the paths skip split and mix, but once the block counts as processed they
    // must hold their input rather than stale samples.
    if (anyProcessed)
        for (int32_t c = pathChannels; c < channels; ++c)
            copyRange(buffers.inputs[c], buffers.outputs[c], 0, frames);
    return anyProcessed;
}

// Runs one piece, at most pieceFrames_ long, and answers whether a path chain produced a result.
// Without one the outputs are not touched.
bool Splitter::processPiece(const AudioBuffers& buffers, int32_t channels, int32_t offset, int32_t frames) {
    const size_t bytes = sizeof(float) * static_cast<size_t>(frames);
    float* in[kPathChannels] = {};
    for (int32_t c = 0; c < channels; ++c)
        in[c] = buffers.inputs[c].data() + offset;
    float* split[2 * kPathChannels];
    float* paths[2 * kPathChannels];
    // Buffers lie path by path: entries 0 and 1 are left and right of path 0, 2 and 3 those of
    // path 1. Channel c of a path is therefore entry 2 * path + c.
    for (size_t k = 0; k < split_.size(); ++k) {
        split[k] = split_[k].data();
        paths[k] = pathOut_[k].data();
    }
    // A splitting effect that is not yet switched on copies its inputs to
    // path A only: path B starts silent rather than holding an old block.
    for (int32_t c = 0; c < channels; ++c)
        std::memset(split[c + 2], 0, bytes);
    if (splitting_) {
        // A parameter set from another thread waits here, so it cannot change in the middle of the
        // effect's work on a piece.
        ScopeLock hold(nodeLock());
        splitting_->processBlock(FxBlock{channels, frames, in, split, in});
    } else {
        // Path B was cleared above, so with this both paths are silent when there is no splitting
        // effect.
        for (int32_t c = 0; c < channels; ++c)
            std::memset(split[c], 0, bytes);
    }

    bool processed = false;
    for (int path = 1; path >= 0; --path) {
        FloatBuffer* splitView = &splitViews_[static_cast<size_t>(2 * path)];
        FloatBuffer* pathView = &pathViews_[static_cast<size_t>(2 * path)];
        for (int32_t c = 0; c < channels; ++c) {
            // The views end at the piece's length, so a chain handling a short last piece does not
            // see old samples behind it.
            splitView[c].refer(split[2 * path + c], frames);
            pathView[c].refer(paths[2 * path + c], frames);
        }
        // A disabled path feeds silence to the mix. Its chain does not run and cannot make the
        // piece count as processed.
        if (!pathEnabled_[path].load(kRelaxed)) {
            for (int32_t c = 0; c < channels; ++c)
                pathView[c].clear();
            continue;
        }
        // Fewer than two paths (mid preset load, mid clearing): the missing
        // one is an empty path.
        AudioProcessor* chain = path < size() ? at(path) : nullptr;
        // The path's dry signal is its share of the split, not the input of the whole node.
        AudioBuffers record{channels, splitView, pathView, splitView};
        if (chain && chain->process(record)) {
            processed = true;
        } else {
            // A chain without a result passes its split signal on, so an empty path beside a
            // working one is still heard.
            for (int32_t c = 0; c < channels; ++c)
                copyFloatBuffer(pathView[c], splitView[c]);
        }
    }

    // Straight into the outputs when they count; into scratch otherwise, so
    // the mix (its delay lines) runs on and the outputs stay as they were.
    float* out[kPathChannels] = {};
    // The input of this piece has been fully read by now, so the outputs may share its memory.
    for (int32_t c = 0; c < channels; ++c)
        out[c] = processed ? buffers.outputs[c].data() + offset : mix_[static_cast<size_t>(c)].data();
    if (mixing_) {
        ScopeLock hold(nodeLock());
        mixing_->processBlock(FxBlock{channels, frames, paths, out, paths});
    } else {
        for (int32_t c = 0; c < channels; ++c)
            std::memset(out[c], 0, bytes);
    }
    return processed;
}

// --- mix settings --------------------------------------------------------------------

float Splitter::mixParameter(int32_t index) const {
    ScopeLock hold(nodeLock());
    return mixing_ ? mixing_->getParameter(index) : 0.0f;
}

void Splitter::setMixParameter(int32_t index, float value) {
    ScopeLock hold(nodeLock());
    if (mixing_)
        mixing_->setParameter(index, value);
}

// Pan here is the effect's knob, 0..1 with 0.5 as the centre, unlike the -1..1 of the base group.
float Splitter::getPan(int path) const { return isPath(path) ? mixParameter(kMixPerPath * path + kMixPan) : 0.0f; }

float Splitter::getGain(int path) const { return isPath(path) ? mixParameter(kMixPerPath * path + kMixGain) : 0.0f; }

float Splitter::getDelay(int path) const {
    return isPath(path) ? mixParameter(kMixPerPath * path + kMixDelay) : 0.0f;
}

bool Splitter::isPathEnabled(int path) const { return isPath(path) && pathEnabled_[path].load(kRelaxed); }

bool Splitter::isGainLinked() const { return gainLinked_.load(kRelaxed); }

void Splitter::setPan(int path, float value) {
    if (isPath(path) && isKnob(value))
        setMixParameter(kMixPerPath * path + kMixPan, value);
}

void Splitter::setGain(int path, float value) {
    if (!isPath(path) || !isKnob(value))
        return;
    setMixParameter(kMixPerPath * path + kMixGain, value);
    // 1 - path is the other path: setting the gain of path 1 also writes index 0. The two stay
    // equal as long as the link is on.
    if (isGainLinked())
        setMixParameter(kMixPerPath * (1 - path) + kMixGain, value);
}

void Splitter::setDelay(int path, float value) {
    if (isPath(path) && isKnob(value))
        setMixParameter(kMixPerPath * path + kMixDelay, value);
}

void Splitter::setPathEnabled(int path, bool enabled) {
    if (isPath(path))
        pathEnabled_[path].store(enabled, kRelaxed);
}

void Splitter::setGainLinked(bool linked) {
    gainLinked_.store(linked, kRelaxed);
    // Path 0 leads: its gain at index 0 is copied to index 3. Switching the link off changes
    // neither gain.
    if (linked)
        setMixParameter(kMixPerPath + kMixGain, mixParameter(kMixGain));
}

// --- the split's parameters ------------------------------------------------------------

int32_t Splitter::getNumParameters() const { return splitting_ ? splitting_->getNumParameters() : 0; }

void Splitter::setParameter(int32_t index, float value) {
    if (index < 0 || index >= kParameterCount)
        return;
    ScopeLock hold(nodeLock());
    if (splitting_)
        splitting_->setParameter(index, value);
}

float Splitter::getParameter(int32_t index) const {
    if (index < 0 || index >= kParameterCount)
        return 0.0f;
    ScopeLock hold(nodeLock());
    return splitting_ ? splitting_->getParameter(index) : 0.0f;
}

// Turns the stored codes of the two switches, 0, 0.001 and 0.002, into 0, 0.5 and 1; other
// parameters come back as stored. The limits lie halfway between codes, so a small rounding error
// still finds the right one.
float Splitter::getNormalizedParameter(int32_t index) const {
    const float value = getParameter(index);
    if (index != kSplitMode && index != kRouting)
        return value;
    if (std::isnan(value) || value < 0.0005f)
        return 0.0f;
    return value < 0.0015f ? 0.5f : 1.0f;
}

// The way back from a knob or controller position: thirds of 0..1 become the codes 0, 0.001 and
// 0.002. A position of 0.5 gives 0.001, which getNormalizedParameter reads as 0.5 again. NaN
// selects the first code.
float Splitter::switchCode(float value) noexcept {
    if (std::isnan(value) || value < 0.33f)
        return 0.0f;
    return value < 0.67f ? 0.001f : 0.002f;
}

// --- the effect node -------------------------------------------------------------------

void Splitter::refresh() {
    ScopeLock hold(nodeLock());
    if (splitting_)
        splitting_->refresh();
}

void Splitter::refreshMix() {
    ScopeLock hold(nodeLock());
    if (mixing_)
        mixing_->refresh();
}

void Splitter::setSampleRate(double rate) {
    // An infinite, NaN, zero or negative rate leaves the node and both effects at their previous
    // rate.
    if (!(std::isfinite(rate) && rate > 0.0))
        return;
    CFx::setSampleRate(rate);
    ScopeLock hold(nodeLock());
    for (IFxCommon* fx : {splitting_.get(), mixing_.get()})
        if (fx)
            fx->setSampleRate(static_cast<float>(rate));
    // Recorded here so that a later format with the same rate is recognised as no change, whoever
    // set the rate.
    effectsRate_ = rate;
}

int32_t Splitter::getChannelMode() const {
    const auto* multi = dynamic_cast<const DSPLib::MultiChannelFx*>(splitting_.get());
    // The cast gives null for a missing effect as well as for one of another kind; both answer the
    // full path width.
    return multi ? multi->getChannelCount() : kPathChannels;
}

void Splitter::setChannelMode(int32_t channels) {
    ScopeLock hold(nodeLock());
    // Both effects change together, as they work on the same path buffers. A request for 0
    // channels becomes 1 and one for 6 becomes 2.
    for (IFxCommon* fx : {splitting_.get(), mixing_.get()})
        if (auto* multi = dynamic_cast<DSPLib::MultiChannelFx*>(fx))
            multi->setChannelCount(std::clamp(channels, int32_t{1}, kPathChannels));
}

std::wstring Splitter::getParameterName(int32_t index) {
    if (index < 0 || index >= kParameterCount)
        return {};
    ScopeLock hold(nodeLock());
    return splitting_ ? splitting_->getParameterName(index) : std::wstring();
}

float Splitter::getParameterValue(int32_t index) { return getParameter(index); }

std::wstring Splitter::getParameterText(int32_t index) {
    if (index < 0 || index >= kParameterCount)
        return {};
    ScopeLock hold(nodeLock());
    return splitting_ ? splitting_->getParameterText(index) : std::wstring();
}

int32_t Splitter::getMeterKind(int32_t /*kind*/) { return 0; }

bool Splitter::getMeterValue(int32_t /*kind*/, uint8_t* /*destination*/, int32_t /*size*/) { return false; }

// Observers are told even when setParameter ignored the index, and only after it has released the
// node lock.
void Splitter::setParameterLocked(int32_t index, float value) {
    setParameter(index, value);
    notifyParameterChanged(index);
}

// The index counts the mixing effect's parameters, not those of the split; the mixer node hands
// its own index over unchanged.
std::wstring Splitter::getMixText(int32_t index) {
    ScopeLock hold(nodeLock());
    return mixing_ ? mixing_->getParameterText(index) : std::wstring();
}

// --- MIDI --------------------------------------------------------------------------------

void Splitter::onMidiCc(int32_t cc, int32_t value) {
    // For a switch, value 64 scales to about 0.504 and is stored as 0.001, while 127 becomes
    // 0.002.
    const auto scaled = static_cast<float>(value / 127.0);
    for (const int32_t parameter : getParametersForCc(cc))
        setParameterLocked(parameter, parameter == kSplitMode || parameter == kRouting ? switchCode(scaled) : scaled);
}

bool Splitter::applyAutomation(int32_t slot, float value) {
    // Slots out of range read as -1 too, so they take the same way out as empty ones.
    const int32_t parameter = getAutomationSlot(slot);
    if (parameter == -1)
        return false;
    // Switches need the conversion because a plain 0.5 is far above their codes; all other
    // parameters take the value as it comes, and setParameter drops an index outside its range.
    setParameterLocked(parameter, parameter == kSplitMode || parameter == kRouting ? switchCode(value) : value);
    return true;
}
