#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "import/vesk_integration/AudioProcessor/CppLock.h"

namespace qz::audioprocessor {

// The block record passed down the tree. The block length is the length of
// input channel 0; inputs and outputs are distinct arrays. The dry inputs hold
// the signal that entered the nearest enclosing serial group.
struct AudioBuffers {
    int32_t channelCount = 0;
    FloatBuffer* inputs = nullptr;
    FloatBuffer* outputs = nullptr;
    FloatBuffer* dryInputs = nullptr;
};

// What a node is prepared for. blockSize is the most frames one call may bring
// to a node below a group; 0 (what the processor manager sends) means the
// largest block an effect is ever handed.
struct AudioFormat {
    int32_t sampleRate = 0;
    int32_t blockSize = 0;
    int32_t channelCount = 0;
    double tempo = 0.0;
};

inline bool operator==(const AudioFormat& a, const AudioFormat& b) {
    return a.sampleRate == b.sampleRate && a.blockSize == b.blockSize && a.channelCount == b.channelCount &&
           a.tempo == b.tempo;
}

// A node of the processing tree: active or inactive, prepared by a format,
// and processing one block at a time. Groups combine nodes; the effect node is
// the leaf.
class AudioProcessor {
public:
    // The most frames any node is handed in one call, and what a block size
    // of 0 (or anything out of range) reads as.
    static constexpr int32_t kMaxBlockSize = 4096;

    using ActivationCallback = std::function<void()>;

    AudioProcessor() { clearFormatHead(); }
    virtual ~AudioProcessor() = default;
    AudioProcessor(const AudioProcessor&) = delete;
    AudioProcessor& operator=(const AudioProcessor&) = delete;

    // Set the flag, then call every activation callback, whether or not the
    // flag changed: owners in key order, each owner's in the order added.
    virtual void activate();
    virtual void deactivate();
    virtual bool isActive() const { return active_.load(std::memory_order_relaxed); }

    // True when the node wrote its outputs; false leaves them untouched.
    virtual bool process(AudioBuffers& buffers) = 0;

    virtual bool isSplitter() const { return false; }
    virtual bool isMixer() const { return false; }
    virtual std::string getName() const = 0;
    virtual bool matches(const AudioProcessor* node) const { return node == this; }
    virtual void audioFormatChanged(const AudioFormat& /*format*/) {}

    // Copies the record, then calls audioFormatChanged with the node's copy,
    // all under the node's format lock when it has one (a group's child lock).
    void setAudioFormat(const AudioFormat& format);
    AudioFormat getAudioFormat() const;

    void addActivationListener(const void* owner, ActivationCallback callback);
    void removeActivationListeners(const void* owner);
    // Drops every owner's callbacks (a node handed to a new owner).
    void clearActivationListeners();

    // The block size a format asks for, limited to 1..kMaxBlockSize.
    static int32_t effectiveBlockSize(const AudioFormat& format) {
        return format.blockSize > 0 && format.blockSize <= kMaxBlockSize ? format.blockSize : kMaxBlockSize;
    }

protected:
    // The lock that a format change and a format read run under; none for a
    // plain node.
    virtual CppLock* formatLock() const { return nullptr; }

    // The format as stored; callers hold formatLock().
    const AudioFormat& storedFormat() const { return format_; }

    void clearFormatHead() { format_ = AudioFormat{}; }

private:
    void notifyActivation();

    std::map<const void*, std::vector<ActivationCallback>> activationListeners_;
    std::atomic<bool> active_{false};
    AudioFormat format_;
};

}  // namespace qz::audioprocessor
