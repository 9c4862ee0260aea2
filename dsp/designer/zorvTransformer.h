#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "dsp/designer/DesignerStage.h"
#include "dsp/framework/FiltBiQuad.h"

// The rectifier and output transformer of a designed amplifier, a mono stage.
//
// Rectifier sag: an envelope follower (attack and release times) drives a
// gain computer. A solid-state rectifier holds the supply until the envelope
// passes the threshold and then sags as a compressor of the given ratio,
// g = (e / T)^(1/R − 1). A tube rectifier sags softly: linear in the envelope
// above the threshold, g = (min(e, 1) − T)·(1/R − 1) + 1, entered through a
// quadratic knee of width K around T (g and its slope continuous), and
// already below T: a GZ 34 (+3 dB on the threshold, knee 1.0) or a 5Y3GT
// (−3 dB, knee 0.707, sagging earlier and more gradually).
//
// Make-up: the gain lost at full level is given back, make-up = 1 / g(e = 1)
// of the branch in force from the threshold, ratio and knee targets (for the
// solid-state branch T^(1/R − 1) when T < 1). It is computed where the
// parameters are applied and glides 10 % per sample; the output and input
// gains and the threshold glide 1 % per sample, so the stage plays alike at
// any block length.
//
// Transformer colour: a peak and a high shelf after the block, by type
// (American, British, Fat Style).
//
// Meter kind 0: the last sample's sag gain, one float. Registered as
// "zorv.transformer".
class zorvTransformer final : public DesignerStage {
public:
    static constexpr int32_t kParameterCount = 9;

    // Parameter indices.
    static constexpr int32_t kRectifierType = 0;
    static constexpr int32_t kRectifierTube = 1;
    static constexpr int32_t kOutputLevel = 2;
    static constexpr int32_t kSagDepth = 3;
    static constexpr int32_t kAttack = 4;
    static constexpr int32_t kRelease = 5;
    static constexpr int32_t kThreshold = 6;
    static constexpr int32_t kInputLevel = 7;
    static constexpr int32_t kTransformerType = 8;

    static constexpr int kAmerican = 0;
    static constexpr int kBritish = 1;
    static constexpr int kFatStyle = 2;

    // The smallest envelope: the gain computer never divides by zero.
    static constexpr float kEnvelopeFloor = 0.00001f;

    zorvTransformer();

    std::wstring getParameterText(int32_t index) override;
    void prepare() override;
    void processChannels(float** inputs, float** outputs, int32_t frames) override;
    int32_t getMeterKind(int32_t kind) override;
    bool getMeterValue(int32_t kind, uint8_t* destination, int32_t size) override;

    // The applied targets and the running state.
    struct Blocks {
        bool solidState = true;
        float rectifierOffsetDb = 0.0f;
        float knee = 0.7f;
        float thresholdDb = -15.5f;
        float thresholdTarget = 1.0f;
        float ratio = 1.0f;
        float attackTime = 0.0f, releaseTime = 0.0f;  // seconds
        float attack = 1.0f, release = 0.0f;          // per-sample coefficients
        float outputTarget = 1.0f, inputTarget = 1.0f;
        float makeupTarget = 1.0f;
        int transformerType = kAmerican;
        // Running state.
        float outputGain = 1.0f, inputGain = 1.0f, threshold = 1.0f, makeup = 1.0f;
        float envelope = 0.0f;
        FiltBiQuad peak;
        FiltBiQuad shelf;
    };

    const Blocks& blocks() const noexcept { return blocks_; }

    // The sag gain of the solid-state and the tube branch at envelope e.
    static float solidStateGain(float e, float threshold, float ratio) noexcept;
    static float tubeGain(float e, float threshold, float ratio, float knee) noexcept;

    // The parameter laws, knobs limited to 0..1.
    static float levelDb(float v) noexcept;       // output and input level: 24v − 12
    static float ratioOf(float v) noexcept;       // 10^(1.5·law(0, v))
    static float attackTimeOf(float v) noexcept;  // seconds
    static float releaseTimeOf(float v) noexcept;
    static float thresholdDbOf(float v, float offsetDb) noexcept;
    // The type of a code: exactly 0 American, exactly 0.001 British, else Fat Style.
    static int transformerTypeOf(float v) noexcept;

protected:
    void apply(int32_t index, float value) override;

private:
    void applyRectifierTube(float v) noexcept;
    void applyThreshold(float v) noexcept;
    void recomputeMakeup() noexcept;
    // The rectifier offset that the stored rectifier values give.
    float rectifierOffsetFor() noexcept;
    void processChain(const float* in, float* out, int32_t n) noexcept;

    Blocks blocks_;
    // The last sample's sag gain, written by the audio thread.
    std::atomic<float> meterGain_{1.0f};
};
