/*
 * Every child gets the same buffers and overwrites the caller's outputs, so each result is added
 * to separate sums before the next child runs. The sums reach the outputs only at the end.
 */
#include "import/vesk_integration/AudioProcessor/ParallelAudioProcessorGroup.h"

namespace qz::audioprocessor {

void ParallelAudioProcessorGroup::prepareBuffers(int channels, int blockSize) {
    sizeStorage(sums_, channels, blockSize);
}

bool ParallelAudioProcessorGroup::processChildren(AudioBuffers& buffers) {
    const int m = usableChannels(buffers);
    if (m <= 0)
        return false;
    referStorage(sumViews_, sums_, m, buffers.inputs[0].size());
    for (int c = m - 1; c >= 0; --c)
        sumViews_[static_cast<size_t>(c)].clear();

    bool anyProcessed = false;
    for (int i = size() - 1; i >= 0; --i) {
        AudioProcessor* child = at(i);
        if (child == nullptr || !child->process(buffers))
            continue;
        anyProcessed = true;
        for (int c = m - 1; c >= 0; --c)
            sumViews_[static_cast<size_t>(c)].addFrom(buffers.outputs[c]);
    }
    // With no result the sums are not copied, and the caller must treat the outputs as unwritten.
    if (!anyProcessed)
        return false;
    for (int c = m - 1; c >= 0; --c)
        copyFloatBuffer(buffers.outputs[c], sumViews_[static_cast<size_t>(c)]);
    return true;
}

}  // namespace qz::audioprocessor
