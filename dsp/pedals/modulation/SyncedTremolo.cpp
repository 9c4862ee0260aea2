/*
 * Maps the depth, rate and sync knobs onto the shared tremolo core. The rate knob goes through
 * either the free law given at construction or the tempo division table, as the stored sync value
 * decides. The two concrete classes differ only in that free law.
 */
#include "dsp/pedals/modulation/SyncedTremolo.h"

#include "dsp/framework/DelayBPM.h"
#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/pedals/modulation/LfoCycle.h"

namespace {

// Depth 1.2, rate knob 0.4, free.
constexpr float kDefaults[SyncedTremolo::kParameterCount] = {0.6f, 0.4f, 0.0f};

float linearRate(float knob) noexcept { return static_cast<float>(0.1 + 4.9 * static_cast<double>(limitToUnit(knob))); }
float taperedRate(float knob) noexcept {
    return static_cast<float>(0.5 + 5.5 * static_cast<double>(PotTaper::law(0, knob)));
}

}  // namespace

// freeRate_ is set before construct runs, because applying the default rate already calls it.
SyncedTremolo::SyncedTremolo(FreeRateLaw freeRate) : TremoloEffect<3>(kParameterCount, 0.6f, 1.0f), freeRate_(freeRate) {
    construct(kDefaults);
}

FxDemeterTremulatorTremolo::FxDemeterTremulatorTremolo() : SyncedTremolo(linearRate) {}
FxTremoloTremulator::FxTremoloTremulator() : SyncedTremolo(taperedRate) {}

float SyncedTremolo::syncedRate(float knob, float bpm) noexcept {
    // The table runs from the shortest note down: the knob counts from the top.
    return divisionRate(1.0f - limitToUnit(knob), bpm);
}

void SyncedTremolo::applyParameter(int32_t index, float x) {
    switch (index) {
        case kDepth:
            setDepthTarget(2.0f * limitToUnit(x));
            break;
        case kRate:
            // The tempo is sampled here; tempoChanged sends the stored knob through this case
            // again to follow a new one.
            setRateTarget(syncs(sync_.load(std::memory_order_relaxed)) ? syncedRate(x, getTempo()) : freeRate_(x));
            break;
        case kSync:
            sync_.store(x, std::memory_order_relaxed);
            // The switch is stored first because the rate case reads it; in the other order the
            // rate would be worked out for the previous mode.
            setParameter(kRate, stored(kRate));
            break;
        default:
            break;
    }
}

std::wstring SyncedTremolo::getParameterText(int32_t index) {
    const bool synced = readsSynced(getParameter(kSync));
    if (index == kSync)
        return synced ? L"ON" : L"OFF";
    // While synced the knob selects a note, so its name is shown, with the knob reversed just as
    // syncedRate reverses it.
    if (index == kRate && synced)
        return DelayBPM::divisionName(1.0f - limitToUnit(getParameter(kRate)));
    return TremoloEffect<3>::getParameterText(index);
}

void SyncedTremolo::processChannels(float** inputs, float** outputs, int32_t frames) {
    // The null second input makes run skip channel 1.
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { run<false>(in, out, nullptr, nullptr, n); });
}
