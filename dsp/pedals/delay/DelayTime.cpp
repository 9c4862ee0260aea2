/*
 * Turns a delay's time value and sync switch into a length in samples and into display text. A
 * caller tests the switch, asks for the tempo division or the free seconds, and later passes the
 * resulting target back for its label. Only the choices made at construction are held as state.
 */
#include "dsp/pedals/delay/DelayTime.h"

#include <cmath>

#include "dsp/framework/DelayBPM.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

bool DelayTime::isSynced(float switchValue, SyncWhen when) noexcept {
    // With NaN read as 0, the two lower-half rules answer synced and the two upper-half rules
    // answer free.
    const float v = std::isnan(switchValue) ? 0.0f : switchValue;
    switch (when) {
        case SyncWhen::atOrBelowHalf:
            return !(v > 0.5f);
        case SyncWhen::belowHalf:
            return v < 0.5f;
        case SyncWhen::atOrAboveHalf:
            return v >= 0.5f;
        case SyncWhen::aboveHalf:
            return v > 0.5f;
    }
    return false;
}

float DelayTime::freeSamples(double seconds, float rate) noexcept {
    return static_cast<float>(seconds * static_cast<double>(rate));
}

double DelayTime::linearSeconds(float v, double a, double b) noexcept {
    return a + b * static_cast<double>(limitToUnit(v));
}

float DelayTime::syncedSamples(float v, float bpm, float rate) noexcept {
    return DelayBPM::divisionSeconds(v, bpm) * rate;
}

std::wstring DelayTime::label(float timeValue, float switchValue, float targetSamples, float rate) const {
    if (textSynced(switchValue))
        return DelayBPM::divisionName(timeValue);
    // A zero, negative or NaN rate gives 0 ms instead of being divided by. At 44100 Hz, 2205
    // samples are 50 ms, printed as 50.0ms by byRange and 50ms by whole.
    const float ms = rate > 0.0f ? targetSamples / rate * 1000.0f : 0.0f;
    const double shown = static_cast<double>(ms);
    if (msLabel_ == MsLabel::byRange) {
        if (ms < 10.0f)
            return formatWString(L"%1.2fms", shown);
        if (ms < 100.0f)
            return formatWString(L"%1.1fms", shown);
    }
    return formatWString(L"%1.0fms", shown);
}

std::wstring DelayTime::switchText(float switchValue) const { return textSynced(switchValue) ? L"ON" : L"OFF"; }
