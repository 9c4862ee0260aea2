#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/designer/CabinetModel.h"
#include "dsp/designer/DesignerStage.h"
#include "dsp/designer/ResponseHandover.h"
#include "dsp/framework/FiltBiQuad.h"
#include "dsp/framework/FloatBuffer.h"

// A cabinet stage that combines the cabinet model of "zorv.cab" (without its
// stored responses: mode 1.0 plays no cabinet) with an impulse response handed
// to it as data, then a three-band tone control, a low and a high cut and two
// blends. A mono stage, registered as "zorv.CabAMCombine".
//
// Two routes: the cabinet model first and the response after it, or the
// response alone with the cuts and a blend against the input. The response
// comes in and goes out through the data block of kind 0 (32-bit floats in
// the machine's order, sizes in bytes). A new response is built on the
// caller's thread and taken by the audio thread at its next block
// (ResponseHandover), so it plays from there on with an empty history and
// never replaces the convolver the audio thread is running.
class zorvCabAMCombine final : public DesignerStage, public CabinetParameters {
public:
    static constexpr int32_t kParameterCount = 19;
    // The unit impulse a new stage holds: the convolution is the identity.
    static constexpr int kInitialTaps = 512;

    // Parameter indices after the cabinet model's 0 to 5 (CabinetParameters).
    static constexpr int32_t kOutputBlend = 6;
    static constexpr int32_t kOutputLevel = 7;
    static constexpr int32_t kLowShelf = 8;
    static constexpr int32_t kPeak = 9;
    static constexpr int32_t kHighShelf = 10;
    static constexpr int32_t kRoute = 11;
    static constexpr int32_t kResponseBlend = 12;
    static constexpr int32_t kLowCut = 13;
    static constexpr int32_t kHighCut = 15;
    static constexpr int32_t kResponseLevel = 17;
    static constexpr int32_t kReset = 18;

    zorvCabAMCombine();

    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;

    // The response as bytes (kind 0). Caller's thread.
    bool copyIR(int32_t kind, uint8_t* destination, int32_t size) override;
    int32_t getIRLength(int32_t kind) override;
    bool setIR(int32_t kind, const uint8_t* source, int32_t size) override;

    // The blocks, in chain order.
    struct Blocks {
        CabinetModel model;
        FloatBuffer pre;    // the signal before the response (route true) or after its blend
        FloatBuffer route;  // the response's output on the response-alone route
        FiltBiQuad lowCut;  // high-pass, Q 1.0
        bool lowCutOn = false;
        FiltBiQuad highCut;  // low-pass, Q 1.0
        bool highCutOn = false;
        std::array<FiltBiQuad, 3> tone;  // low shelf 150 Hz, peak 2000 Hz, high shelf 5000 Hz
        bool cabinetFirst = true;        // the route flag
        float outputBlend = 0.0f;        // c
        float outputLevel = 1.0f;        // G
        float responseBlend = 0.0f;      // b
        float responseLevel = 1.0f;      // L
    };
    // Read-only view for measurement and tests (audio-thread state).
    const Blocks& blocks() const noexcept { return blocks_; }
    // The convolver the audio thread plays (audio-thread state).
    const IrBuffer& activeResponse() noexcept { return response_.active(0); }

protected:
    void apply(int32_t index, float value) override;

private:
    static constexpr int32_t kResponseKind = 0;

    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    ResponseHandover<1> response_;
    // The response as last set, for copy-out: caller's side only, never read
    // by the audio thread.
    std::vector<float> store_;
};
