#pragma once

#include "dsp/pedals/dynamics/HumReducer.h"

// The processor's fixed hum block ("zorv.humReduction"): the comb at 60 Hz
// mains, one amount control. Mono; texts and names are the defaults.
//
//   0 amount 1.0  weight of the delayed copy, limited to 0..1 at use
//   1 (none) 0    stored and returned; nothing reads it
//
// Stores, then acts. prepare clears the history and sets the 60 Hz period
// again; the amount does not follow the rate. The constructor runs prepare.
class fxHumReduction final : public HumReducer {
public:
    static constexpr float kMainsHz = 60.0f;

    fxHumReduction();

    void setParameter(int32_t index, float value) override;
    void prepare() override;
};
