/*
 * Gates one channel in three bands with the signal itself as key. setParameter stores a value and
 * apply turns it into detector settings, while prepare runs apply over the stored values once the
 * splits are designed. processChannels only runs the core, so what it plays was set up by these
 * two.
 */
#include "dsp/pedals/dynamics/fxNoisegateBasic.h"

#include <cmath>

#include "dsp/framework/StringFormat.h"

fxNoisegateBasic::fxNoisegateBasic() {
    setParameter(kThreshold, 0.01f);
    setParameter(kAttack, 0.7f);
    setParameter(kRelease, 0.7f);
    setParameter(kMode, 1.0f);
    for (GateDetectorFloor* d : {&gate_.detectHigh, &gate_.detectMid, &gate_.detectLow})
        d->floor = 0.0f;
    // The base constructor cannot reach this prepare: without it the split
    // would have no cutoffs.
    prepare();
}

float fxNoisegateBasic::floorOf(float mode) noexcept {
    const float v = std::isnan(mode) ? 0.0f : mode;
    return v > 0.5f ? 0.0f : kReduceFloor;
}

void fxNoisegateBasic::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    parameters_[static_cast<size_t>(index)] = value;
    apply(index);
}

float fxNoisegateBasic::getParameter(int32_t index) {
    return isParameterIndex(index) ? parameters_[static_cast<size_t>(index)] : 0.0f;
}

std::wstring fxNoisegateBasic::getParameterText(int32_t index) {
    // Asks floorOf instead of testing the value again, so the text and the detectors' floor switch
    // at the same point: 0.5 reads REDUC, 0.51 reads MUTE.
    if (index == kMode)
        return floorOf(parameters_[kMode]) == 0.0f ? L"MUTE" : L"REDUC";
    return FxCommon::getParameterText(index);
}

void fxNoisegateBasic::apply(int32_t index) noexcept {
    const float v = parameters_[static_cast<size_t>(index)];
    switch (index) {
        case kThreshold:
            thresholdLinear_ = gateThreshold(v);
            gate_.setThreshold(thresholdLinear_);
            break;
        case kAttack: {
            const GateSpeeds speeds = gateSpeeds(v, sharedSampleRate());
            gate_.detectHigh.attackCoef = speeds.high;
            gate_.detectMid.attackCoef = speeds.mid;
            gate_.detectLow.attackCoef = speeds.low;
            break;
        }
        case kRelease: {
            // One speed for three bands: at 0.7 they all close at 130 × 0.7 + 15 = 106 Hz, while
            // an attack of 0.7 opens them at 106, 56 and 16 Hz.
            const float high = gateSpeeds(v, sharedSampleRate()).high;
            for (GateDetectorFloor* d : {&gate_.detectHigh, &gate_.detectMid, &gate_.detectLow})
                d->releaseCoef = high;
            break;
        }
        // Only kMode arrives here, because the callers pass valid indices.
        default:
            for (GateDetectorFloor* d : {&gate_.detectHigh, &gate_.detectMid, &gate_.detectLow})
                d->floor = floorOf(v);
            break;
    }
}

void fxNoisegateBasic::prepare() {
    gate_.designSplits();
    for (int32_t index : {kMode, kThreshold, kAttack, kRelease})
        apply(index);
}

void fxNoisegateBasic::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames,
                   [this](const float* in, float* out, int32_t n) { gate_.process(in, out, n, ThreeBandOutput{}); });
}
