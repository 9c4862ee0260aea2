#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FxCommon.h"

// A two-channel passive program equaliser of the classic tube kind
// ("VESK.ManleyEQ"). Per channel, in chain order: a low boost and a low cut,
// both shelves at one selectable low frequency (boosting and cutting the same
// corner together gives the famous dip above a bass lift), a high-boost peak
// with its own bandwidth and frequency, and a high-cut shelf. Every shelf has
// the gentle slope argument 0.7 (S = 0.175). A link switch makes channel 2
// follow channel 1. One stereo instance: a one-channel block runs channel 1
// only and leaves channel 2's stages alone. The first three stages filter the
// caller's input in place; the high cut writes the output.
//
// Channel 1 uses index k, channel 2 index k + 9 (knobs limited to 0..1 at use):
//   0 low boost     0.5  low shelf of 16·v dB
//   1 low frequency 0.5  selector: 20, 30, 60, 90, 120 Hz; "%1.0fHz"
//   2 low cut       0.5  low shelf of −20·v dB
//   3 bandwidth     0.5  Q = 1.3·v + 0.7 in double (channel 2: 0.01)
//   4 high boost    0.5  peak of 20·v dB at the high-boost frequency
//   5 boost freq    0.5  selector: 1 … 16 kHz (11 positions); "%1.1fkHz"
//   6 high cut      0.5  high shelf of −21·v dB (the product in double)
//   7 cut freq      0.5  selector: 4, 8, 12, 16, 20 kHz; "%1.0fkHz"
//   8 link          0    above 0.5 linked; "OFF" below 0.5, else "ON"
//
// Selectors take codes position/1000, limited to 0..1 (NaN as 0) and compared
// in double with 0.0005, 0.0015, …; a value past the last threshold picks the
// last position.
//
// setParameter stores, then designs; a selector re-applies its dependent
// gains through setParameter. Switching the link on copies channel 1 to
// channel 2 with mirroring suspended. While linked, a set of any index but 8
// is applied to its partner once, guarded by a flag cleared only around the
// forwarded call (a selector's nested re-applies mirror too). prepare applies
// 0..16 again in index order; the constructor stores the defaults and runs it.
class fxManleyPultecEQ final : public FxCommon {
public:
    enum Parameter : int32_t {
        kLowBoost, kLowFrequency, kLowCut, kBandwidth, kHighBoost, kBoostFrequency, kHighCut, kCutFrequency,
        kLink,
        kChannelStride = 9,
        kParameterCount = 17
    };
    // The four stages of a channel, in chain order.
    enum Stage : int32_t { kLowBoostStage, kLowCutStage, kHighBoostStage, kHighCutStage, kStageCount };

    fxManleyPultecEQ();

    int32_t getNumParameters() override { return kParameterCount; }
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    std::wstring getParameterText(int32_t index) override;
    void refresh() override {}
    void prepare() override;
    void processBlock(const FxBlock& block) override;
    void getNumOutputChannels(int32_t& mode) override { mode = 2; }

    // The frequency a selector (1, 5 or 7, either channel) reads from a value, in Hz.
    static float selectedFrequency(int32_t index, float v) noexcept;

    // Read-only views for tests: a stage of channel 0 or 1.
    const FiltBiQuad& stage(int32_t channel, int32_t stage) const noexcept {
        return channels_[channel == 0 ? 0 : 1].stages[static_cast<size_t>(stage)];
    }
    bool linked() const noexcept { return value(kLink) > 0.5f; }

private:
    struct Channel {
        std::array<FiltBiQuad, kStageCount> stages;
        float lowFrequency = 0.0f;
        float boostFrequency = 0.0f;
        float cutFrequency = 0.0f;
    };

    float value(int32_t index) const noexcept { return values_[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
    void apply(int32_t index, float v);
    void designHighBoost(Channel& c, int32_t base) noexcept;
    void copyChannelOne();
    void processChannel(Channel& c, float* in, float* out, int32_t n) noexcept;

    std::array<std::atomic<float>, kParameterCount> values_{};
    std::array<Channel, 2> channels_;
    // Set after construction; cleared only around a forwarded set and the link copy.
    bool mirrorEnabled_ = true;
};
