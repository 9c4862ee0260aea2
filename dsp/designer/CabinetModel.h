#pragma once

#include <array>
#include <cstdint>

#include "dsp/framework/CabSim.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FiltOnePole.h"
#include "dsp/framework/FloatBuffer.h"
#include "dsp/framework/MicSim.h"

// The indices of the parameters both cabinet stages share.
struct CabinetParameters {
    static constexpr int32_t kCabinet = 0;
    static constexpr int32_t kMic = 1;
    static constexpr int32_t kGain = 2;
    static constexpr int32_t kPositionX = 3;
    static constexpr int32_t kPositionY = 4;
    static constexpr int32_t kBlend = 5;
};

// The cabinet model the cabinet stages of a designed amplifier share: the
// cabinet (a stored response played by the owner's CabSim, or one of six
// fixed cascades of eight biquads voiced as speaker cabinets), a microphone,
// a brightness blend through a fixed −6 dB high shelf, an output gain and a
// two-dimensional microphone position. The position is two peaks, at 6 kHz
// (the cone's centre is bright) and at 110 Hz (the proximity bump), whose
// gains fall with the distance from the centre of the speaker.
//
// A plain value block: its owner designs it in prepare and applies its
// parameters on the audio thread (the stage frame's hand-over), then runs
// process once per block of at most 4096 samples.
class CabinetModel {
public:
    static constexpr int kFilters = 8;
    static constexpr int kFilterSets = 6;
    static constexpr int kSlotCount = 49;  // CabSim slots 0..48
    // Microphones (MicSim models) of the microphone parameter.
    static constexpr int kMicSm57 = 6;
    static constexpr int kMicC414 = 1;
    // The per-block smoothing coefficient of the gain and the blend.
    static constexpr float kSmoothing = 0.05f;
    // The level of a stored cabinet response (the responses are levelled hot).
    static constexpr float kSlotLevel = 0.2f;

    // What a cabinet code (parameter 0) selects. Codes compare exactly as
    // single-precision values: presets and the page's cabinet picture store them.
    struct Code {
        enum class Kind { none, slot, filterSet, other };
        Kind kind = Kind::other;
        int slot = 0;       // CabSim slot (kind slot; 0 otherwise)
        int filterSet = 0;  // 0..5 for sets A..F (kind filterSet)
    };
    static Code codeOf(float v) noexcept;

    CabinetModel();

    // The per-rate designs: the two position peaks' terms and the brightness
    // shelf. The owner then applies its parameters again.
    void prepare() noexcept;

    // Code 0 and the slot codes: mode 1.0 with level 1.0 or 0.2; filter sets:
    // mode 0.0, level 1.0 and that cascade. Any other value changes nothing here.
    void applyCode(const Code& code) noexcept;
    // Parameters 1 to 5 (CabinetParameters): the microphone (exactly 0, NaN
    // as 0, is the SM57, anything else the C 414B), the gain, the position
    // (from both stored values, X and Y) and the blend. Other indices change nothing.
    void applyParameter(int32_t index, float v, float positionX, float positionY);

    // One block, in → out (distinct or the same): the cabinet (mode 1.0: the
    // cabinet's response when one is given, else a copy; mode 0.0: the
    // cascade), the microphone, the brightness blend with level and gain,
    // and the position peaks. n is 1..4096.
    void process(const float* in, float* out, int n, CabSim* cabinet) noexcept;

    // The blocks, in chain order.
    FloatBuffer scratch;  // the shelved copy, reserved for 4096
    FiltOnePole gainSmoother;
    FiltOnePole blendSmoother;
    std::array<FiltBiQuad, kFilters> filters;  // filter 1 is filters[0]
    MicSim mic;
    FiltBiQuad brightness;
    FiltBiQuad highPosition;  // 6000 Hz, Q 1.5
    FiltBiQuad lowPosition;   // 110 Hz, Q 1.0

    float mode = 1.0f;  // 1.0: response (or copy); 0.0: filter cascade
    float level = 1.0f;
    float gainTarget = 1.0f;
    float blendTarget = 1.0f;
    float highPositionDb = 0.0f;
    float lowPositionDb = 0.0f;

private:
    void designFilterSet(int set) noexcept;
};
