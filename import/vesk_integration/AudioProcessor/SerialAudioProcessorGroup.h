#pragma once

#include "import/vesk_integration/AudioProcessor/AudioProcessorGroup.h"

namespace qz::audioprocessor {

// Runs the children one after another, each on the previous one's result.
// Results alternate between the caller's outputs and the group's scratch
// buffers, so a chain costs one dry copy plus at most one copy back. Every
// child sees the group's input as its dry signal.
class SerialAudioProcessorGroup : public AudioProcessorGroup {
public:
    std::string getName() const override { return "Serial group"; }
    bool processChildren(AudioBuffers& buffers) override;

protected:
    void prepareBuffers(int channels, int blockSize) override;

private:
    BufferSet scratch_;
    BufferSet dry_;
    BufferSet scratchViews_;
    BufferSet dryViews_;
};

}  // namespace qz::audioprocessor
