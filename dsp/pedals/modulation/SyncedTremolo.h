#pragma once

#include <cstdint>
#include <string>

#include "dsp/pedals/modulation/TremoloEffect.h"

// The tremolo that can lock to the tempo: depth 0–2 at a fixed mix of 0.6,
// so the level swings between 0.4 and 1.6 of the input at full depth. Free,
// the rate follows the class's own law; synced (switch at 0.5 or more), one
// cycle lasts the tempo division of the rate knob, counted from the top:
// full turn the shortest note, 0 the whole note. Each tempo change applies
// the rate knob again. The texts call the switch on only above 0.5, so at
// exactly 0.5 the rate is synced while the texts read "OFF" and a number.
// Runs channel 0 of its record.
class SyncedTremolo : public TremoloEffect<3> {
public:
    enum Parameter : int32_t { kDepth, kRate, kSync, kParameterCount };

    void processChannels(float** inputs, float** outputs, int32_t frames) override;
    void tempoChanged() override { setParameter(kRate, stored(kRate)); }
    std::wstring getParameterText(int32_t index) override;

    // Processing syncs from 0.5 on (NaN is free); the texts from above 0.5.
    static bool syncs(float x) noexcept { return x >= 0.5f; }
    static bool readsSynced(float x) noexcept { return x > 0.5f; }
    // The synced rate of a rate knob at a tempo: one cycle per division.
    static float syncedRate(float knob, float bpm) noexcept;

protected:
    using FreeRateLaw = float (*)(float knob);
    explicit SyncedTremolo(FreeRateLaw freeRate);

private:
    void applyParameter(int32_t index, float x) override;

    FreeRateLaw freeRate_;
    std::atomic<float> sync_{0.0f};
};

// "VESK.Tremulator": free rate 0.1–5 Hz, linear.
class FxDemeterTremulatorTremolo final : public SyncedTremolo {
public:
    FxDemeterTremulatorTremolo();
};

// "Tremolator": free rate 0.5–6 Hz along the default pot law.
class FxTremoloTremulator final : public SyncedTremolo {
public:
    FxTremoloTremulator();
};
