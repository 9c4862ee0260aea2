#include "import/vesk_integration/AudioProcessor/SerialAudioProcessorGroup.h"

#include <algorithm>

namespace qz::audioprocessor {

void SerialAudioProcessorGroup::prepareBuffers(int channels, int blockSize) {
    sizeStorage(scratch_, channels, blockSize);
    sizeStorage(dry_, channels, blockSize);
}

bool SerialAudioProcessorGroup::processChildren(AudioBuffers& buffers) {
    const int m = usableChannels(buffers);
    if (m <= 0)
        return false;
    const int n = buffers.inputs[0].size();
    referStorage(scratchViews_, scratch_, m, n);
    for (int c = m - 1; c >= 0; --c) {
        // The dry copy is as long as its input channel, so it never holds
        // samples the block did not bring.
        const size_t i = static_cast<size_t>(c);
        dryViews_[i].refer(dry_[i].data(), std::min(n, buffers.inputs[c].size()));
        copyFloatBuffer(dryViews_[i], buffers.inputs[c]);
    }

    AudioBuffers local{m, buffers.inputs, buffers.outputs, dryViews_.data()};
    FloatBuffer* const table[2] = {buffers.outputs, scratchViews_.data()};
    int k = 0;
    bool anyProcessed = false;
    for (int i = 0; i < size(); ++i) {
        AudioProcessor* child = at(i);
        if (child == nullptr || !child->process(local))
            continue;
        anyProcessed = true;
        local.inputs = table[k];
        local.outputs = table[1 - k];
        k = 1 - k;
    }
    if (!anyProcessed)
        return false;
    // k == 1: the last result went to the caller's outputs.
    if (k == 0)
        for (int c = m - 1; c >= 0; --c)
            copyFloatBuffer(buffers.outputs[c], scratchViews_[static_cast<size_t>(c)]);
    return true;
}

}  // namespace qz::audioprocessor
