#pragma once

#include <array>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "import/vesk_integration/AudioProcessor/ObservableVector.h"

namespace qz::audioprocessor {

// A node whose children sit in its own observable vector; each kind fixes how
// the children's outputs combine.
//
// Locking: process() holds the child lock for the whole host block, across
// all pieces, and blocks for it; every other thread holds it only briefly (one
// vector change with its notifications, or one format change). The lock order
// is outer group, then inner group, then effect node: nothing takes an
// enclosing group's lock while holding an inner one.
//
// Buffers: the kind's own buffers are sized when the format's channel count
// or block size changes, under the lock, for min(channels, 8) x block size.
// A block then uses views of n frames of them, so process() never allocates.
// A block longer than the block size is processed in consecutive pieces.
class AudioProcessorGroup : public virtual AudioProcessor, public ObservableVector<AudioProcessor*> {
public:
    // The most channels a group processes; channels above it pass through.
    static constexpr int kMaxChannels = 8;

    bool process(AudioBuffers& buffers) override;

    // Sizes the buffers (only when channel count or block size changes), then
    // hands the format to every child from the last to the first.
    void audioFormatChanged(const AudioFormat& format) override;

    // Combines the children over one piece of at most the block size. The
    // record holds at most the prepared channel count.
    virtual bool processChildren(AudioBuffers& buffers) = 0;

    // A child inserted or set into a group that has a format (channel count
    // above 0) gets that format first, so willInsert already sees it ready.
    bool set(int index, AudioProcessor* child) override;
    bool insert(int index, AudioProcessor* child) override;

protected:
    using BufferSet = std::array<FloatBuffer, kMaxChannels>;

    CppLock* formatLock() const override { return &getLock(); }

    // Sizes the kind's own storage for channels x blockSize. Called under the
    // lock, on the thread that sets the format, never on a block.
    virtual void prepareBuffers(int /*channels*/, int /*blockSize*/) {}

    // What the last format change prepared (0 before any): process() and
    // processChildren() read these, never the format record.
    int preparedChannels() const noexcept { return preparedChannels_; }
    int preparedBlockSize() const noexcept { return preparedBlockSize_; }

    // The frames and channels a processChildren call may use, or 0 when the
    // record does not fit what was prepared.
    int usableChannels(const AudioBuffers& buffers) const noexcept;

    // storage[c] gets blockSize samples for c < channels; the rest is freed.
    static void sizeStorage(BufferSet& storage, int channels, int blockSize);
    // views[c] refers to the first frames samples of storage[c], c < channels.
    static void referStorage(BufferSet& views, BufferSet& storage, int channels, int frames) noexcept;

private:
    bool processInPieces(const AudioBuffers& buffers, int channels, FloatBuffer* dry, int frames);
    void passThrough(const AudioBuffers& buffers, int channels, int offset, int frames) noexcept;

    int preparedChannels_ = 0;
    int preparedBlockSize_ = 0;
    // Offset views of the caller's buffers, one piece at a time.
    BufferSet pieceInputs_;
    BufferSet pieceOutputs_;
    BufferSet pieceDry_;
};

}  // namespace qz::audioprocessor
