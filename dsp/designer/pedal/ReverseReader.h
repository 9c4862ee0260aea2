#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dsp/pedals/delay/DelayLine.h"

// The backward reader of the reverse delays: it plays one or two delay lines
// (sharing one write position) backwards in segments. A segment starts when
// the backward index meets the trigger point one delay behind the writer; it
// begins at the newest sample, and is crossfaded in over the fade ramp of the
// effect base while the old segment fades out.
//
// Per sample the owner puts the newest sample at the write position
// (DelayLine::put), calls step(), then advances the lines. The trigger is the
// write position minus the delay, the delay held by the line's read bound, so
// the trigger always lies inside the line.
//
// The backward index and the trigger approach each other by two positions per
// sample. With g the whole number of samples between writer and trigger, an
// odd g gives segments of (g − 1)/2 samples; with an even g the two pass
// without meeting and the next segment starts only after a lap of the line.
// At the end of a crossfade the reader continues one below the new segment's
// last index, so one sample is skipped at every segment change.
//
// Crossfade shape s weighs each ramp value r by (1 − s + s·r)·r: 0 gives the
// plain sum of the two ramps (their sum is (L − 1)/L throughout), 1 the
// squares (about half way down in the middle of the fade).
class ReverseReader {
public:
    struct Crossfade {
        bool active = false;
        int32_t fadeIn = 0;    // index into the ramp of the new segment
        int32_t fadeOut = 0;   // index into the ramp of the old segment
        int32_t newIndex = 0;  // the new segment's backward index
    };
    // The base's fade ramp: table[k] = k / length.
    struct Ramp {
        const float* table = nullptr;
        int32_t length = 0;
    };

    // One sample of each line, read backwards; out[c] from lines[c].
    template <std::size_t C>
    void step(const std::array<const DelayLine*, C>& lines, float delay, float shape, const Ramp& ramp,
              std::array<float, C>& out) noexcept {
        const DelayLine& first = *lines[0];
        const int32_t length = first.capacity();
        const int32_t write = first.writePosition();
        int32_t trigger = static_cast<int32_t>(std::floor(static_cast<float>(write) - first.limitRead(delay)));
        if (trigger < 0)
            trigger += length;
        if (index_ == trigger) {
            if (ramp.length > 0)
                fade_ = Crossfade{true, 0, ramp.length - 1, write};
            else
                index_ = write;  // no ramp to fade on: the new segment starts at once
        }
        // A crossfade never runs past the ramp it is read from.
        if (fade_.active && fade_.fadeIn >= ramp.length)
            finishCrossfade();
        if (fade_.active) {
            const float a = ramp.table[fade_.fadeIn];
            const float b = ramp.table[fade_.fadeOut];
            const float gainIn = (1.0f - shape + shape * a) * a;
            const float gainOut = (1.0f - shape + shape * b) * b;
            for (std::size_t c = 0; c < C; ++c)
                out[c] = gainIn * lines[c]->at(fade_.newIndex) + gainOut * lines[c]->at(index_);
            ++fade_.fadeIn;
            --fade_.fadeOut;
            if (--fade_.newIndex < 0)
                fade_.newIndex = length - 1;
            if (fade_.fadeOut < 0)
                finishCrossfade();
        } else {
            for (std::size_t c = 0; c < C; ++c)
                out[c] = lines[c]->at(index_);
        }
        if (--index_ < 0)
            index_ = length - 1;
    }

    // Backward index 0 and no crossfade (a rate change: the ramp is rebuilt).
    void rewind() noexcept {
        index_ = 0;
        fade_.active = false;
    }

    int32_t backwardIndex() const noexcept { return index_; }
    const Crossfade& crossfade() const noexcept { return fade_; }

    // For tests: a state to start from.
    void setState(int32_t backwardIndex, const Crossfade& fade) noexcept {
        index_ = backwardIndex;
        fade_ = fade;
    }

private:
    void finishCrossfade() noexcept {
        fade_.active = false;
        index_ = fade_.newIndex;
    }

    int32_t index_ = 0;  // r: the backward index of the segment playing
    Crossfade fade_;
};
