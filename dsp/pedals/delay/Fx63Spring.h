#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/framework/FxCommon.h"
#include "dsp/pedals/delay/springrevb.h"

// A three-knob spring reverb on one spring engine with a fixed voicing.
// Registered as "VESK.63Spring". Texts and names are the base defaults.
//
// | knob | role  | engine parameters written (v limited to 0..1)             |
// |------|-------|-----------------------------------------------------------|
// | 0    | level | 0 = 0.2v + 0.2; 1 = 0.25v + 0.5; 16 = 0.2v + 0.6          |
// | 1    | mix   | 5 = the default pot law of v (PotTaper kind 0)            |
// | 2    | tone  | 15 = v                                                    |
//
// setParameter writes the engine, then stores the knob. The constructor runs
// prepare first (where the base constructor would), then resets the engine,
// writes the voicing, knob 0 = 0.288, engine 5 = 0.523514 with knob 1 stored
// 0.712, and engine 15 = 0.602 with knob 2 stored 0.602. prepare (every rate
// change) resets the engine, runs its prepare, writes the voicing again and
// re-applies the three knobs on top. refresh resets the engine.
class Fx63Spring final : public FxCommon {
public:
    static constexpr int32_t kKnobCount = 3;
    // Engine index, raw value; written in this order (engine 5 belongs to knob 1).
    struct VoicingEntry {
        int32_t index;
        float value;
    };
    static constexpr std::array<VoicingEntry, 20> kVoicing = {{
        {0, 0.288f},  {1, 0.5f},    {2, 0.436f},  {3, 0.534f},  {4, 0.0f},    {6, 0.0f},   {7, 0.5f},
        {8, 0.397f},  {9, 0.5f},    {10, 0.644f}, {11, 0.479f}, {12, 0.397f}, {13, 0.6f},  {14, 0.712f},
        {15, 0.6f},   {16, 0.795f}, {17, 0.151f}, {18, 0.808f}, {19, 0.5f},   {20, 0.329f},
    }};

    Fx63Spring();

    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    int32_t getNumParameters() override { return kKnobCount; }
    void refresh() override { engine_.reset(); }
    void prepare() override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }
    void processBlock(const FxBlock& block) override;

    const springrevb& engine() const noexcept { return engine_; }

private:
    void writeVoicing();

    springrevb engine_;
    std::array<std::atomic<float>, kKnobCount> knobs_{};
};
