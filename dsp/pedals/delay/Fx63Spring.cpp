/*
 * Drives a spring reverb engine from three knobs laid over a fixed set of engine values. A knob
 * change goes to the engine at once, and its raw value is kept so that prepare can send it again
 * after rewriting the voicing. Audio goes through runProcessBlock to the engine.
 */
#include "dsp/pedals/delay/Fx63Spring.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/delay/SpringKnobs.h"

Fx63Spring::Fx63Spring() {
    prepare();
    engine_.reset();
    writeVoicing();
    // Must follow writeVoicing, which also sets engine parameters 0, 1 and 16. At 0.288 the knob
    // replaces them with 0.2576, 0.572 and 0.6576.
    setParameter(0, 0.288f);
    // This mix value goes to the engine without the pot law; the next prepare sends the stored
    // 0.712 through the law instead.
    engine_.setParameter(springrevb::kMix, 0.523514f);
    knobs_[1].store(0.712f, std::memory_order_relaxed);
    engine_.setParameter(springrevb::kTankCutoff, 0.602f);
    knobs_[2].store(0.602f, std::memory_order_relaxed);
}

void Fx63Spring::writeVoicing() {
    for (const VoicingEntry& entry : kVoicing)
        engine_.setParameter(entry.index, entry.value);
}

void Fx63Spring::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    const float v = limitToUnit(value);
    switch (index) {
        case 0:
            engine_.setParameter(springrevb::kGainSpring, springKnobAffine(0.2, 0.2, v));
            engine_.setParameter(springrevb::kGainRoom, springKnobAffine(0.25, 0.5, v));
            engine_.setParameter(springrevb::kRoomSize, springKnobAffine(0.2, 0.6, v));
            break;
        case 1:
            engine_.setParameter(springrevb::kMix, PotTaper::law(0, v));
            break;
        default:
            engine_.setParameter(springrevb::kTankCutoff, v);
            break;
    }
    // Stored unlimited, so getParameter returns what was set, even outside 0..1.
    knobs_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
}

float Fx63Spring::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return knobs_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

void Fx63Spring::prepare() {
    engine_.reset();
    engine_.prepare();
    writeVoicing();
    // The knobs come last because the voicing also writes engine parameters 0, 1, 15 and 16, which
    // they control.
    for (int32_t index = 0; index < kKnobCount; ++index)
        setParameter(index, getParameter(index));
}

void Fx63Spring::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, &block](float** in, float** out, int32_t n) {
        engine_.processBlock(FxBlock{block.channels, n, in, out, block.aux});
    });
}
