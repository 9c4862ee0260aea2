#pragma once

#include <array>
#include <cstdint>

#include "dsp/framework/FxCommon.h"

// The pass-through effect. It stands in every slot that must hold a working
// effect but changes nothing (the filter and distortion slots of a designed
// amplifier among them), and keeps the 64 values set on it so that presets and
// automation read back what they stored. It never runs the fade machinery:
// switching it on or off is inaudible.
class fxDummy : public FxCommon {
public:
    static constexpr int32_t kParameterCount = 64;

    // Stores any value, NaN and infinities included; an index outside 0..63 is ignored.
    void setParameter(int32_t index, float value) override;
    // The stored value; 0 outside 0..63.
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return kParameterCount; }
    void refresh() override {}
    // Copies every input channel to its output, last channel first.
    void processBlock(const FxBlock& block) override;

private:
    std::array<float, kParameterCount> values_{};
};
