/*
 * Learns a source and a target spectrum, turns them into a correction curve and convolves the
 * signal with it. Parameter 0 carries commands that drive a state machine, usually in the order
 * learn source, store it, learn target, store it, compute, apply. The audio side follows through
 * state_ and curveValid_, which are written with release and read with acquire. It convolves only
 * while the state is kApplying and the curve is valid; otherwise it copies the input, scaled by
 * the learn gain in the two target states, and feeds the analyser while learning.
 */
#include "dsp/pedals/dynamics/ToneMatching.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/ValueLimits.h"

namespace {

// The command codes of parameter 0.
enum Command : int32_t {
    kCodeIdle = 0,
    // A code is the parameter value times 1000 with the fraction dropped, so 0.1 asks for 100 and
    // 0.4 for 400.
    kCodeLearnSource = 100,
    kCodeStoreSource = 101,
    kCodeLearnTarget = 200,
    kCodeStoreTarget = 201,
    kCodeTargetLevel = 202,
    kCodeCompute = 300,
    kCodeApply = 400,
};

// The order must match the parameters kLowShelf, kMidPeak and kHighShelf, because apply turns an
// index into a band by subtracting kLowShelf.
enum Band : int32_t { kLowBand, kMidBand, kHighBand };

// The spectra a meter kind reads.
enum MeterKind : int32_t { kSourceMeter, kTargetMeter, kRatioMeter, kMeterKinds };

constexpr int32_t kCurveKind = 0;

bool allFinite(const float* x, int n) noexcept {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// Negative zero counts as zero here, and one tap of any other value is enough to answer false.
bool allZero(const float* x, int n) noexcept {
    return std::all_of(x, x + n, [](float v) { return v == 0.0f; });
}

}  // namespace

ToneMatching::ToneMatching() {
    for (IrBuffer& convolver : convolvers_)
        convolver.resize(kCurveTaps);
    curve_.resize(kCurveTaps);
    // A first tap of 1 followed by zeros is the response that leaves a signal unchanged.
    curve_[0] = 1.0f;
    fold_.resize(kMaxFxFrames);
    for (FloatBuffer& buffer : filtered_)
        buffer.resize(kMaxFxFrames);
    prepare();
}

// The knob spans −15..+15 dB: 0 gives about 0.178, 0.5 gives 0 dB and so exactly 1, and 1 gives
// about 5.62.
float ToneMatching::gainOf(float v) noexcept {
    const double db = 30.0 * static_cast<double>(limitToUnit(v)) - 15.0;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

float ToneMatching::toneDbOf(float v) noexcept { return 30.0f * limitToUnit(v) - 15.0f; }

// The analyser follows the rate; the tone controls are designed for it again.
// State, spectra, curve and every filter memory stay.
void ToneMatching::prepare() {
    analyzer_.setSampleRate(static_cast<int>(sharedSampleRate()));
    // Only the tone filters are applied again. Going through the command parameter too would
    // repeat the last command on a rate change, for example starting a stored compute or apply
    // anew.
    for (int32_t index : {kLowShelf, kMidPeak, kHighShelf})
        apply(index, value(index));
}

void ToneMatching::setParameter(int32_t index, float v) {
    if (!isParameterIndex(index))
        return;
    // The raw value is stored even for a command that runCommand then ignores, so getParameter
    // returns what was last sent, not what took effect.
    values_[static_cast<size_t>(index)].store(v, std::memory_order_relaxed);
    apply(index, v);
}

float ToneMatching::getParameter(int32_t index) { return isParameterIndex(index) ? value(index) : 0.0f; }

void ToneMatching::apply(int32_t index, float v) {
    switch (index) {
        case kCommand:
            runCommand(v);
            break;
        case kFlag1:
            flag1_ = v != 0.0f;
            break;
        case kFlag2:
            flag2_ = v != 0.0f;
            break;
        case kLearnGain:
            learnGain_.store(gainOf(v), std::memory_order_relaxed);
            break;
        case kMix:
            mix_.store(limitToUnit(v), std::memory_order_relaxed);
            break;
        case kOutputGain:
            outputGain_.store(gainOf(v), std::memory_order_relaxed);
            break;
        case kLowShelf:
        case kMidPeak:
        case kHighShelf:
            // The subtraction needs the three tone parameters to have consecutive indices. The
            // gain is stored first because designTone reads it from toneDb_.
            toneDb_[static_cast<size_t>(index - kLowShelf)] = toneDbOf(v);
            designTone(index - kLowShelf);
            break;
        default:
            break;
    }
}

void ToneMatching::designTone(int32_t band) {
    const float db = toneDb_[static_cast<size_t>(band)];
    // Every channel has its own filter memory but gets the same design, so the channels stay
    // matched in tone.
    for (auto& channel : tone_) {
        FiltBiQuad& stage = channel[static_cast<size_t>(band)];
        switch (band) {
            case kLowBand:
                stage.setLowShelf(db, kLowShelfHz, kToneQ);
                break;
            case kMidBand:
                stage.setPeak(db, kMidPeakHz, kToneQ);
                break;
            default:
                stage.setHighShelf(db, kHighShelfHz, kToneQ);
                break;
        }
    }
}

void ToneMatching::runCommand(float v) {
    if (std::isnan(v))
        v = 0.0f;
    // Every code lies in 0..0.4; outside 0..1 the product would not even fit an int.
    if (!(v >= 0.0f && v <= 1.0f))
        return;
    // Truncation means 0.2015 still reads as 201. A number without a case, such as 1000 from a
    // value of 1, is recorded in lastCommand_ and changes nothing else.
    const int32_t code = static_cast<int32_t>(v * 1000.0f);
    lastCommand_ = code;
    const int32_t state = state_.load(std::memory_order_relaxed);
    switch (code) {
        case kCodeIdle:
            state_.store(kIdle, std::memory_order_release);
            break;
        case kCodeLearnSource:
            // A new instance has been learning the source since it was made:
            // the first command keeps that analysis and marks it as wanted.
            if (state != kLearnSource) {
                analyzer_.clear();
                state_.store(kLearnSource, std::memory_order_release);
            }
            analyzer_.setMode(ToneMatchAnalyzer::kSourceLearning);
            sourceLearned_ = true;
            break;
        case kCodeStoreSource:
            // Storing leaves the state at kLearnSource, so learning goes on and a later store
            // command takes the spectrum as it stands then.
            if (state == kLearnSource) {
                analyzer_.setMode(ToneMatchAnalyzer::kSourceStored);
                analyzer_.storeSource();
            }
            break;
        case kCodeLearnTarget:
            if (state != kLearnTarget) {
                analyzer_.setMode(ToneMatchAnalyzer::kTargetLearning);
                // Learned bins only ever grow, so without clearing, the source's peaks would stay
                // in the target. The stored source spectrum survives the clear.
                analyzer_.clear();
                targetLearned_ = true;
                state_.store(kLearnTarget, std::memory_order_release);
            }
            break;
        case kCodeStoreTarget:
            if (state == kLearnTarget) {
                analyzer_.setMode(ToneMatchAnalyzer::kTargetStored);
                analyzer_.storeTarget();
            }
            break;
        case kCodeTargetLevel:
            state_.store(kTargetLevel, std::memory_order_release);
            break;
        case kCodeCompute:
            // The state stays at kComputing after a match, so a repeated compute command is
            // ignored until another command changes the state. Both learn commands must also have
            // run.
            if (state != kComputing && sourceLearned_ && targetLearned_)
                computeMatch();
            break;
        case kCodeApply:
            // The curve is handed to the convolvers here, not in computeMatch or setIR. This comes
            // before the state is published, so a chunk that first sees kApplying finds the
            // response already set.
            for (IrBuffer& convolver : convolvers_)
                convolver.setResponse(curve_.data());
            state_.store(kApplying, std::memory_order_release);
            break;
        default:
            break;
    }
}

// The processing bypasses while the curve is rewritten. A design that fails
// or comes out non-finite keeps the previous curve and its validity, so a bad
// spectrum can never reach the convolvers or a saved preset.
void ToneMatching::computeMatch() {
    const bool wasValid = curveValid_.load(std::memory_order_relaxed);
    curveValid_.store(false, std::memory_order_release);
    state_.store(kComputing, std::memory_order_release);
    analyzer_.setMode(ToneMatchAnalyzer::kMatching);
    // The analyser refuses to compute while its ready flag is set, so a second match would fail
    // without this reset.
    analyzer_.setReady(false);
    // The result goes into a local array first, so curve_ is touched only after the whole design
    // has succeeded.
    float computed[kCurveTaps];
    if (analyzer_.computeMatch(computed)) {
        std::memcpy(curve_.data(), computed, sizeof computed);
        curveValid_.store(true, std::memory_order_release);
    } else {
        curveValid_.store(wasValid, std::memory_order_release);
    }
}

// The answer is a size in bytes, the least that getMeterValue accepts as its buffer, or 0 for an
// unknown kind.
int32_t ToneMatching::getMeterKind(int32_t kind) { return kind >= 0 && kind < kMeterKinds ? kSpectrumBytes : 0; }

bool ToneMatching::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    if (kind < 0 || kind >= kMeterKinds || destination == nullptr || size < kSpectrumBytes)
        return false;
    const float* spectrum = kind == kSourceMeter   ? analyzer_.sourceSpectrum()
                            : kind == kTargetMeter ? analyzer_.targetSpectrum()
                                                   : analyzer_.ratio();
    const float sum = analyzer_.windowSum();
    for (int k = 0; k < ToneMatchAnalyzer::kBins; ++k) {
        // Dividing by the window's sum removes its gain from a spectrum: a steady sine of
        // amplitude 1 centred on a bin reads about 0.5.
        const float v = spectrum[k] / sum;
        // Copying bytes puts no alignment demand on the caller's buffer.
        std::memcpy(destination + static_cast<size_t>(k) * sizeof(float), &v, sizeof v);
    }
    return true;
}

// The length is reported whether or not a curve is valid; copyIR is the call that refuses an
// invalid one.
int32_t ToneMatching::getIRLength(int32_t kind) { return kind == kCurveKind ? kCurveBytes : 0; }

bool ToneMatching::copyIR(int32_t kind, uint8_t* destination, int32_t size) {
    if (kind != kCurveKind || destination == nullptr || size < kCurveBytes ||
        !curveValid_.load(std::memory_order_acquire))
        return false;
    std::memcpy(destination, curve_.data(), static_cast<size_t>(kCurveBytes));
    return true;
}

// A curve with a non-finite tap would poison the filter memories, and an
// all-zero one (a failed save, a broken file) would mute the effect: both
// are refused and the curve in force stays.
bool ToneMatching::setIR(int32_t kind, const uint8_t* source, int32_t size) {
    // The size must match exactly, whereas copyIR also accepts a larger buffer.
    if (kind != kCurveKind || source == nullptr || size != kCurveBytes)
        return false;
    float incoming[kCurveTaps];
    std::memcpy(incoming, source, sizeof incoming);
    if (!allFinite(incoming, kCurveTaps) || allZero(incoming, kCurveTaps))
        return false;
    // Marking the curve invalid around the copy makes chunks that start meanwhile pass the input
    // through instead of convolving.
    curveValid_.store(false, std::memory_order_release);
    std::memcpy(curve_.data(), incoming, sizeof incoming);
    curveValid_.store(true, std::memory_order_release);
    return true;
}

void ToneMatching::processBlock(const FxBlock& block) {
    // Channels beyond the stereo pair are left alone.
    const int32_t channels = std::min(block.channels, 2);
    runProcess(block.inputs, block.outputs, block.frames, channels, [this, channels](float** in, float** out, int32_t n) {
        // The fold and filter buffers hold kMaxFxFrames samples, so a longer block is cut into
        // pieces of at most that size.
        for (int32_t pos = 0; pos < n; pos += kMaxFxFrames) {
            float* ins[2] = {in[0] + pos, channels > 1 ? in[1] + pos : nullptr};
            float* outs[2] = {out[0] + pos, channels > 1 ? out[1] + pos : nullptr};
            processChunk(ins, outs, std::min(kMaxFxFrames, n - pos), channels);
        }
    });
}

void ToneMatching::processChunk(float** in, float** out, int32_t n, int32_t channels) noexcept {
    // The state is read once per chunk, so a command takes effect at a chunk boundary and never in
    // the middle of one.
    const int32_t state = state_.load(std::memory_order_acquire);
    if (state == kApplying && curveValid_.load(std::memory_order_acquire)) {
        const float mix = mix_.load(std::memory_order_relaxed);
        const float gain = outputGain_.load(std::memory_order_relaxed);
        for (int32_t c = 0; c < channels; ++c)
            applyMatch(c, in[c], out[c], n, mix, gain);
        return;
    }
    copyChannels(in, out, n, channels);
    if (state != kLearnSource && state != kLearnTarget && state != kTargetLevel)
        return;
    // The source is learned at its own level; the learn gain acts only while the target is learned
    // or its level is being set.
    if (state != kLearnSource) {
        const float gain = learnGain_.load(std::memory_order_relaxed);
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < n; ++i)
                out[c][i] *= gain;
    }
    if (state == kTargetLevel)
        return;
    // The analyser hears the output, so the target is learned at the level the player hears.
    if (channels == 1) {
        analyzer_.push(out[0], n);
        return;
    }
    float* fold = fold_.data();
    // Halving the sum keeps the level of a signal that is equal on both sides: 0.4 and 0.4 fold to
    // 0.4. Opposite signals cancel and teach the analyser nothing.
    for (int32_t i = 0; i < n; ++i)
        fold[i] = (out[0][i] + out[1][i]) * 0.5f;
    analyzer_.push(fold, n);
}

// Convolve with the curve, then low shelf, peak and high shelf, then mix with
// the dry input and apply the output gain.
void ToneMatching::applyMatch(int32_t channel, const float* in, float* out, int32_t n, float mix, float gain) noexcept {
    // The wet signal gets its own buffer for each channel, because the untouched input is still
    // needed for the dry part of the mix.
    float* filtered = filtered_[static_cast<size_t>(channel)].data();
    convolvers_[static_cast<size_t>(channel)].convolve(in, filtered, n);
    auto& stages = tone_[static_cast<size_t>(channel)];
    processBiquadCascade<kBands>({&stages[kLowBand], &stages[kMidBand], &stages[kHighBand]}, filtered, filtered, n);
    // The two shares add up to 1: a mix of 0.25 takes 0.75 of the input and 0.25 of the filtered
    // signal. The output gain then scales both, so it also acts at a mix of 0.
    const float dry = 1.0f - mix;
    for (int32_t i = 0; i < n; ++i)
        out[i] = (dry * in[i] + mix * filtered[i]) * gain;
}
