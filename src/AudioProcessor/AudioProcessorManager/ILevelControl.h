#pragma once

#include <cstdint>

#include "import/vesk_integration/AudioProcessor/AudioProcessor.h"

namespace qz::zorv {

// A level stage of the processor (input and output level), as the level
// models drive it.
class ILevelControl {
public:
    virtual ~ILevelControl() = default;
    // The level in decibels, as stored.
    virtual float getLevel() const = 0;
    virtual void setLevel(float decibels) = 0;
    // The linear peak of channel 0..7 in the last block; 0 for any other.
    virtual float getPeak(int32_t channel) const = 0;
    virtual bool process(qz::audioprocessor::AudioBuffers& buffers) = 0;
};

}  // namespace qz::zorv
