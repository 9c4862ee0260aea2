#pragma once

#include <string>

#include "dsp/pedals/dynamics/HumReducer.h"

// The hum reducer of the effects list ("VESK.HumReduct"): the comb at 50 or
// 60 Hz mains with an amount of up to 0.6, so the notches reach −7.96 dB and
// the level between them rises by 4.08 dB at full turn. Mono; names are the
// defaults.
//
//   0 mains  1.0  50 Hz below 0.5 (NaN read as 0), else 60 Hz; "50Hz" / "60Hz"
//   1 amount 1.0  0.6·v (v limited to 0..1), in double, stored as float
//
// Stores, then acts. Every set of the mains resets the indices to one period
// apart and keeps the history, so the first period after it subtracts older
// input. prepare clears the history and applies the mains again; the
// constructor runs it.
class fxHumReduct final : public HumReducer {
public:
    static constexpr int32_t kMains = 0;
    static constexpr int32_t kAmount = 1;

    fxHumReduct();

    void setParameter(int32_t index, float value) override;
    std::wstring getParameterText(int32_t index) override;
    void prepare() override;

    static bool isFiftyHertz(float v) noexcept;
};
