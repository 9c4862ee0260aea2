/*
 * Wraps one effect, picked by id, as a node of the audio graph and guards it with a lock, so
 * parameter and data calls do not overlap the audio pass. process runs the channels the effect can
 * take, passes the rest through and at intervals copies its first output into one of two snapshot
 * buffers. readData turns the published buffer into a spectrum from a private copy, without
 * holding the effect's lock. A format given at construction is recorded before the effect exists;
 * later ones reach it through audioFormatChanged.
 */
#include "src/AudioProcessor/AudioProcessorManager/BlockImpl.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/MultiChannelFx.h"
#include "dsp/framework/WideText.h"
#include "import/QzModel/ScopeLogger.h"
#include "src/AudioProcessor/utility/QzLog.h"

namespace qz::zorv {

namespace {

// Only a block with this id treats parameter 0 as a learn command in setParameter; for others it
// is a plain value.
constexpr const char* kToneMatchingId = "zorv.toneMatching";
// The tone-matching command channel's learn command and the one that keeps
// the state, as windows around 0.2 and 0.3 (compared in double).
constexpr double kLearnLow = 0.1999;
constexpr double kLearnHigh = 0.2021;
constexpr double kKeepLow = 0.2999;
constexpr double kKeepHigh = 0.3001;

// At least one channel, and no more than the pointer arrays in process have room for.
int32_t limitedChannels(int32_t channels) { return std::clamp(channels, int32_t{1}, BlockImpl::kMaxEffectChannels); }

}  // namespace

std::unique_ptr<BlockImpl> BlockImpl::create(const std::string& id, const AudioFormat* format) {
    return std::make_unique<BlockImpl>(id, format);
}

BlockImpl::BlockImpl(const std::string& id, const AudioFormat* format)
    : id_(id), isToneMatching_(id == kToneMatchingId) {
    QZ_SCOPE_LOG("qz::zorv::BlockImpl::BlockImpl");
    qzLog(__FILE__, __LINE__, "create block of id %s", id.c_str());
    for (std::vector<float>& snapshot : snapshots_)
        snapshot.assign(kSnapshotFrames, 0.0f);
    // The format comes first, while there is no effect yet: it is only
    // recorded then.
    if (format)
        setAudioFormat(*format);
    // Built before the lock is taken, which then covers only the handover and first settings. It
    // starts at the full channel count; audioFormatChanged sets the real one with a later format.
    auto fx = std::make_unique<DSPLib::MultiChannelFx>(id);
    fx->setChannelCount(kMaxEffectChannels);
    ScopeLock hold(lock_);
    fx_ = std::move(fx);
    effectChannels_.store(fx_->getChannelCount(), std::memory_order_relaxed);
    if (const int32_t rate = storedFormat().sampleRate; rate > 0) {
        effectRate_ = rate;
        fx_->setSampleRate(static_cast<float>(rate));
    }
}

BlockImpl::~BlockImpl() = default;

// --- parameters -------------------------------------------------------------------------

bool BlockImpl::isParameterIndex(int32_t index) const { return index >= 0 && index < fx_->getNumParameters(); }

int32_t BlockImpl::getNumParameters() {
    ScopeLock hold(lock_);
    return fx_->getNumParameters();
}

void BlockImpl::setParameter(int32_t index, float value) {
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index)) {
            fx_->setParameter(index, value);
        } else {
            const int32_t count = fx_->getNumParameters();
            qzLog(__FILE__, __LINE__, "try set parameter index %d out of bound (%d)", index, count);
            return;
        }
    }
    if (isToneMatching_ && index == 0) {
        // A value of 0.2 starts learning, 0.3 leaves the flag as it is, and anything else, such as
        // 0.5, ends it. The windows are needed because 0.2f widened to double is not equal to 0.2.
        const double v = value;
        if (!(v > kKeepLow && v < kKeepHigh))
            matchLearning_.store(v > kLearnLow && v < kLearnHigh, std::memory_order_relaxed);
    }
}

float BlockImpl::getParameter(int32_t index) {
    int32_t count;
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            return fx_->getParameter(index);
        // Read under the lock but logged after its release, so this log call cannot hold up the
        // audio pass.
        count = fx_->getNumParameters();
    }
    qzLog(__FILE__, __LINE__, "try get parameter value of index %d out of bound (%d)", index, count);
    return 0.0f;
}

std::string BlockImpl::getParameterText(int32_t index) {
    {
        ScopeLock hold(lock_);
        if (isParameterIndex(index))
            return DSPLib::wideToUtf8(fx_->getParameterText(index));
    }
    qzLog(__FILE__, __LINE__, "try get param value string, index %d out of bound", index);
    return "!!!";
}

void BlockImpl::activate() {
    {
        ScopeLock hold(lock_);
        fx_->setEnabled(true);
    }
    AudioProcessor::activate();
}

void BlockImpl::deactivate() {
    {
        ScopeLock hold(lock_);
        fx_->setEnabled(false);
    }
    AudioProcessor::deactivate();
}

// --- data ---------------------------------------------------------------------------------

bool BlockImpl::readData(int32_t kind, FloatBuffer& out, int32_t size) {
    // With no snapshot yet, or an empty one, a spectrum request falls through to the effect's own
    // meter read below.
    if (kind == kSpectrumKind) {
        std::vector<float> snapshot = copySnapshot();
        const int32_t length = static_cast<int32_t>(snapshot.size());
        if (length > 0) {
            // Too short for a spectrum; at length 1 the window below would also divide by zero.
            if (length < 4) {
                out.resize(0);
                return false;
            }
            out.resize(length / 2);
            out.clear();
            // The reader windows its own copy, never the buffer the audio
            // thread writes.
            for (int32_t i = 0; i < length; ++i)
                snapshot[static_cast<size_t>(i)] *= static_cast<float>(
                    0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(length - 1)));
            // The transform takes the largest power of two that fits. A length of 3000 gives bits
            // = 11 and n = 2048, so out has 1500 entries, of which the first 1024 are written.
            const int32_t bits = static_cast<int32_t>(std::floor(std::log2(static_cast<double>(length))));
            const int32_t n = 1 << bits;
            kiss_fftr_cfg plan = kiss_fftr_alloc(n, 0, nullptr, nullptr);
            if (!plan)
                return false;
            std::vector<kiss_fft_cpx> bins(static_cast<size_t>(n / 2 + 1));
            kiss_fftr(plan, snapshot.data(), bins.data());
            kiss_fftr_free(plan);
            // When length equals n, a sine of amplitude 1 centred on a bin has a magnitude of
            // about n / 4 after the window; the scale turns that into 1/8, or about -18 dB.
            const double scale = 1.0 / (2.0 * n);
            for (int32_t k = 0; k < n / 2; ++k) {
                const double re = bins[static_cast<size_t>(k)].r * scale;
                const double im = bins[static_cast<size_t>(k)].i * scale;
                out[k] = static_cast<float>(10.0 * std::log10(re * re + im * im));
            }
            return true;
        }
    }
    if (size < 0 || out.data() == nullptr)
        return false;
    // On this path size counts bytes, so it is capped at the byte length of out: 16 floats allow
    // at most 64.
    const int32_t bytes = std::min<int64_t>(size, static_cast<int64_t>(out.size()) * sizeof(float));
    ScopeLock hold(lock_);
    return fx_->getMeterValue(kind, reinterpret_cast<uint8_t*>(out.data()), bytes);
}

int32_t BlockImpl::getDataSize(int32_t kind) {
    // Half the snapshot's length, as in readData, and 0 before the first one. The next snapshot
    // may have another length, so readData sizes out for itself.
    if (kind == kSpectrumKind)
        return static_cast<int32_t>(copySnapshot().size()) / 2;
    ScopeLock hold(lock_);
    return fx_->getMeterKind(kind);
}

void BlockImpl::copyChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) {
    if (!destination || size < 0)
        return;
    ScopeLock hold(lock_);
    fx_->copyIROnChannel(kind, destination, size, channel);
}

bool BlockImpl::copyData(int32_t kind, uint8_t* destination, int32_t size) {
    if (!destination || size < 0)
        return false;
    ScopeLock hold(lock_);
    return fx_->copyIR(kind, destination, size);
}

int32_t BlockImpl::getChannelDataSize(int32_t kind, int32_t channel) {
    ScopeLock hold(lock_);
    return fx_->getIRLengthOnChannel(kind, channel);
}

int32_t BlockImpl::getCopyDataSize(int32_t kind) {
    ScopeLock hold(lock_);
    return fx_->getIRLength(kind);
}

void BlockImpl::setChannelData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) {
    if (!source || size < 0)
        return;
    ScopeLock hold(lock_);
    fx_->setIROnChannel(kind, source, size, channel);
}

bool BlockImpl::setData(int32_t kind, const uint8_t* source, int32_t size) {
    if (!source || size < 0)
        return false;
    ScopeLock hold(lock_);
    return fx_->setIR(kind, source, size);
}

// --- the snapshot ---------------------------------------------------------------------------

void BlockImpl::takeSnapshot(const FloatBuffer& output, int32_t frames) noexcept {
    // Sequentially consistent on both sides: either the reader has not yet
    // raised its flag and copies the published buffer while this writes the
    // other, or this sees the flag and skips.
    if (reading_.load())
        return;
    // A negative index means nothing has been published. The first snapshot then goes to buffer 0
    // and later ones alternate between 1 and 0, so the published buffer is not the one written.
    const int32_t published = published_.load();
    const int32_t target = published == 0 ? 1 : 0;
    const int32_t n = std::clamp(std::min(frames, output.size()), 0, kSnapshotFrames);
    if (n > 0)
        std::memcpy(snapshots_[static_cast<size_t>(target)].data(), output.dataConst(),
                    sizeof(float) * static_cast<size_t>(n));
    // Data and length must both be in place before the index is published, since a reader picks
    // them by that index.
    snapshotLengths_[static_cast<size_t>(target)] = n;
    published_.store(target);
}

std::vector<float> BlockImpl::copySnapshot() const {
    // One reader at a time: reading_ is a single flag, and the first of two readers to finish
    // would lower it while the other still copies. The audio thread does not take this mutex.
    std::lock_guard<std::mutex> one(readers_);
    reading_.store(true);
    const int32_t published = published_.load();
    std::vector<float> copy;
    if (published >= 0) {
        const auto& source = snapshots_[static_cast<size_t>(published)];
        copy.assign(source.begin(), source.begin() + snapshotLengths_[static_cast<size_t>(published)]);
    }
    reading_.store(false);
    return copy;
}

// --- the node -------------------------------------------------------------------------------

bool BlockImpl::process(AudioBuffers& buffers) {
    if (buffers.channelCount <= 0 || !buffers.inputs || !buffers.outputs)
        return true;
    const int32_t channels = buffers.channelCount;
    const int32_t handled = std::min(channels, effectChannels_.load(std::memory_order_relaxed));
    FloatBuffer* dry = buffers.dryInputs ? buffers.dryInputs : buffers.inputs;
    // Settles on the shortest of the buffers about to be touched: inputs of 512 samples with one
    // output of 480 give 480 frames, and samples past that are left alone.
    int32_t frames = buffers.inputs[0].size();
    for (int32_t c = 0; c < channels; ++c) {
        frames = std::min({frames, buffers.inputs[c].size(), buffers.outputs[c].size()});
        if (c < handled)
            frames = std::min(frames, dry[c].size());
    }
    if (frames <= 0)
        return true;

    // While tone matching learns, the effect analyses the chain's dry input.
    const bool learning = matchLearning_.load(std::memory_order_relaxed);
    float* in[kMaxEffectChannels];
    float* out[kMaxEffectChannels];
    float* aux[kMaxEffectChannels];
    for (int32_t c = 0; c < handled; ++c) {
        in[c] = learning ? dry[c].data() : buffers.inputs[c].data();
        out[c] = buffers.outputs[c].data();
        aux[c] = dry[c].data();
    }
    {
        ScopeLock hold(lock_);
        fx_->processBlock(FxBlock{handled, frames, in, out, aux});
    }
    // Channels the effect does not take are copied through. Where input and output are the same
    // buffer there is nothing to move, and memmove allows for partial overlap.
    for (int32_t c = handled; c < channels; ++c) {
        const float* from = buffers.inputs[c].dataConst();
        float* to = buffers.outputs[c].data();
        if (from != to)
            std::memmove(to, from, sizeof(float) * static_cast<size_t>(frames));
    }
    // The counter restarts even if takeSnapshot skips because a reader is busy, so the next try
    // comes kSnapshotInterval blocks later.
    if (++blockCounter_ >= kSnapshotInterval) {
        blockCounter_ = 0;
        takeSnapshot(buffers.outputs[0], frames);
    }
    return true;
}

void BlockImpl::audioFormatChanged(const AudioFormat& format) {
    // Runs under the node lock (formatLock). Before the effect exists the
    // format is only recorded.
    if (format.channelCount < 1 || !fx_)
        return;
    if (const int32_t channels = limitedChannels(format.channelCount); channels != fx_->getChannelCount()) {
        qzLog(__FILE__, __LINE__, "Change fx %s channel to %d", id_.c_str(), channels);
        fx_->setChannelCount(channels);
        effectChannels_.store(fx_->getChannelCount(), std::memory_order_relaxed);
    }
    // Tempo changes arrive here too, with the rate unchanged; the comparison keeps the same rate
    // from being set again.
    if (format.sampleRate > 0 && static_cast<double>(format.sampleRate) != effectRate_) {
        effectRate_ = format.sampleRate;
        fx_->setSampleRate(static_cast<float>(format.sampleRate));
    }
    if (std::isfinite(format.tempo) && format.tempo > 0.0)
        fx_->setTempo(static_cast<float>(format.tempo));
}

}  // namespace qz::zorv
