/*
 * Runs one host block through a group of child nodes, whatever its length, using buffers sized
 * ahead of time. process() takes the child lock, limits the channels to the prepared count and
 * hands the block to processChildren(), whole or cut into pieces by processInPieces(). The
 * prepared channel count and block size are the shared state: audioFormatChanged() writes them
 * under the same lock, and until a format with a positive channel count has arrived process()
 * returns false. set() and insert() give a new child the stored format before it enters the
 * vector.
 */
#include "import/vesk_integration/AudioProcessor/AudioProcessorGroup.h"

#include <algorithm>

namespace qz::audioprocessor {

namespace {

// A view of frames samples of source from offset, cut to what source holds.
void referPiece(FloatBuffer& view, FloatBuffer& source, int offset, int frames) noexcept {
    // The difference goes negative when source ends before offset: size 100, offset 128 gives -28,
    // clamped to 0, and the view becomes empty instead of pointing past the end.
    const int n = std::clamp(source.size() - offset, 0, frames);
    view.refer(n > 0 ? source.data() + offset : nullptr, n);
}

}  // namespace

bool AudioProcessorGroup::process(AudioBuffers& buffers) {
    if (!isActive())
        return false;
    ScopeLock hold(getLock());
    if (preparedChannels_ <= 0 || buffers.channelCount <= 0 || buffers.inputs == nullptr || buffers.outputs == nullptr)
        return false;
    const int frames = buffers.inputs[0].size();
    if (frames <= 0)
        return false;
    const int channels = std::min(buffers.channelCount, preparedChannels_);
    // Without a dry array the group's inputs are the dry signal, so no child
    // ever sees a null array.
    FloatBuffer* dry = buffers.dryInputs != nullptr ? buffers.dryInputs : buffers.inputs;

    bool processed;
    if (frames <= preparedBlockSize_) {
        AudioBuffers local{channels, buffers.inputs, buffers.outputs, dry};
        processed = processChildren(local);
    } else {
        processed = processInPieces(buffers, channels, dry, frames);
    }
    // With 10 channels and 8 prepared, channels 8 and 9 are copied from input to output here. On
    // false the outputs stay untouched, so nothing is copied.
    if (processed)
        for (int c = buffers.channelCount - 1; c >= channels; --c)
            copyFloatBuffer(buffers.outputs[c], buffers.inputs[c]);
    return processed;
}

bool AudioProcessorGroup::processInPieces(const AudioBuffers& buffers, int channels, FloatBuffer* dry, int frames) {
    bool anyProcessed = false;
    // 1000 frames at a prepared size of 512 run as pieces of 512 and 488. The step is at least 1,
    // because process() has checked preparedChannels_ and both counts are set together.
    for (int offset = 0; offset < frames; offset += preparedBlockSize_) {
        const int n = std::min(preparedBlockSize_, frames - offset);
        for (int c = channels - 1; c >= 0; --c) {
            referPiece(pieceInputs_[static_cast<size_t>(c)], buffers.inputs[c], offset, n);
            referPiece(pieceOutputs_[static_cast<size_t>(c)], buffers.outputs[c], offset, n);
            referPiece(pieceDry_[static_cast<size_t>(c)], dry[c], offset, n);
        }
        AudioBuffers piece{channels, pieceInputs_.data(), pieceOutputs_.data(), pieceDry_.data()};
        // If pieces of 512 answer false, false, true, false, the third copies input frames 0..1023
        // to the output in one go and the fourth copies its own 1536..2047.
        const bool processed = processChildren(piece);
        // The block reports one result. Should the children answer apart
        // from piece to piece (one activated meanwhile), a piece without a
        // result carries its input, as an enclosing group would pass it on.
        if (processed && !anyProcessed && offset > 0)
            passThrough(buffers, channels, 0, offset);
        else if (!processed && anyProcessed)
            passThrough(buffers, channels, offset, n);
        anyProcessed = anyProcessed || processed;
    }
    return anyProcessed;
}

// Repoints the same input and output views the children were given, so it may run only after
// processChildren() has returned; the next piece sets them again.
void AudioProcessorGroup::passThrough(const AudioBuffers& buffers, int channels, int offset, int frames) noexcept {
    for (int c = channels - 1; c >= 0; --c) {
        referPiece(pieceInputs_[static_cast<size_t>(c)], buffers.inputs[c], offset, frames);
        referPiece(pieceOutputs_[static_cast<size_t>(c)], buffers.outputs[c], offset, frames);
        copyFloatBuffer(pieceOutputs_[static_cast<size_t>(c)], pieceInputs_[static_cast<size_t>(c)]);
    }
}

void AudioProcessorGroup::audioFormatChanged(const AudioFormat& format) {
    // Runs under the child lock (setAudioFormat takes formatLock()), so no
    // block sees the buffers change under it. A tempo-only change, which the
    // host sends from the audio thread, reallocates nothing.
    if (format.channelCount > 0) {
        const int channels = std::min<int>(format.channelCount, kMaxChannels);
        const int blockSize = effectiveBlockSize(format);
        if (channels != preparedChannels_ || blockSize != preparedBlockSize_) {
            // The members still hold the old counts during this call, so an override must size
            // from its arguments and not from preparedChannels() or preparedBlockSize().
            prepareBuffers(channels, blockSize);
            preparedChannels_ = channels;
            preparedBlockSize_ = blockSize;
        }
    }
    // Children get the format as it came, not cut to eight channels, and also when its channel
    // count is 0. Null entries are skipped.
    for (int i = size() - 1; i >= 0; --i)
        if (AudioProcessor* child = at(i))
            child->setAudioFormat(format);
}

bool AudioProcessorGroup::set(int index, AudioProcessor* child) {
    ScopeLock hold(getLock());
    if (!(index >= 0 && index < size()))
        return false;
    // After the index check, so a refused child keeps its format. The lock is held until the child
    // is in the vector, so no format change can slip in between and miss it.
    if (child != nullptr && storedFormat().channelCount > 0)
        child->setAudioFormat(storedFormat());
    return ObservableVector::set(index, child);
}

bool AudioProcessorGroup::insert(int index, AudioProcessor* child) {
    ScopeLock hold(getLock());
    // index == size() is allowed here, unlike in set(), and appends.
    if (!(index >= 0 && index <= size()))
        return false;
    if (child != nullptr && storedFormat().channelCount > 0)
        child->setAudioFormat(storedFormat());
    return ObservableVector::insert(index, child);
}

int AudioProcessorGroup::usableChannels(const AudioBuffers& buffers) const noexcept {
    if (buffers.inputs == nullptr || buffers.outputs == nullptr)
        return 0;
    const int frames = buffers.inputs[0].size();
    // A longer piece would overrun storage sized for preparedBlockSize_ frames.
    if (frames <= 0 || frames > preparedBlockSize_)
        return 0;
    return std::clamp(buffers.channelCount, 0, preparedChannels_);
}

void AudioProcessorGroup::sizeStorage(BufferSet& storage, int channels, int blockSize) {
    // Visits all eight slots, so going from 4 channels to 2 also releases slots 2 and 3.
    for (int c = 0; c < kMaxChannels; ++c) {
        if (c < channels) {
            storage[static_cast<size_t>(c)].reserve(blockSize);
            storage[static_cast<size_t>(c)].resize(blockSize);
        } else {
            storage[static_cast<size_t>(c)] = FloatBuffer();
        }
    }
}

void AudioProcessorGroup::referStorage(BufferSet& views, BufferSet& storage, int channels, int frames) noexcept {
    for (int c = channels - 1; c >= 0; --c)
        views[static_cast<size_t>(c)].refer(storage[static_cast<size_t>(c)].data(),
                                            std::min(frames, storage[static_cast<size_t>(c)].size()));
}

}  // namespace qz::audioprocessor
