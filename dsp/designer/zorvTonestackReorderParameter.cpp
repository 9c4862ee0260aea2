/*
 * Translates the host's parameter indices into those of the wrapped tone stage through a table of
 * rows. Writing index 0 selects a row from the value, and later reads, writes, texts and the
 * parameter count go through that row. A knob written before its type lands on a parameter of the
 * previous row, so the type has to be set first.
 */
#include "dsp/designer/zorvTonestackReorderParameter.h"

#include <cmath>
#include <memory>


namespace {

using Row = zorvTonestackReorderParameter::Row;

// Row 0: the tone knobs. Rows 1..4: equaliser gains (4, 6, 8, 10) and
// frequencies (5, 7, 11) in the order the panel shows them.
constexpr std::array<Row, 5> kRows{{
    {3, {1, 2, 3, 0, 0, 0}},
    {3, {4, 6, 10, 0, 0, 0}},
    {4, {4, 7, 6, 10, 0, 0}},
    {4, {4, 6, 8, 10, 0, 0}},
    {6, {4, 5, 6, 7, 10, 11}},
}};
// Type 14 picks row 4, where outer index 5 reaches stage parameter 10.
constexpr std::array<int32_t, zorvTonestackReorderParameter::kTypeCount> kRowOfType{0, 0, 0, 0, 0, 0, 0, 0,
                                                                                   0, 3, 2, 0, 1, 1, 4, 0};

}  // namespace

const std::array<Row, 5>& zorvTonestackReorderParameter::rows() noexcept { return kRows; }

const std::array<int32_t, zorvTonestackReorderParameter::kTypeCount>& zorvTonestackReorderParameter::rowOfType() noexcept {
    return kRowOfType;
}

// The base is built before stage_, so inner() can be bound here; the downcast holds because the
// object is created as a zorvTonestack.
zorvTonestackReorderParameter::zorvTonestackReorderParameter()
    : DecoratorFx(std::make_unique<zorvTonestack>()), stage_(static_cast<zorvTonestack&>(inner())) {}

int32_t zorvTonestackReorderParameter::wholeTypeOf(float v) noexcept {
    if (std::isnan(v))
        return 0;
    // Only a value strictly inside (−1, 16) converts: truncation then gives
    // 0..15, and nothing out of an int's range is ever converted.
    const float x = v * 1000.0f + 0.5f;
    if (!(x > -1.0f && x < static_cast<float>(kTypeCount)))
        return -1;
    // Truncation goes toward zero: 0.0096 gives x = 10.1 and type 10, −0.001 gives x = −0.5 and
    // type 0.
    return static_cast<int32_t>(x);
}

int32_t zorvTonestackReorderParameter::innerIndex(int32_t outer) const noexcept {
    const Row& row = kRows[static_cast<std::size_t>(currentRow())];
    // The count test also keeps the zero padding of short rows out of reach; taken as an index, it
    // would address the type.
    if (outer < 1 || outer > row.count)
        return -1;
    return row.inner[static_cast<std::size_t>(outer - 1)];
}

void zorvTonestackReorderParameter::setParameter(int32_t index, float value) {
    if (index == 0) {
        if (const int32_t type = wholeTypeOf(value); type >= 0)
            row_.store(kRowOfType[static_cast<std::size_t>(type)], std::memory_order_relaxed);
        stage_.setParameter(zorvTonestack::kType, value);
        return;
    }
    if (const int32_t inner = innerIndex(index); inner >= 0)
        stage_.setParameter(inner, value);
}

float zorvTonestackReorderParameter::getParameter(int32_t index) {
    if (index == 0)
        return stage_.getParameter(zorvTonestack::kType);
    const int32_t inner = innerIndex(index);
    return inner >= 0 ? stage_.getParameter(inner) : 0.0f;
}

std::wstring zorvTonestackReorderParameter::getParameterText(int32_t index) {
    if (index == 0)
        return stage_.getParameterText(zorvTonestack::kType);
    const int32_t inner = innerIndex(index);
    return inner >= 0 ? stage_.getParameterText(inner) : L"0.0";
}

int32_t zorvTonestackReorderParameter::getNumParameters() {
    // Goes from 4 to 7 when the type changes from 0 to 14.
    return kRows[static_cast<std::size_t>(currentRow())].count + 1;
}
