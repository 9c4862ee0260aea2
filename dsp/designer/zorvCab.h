#pragma once

#include <cstdint>

#include "dsp/designer/CabinetModel.h"
#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/CabSim.h"

// The cabinet stage that ends a designed amplifier's chain, a mono stage:
// the power-amp signal through a miked speaker cabinet. The cabinet is one of
// the stored responses played by CabSim or one of six fixed filter cascades;
// the microphone, the brightness blend, the output gain and the microphone
// position follow (CabinetModel). Registered as "zorv.cab".
//
// The page reads and writes the six values through the designed-amp node, and
// a pack's cabinet picture follows parameter 0, so the cabinet codes are the
// exact floats presets store.
class zorvCab final : public DesignerStage, public CabinetParameters {
public:
    // Indices as CabinetParameters gives them: cabinet, microphone, gain, position X and Y, blend.
    static constexpr int32_t kParameterCount = 6;

    zorvCab();

    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The blocks, in chain order.
    struct Blocks {
        CabSim cabinet;
        CabinetModel model;
    };
    // Read-only view for measurement and tests.
    const Blocks& blocks() const noexcept { return blocks_; }

protected:
    void apply(int32_t index, float value) override;

private:
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
};
