#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/IFxCommon.h"
#include "tests/support/EffectRig.h"

// What the compressor tests share: the six ids, and switching an instance on
// so that its chain sees the very next sample.
namespace zorv::test::comp {

inline const std::vector<std::string> kCompressorIds = {"Compressor", "VESK.RedComp",  "VESK.Compressor",
                                                        "BlueComp",   "VESK.BlueComp", "VESK.KeeleyComp"};

inline std::unique_ptr<IFxCommon> make(const std::string& id) { return DSPLib::createFxById(id); }

// Switches a new instance on through one block of silence exactly as long as
// the switch ramp: the chain has not run yet, and runs from the next sample
// on (with the 3 ms fade-in on its input and output).
inline void switchOnNow(IFxCommon& fx, float rate) {
    fx.setEnabled(true);
    renderMono(fx, std::vector<float>(static_cast<size_t>(std::floor(rate * 0.003f)), 0.0f));
}

inline double dB(double gain) { return 20.0 * std::log10(gain); }

// One float meter reading as the page asks for it; NaN when refused.
inline float readMeter(IFxCommon& fx, int32_t index) {
    uint8_t bytes[sizeof(float)] = {};
    if (!fx.getMeterValue(index, bytes, static_cast<int32_t>(sizeof bytes)))
        return std::numeric_limits<float>::quiet_NaN();
    float value = 0.0f;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace zorv::test::comp
