/*
 * Turns the knobs of a pro chorus into atomic targets on two ChorusVoice objects. Voice count and
 * shape go to both alike, while rate and depth go to whichever voice the caller passes. Rates are
 * kept in Hz, but depths and tap delays are kept in samples, so prepare derives the taps from the
 * current sample rate and then applies the voicing's rate-dependent knobs again.
 */
#include "dsp/pedals/modulation/ProChorus.h"

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/modulation/LfoCycle.h"

namespace {

// Taps two to four, seconds; the first is the voicing's.
constexpr double kLaterTaps[3] = {0.005, 0.01, 0.03};
constexpr double kDepthScale = 0.002;  // seconds of swing at full depth
constexpr int32_t kRateLaw = 0;        // the default pot law

// The voice step's shape for each of the knob's five.
constexpr int32_t kVoiceShapes[] = {ChorusVoice::sine, ChorusVoice::triangle, ChorusVoice::square,
                                    ChorusVoice::risingSaw, ChorusVoice::fallingSaw};

// Positions k·0.001, decoded against the midpoints: the position's number
// from 0 to `last`, the comparison in double on the float value (0.0015f
// lies above 0.0015 and so reads position 2).
constexpr double kMidpoints[] = {0.0005, 0.0015, 0.0025, 0.0035};

// `last` may be at most 4, the number of midpoints; testing k first keeps the loop inside the
// table. A knob of 0.002 passes two midpoints and gives 2, and 1.0 gives `last`.
int32_t positionOf(float x, int32_t last) noexcept {
    const double v = limitToUnit(x);
    int32_t k = 0;
    while (k < last && v >= kMidpoints[k])
        ++k;
    return k;
}

}  // namespace

// The voicing is kept by reference and must outlive the effect. construct is left to the derived
// constructor, because virtual calls made from here would not reach the derived class's overrides.
ProChorus::ProChorus(const ProChorusVoicing& voicing)
    : ModulationEffect<11>(voicing.parameters), voicing_(voicing) {
    for (ChorusVoice* voice : {&voiceA_, &voiceB_}) {
        voice->tapForm.store(ChorusVoice::chosenByCount, std::memory_order_relaxed);
        voice->shape.store(ChorusVoice::sine, std::memory_order_relaxed);
    }
}

int32_t ProChorus::voicesOf(float x) noexcept { return positionOf(x, 3) + 1; }

int32_t ProChorus::shapeOf(float x) noexcept { return positionOf(x, 4) + sine; }

void ProChorus::setVoices(float x) noexcept {
    const int32_t n = voicesOf(x);
    voiceA_.taps.store(n, std::memory_order_relaxed);
    voiceB_.taps.store(n, std::memory_order_relaxed);
}

void ProChorus::setShape(float x) noexcept {
    // shapeOf counts from 1 and the table from 0: a knob of 0.003 gives shape 4, index 3, the
    // rising saw.
    const int32_t shape = kVoiceShapes[shapeOf(x) - sine];
    voiceA_.shape.store(shape, std::memory_order_relaxed);
    voiceB_.shape.store(shape, std::memory_order_relaxed);
}

void ProChorus::setRate(ChorusVoice& voice, float x) noexcept {
    float hz = 0.0f;
    // Switch and tempo are read once, here, so a change of either reaches the target only when the
    // rate is set again.
    if (isSynced())
        hz = divisionRate(x, getTempo());
    else
        hz = static_cast<float>(static_cast<double>(PotTaper::law(kRateLaw, x)) * 9.92 + 0.08);
    voice.rateTarget.store(hz, std::memory_order_relaxed);
}

void ProChorus::setDepth(ChorusVoice& voice, float x, float extra) noexcept {
    // At 48 kHz a knob of 0.5 gives 48 samples; `extra` is already in samples and is added
    // unscaled, outside the knob's limit.
    const double samples = static_cast<double>(sharedSampleRate()) * kDepthScale * static_cast<double>(limitToUnit(x));
    voice.depthTarget.store(static_cast<float>(samples + static_cast<double>(extra)), std::memory_order_relaxed);
}

void ProChorus::refresh() {
    voiceA_.clearLine();
    voiceB_.clearLine();
}

void ProChorus::prepare() {
    voiceA_.clearLineAndIndex();
    voiceB_.clearLineAndIndex();
    const double fs = sharedSampleRate();
    // At 48 kHz the later taps are 240, 480 and 1440 samples.
    const float taps[ChorusVoice::kMaxTaps] = {
        static_cast<float>(voicing_.firstTapSeconds * fs), static_cast<float>(kLaterTaps[0] * fs),
        static_cast<float>(kLaterTaps[1] * fs), static_cast<float>(kLaterTaps[2] * fs)};
    for (ChorusVoice* voice : {&voiceA_, &voiceB_})
        for (std::size_t k = 0; k < ChorusVoice::kMaxTaps; ++k)
            voice->tapDelay[k].store(taps[k], std::memory_order_relaxed);
    reapply(voicing_.rateDependent.data(), voicing_.rateDependentCount);
}
