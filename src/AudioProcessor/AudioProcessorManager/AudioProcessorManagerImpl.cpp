/*
 * Builds the fixed processing chain once, then cuts each block into pieces and decides for each
 * piece whether it stays dry, goes silent or runs through the chain. Control calls leave flags and
 * fade directions in relaxed atomics, which the next piece picks up; a fade stays pending until a
 * piece has run through the chain. Format and tempo changes are checked, then pushed to the stages
 * by applyFormat, except for the tuner, which the constructor and setAudioFormat feed directly.
 * The blocks must exist before the chain is set up or applyFormat runs.
 */
#include "src/AudioProcessor/AudioProcessorManager/AudioProcessorManagerImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/WideText.h"
#include "import/QzModel/ScopeLogger.h"
#include "src/AudioProcessor/AudioProcessorManager/SampleRateListeners.h"
#include "src/AudioProcessor/utility/LevelConversion.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace qz::zorv {

namespace {

bool isTempo(double bpm) { return std::isfinite(bpm) && bpm > 0.0; }

int32_t startRate(float rate) {
    // The cast drops the fraction, so 44100.7 becomes 44100. The upper limit is 2 to the power 31,
    // which float holds exactly, and is itself excluded because the cast to int32_t would
    // overflow.
    if (std::isfinite(rate) && rate >= 1.0f && rate < 2147483648.0f)
        return static_cast<int32_t>(rate);
    qzLog(__FILE__, __LINE__, "Sample rate %g refused: starting at %d Hz", static_cast<double>(rate),
          AudioProcessorManagerImpl::kFallbackRate);
    return AudioProcessorManagerImpl::kFallbackRate;
}

// A view of frames samples of source from offset, cut to what source holds.
void referPiece(FloatBuffer& view, FloatBuffer& source, int32_t offset, int32_t frames) noexcept {
    // A channel that ends early gives a shorter view, or a null one of length 0. With offset 4096
    // and 4096 frames, a source of 5000 samples yields 904; one of 4000 yields -96, clamped to 0.
    const int32_t n = std::clamp(source.size() - offset, 0, frames);
    view.refer(n > 0 ? source.data() + offset : nullptr, n);
}

// The fade's gain at sample i of n: rising for +1, falling for -1.
float fadeGain(int32_t direction, int32_t i, int32_t n) noexcept {
    // Counting from i + 1 makes the last sample land exactly on the target. For n = 4 the rising
    // gains are 0.25, 0.5, 0.75 and 1, the falling ones 0.75, 0.5, 0.25 and 0.
    const float up = static_cast<float>(i + 1) / static_cast<float>(n);
    return direction > 0 ? up : 1.0f - up;
}

}  // namespace

std::unique_ptr<IAudioProcessorManager> createAudioProcessorManager(float sampleRate) {
    return std::make_unique<AudioProcessorManagerImpl>(sampleRate);
}

AudioProcessorManagerImpl::AudioProcessorManagerImpl(float sampleRate) {
    QZ_SCOPE_LOG("qz::zorv::AudioProcessorManagerImpl::AudioProcessorManagerImpl");
    const int32_t rate = startRate(sampleRate);
    sampleRate_.store(rate, std::memory_order_relaxed);
    publishSampleRate(rate);
    for (FloatBuffer& b : bypassScratch_) {
        b.reserve(kMaxPieceFrames);
        b.resize(kMaxPieceFrames);
    }
    const AudioFormat format{rate, 0, channelCount_.load(), tempo_.load()};
    noiseGate_ = BlockImpl::create("zorv.noisegate", &format);
    roomControl_ = BlockImpl::create("zorv.roomControl", &format);
    humReduction_ = BlockImpl::create("zorv.humReduction", &format);
    // Needs noiseGate_ to exist, and must come before applyFormat below, which reaches the nodes
    // through the chain.
    setupAudioProcessing();

    tuner_.setAudioFormat(format);
    applyFormat(format.tempo);
    tuner_.deactivate();
    tuner_.setReference(TunerModel::kInitialReference);
    tuner_.selectScale(0);
    tuner_.selectScale(0);
    tuner_.setEnabled(false);
}

AudioProcessorManagerImpl::~AudioProcessorManagerImpl() {
    QZ_SCOPE_LOG("qz::zorv::AudioProcessorManagerImpl::~AudioProcessorManagerImpl");
    // The chain owns none of its nodes: emptied before they go.
    ScopeLock hold(chain_.getLock());
    while (chain_.size() > 0)
        chain_.remove(chain_.size() - 1);
}

void AudioProcessorManagerImpl::setupAudioProcessing() {
    QZ_SCOPE_LOG("qz::zorv::AudioProcessorManagerImpl::setupAudioProcessing");
    qzLog(__FILE__, __LINE__, "setup audio processing");
    // The nodes are members or held by unique_ptr, so the chain must not delete them. Inserting at
    // size() appends, which makes the order of these calls the order of processing.
    chain_.setOwnsElements(false);
    inputLevel_.activate();
    chain_.insert(chain_.size(), &inputLevel_);
    noiseGate_->activate();
    chain_.insert(chain_.size(), noiseGate_.get());
    chain_.insert(chain_.size(), &veskSigPath_);
    outputLevel_.activate();
    chain_.insert(chain_.size(), &outputLevel_);
    chain_.activate();
}

void AudioProcessorManagerImpl::publishSampleRate(int32_t rate) {
    // The block models follow it too, so new amp blocks are made at this rate.
    publishEffectSampleRate(static_cast<float>(rate));
}

void AudioProcessorManagerImpl::applyFormat(double tempo) {
    // tempo_ keeps the real value while the nodes get the floored one: at a tempo of 30, getTempo
    // answers 30 and the nodes are given 40.
    const AudioFormat format{sampleRate_.load(std::memory_order_relaxed), 0,
                             channelCount_.load(std::memory_order_relaxed),
                             std::max(tempo, kLowestNodeTempo)};
    // Each group applies a format under its own child lock, down the tree.
    chain_.setAudioFormat(format);
    roomControl_->setAudioFormat(format);
    humReduction_->setAudioFormat(format);
    sigPath_.setAudioFormat(format);
}

// --- format and tempo ---------------------------------------------------------------------

void AudioProcessorManagerImpl::setAudioFormat(const AudioFormat& format) {
    if (format.sampleRate < 1 || format.channelCount < 1) {
        qzLog(__FILE__, __LINE__, "Audio format ignored: %d Hz, %d channels", format.sampleRate, format.channelCount);
        return;
    }
    const double tempo = isTempo(format.tempo) ? format.tempo : getTempo();
    if (format.sampleRate == getSampleRate() && format.channelCount == getChannelCount() && tempo == getTempo())
        return;
    publishSampleRate(format.sampleRate);
    // Rate and channel count must be stored before applyFormat runs, since it reads them back from
    // these atomics.
    sampleRate_.store(format.sampleRate, std::memory_order_relaxed);
    channelCount_.store(format.channelCount, std::memory_order_relaxed);
    tempo_.store(tempo, std::memory_order_relaxed);
    tuner_.setAudioFormat(AudioFormat{format.sampleRate, 0, format.channelCount, std::max(tempo, kLowestNodeTempo)});
    applyFormat(tempo);
}

bool AudioProcessorManagerImpl::setTempo(double bpm) {
    if (!isTempo(bpm) || bpm == getTempo())
        return false;
    tempo_.store(bpm, std::memory_order_relaxed);
    applyFormat(bpm);
    return true;
}

bool AudioProcessorManagerImpl::setHostTempo(double bpm) {
    // Compared with the last host value, not the current tempo, so a host repeating itself does
    // not undo setTempo: after host 120 and then setTempo(90), another host 120 returns false and
    // leaves 90.
    if (!isTempo(bpm) || bpm == getHostTempo())
        return false;
    hostTempo_.store(bpm, std::memory_order_relaxed);
    return setTempo(bpm);
}

// --- switches ---------------------------------------------------------------------------------

void AudioProcessorManagerImpl::setMuted(bool muted) {
    const bool was = muted_.load(std::memory_order_relaxed);
    // Going from false to true asks for -1, from true to false for +1. Setting the state it
    // already has stores 0, which also drops a fade no piece has taken yet.
    muteFade_.store(muted == was ? 0 : (muted ? -1 : 1), std::memory_order_relaxed);
    muted_.store(muted, std::memory_order_relaxed);
}

void AudioProcessorManagerImpl::setBypassed(bool bypassed) {
    const bool was = bypassed_.load(std::memory_order_relaxed);
    bypassFade_.store(bypassed == was ? 0 : (bypassed ? -1 : 1), std::memory_order_relaxed);
    bypassed_.store(bypassed, std::memory_order_relaxed);
}

void AudioProcessorManagerImpl::tunerOn() {
    tuner_.activate();
    tuner_.setEnabled(true);
}

void AudioProcessorManagerImpl::tunerOff() {
    tuner_.deactivate();
    tuner_.setEnabled(false);
}

void AudioProcessorManagerImpl::setTunerReference(float hz) {
    if (std::isfinite(hz) && hz > 0.0f)
        tuner_.setReference(hz);
}

float AudioProcessorManagerImpl::getTunerCents() const { return tuner_.isActive() ? tuner_.getCents() : 0.0f; }

std::string AudioProcessorManagerImpl::getTunerNoteName() const {
    return tuner_.isActive() ? DSPLib::wideToUtf8(tuner_.getNoteName()) : std::string();
}

// --- processing -------------------------------------------------------------------------------

bool AudioProcessorManagerImpl::process(AudioBuffers& buffers) {
    ScopedDenormalGuard flushDenormals;
    if (!isEnabled() || buffers.channelCount <= 0 || !buffers.inputs || !buffers.outputs)
        return true;
    const int32_t frames = buffers.inputs[0].size();
    // Turns false if one piece fails. processPiece stands left of the && below so that later
    // pieces still run after a failure; 10000 frames make pieces of 4096, 4096 and 1808.
    bool result = true;
    // Each piece is a whole pass; a pending fade is taken by the first.
    for (int32_t offset = 0; offset < frames; offset += kMaxPieceFrames)
        result = processPiece(buffers, offset, std::min(kMaxPieceFrames, frames - offset)) && result;
    return result;
}

void AudioProcessorManagerImpl::clearOutputs(const AudioBuffers& buffers, int32_t offset, int32_t frames) noexcept {
    for (int32_t c = 0; c < buffers.channelCount; ++c) {
        FloatBuffer& out = buffers.outputs[c];
        const int32_t n = std::clamp(out.size() - offset, 0, frames);
        if (n > 0)
            std::memset(out.data() + offset, 0, sizeof(float) * static_cast<size_t>(n));
    }
}

bool AudioProcessorManagerImpl::processPiece(const AudioBuffers& buffers, int32_t offset, int32_t frames) {
    // A settled bypass is tested first, so it leaves the output alone even while the tuner or the
    // mute is on.
    if (bypassed_.load(std::memory_order_relaxed) && bypassFade_.load(std::memory_order_relaxed) == 0)
        return true;  // the caller's output holds the dry input

    const int32_t channels = std::min(buffers.channelCount, kMaxChannels);
    for (int32_t c = 0; c < channels; ++c) {
        referPiece(pieceInputs_[static_cast<size_t>(c)], buffers.inputs[c], offset, frames);
        referPiece(pieceOutputs_[static_cast<size_t>(c)], buffers.outputs[c], offset, frames);
    }
    AudioBuffers piece{channels, pieceInputs_.data(), pieceOutputs_.data(), nullptr};

    // The tuner gets the piece before any output is cleared, as outputs may share memory with
    // inputs. Clearing works on the full buffers rather than the piece, so channels above
    // kMaxChannels fall silent too.
    tuner_.process(piece);
    if (tuner_.isActive() && tuner_.isEnabled()) {
        clearOutputs(buffers, offset, frames);
        return true;
    }
    if (muted_.load(std::memory_order_relaxed) && muteFade_.load(std::memory_order_relaxed) == 0) {
        clearOutputs(buffers, offset, frames);
        return true;
    }

    // Each fade is read once and kept, so the dry copy and the mixing agree even if a control call
    // changes it meanwhile.
    int32_t muteFade = muteFade_.load(std::memory_order_relaxed);
    int32_t bypassFade = bypassFade_.load(std::memory_order_relaxed);
    // The chain may write over the input where the two share memory, so the dry signal is saved
    // before it runs.
    if (bypassFade != 0)
        for (int32_t c = 0; c < channels; ++c) {
            const size_t i = static_cast<size_t>(c);
            scratchViews_[i].refer(bypassScratch_[i].data(), std::min(frames, pieceInputs_[i].size()));
            copyFloatBuffer(scratchViews_[i], pieceInputs_[i]);
        }

    const bool result = chain_.process(piece);

    // The processed signal always leaves 12 dB lower.
    for (int32_t c = 0; c < channels; ++c)
        pieceOutputs_[static_cast<size_t>(c)].applyGain(trimGain_);
    for (int32_t c = channels; c < buffers.channelCount; ++c) {
        FloatBuffer& out = buffers.outputs[c];
        const int32_t n = std::clamp(out.size() - offset, 0, frames);
        if (n > 0)
            std::memset(out.data() + offset, 0, sizeof(float) * static_cast<size_t>(n));
    }

    if (muteFade != 0 || bypassFade != 0) {
        // One gain curve over the first channel's length, for every channel.
        const int32_t n = pieceOutputs_[0].size();
        for (int32_t c = 0; c < channels; ++c) {
            float* out = pieceOutputs_[static_cast<size_t>(c)].data();
            // A shorter channel stops early but follows the same curve, still counted over n. With
            // n = 0 the loops do not run, so fadeGain never divides by zero.
            const int32_t m = std::min(n, pieceOutputs_[static_cast<size_t>(c)].size());
            if (muteFade != 0) {
                for (int32_t i = 0; i < m; ++i)
                    out[i] *= fadeGain(muteFade, i, n);
            } else {
                const float* dry = scratchViews_[static_cast<size_t>(c)].dataConst();
                const int32_t d = std::min(m, scratchViews_[static_cast<size_t>(c)].size());
                for (int32_t i = 0; i < d; ++i) {
                    // Over n = 4 towards bypass, the first sample is 0.75 processed plus 0.25 dry
                    // and the last is dry alone, which is what the next, untouched piece carries
                    // on with.
                    const float g = fadeGain(bypassFade, i, n);
                    out[i] = out[i] * g + dry[i] * (1.0f - g);
                }
            }
        }
        // Cleared only if unchanged: a switch made during the block fades
        // on the next one.
        muteFade_.compare_exchange_strong(muteFade, 0, std::memory_order_relaxed);
        bypassFade_.compare_exchange_strong(bypassFade, 0, std::memory_order_relaxed);
    }
    return result;
}

}  // namespace qz::zorv
