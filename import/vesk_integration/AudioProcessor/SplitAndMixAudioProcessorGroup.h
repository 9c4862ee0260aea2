#pragma once

#include <atomic>

#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"

namespace qz::audioprocessor {

// Two paths side by side, children 0 and 1, each with a balance, a gain and
// an enable, mixed into the outputs. The balance is linear: a path panned to
// one side keeps that side at full level and lowers the other by 1 - |pan|.
// Channels above the first two take the path gain without balance; a mono
// path only takes the left gain. The settings are set on the message thread
// and read by the audio thread, so they are relaxed atomics.
class SplitAndMixAudioProcessorGroup : public ParallelAudioProcessorGroup {
public:
    static constexpr int kPaths = 2;

    std::string getName() const override { return "Mixer"; }
    bool processChildren(AudioBuffers& buffers) override;

    // A path other than 0 or 1 reads 0 (false) and sets nothing.
    virtual float getPan(int path) const;
    virtual float getGain(int path) const;
    virtual bool isPathEnabled(int path) const;
    virtual bool isGainLinked() const;
    // Pan keeps -1..1 and gain 0..1; other values, NaN among them, are ignored.
    // While the gains are linked a kept gain goes to both paths.
    virtual void setPan(int path, float value);
    virtual void setGain(int path, float value);
    virtual void setPathEnabled(int path, bool enabled);
    // Linking copies path 0's gain to path 1.
    virtual void setGainLinked(bool linked);

protected:
    void prepareBuffers(int channels, int blockSize) override;

private:
    static bool isPath(int path) { return path >= 0 && path < kPaths; }

    BufferSet mix_;
    BufferSet mixViews_;
    std::atomic<float> pan_[kPaths] = {0.0f, 0.0f};
    std::atomic<float> gain_[kPaths] = {1.0f, 1.0f};
    std::atomic<bool> pathEnabled_[kPaths] = {true, true};
    std::atomic<bool> gainLinked_{false};
};

}  // namespace qz::audioprocessor
