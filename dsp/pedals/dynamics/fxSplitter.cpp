/*
 * Sends a mono or stereo input to two paths: path A on outputs 0 and 1, path B on outputs 2 and 3.
 * The split mode decides whether the signal is routed whole, divided at a crossover frequency, or
 * moved between the paths by its level. setParameter stores the raw value and the setting derived
 * from it, and the processing methods read only the derived one. What depends on the sample rate
 * is computed in prepare, which must run before the first block.
 */
#include "dsp/pedals/dynamics/fxSplitter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/framework/StringFormat.h"

namespace {

// Relaxed order keeps each load and store whole but orders nothing between them, so a block may
// see one new setting beside an old one.
constexpr auto kRelaxed = std::memory_order_relaxed;

// The crossover's resonance: a narrow peak at the corner on both paths.
constexpr float kCrossoverQ = 4.0f;
// The level detector's times and the full travel of the crossfade, in seconds.
constexpr double kAttackSeconds = 0.02;
constexpr double kReleaseSeconds = 0.2;
constexpr double kCrossfadeSeconds = 0.5;

// Both word lists are indexed by choiceOf, so their order must follow its results 0, 1 and 2.
const wchar_t* const kModeWords[] = {L"Signal", L"Freq", L"Level"};
const wchar_t* const kRoutingWords[] = {L"LeftOut", L"LeftRightOut", L"RightOut"};

// 1 - exp(-1 / (rate x time)): the one-pole step of a time constant.
float timeCoefficient(double rate, double seconds) noexcept {
    // At 48 kHz, 0.02 s gives about 0.00104 and 0.2 s about 0.000104.
    return static_cast<float>(1.0 - std::exp(-1.0 / (rate * seconds)));
}

void copySamples(const float* in, float* out, int32_t n) noexcept {
    if (in != out)
        std::memmove(out, in, sizeof(float) * static_cast<size_t>(n));
}

void silence(float* out, int32_t n) noexcept { std::memset(out, 0, sizeof(float) * static_cast<size_t>(n)); }

}  // namespace

fxSplitter::fxSplitter() {
    // The base constructor reaches only LibCommon's prepare: the detector
    // coefficients and the crossover come from this one.
    prepare();
}

int32_t fxSplitter::choiceOf(float code) noexcept {
    // The limits lie halfway between the codes 0, 0.001 and 0.002, so a small rounding error in a
    // code does no harm. NaN and negative codes give 0 and large ones 2, which keeps the result a
    // valid index for the word lists.
    if (std::isnan(code) || code < 0.0005f)
        return 0;
    return code < 0.0015f ? 1 : 2;
}

float fxSplitter::crossoverOf(float v) noexcept { return 100.0f + 1900.0f * PotTaper::law(1, v); }

float fxSplitter::thresholdDbOf(float v) noexcept { return 60.0f * limitToUnit(v) - 60.0f; }

void fxSplitter::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    parameters_[static_cast<size_t>(index)].store(value, kRelaxed);
    switch (index) {
        case kSplitMode:
            splitMode_.store(choiceOf(value), kRelaxed);
            break;
        case kRouting:
            routing_.store(choiceOf(value), kRelaxed);
            break;
        case kCrossover:
            applyCrossover(value);
            break;
        case kThreshold: {
            const float db = thresholdDbOf(value);
            thresholdDb_.store(db, kRelaxed);
            // The detector compares linear sample values, so the conversion is done once here: 0.5
            // gives −30 dB, or about 0.0316.
            threshold_.store(std::pow(10.0f, db / 20.0f), kRelaxed);
            break;
        }
        default:
            break;
    }
}

float fxSplitter::getParameter(int32_t index) {
    return isParameterIndex(index) ? parameters_[static_cast<size_t>(index)].load(kRelaxed) : 0.0f;
}

std::wstring fxSplitter::getParameterText(int32_t index) {
    switch (index) {
        case kSplitMode:
            return kModeWords[choiceOf(getParameter(index))];
        case kRouting:
            return kRoutingWords[choiceOf(getParameter(index))];
        case kCrossover: {
            const float hz = crossoverOf(getParameter(index));
            // The unit is chosen before rounding, so 999.6 Hz reads "1000Hz" and 1500 Hz reads
            // "1.50KHz".
            return hz >= 1000.0f ? formatWString(L"%.2fKHz", static_cast<double>(hz / 1000.0f))
                                 : formatWString(L"%.0fHz", static_cast<double>(hz));
        }
        case kThreshold:
            return formatWString(L"%.1fdB", static_cast<double>(thresholdDbOf(getParameter(index))));
        default:
            return FxCommon::getParameterText(index);
    }
}

void fxSplitter::applyCrossover(float v) noexcept {
    const float hz = crossoverOf(v);
    crossover_.store(hz, kRelaxed);
    // The right channel's pair is designed too, as the channel count is known only per block.
    highPassLeft_.setHighPass(0.0f, hz, kCrossoverQ);
    highPassRight_.setHighPass(0.0f, hz, kCrossoverQ);
    lowPassLeft_.setLowPass(0.0f, hz, kCrossoverQ);
    lowPassRight_.setLowPass(0.0f, hz, kCrossoverQ);
}

void fxSplitter::refresh() {
    // Clears only the filter memories; the level detector and the crossfade position carry on.
    applyCrossover(parameters_[kCrossover].load(kRelaxed));
    for (FiltBiQuad* f : {&highPassLeft_, &highPassRight_, &lowPassLeft_, &lowPassRight_})
        f->clearState();
}

void fxSplitter::prepare() {
    const double rate = sharedSampleRate();
    attackCoeff_ = timeCoefficient(rate, kAttackSeconds);
    releaseCoeff_ = timeCoefficient(rate, kReleaseSeconds);
    // Linear travel: at 48 kHz each sample moves the crossfade by 1/24000.
    crossfadeStep_ = static_cast<float>(1.0 / (rate * kCrossfadeSeconds));
    applyCrossover(parameters_[kCrossover].load(kRelaxed));
}

void fxSplitter::processBlock(const FxBlock& block) {
    // Path B sits at channel c + 2, so a record of more than two channels
    // has no room for its second path: the split takes the first two.
    const int32_t channels = std::min(block.channels, int32_t{2});
    runProcess(block.inputs, block.outputs, block.frames, channels,
               [this, channels](float** in, float** out, int32_t n) { processSamples(in, out, n, channels); });
}

void fxSplitter::processSamples(float** in, float** out, int32_t n, int32_t channels) noexcept {
    switch (splitMode_.load(kRelaxed)) {
        case frequencyMode:
            splitByFrequency(in, out, n, channels);
            break;
        case levelMode:
            splitByLevel(in, out, n, channels);
            break;
        default:
            route(in, out, n, channels);
            break;
    }
}

void fxSplitter::route(float** in, float** out, int32_t n, int32_t channels) const noexcept {
    // Read once, so both channels of a run follow the same routing. Unless one path is chosen
    // alone, the input goes to both at full level. A path that is not chosen is zeroed, otherwise
    // its buffer would pass on old contents.
    const int32_t routing = routing_.load(kRelaxed);
    for (int32_t c = channels - 1; c >= 0; --c) {
        float* a = out[c];
        float* b = out[c + 2];
        if (routing == pathBOnly)
            silence(a, n);
        else
            copySamples(in[c], a, n);
        if (routing == pathAOnly)
            silence(b, n);
        else
            copySamples(in[c], b, n);
    }
}

void fxSplitter::splitByFrequency(float** in, float** out, int32_t n, int32_t channels) noexcept {
    // The filters run side by side, so their feedback chains overlap.
    if (channels >= 2) {
        // Filter, input and output correspond by position: the highs go to path A and the lows to
        // path B.
        processBiquadsSideBySide<4>({&highPassLeft_, &lowPassLeft_, &highPassRight_, &lowPassRight_},
                                    {in[0], in[0], in[1], in[1]}, {out[0], out[2], out[1], out[3]}, n);
    } else {
        processBiquadsSideBySide<2>({&highPassLeft_, &lowPassLeft_}, {in[0], in[0]}, {out[0], out[2]}, n);
    }
}

// A one-pole detector follows the louder channel, and its comparison with the threshold moves a
// crossfade shared by both channels. At 0 everything is on path A, at 1 on path B, so loud
// passages drift to A and quiet ones to B. The two gains add up to 1, so the paths together give
// the input again.
void fxSplitter::splitByLevel(float** in, float** out, int32_t n, int32_t channels) noexcept {
    const float threshold = threshold_.load(kRelaxed);
    const float attack = attackCoeff_;
    const float release = releaseCoeff_;
    const float step = crossfadeStep_;
    float envelope = envelope_;
    float crossfade = crossfade_;
    const bool stereo = channels >= 2;
    for (int32_t i = 0; i < n; ++i) {
        // Both channels are read before any output at this index is written, so an output may
        // share its buffer with an input.
        const float left = in[0][i];
        const float right = stereo ? in[1][i] : 0.0f;
        // Signed: only positive excursions raise the detector.
        const float detector = stereo ? std::max(left, right) : left;
        // The release acts on every sample, also while the level rises. With an attack ten times
        // as fast, a constant input of 1 therefore settles near 0.91.
        envelope -= envelope * release;
        if (detector > envelope)
            envelope += (detector - envelope) * attack;
        // The direction can turn at any point of the travel, and the fade then goes back from
        // where it is, without a jump.
        if (envelope > threshold) {
            if (crossfade > 0.0f)
                crossfade -= step;
        } else if (crossfade < 1.0f) {
            crossfade += step;
        }
        out[0][i] = (1.0f - crossfade) * left;
        out[2][i] = crossfade * left;
        if (stereo) {
            out[1][i] = (1.0f - crossfade) * right;
            out[3][i] = crossfade * right;
        }
    }
    // A non-finite input sample would hold the detector for good.
    envelope_ = std::isfinite(envelope) ? envelope : 0.0f;
    // Needs no such check, since it changes only by the fixed step. Storing it lets the next block
    // continue the same fade.
    crossfade_ = crossfade;
}
