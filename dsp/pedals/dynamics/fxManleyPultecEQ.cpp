/*
 * Equalises one or two channels, each through four biquad stages whose designs follow the stored
 * knob values. setParameter is the single way in: it stores the raw value, lets apply redesign the
 * affected stage, and while linked forwards the set to the other channel. Frequency selectors keep
 * their choice in the Channel and then set their dependent gains again, so apply and setParameter
 * call each other. processChannel just runs the finished stages.
 */
#include "dsp/pedals/dynamics/fxManleyPultecEQ.h"

#include <cmath>
#include <span>

#include "dsp/framework/StringFormat.h"
#include "dsp/framework/ValueLimits.h"

namespace {

// The shelves' slope argument: S = 0.175, a gentle shelf.
constexpr float kShelfSlope = 0.7f;
constexpr float kLowBoostDb = 16.0f;
constexpr float kLowCutDb = -20.0f;
constexpr float kHighBoostDb = 20.0f;
constexpr double kHighCutDb = -21.0;

// These tables are indexed by selector position, so reordering or inserting an entry changes what
// stored values mean.
constexpr float kLowFrequencies[] = {20.0f, 30.0f, 60.0f, 90.0f, 120.0f};
constexpr float kBoostFrequencies[] = {1000.0f, 1500.0f, 2000.0f, 3000.0f, 4000.0f, 5000.0f,
                                       8000.0f, 10000.0f, 12000.0f, 14000.0f, 16000.0f};
constexpr float kCutFrequencies[] = {4000.0f, 8000.0f, 12000.0f, 16000.0f, 20000.0f};

// Every parameter starts at 0.5 but the link (off) and channel 2's bandwidth.
constexpr float defaultOf(int32_t index) noexcept {
    if (index == fxManleyPultecEQ::kLink)
        return 0.0f;
    if (index == fxManleyPultecEQ::kBandwidth + fxManleyPultecEQ::kChannelStride)
        return 0.01f;
    return 0.5f;
}

// Position k travels as k/1000: the first threshold (k + 0.5)/1000 above the
// value, compared in double, picks it; past the last one, the last position.
float selectFrom(std::span<const float> positions, float v) noexcept {
    const double x = limitToUnit(v);
    const size_t last = positions.size() - 1;
    // For v = 0.002 the thresholds 0.0005 and 0.0015 are passed and 0.0025 is not, which gives
    // positions[2]. A default of 0.5 lies far past them all and picks the last entry: 120 Hz, 16
    // kHz or 20 kHz.
    for (size_t k = 0; k < last; ++k)
        if (x < (static_cast<double>(k) + 0.5) / 1000.0)
            return positions[k];
    return positions[last];
}

// Maps both channels onto channel 1's numbering, so index 11 becomes 2; the link, 8, stays itself.
int32_t roleOf(int32_t index) noexcept {
    return index < fxManleyPultecEQ::kChannelStride ? index : index - fxManleyPultecEQ::kChannelStride;
}

// 2 and 11 map to each other. The link has no partner (8 would give 17, past the last index), so
// callers must leave it out.
int32_t partnerOf(int32_t index) noexcept {
    return index < fxManleyPultecEQ::kChannelStride ? index + fxManleyPultecEQ::kChannelStride
                                                    : index - fxManleyPultecEQ::kChannelStride;
}

}  // namespace

fxManleyPultecEQ::fxManleyPultecEQ() {
    // All values must be stored before prepare, since applying one parameter reads others: the low
    // frequency sets the low cut again from its stored value.
    for (int32_t i = 0; i < kParameterCount; ++i)
        values_[static_cast<size_t>(i)].store(defaultOf(i), std::memory_order_relaxed);
    prepare();
}

float fxManleyPultecEQ::selectedFrequency(int32_t index, float v) noexcept {
    switch (roleOf(index)) {
        case kLowFrequency:
            return selectFrom(kLowFrequencies, v);
        case kBoostFrequency:
            return selectFrom(kBoostFrequencies, v);
        case kCutFrequency:
            return selectFrom(kCutFrequencies, v);
        // getParameterText asks for a frequency before it looks at the role, so indices that are
        // no selector must be accepted here.
        default:
            return 0.0f;
    }
}

void fxManleyPultecEQ::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    // Stored before apply, because designHighBoost reads its gain and bandwidth from values_ and
    // not from an argument.
    values_[static_cast<size_t>(index)].store(v, std::memory_order_relaxed);
    apply(index, v);
    // Without the flag, a set of 2 would forward to 11, which would forward to 2 again without
    // end.
    if (index != kLink && linked() && mirrorEnabled_) {
        mirrorEnabled_ = false;
        setParameter(partnerOf(index), v);
        mirrorEnabled_ = true;
    }
}

void fxManleyPultecEQ::apply(int32_t index, float v) {
    if (index == kLink) {
        // Each set above 0.5 copies, even if the link was already on, as when prepare applies it
        // again. Switching off leaves channel 2 with the values it has.
        if (v > 0.5f)
            copyChannelOne();
        return;
    }
    const int32_t base = index < kChannelStride ? 0 : kChannelStride;
    Channel& c = channels_[base == 0 ? 0 : 1];
    switch (roleOf(index)) {
        case kLowBoost:
            c.stages[kLowBoostStage].setLowShelf(limitToUnit(v) * kLowBoostDb, c.lowFrequency, kShelfSlope);
            break;
        case kLowFrequency:
            // The new corner must be in place before the two sets below, since both shelves are
            // designed from c.lowFrequency.
            c.lowFrequency = selectedFrequency(index, v);
            setParameter(base + kLowBoost, value(base + kLowBoost));
            setParameter(base + kLowCut, value(base + kLowCut));
            break;
        case kLowCut:
            c.stages[kLowCutStage].setLowShelf(limitToUnit(v) * kLowCutDb, c.lowFrequency, kShelfSlope);
            break;
        case kBandwidth:
        case kHighBoost:
            // The peak takes gain and Q together, so a change of either knob designs it anew from
            // both stored values.
            designHighBoost(c, base);
            break;
        case kBoostFrequency:
            c.boostFrequency = selectedFrequency(index, v);
            setParameter(base + kHighBoost, value(base + kHighBoost));
            break;
        case kHighCut:
            // At 32 kHz the design guard holds 16 and 20 kHz at 0.499·fs; unguarded, this
            // shelf's poles would leave the unit circle.
            c.stages[kHighCutStage].setHighShelf(static_cast<float>(static_cast<double>(limitToUnit(v)) * kHighCutDb),
                                                 c.cutFrequency, kShelfSlope);
            break;
        case kCutFrequency:
            c.cutFrequency = selectedFrequency(index, v);
            setParameter(base + kHighCut, value(base + kHighCut));
            break;
        default:
            break;
    }
}

void fxManleyPultecEQ::designHighBoost(Channel& c, int32_t base) noexcept {
    const float gainDb = limitToUnit(value(base + kHighBoost)) * kHighBoostDb;
    // Q runs from 0.7 to 2.0: bandwidth 0.5 gives 1.35, and channel 2's default 0.01 gives 0.713.
    const float q = static_cast<float>(static_cast<double>(limitToUnit(value(base + kBandwidth))) * 1.3 + 0.7);
    c.stages[kHighBoostStage].setPeak(gainDb, c.boostFrequency, q);
}

// Channel 1's eight values onto channel 2, index 9 first. Mirroring stays
// suspended throughout: a low-frequency copy re-applies channel 2's own low
// cut before its copy arrives, and mirrored back it would overwrite channel 1.
void fxManleyPultecEQ::copyChannelOne() {
    // The earlier state is put back at the end, not simply true, so a copy made while mirroring is
    // suspended does not end that suspension.
    const bool mirror = mirrorEnabled_;
    mirrorEnabled_ = false;
    for (int32_t k = 0; k < kLink; ++k)
        setParameter(k + kChannelStride, value(k));
    mirrorEnabled_ = mirror;
}

float fxManleyPultecEQ::getParameter(int32_t index) {
    return isParameterIndex(index) ? value(index) : 0.0f;
}

std::wstring fxManleyPultecEQ::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = value(index);
    // NaN counts as off, in line with linked(), whose comparison is false for NaN.
    if (index == kLink)
        return (std::isnan(v) ? 0.0f : v) < 0.5f ? L"OFF" : L"ON";
    const double hz = selectedFrequency(index, v);
    switch (roleOf(index)) {
        case kLowFrequency:
            return formatWString(L"%1.0fHz", hz);
        case kBoostFrequency:
            return formatWString(L"%1.1fkHz", hz / 1000.0);
        case kCutFrequency:
            return formatWString(L"%1.0fkHz", hz / 1000.0);
        default:
            return FxCommon::getParameterText(index);
    }
}

void fxManleyPultecEQ::prepare() {
    // Index order leaves each stage right in the end: low boost is first designed with the corner
    // held so far (0 on construction), then index 1 selects the frequency and designs both low
    // shelves again. The later selectors also follow the gains they affect.
    for (int32_t i = 0; i < kParameterCount; ++i)
        setParameter(i, getParameter(i));
}

void fxManleyPultecEQ::processBlock(const FxBlock& block) {
    const int32_t channels = block.channels;
    runProcessBlock(block, [this, channels](float** in, float** out, int32_t n) {
        processChannel(channels_[0], in[0], out[0], n);
        if (channels >= 2)
            processChannel(channels_[1], in[1], out[1], n);
    });
}

void fxManleyPultecEQ::processChannel(Channel& c, float* in, float* out, int32_t n) noexcept {
    auto& s = c.stages;
    // Has to finish the whole run first: the high cut then reads the filtered signal from the same
    // input buffer.
    processBiquadCascade<3>({&s[kLowBoostStage], &s[kLowCutStage], &s[kHighBoostStage]}, in, in, n);
    s[kHighCutStage].process(in, out, n);
}
