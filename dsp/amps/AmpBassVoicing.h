#pragma once

#include "dsp/framework/FiltBiQuad.h"

// The speaker voicing behind a bass-minded power stage: a +6.5 dB lift at
// 100 Hz for weight, a broad −2.5 dB dip at 500 Hz against boxiness and a
// +3.5 dB shelf from 2.5 kHz for string definition. The power-amp model runs
// it after its sag, in this order, as one group of fixed sections.
inline void designBassPostVoicing(FiltBiQuad& lowPeak, FiltBiQuad& midDip, FiltBiQuad& highShelf) {
    lowPeak.setPeak(6.5f, 100.0f, 1.0f);
    midDip.setPeak(-2.5f, 500.0f, 0.7f);
    highShelf.setHighShelf(3.5f, 2500.0f, 2.0f);
}
