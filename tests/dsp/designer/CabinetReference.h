#pragma once

// The cabinet model's block steps run by the tests themselves from the
// building blocks, with the per-block glides taken as arrived: what a cabinet
// stage must play once its gain, blend and position have settled.
#include <functional>
#include <vector>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/IFxCommon.h"
#include "dsp/framework/MicSim.h"
#include "tests/support/BiquadCheck.h"
#include "tests/support/EffectRig.h"

namespace zorv::test {

struct CabinetReference {
    // Step 3; the identity unless set.
    std::function<std::vector<float>(const std::vector<float>&)> cabinet;
    int mic = 6;
    float level = 1.0f;
    float gain = 1.0f;
    float blend = 1.0f;  // the blend target: 1.0 direct only, 0.25 mostly shelved
    bool positionPeaks = true;
    float highPositionDb = 0.0f;
    float lowPositionDb = 0.0f;

    std::vector<float> run(const std::vector<float>& x) const {
        std::vector<float> y = cabinet ? cabinet(x) : x;
        const int n = static_cast<int>(y.size());
        MicSim m;
        m.setMic(mic);
        CabFilterBank::process(m, nullptr, y.data(), n);
        FiltBiQuad shelf;
        shelf.setHighShelf(-6.0f, 4500.0f, 4.0f);
        std::vector<float> shelved(y.size());
        shelf.process(y.data(), shelved.data(), n);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = level * ((1.0f - blend) * shelved[i] + blend * gain * y[i]);
        if (positionPeaks) {
            FiltBiQuad high, low;
            high.setPeak(highPositionDb, 6000.0f, 1.5f);
            low.setPeak(lowPositionDb, 110.0f, 1.0f);
            high.process(y.data(), y.data(), n);
            low.process(y.data(), y.data(), n);
        }
        return y;
    }
};

// Runs one silent block, so that the values set so far are applied.
inline void applyNow(IFxCommon& fx) { renderMono(fx, std::vector<float>(16, 0.0f), 16); }

// Switches a stage on and runs `blocks` one-frame blocks of silence, so that
// its once-per-block glides arrive while every filter state stays zero.
inline void settle(IFxCommon& fx, int blocks = 3000) {
    enable(fx);
    renderMono(fx, std::vector<float>(static_cast<size_t>(blocks), 0.0f), 1);
}

}  // namespace zorv::test
