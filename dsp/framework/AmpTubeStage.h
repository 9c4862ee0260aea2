#pragma once

#include "dsp/framework/AudioNonLinearCurve.h"
#include "dsp/framework/FiltAliasing.h"
#include "dsp/framework/LibCommon.h"

// One tube stage as the amplifier models hold it: its transfer curve and the
// anti-aliasing FIR that follows it at the raised rate. The owner drives both
// through their own operations and reads the drive it stored here.
class AmpTubeStage : public LibCommon {
public:
    void setDrive(float v) noexcept { drive = v; }

    AudioNonLinearCurve curve;
    FiltAliasing antiAlias;
    float drive = 0.0f;
};
