/*
 * Runs up to two children on the same input, weights each result by its path's balance and gain,
 * and sums them in separate storage before copying the mix to the outputs. The caller's outputs
 * serve as work space for one path at a time. Settings are loaded afresh for each block, so a
 * change is heard from the next load on without a lock.
 */
#include "import/vesk_integration/AudioProcessor/SplitAndMixAudioProcessorGroup.h"

#include <algorithm>
#include <cmath>

namespace qz::audioprocessor {

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
}

void SplitAndMixAudioProcessorGroup::prepareBuffers(int channels, int blockSize) {
    // The mix replaces the parallel sums, which this kind never uses.
    sizeStorage(mix_, channels, blockSize);
}

bool SplitAndMixAudioProcessorGroup::processChildren(AudioBuffers& buffers) {
    const int m = usableChannels(buffers);
    if (m <= 0)
        return false;
    referStorage(mixViews_, mix_, m, buffers.inputs[0].size());
    for (int c = m - 1; c >= 0; --c)
        mixViews_[static_cast<size_t>(c)].clear();

    bool anyProcessed = false;
    // Children past the second are never run, since there are no settings for them.
    for (int path = std::min(size(), kPaths) - 1; path >= 0; --path) {
        AudioProcessor* child = at(path);
        if (child == nullptr || !child->process(buffers))
            continue;
        // A disabled path still counts as processed; it is only not heard.
        anyProcessed = true;
        if (!pathEnabled_[path].load(kRelaxed))
            continue;
        // A pan of -0.25 keeps left at 1 and lowers right to 0.75; at 1 the left side is silent.
        const double pan = pan_[path].load(kRelaxed);
        float left = 1.0f;
        float right = 1.0f;
        if (pan < 0.0)
            right = static_cast<float>(1.0 - std::fabs(pan));
        else if (pan > 0.0)
            left = static_cast<float>(1.0 - std::fabs(pan));
        const float gain = gain_[path].load(kRelaxed);
        for (int c = m - 1; c >= 0; --c) {
            const float side = c == 0 ? left : (c == 1 ? right : 1.0f);
            // Scaling in place is fine because the outputs hold only this path's result, which is
            // added to the mix right after.
            buffers.outputs[c].applyGain(side * gain);
            mixViews_[static_cast<size_t>(c)].addFrom(buffers.outputs[c]);
        }
    }
    if (!anyProcessed)
        return false;
    for (int c = m - 1; c >= 0; --c)
        copyFloatBuffer(buffers.outputs[c], mixViews_[static_cast<size_t>(c)]);
    return true;
}

float SplitAndMixAudioProcessorGroup::getPan(int path) const {
    return isPath(path) ? pan_[path].load(kRelaxed) : 0.0f;
}

float SplitAndMixAudioProcessorGroup::getGain(int path) const {
    return isPath(path) ? gain_[path].load(kRelaxed) : 0.0f;
}

bool SplitAndMixAudioProcessorGroup::isPathEnabled(int path) const {
    return isPath(path) && pathEnabled_[path].load(kRelaxed);
}

bool SplitAndMixAudioProcessorGroup::isGainLinked() const { return gainLinked_.load(kRelaxed); }

void SplitAndMixAudioProcessorGroup::setPan(int path, float value) {
    // The range test is written as a negated "inside" so that NaN, which fails every comparison,
    // is turned away as well.
    if (!isPath(path) || !(value >= -1.0f && value <= 1.0f))
        return;
    pan_[path].store(value, kRelaxed);
}

void SplitAndMixAudioProcessorGroup::setGain(int path, float value) {
    if (!isPath(path) || !(value >= 0.0f && value <= 1.0f))
        return;
    if (gainLinked_.load(kRelaxed)) {
        gain_[0].store(value, kRelaxed);
        gain_[1].store(value, kRelaxed);
    } else {
        gain_[path].store(value, kRelaxed);
    }
}

void SplitAndMixAudioProcessorGroup::setPathEnabled(int path, bool enabled) {
    if (isPath(path))
        pathEnabled_[path].store(enabled, kRelaxed);
}

void SplitAndMixAudioProcessorGroup::setGainLinked(bool linked) {
    // Unlinking only clears the flag: both gains stay where they are and move apart with the next
    // setGain.
    gainLinked_.store(linked, kRelaxed);
    if (linked)
        gain_[1].store(gain_[0].load(kRelaxed), kRelaxed);
}

}  // namespace qz::audioprocessor
