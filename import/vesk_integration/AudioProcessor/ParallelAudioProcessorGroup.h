#pragma once

#include "import/vesk_integration/AudioProcessor/AudioProcessorGroup.h"

namespace qz::audioprocessor {

// Runs the children side by side on the same input and sums their outputs,
// without normalisation: two children at unity give twice the level.
class ParallelAudioProcessorGroup : public AudioProcessorGroup {
public:
    std::string getName() const override { return "Parallel group"; }
    bool processChildren(AudioBuffers& buffers) override;

protected:
    void prepareBuffers(int channels, int blockSize) override;

private:
    BufferSet sums_;
    BufferSet sumViews_;
};

}  // namespace qz::audioprocessor
