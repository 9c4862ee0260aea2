/*
 * Feeds one mono SoundTouch stream and keeps its pitch and set-up in step with this object. Each
 * pitch request is reduced to whole cents and compared with the last accepted one before the
 * library is called. The last call is stored, so warmUp can borrow the same stream for its own
 * pitches and then put the old one back. Until configure succeeds the rate is 0, and process and
 * warmUp return at once.
 */
#include "dsp/framework/PitchVoice.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The pitch rounded to whole cents and held inside the voice's range; false
// for a value that is not finite.
bool toCents(double value, double centsPerUnit, int32_t& cents) noexcept {
    // A huge finite value can overflow to infinity in this product, so the product is tested, not
    // the argument; such a request is ignored, not limited.
    const double c = value * centsPerUnit;
    if (!std::isfinite(c))
        return false;
    // Limiting before rounding keeps the integer conversion in range: 5 octaves are 6000 cents and
    // become 4800.
    const double limited = std::clamp(c, -static_cast<double>(PitchVoice::kCentsLimit),
                                      static_cast<double>(PitchVoice::kCentsLimit));
    cents = static_cast<int32_t>(std::lround(limited));
    return true;
}

int libraryId(PitchVoice::Setting which) noexcept {
    switch (which) {
        case PitchVoice::Setting::antiAliasFilter:
            return SETTING_USE_AA_FILTER;
        case PitchVoice::Setting::quickSeek:
            return SETTING_USE_QUICKSEEK;
        case PitchVoice::Setting::sequenceMs:
            return SETTING_SEQUENCE_MS;
        case PitchVoice::Setting::seekWindowMs:
            return SETTING_SEEKWINDOW_MS;
        case PitchVoice::Setting::overlapMs:
            return SETTING_OVERLAP_MS;
    }
    return SETTING_USE_AA_FILTER;
}

}  // namespace

PitchVoice::PitchVoice() : touch_(std::make_unique<soundtouch::SoundTouch>()) {}

PitchVoice::~PitchVoice() = default;

bool PitchVoice::configure(double sampleRate, int sequenceMs, int seekWindowMs, int overlapMs) {
    // Tested before anything is stored, so a refused rate leaves the earlier lengths and rate
    // untouched.
    if (!std::isfinite(sampleRate) || sampleRate < kMinimumRate)
        return false;
    sequenceMs_ = sequenceMs;
    seekWindowMs_ = seekWindowMs;
    overlapMs_ = overlapMs;
    // Truncated, as the library takes whole hertz (a rate is far below 2^31).
    applySetup(static_cast<int32_t>(std::min(sampleRate, 1.0e9)));
    return true;
}

// Overwrites rate_ but makes no pitch call, so a caller that has changed the pitch must restore it
// separately.
void PitchVoice::applySetup(int32_t rate) {
    touch_->setSetting(SETTING_USE_AA_FILTER, 1);
    touch_->setSetting(SETTING_USE_QUICKSEEK, 1);
    touch_->setSetting(SETTING_SEQUENCE_MS, sequenceMs_);
    touch_->setSetting(SETTING_SEEKWINDOW_MS, seekWindowMs_);
    touch_->setSetting(SETTING_OVERLAP_MS, overlapMs_);
    touch_->setSampleRate(static_cast<uint>(rate));
    touch_->setChannels(1);
    touch_->setRate(1.0);
    rate_ = rate;
}

void PitchVoice::setPitchOctaves(double octaves) { setPitch(PitchCall::octaves, octaves, 1200.0); }

void PitchVoice::setPitchSemiTones(double semitones) { setPitch(PitchCall::semitones, semitones, 100.0); }

void PitchVoice::setPitch(PitchCall kind, double value, double centsPerUnit) {
    int32_t cents = 0;
    // cents_ starts at 0, so without pitchSet_ a first request for pitch 0 would count as
    // unchanged and never reach the library.
    if (!toCents(value, centsPerUnit, cents) || (pitchSet_ && cents == cents_))
        return;
    cents_ = cents;
    // The library gets the rounded pitch: 0.5004 octaves are 600.48 cents, kept as 600 and passed
    // on as 0.5.
    callLibrary(kind, static_cast<double>(cents) / centsPerUnit);
}

void PitchVoice::callLibrary(PitchCall kind, double value) {
    lastCall_ = kind;
    lastValue_ = value;
    pitchSet_ = true;
    if (kind == PitchCall::octaves)
        touch_->setPitchOctaves(value);
    else
        touch_->setPitchSemiTones(value);  // the double overload
}

// With no pitch set yet this repeats the initial 0 semitones, which undoes the warm-up pitch.
void PitchVoice::restorePitch() {
    if (lastCall_ == PitchCall::octaves)
        touch_->setPitchOctaves(lastValue_);
    else
        touch_->setPitchSemiTones(lastValue_);
}

int32_t PitchVoice::process(const float* in, float* out, int32_t n) noexcept {
    if (!isConfigured() || n <= 0)
        return 0;
    // The library copies the input first, so out may be in.
    touch_->putSamples(in, static_cast<uint>(n));
    return static_cast<int32_t>(touch_->receiveSamples(out, static_cast<uint>(n)));
}

void PitchVoice::clear() noexcept { touch_->clear(); }

void PitchVoice::warmUp(double lowestOctaves, double highestOctaves) {
    if (!isConfigured())
        return;
    // Saved first because applySetup replaces rate_ with the warm-up rate.
    const int32_t rate = rate_;
    applySetup(std::max(rate, static_cast<int32_t>(kWarmUpRate)));
    const std::vector<float> silence(static_cast<size_t>(kWarmUpFrames), 0.0f);
    std::vector<float> drained(static_cast<size_t>(kWarmUpFrames));
    const double pitches[] = {lowestOctaves, highestOctaves};
    // A voice held at one pitch (lowest == highest) needs one pass.
    const int passes = lowestOctaves == highestOctaves ? 1 : 2;
    for (int k = 0; k < passes; ++k) {
        const double octaves = pitches[k];
        if (!std::isfinite(octaves))
            continue;
        // Goes straight to the library, past setPitch, so cents_ and the stored last call still
        // describe the owner's pitch.
        touch_->setPitchOctaves(std::clamp(octaves, -kCentsLimit / 1200.0, kCentsLimit / 1200.0));
        touch_->putSamples(silence.data(), static_cast<uint>(kWarmUpFrames));
        // Takes out all output that is ready; whatever the library still holds is dropped by the
        // clear after the loop.
        while (touch_->receiveSamples(drained.data(), static_cast<uint>(kWarmUpFrames)) > 0) {
        }
    }
    applySetup(rate);
    touch_->clear();
    restorePitch();
    warm_ = true;
}

int PitchVoice::setting(Setting which) const { return touch_->getSetting(libraryId(which)); }
