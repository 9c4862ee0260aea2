#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"
#include "import/vesk_integration/AudioProcessor/CppLock.h"
#include "src/AudioProcessor/AudioProcessorManager/IBlock.h"

namespace DSPLib {
class MultiChannelFx;
}

namespace qz::zorv {

// One effect by id as a node of the processing tree and as the block a
// block model drives: the noise gate, room control and hum reduction of the
// processor, and every stage of the amp-level signal path.
//
// The node lock keeps the audio thread and the message thread apart on the
// effect: process holds it for the block, and every other call on the effect
// holds it for a moment. The effect gets at most two channels; the others are
// copied through.
//
// Every eleventh block the first output channel is kept as a snapshot (at
// most 4096 frames) for the spectrum read-out. The hand-over takes no lock:
// two buffers sized when the block is made, the audio thread writing the one
// not published, and skipping a snapshot while the reader copies.
//
// For "zorv.toneMatching", parameter 0 is the effect's command channel: a
// command of about 0.2 starts learning, about 0.3 leaves the state alone, any
// other ends it. While learning, the effect hears the enclosing chain's dry
// input instead of the block's own input.
class BlockImpl : public IBlock, public qz::audioprocessor::AudioProcessor {
public:
    using AudioBuffers = qz::audioprocessor::AudioBuffers;
    using AudioFormat = qz::audioprocessor::AudioFormat;

    static constexpr int32_t kMaxEffectChannels = 2;
    static constexpr int32_t kSnapshotFrames = 4096;
    // A snapshot after this many blocks.
    static constexpr int32_t kSnapshotInterval = 11;

    // A new block of the effect, formatted when a format is given. Throws
    // std::invalid_argument ("invalid fxid") for an id the registry lacks.
    static std::unique_ptr<BlockImpl> create(const std::string& id, const AudioFormat* format = nullptr);

    BlockImpl(const std::string& id, const AudioFormat* format);
    ~BlockImpl() override;

    // --- IBlock ------------------------------------------------------------------------
    int32_t getNumParameters() override;
    // Indexes outside 0..count-1, negative ones too, are logged and ignored.
    void setParameter(int32_t index, float value) override;
    // Outside 0..count-1: logged, 0.
    float getParameter(int32_t index) override;
    std::string getId() const override { return id_; }
    // Outside 0..count-1: logged, "!!!".
    std::string getParameterText(int32_t index) override;
    bool isActive() const override { return AudioProcessor::isActive(); }
    // Switches the effect on (with its fade), then the node.
    void activate() override;
    void deactivate() override;
    bool isFlagged() const override { return flagged_.load(std::memory_order_relaxed); }
    void setFlag() override { flagged_.store(true, std::memory_order_relaxed); }
    void clearFlag() override { flagged_.store(false, std::memory_order_relaxed); }
    // The spectrum: out holds L / 2 values, the first N / 2 (N the largest
    // power of two up to L) the bins of a Hann-windowed real FFT of the
    // snapshot, each scaled by 1 / (2N), in 10 log10 |X|^2, the rest 0. A
    // snapshot shorter than 4 gives an empty out and false.
    bool readData(int32_t kind, FloatBuffer& out, int32_t size) override;
    // The spectrum kind: half the snapshot length (0 before the first).
    int32_t getDataSize(int32_t kind) override;
    void copyChannelData(int32_t kind, uint8_t* destination, int32_t size, int32_t channel) override;
    bool copyData(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getChannelDataSize(int32_t kind, int32_t channel) override;
    int32_t getCopyDataSize(int32_t kind) override;
    void setChannelData(int32_t kind, const uint8_t* source, int32_t size, int32_t channel) override;
    bool setData(int32_t kind, const uint8_t* source, int32_t size) override;

    // --- the node -----------------------------------------------------------------------
    // Runs the effect whatever the active flag says (a switched-off effect
    // gives its own bypass). Always true.
    bool process(AudioBuffers& buffers) override;
    std::string getName() const override { return id_; }
    // A channel count below 1 is ignored. The channel count (limited to
    // 1..2) and the rate reach the effect only when they changed, the tempo
    // when it is finite and above 0; so a tempo change from the audio thread
    // never re-prepares the effect.
    void audioFormatChanged(const AudioFormat& format) override;

    bool isLearning() const { return matchLearning_.load(std::memory_order_relaxed); }
    DSPLib::MultiChannelFx* getEffect() const { return fx_.get(); }

protected:
    CppLock* formatLock() const override { return &lock_; }

private:
    bool isParameterIndex(int32_t index) const;
    void takeSnapshot(const FloatBuffer& output, int32_t frames) noexcept;
    // Copies the published snapshot; empty before the first.
    std::vector<float> copySnapshot() const;

    mutable CppLock lock_;
    std::unique_ptr<DSPLib::MultiChannelFx> fx_;
    std::string id_;
    bool isToneMatching_;
    std::atomic<bool> flagged_{false};
    std::atomic<bool> matchLearning_{false};
    // The channels the effect takes (written under the lock).
    std::atomic<int32_t> effectChannels_{kMaxEffectChannels};
    double effectRate_ = 0.0;

    // The snapshot hand-over: the audio thread writes the buffer that is not
    // published, then publishes it; it skips while a reader copies.
    std::array<std::vector<float>, 2> snapshots_;
    std::array<int32_t, 2> snapshotLengths_{0, 0};
    std::atomic<int32_t> published_{-1};
    mutable std::atomic<bool> reading_{false};
    mutable std::mutex readers_;
    int32_t blockCounter_ = 0;
};

}  // namespace qz::zorv
