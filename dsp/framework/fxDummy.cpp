/*
 * Implements an effect that copies its audio through unaltered and registers it under four ids.
 * Parameter values are kept only to be read back: processBlock never looks at them.
 */
#include "dsp/framework/fxDummy.h"

#include <cstring>

#include "dsp/framework/FxRegistry.h"

void fxDummy::setParameter(int32_t index, float value) {
    if (index >= 0 && index < kParameterCount)
        values_[static_cast<size_t>(index)] = value;
}

float fxDummy::getParameter(int32_t index) {
    return (index >= 0 && index < kParameterCount) ? values_[static_cast<size_t>(index)] : 0.0f;
}

void fxDummy::processBlock(const FxBlock& block) {
    // An empty block or a missing pointer array returns early with the outputs untouched.
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs)
        return;
    const size_t bytes = sizeof(float) * static_cast<size_t>(block.frames);
    for (int32_t ch = block.channels - 1; ch >= 0; --ch) {
        const float* in = block.inputs[ch];
        // A null pointer on either side skips just this channel and leaves its output as it was.
        float* out = block.outputs[ch];
        // In place there is nothing to do, and memcpy must not see one buffer twice.
        if (in && out && in != out)
            std::memcpy(out, in, bytes);
    }
}

namespace DSPLib {

void registerFrameworkFactories(FxRegistry& registry) {
    registry.add<fxDummy>("Dummy");
    registry.add<fxDummy>("zorv.filter");
    registry.add<fxDummy>("zorv.postdistortion");
    registry.add<fxDummy>("zorv.predistortion");
}

}  // namespace DSPLib
