#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "dsp/designer/zorvTonestack.h"
#include "dsp/framework/DecoratorFx.h"

// The tone stack as the host sees it ("zorv.tonestack"): it owns a
// zorvTonestack and shows only the knobs the selected type uses. Outer
// parameter 0 is the type; outer 1..count map through the type's row to the
// stage's parameters (the three tone knobs, or some of the equaliser's gains
// and frequencies). The row follows the nearest whole type, a rule of its
// own: it can differ from the stage's exact type values (0.0144 shows the
// equaliser knobs of type 14 while the stage plays the Bassman circuit).
// Every other operation goes to the stage unchanged.
class zorvTonestackReorderParameter final : public DSPLib::DecoratorFx {
public:
    static constexpr int32_t kTypeCount = 16;
    static constexpr int32_t kMaxRowKnobs = 6;

    // The knobs a row exposes: their count and the stage's parameter of each.
    struct Row {
        int32_t count;
        std::array<int32_t, kMaxRowKnobs> inner;
    };
    static const std::array<Row, 5>& rows() noexcept;
    // The row of each whole type 0..15.
    static const std::array<int32_t, kTypeCount>& rowOfType() noexcept;

    zorvTonestackReorderParameter();

    // Outer 0 picks the row of int(v·1000 + 0.5) when that is a type 0..15
    // (the row stays otherwise) and passes v to the stage as given. Outer
    // 1..count go to the stage's parameter of the current row; any other
    // index is refused: a set is ignored, a get reads 0, its text is "0.0".
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    // The row's count + 1 (the type).
    int32_t getNumParameters() override;

    int32_t currentRow() const noexcept { return row_.load(std::memory_order_relaxed); }
    // The stage's parameter behind an outer index 1..count, or −1.
    int32_t innerIndex(int32_t outer) const noexcept;
    // The whole type of a type value: int(v·1000 + 0.5) in float when that
    // lies in 0..15 (NaN as 0), else −1.
    static int32_t wholeTypeOf(float v) noexcept;

    zorvTonestack& stage() const noexcept { return stage_; }

private:
    zorvTonestack& stage_;
    // The message thread changes it; a relaxed atomic keeps other readers clean.
    std::atomic<int32_t> row_{0};
};
