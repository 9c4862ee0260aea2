#pragma once

#include "dsp/pedals/dynamics/PrePostEQ.h"

// The tone equaliser after the amplifier ("PostEQ").
class FxPostEQ final : public PrePostEQ {
public:
    FxPostEQ() = default;
};
