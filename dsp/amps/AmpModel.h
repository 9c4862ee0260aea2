#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>

#include "dsp/framework/FxCommon.h"
#include "dsp/framework/FxLimits.h"

// One row of a model's parameter table: the word the page shows and the
// value a new instance starts from. A null name reads as "Knob".
struct AmpParameter {
    const wchar_t* name;
    float defaultValue;
};

// The frame every fixed amplifier model shares: a mono FxCommon effect with
// a fixed number of knobs (3 to 8), their stored values and cached names, the
// construction order, and the block driver that runs the model's chain on
// channel 0.
//
// Values are stored exactly as given (presets and automation read back what
// they wrote); a model limits a value where it indexes a table or becomes a
// gain. An index outside 0..N−1 is ignored on set, reads 0, shows "0.0" and is
// named "Knob".
class AmpModel : public FxCommon {
public:
    static constexpr int32_t kMinParameters = 3;
    static constexpr int32_t kMaxParameters = 8;

    void setParameter(int32_t index, float value) final;
    float getParameter(int32_t index) final;
    int32_t getNumParameters() final { return count_; }
    void refresh() final {}
    std::wstring getParameterName(int32_t index) final;

    // Binds the model's chain and runs it through the common driver on one
    // channel, in chunks of at most kMaxFxFrames. Allocates nothing.
    void processChannels(float** inputs, float** outputs, int32_t frames) final;

    float defaultValue(int32_t index) const noexcept;
    float outputGain() const noexcept { return outputGain_; }

protected:
    template <std::size_t N>
    explicit AmpModel(const std::array<AmpParameter, N>& table) : AmpModel(std::span<const AmpParameter>(table)) {
        static_assert(N >= kMinParameters && N <= kMaxParameters, "an amplifier has 3 to 8 knobs");
    }

    // The construction order of every model, called at the end of the model's
    // constructor (its blocks are built by then): the fixed tube curves, the
    // master taper kind, the model's prepare with every parameter still 0, the
    // defaults in the model's order (parameters not listed stay 0), and last
    // the output gain.
    void construct(std::span<const int32_t> defaultOrder, float outputGain);

    // Applies the stored parameters again in the model's order, the last step
    // of every prepare.
    void reapply(std::span<const int32_t> order);

    // The construction steps a model fills in.
    virtual void fixTubeCurves() {}
    virtual void fixTaperKind() {}
    // Updates the block that parameter index drives from its stored value.
    virtual void applyParameter(int32_t index, float value) = 0;
    // One chunk of at most kMaxFxFrames: the first step reads in and writes
    // out, every later step works in place.
    virtual void processChain(const float* in, float* out, int32_t n) noexcept = 0;

    // The last step of every chain.
    void applyOutputGain(float* out, int32_t n) const noexcept {
        const float g = outputGain_;
        for (int32_t i = 0; i < n; ++i)
            out[i] *= g;
    }

    float value(int32_t index) const noexcept { return values_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed); }

private:
    explicit AmpModel(std::span<const AmpParameter> table);

    int32_t count_;
    // Written by the caller's thread, read by prepare and the page.
    std::array<std::atomic<float>, kMaxParameters> values_{};
    std::array<float, kMaxParameters> defaults_{};
    std::array<std::wstring, kMaxParameters> names_;
    float outputGain_ = 1.0f;
};

// Switch comparisons. Models differ on exactly 0.5 (on in some, off in the
// bass models), so each states its own; NaN is off in both.
inline bool switchOnAtOrAbove(float v, float threshold) noexcept { return v >= threshold; }
inline bool switchOnAbove(float v, float threshold) noexcept { return v > threshold; }
