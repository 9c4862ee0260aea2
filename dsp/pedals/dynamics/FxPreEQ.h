#pragma once

#include "dsp/pedals/dynamics/PrePostEQ.h"

// The tone equaliser in front of the amplifier ("PreEQ").
class FxPreEQ final : public PrePostEQ {
public:
    FxPreEQ() = default;
};
