/*
 * Drives the base class's comb at one fixed mains frequency, so only parameter 0 changes the sound
 * and prepare restores the period.
 */
#include "dsp/pedals/dynamics/fxHumReduction.h"

#include "dsp/framework/ValueLimits.h"

fxHumReduction::fxHumReduction() : HumReducer(1.0f, 0.0f, 1.0f) {
    prepare();
}

void fxHumReduction::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    store(index, v);
    if (index == 0)
        setAmount(limitToUnit(v));
}

void fxHumReduction::prepare() {
    clearHistory();
    setMains(kMainsHz);
}
