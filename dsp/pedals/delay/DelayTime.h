#pragma once

#include <string>

// The time rules the delays share: a free time in seconds or a tempo
// division, the sync switch that chooses between them, and the texts of the
// time and the switch.
//
// The delays differ in which side of 0.5 means "synced", and some even test
// the time and its texts with different comparisons (the basic delay syncs
// its time at exactly 0.5 while its texts already read free there), so every
// test is an argument, never a constant. A NaN switch value reads as 0 before
// any comparison.
class DelayTime {
public:
    // When a switch value counts as synced.
    enum class SyncWhen { atOrBelowHalf, belowHalf, atOrAboveHalf, aboveHalf };
    // Free-time labels: "%1.0fms" throughout, or two decimals below 10 ms and
    // one below 100 ms.
    enum class MsLabel { whole, byRange };

    DelayTime(SyncWhen timeSynced, SyncWhen textSynced, MsLabel msLabel) noexcept
        : timeSynced_(timeSynced), textSynced_(textSynced), msLabel_(msLabel) {}

    static bool isSynced(float switchValue, SyncWhen when) noexcept;
    // Whether the time follows the tempo, and whether its texts say so.
    bool timeSynced(float switchValue) const noexcept { return isSynced(switchValue, timeSynced_); }
    bool textSynced(float switchValue) const noexcept { return isSynced(switchValue, textSynced_); }

    // A free time in samples: the seconds in double, the product with the
    // rate rounded to float.
    static float freeSamples(double seconds, float rate) noexcept;
    // The linear free time a + b·v seconds, v limited to 0..1 (NaN as 0).
    static double linearSeconds(float v, double a, double b) noexcept;
    // A tempo division (row int(v·13)) at bpm in samples: the seconds rounded
    // to float first, then multiplied by the rate in float.
    static float syncedSamples(float v, float bpm, float rate) noexcept;

    // The time's text: the division label of the stored time value when the
    // texts read synced, otherwise the target in milliseconds.
    std::wstring label(float timeValue, float switchValue, float targetSamples, float rate) const;
    // "ON" when the texts read synced, else "OFF".
    std::wstring switchText(float switchValue) const;

private:
    SyncWhen timeSynced_;
    SyncWhen textSynced_;
    MsLabel msLabel_;
};
