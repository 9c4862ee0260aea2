/*
 * Delays the input in a way chosen by a mode number and mixes the echoes with the dry signal.
 * applyParameter turns knob values into settings and targets; processPiece takes a snapshot of the
 * settings and hands it to runMainLine, runReverse or runLinePair, whose output some modes then
 * filter. The three loops share one oscillator and the last pair of echoes, kept between blocks
 * for the feedback. Delay lengths are held in samples, so prepare and tempoChanged work them out
 * again from the stored knobs. A line's written flag must be raised before the line is written,
 * because refresh clears by it.
 */
#include "dsp/designer/pedal/FxZorvPedalDelayI.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"

namespace {

// Indexed by the mode number, so the order must follow the mode constants that processPiece
// switches on. A mode knob at 0.5 gives lround(3.0) = 3, Stereo.
constexpr const wchar_t* kModeNames[FxZorvPedalDelayI::kModeCount] = {
    L"Digital", L"Analog", L"Reverse", L"Stereo", L"Pingpong", L"Tape", L"Multi-tap"};

// Head times of p16..p19: (slope·v + offset) ms.
constexpr float kHeadTimeSlopeMs[FxZorvPedalDelayI::kHeadCount] = {108.0f, 206.0f, 300.0f, 390.0f};
// With the slopes this gives 69 to 177, 131 to 337, 189 to 489 and 243 to 633 ms. The ranges
// overlap, so the knobs can place a later head before an earlier one.
constexpr float kHeadTimeOffsetMs[FxZorvPedalDelayI::kHeadCount] = {69.0f, 131.0f, 189.0f, 243.0f};
// The jitter range of the tape heads is counted at 44100 Hz whatever the rate.
constexpr float kJitterRate = 44100.0f;

// The oscillator's counter returns to 0 at the latest here, so a rate near 0
// (before p3 is first set the rate target is 0) never overflows it.
constexpr int32_t kPhaseLimit = 1 << 30;

}  // namespace

// The buffers get their room first and the defaults follow. prepare comes last because it works
// out the depth and the times from the stored parameters and warms up the voices.
FxZorvPedalDelayI::FxZorvPedalDelayI() {
    for (FloatBuffer& buffer : shifted_)
        buffer.reserve(kMaxFxFrames);
    for (FloatBuffer& buffer : headOutputs_)
        buffer.reserve(kMaxFxFrames);
    refresh();
    designShelves();
    for (FiltOnePole& filter : damping_)
        filter.setCutoff(kDampingHz);
    for (PitchVoice& voice : voices_)
        voice.setPitchSemiTones(0.0);
    // Stored directly: the sync switch, feedback, level, crossfade shape and pitch.
    syncSwitch_.store(1.0f, std::memory_order_relaxed);
    parameters_[kSync].store(1.0f, std::memory_order_relaxed);
    feedback_.store(0.6f, std::memory_order_relaxed);
    parameters_[kFeedback].store(0.6f, std::memory_order_relaxed);
    level_.store(1.0f, std::memory_order_relaxed);
    parameters_[kLevel].store(1.0f, std::memory_order_relaxed);
    parameters_[kShape].store(0.0f, std::memory_order_relaxed);
    parameters_[kPitch].store(0.5f, std::memory_order_relaxed);
    // delaySamples reads the sync switch, so the times can be set only after the switch has its
    // starting value.
    setParameter(kTime1, 0.6f);
    setParameter(kFeedback2, 0.6f);
    setParameter(kTime2, 0.6f);
    setParameter(kRightLevel, 1.0f);
    setParameter(kPan, 0.5f);
    setParameter(kHeadJitter, 0.5f);
    setParameter(kHeadSelection, 0.006f);
    setParameter(kHeadFeedback, 0.5f);
    setParameter(kMode, 0.0f);
    prepare();
}

// --- parameters -------------------------------------------------------------

void FxZorvPedalDelayI::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // Applied first, stored after: while a case runs, getParameter still gives the old value of
    // its own index. The time calculation therefore goes by syncSwitch_, which the sync case has
    // already changed. The value is stored as it came, not limited to 0..1.
    applyParameter(index, value);
    parameters_[static_cast<std::size_t>(index)].store(value, std::memory_order_relaxed);
}

float FxZorvPedalDelayI::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return parameters_[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
}

// Turns one knob value into the form the audio loops use, such as samples, Hz or gains. Depth and
// times are applied again with their stored values when the rate changes, so those cases must give
// the same result however often they run.
void FxZorvPedalDelayI::applyParameter(int32_t index, float value) {
    const float v = limitToUnit(value);
    const float fs = sharedSampleRate();
    switch (index) {
        case kMode:
            mode_.store(static_cast<int32_t>(std::lround(v * 6.0f)), std::memory_order_relaxed);
            // Choosing the mode already in force empties the lines as well. The new mode then
            // starts on silent lines.
            refresh();
            break;
        case kSync:
            // The switch has to change before the two calls below, since they turn the stored time
            // knobs into samples again under the new setting.
            syncSwitch_.store(value, std::memory_order_relaxed);
            setParameter(kTime1, getParameter(kTime1));
            setParameter(kTime2, getParameter(kTime2));
            break;
        case kDepth:
            depthTarget_.store(fs * kDepthScale * v, std::memory_order_relaxed);
            break;
        case kRate: {
            // The default knob taper, spread over 0.1 to 9.988 Hz.
            const float taper = 0.31467932f * v * v + 0.37623838f * v + 0.16335705f * v * v * v +
                                0.1445363f * v * v * v * v;
            // The taper reaches only 0.9988 at v = 1, hence the 9.988 Hz at the top. At v = 0.5 it
            // is about 0.296, which gives about 3.03 Hz.
            rateTarget_.store(taper * 9.9f + 0.1f, std::memory_order_relaxed);
            break;
        }
        case kTime1: {
            // The value goes in unlimited, as the synced path takes it as it stands and the free
            // path limits it itself. One time serves both main lines and the left line of the
            // pair; the pair's right line has its own in kTime2.
            const float samples = delaySamples(value);
            mainLeft_.setTarget(samples);
            mainRight_.setTarget(samples);
            stereoLeft_.setTarget(samples);
            break;
        }
        case kFeedback:
            feedback_.store(v, std::memory_order_relaxed);
            break;
        case kLevel:
            level_.store(v, std::memory_order_relaxed);
            break;
        case kPan:
            // A balance on the echoes alone: both sides are at 1 in the centre and only the far
            // side is turned down. At v = 0.75 the left gain is 2 × 0.25 = 0.5 and the right stays
            // 1.
            wetLeft_.store(v <= 0.5f ? 1.0f : 2.0f * (1.0f - v), std::memory_order_relaxed);
            wetRight_.store(v <= 0.5f ? 2.0f * v : 1.0f, std::memory_order_relaxed);
            break;
        case kShape:
            shape_.store(v, std::memory_order_relaxed);
            break;
        case kPitch:
            // The voices redesign their anti-alias filters (and allocate) only
            // when the pitch moves by a cent or more; this runs under the node lock.
            pitchOffset_ = v - 0.5f;
            for (PitchVoice& voice : voices_)
                voice.setPitchSemiTones(static_cast<double>(pitchOffset_));
            break;
        case kTime2:
            stereoRight_.setTarget(delaySamples(value));
            break;
        case kFeedback2:
            feedback2_.store(v, std::memory_order_relaxed);
            break;
        case kRightLevel:
            rightLevel_.store(v, std::memory_order_relaxed);
            break;
        case kHeadSelection:
            // The code sits in the thousandths: the starting value 0.006 gives 6, and its text,
            // counted from 1, reads "Mode: 7".
            headSelection_.store(static_cast<int32_t>(v * 1000.0f), std::memory_order_relaxed);
            break;
        case kHeadFeedback:
            // Sets the first three heads together; the fourth is reached only through its own
            // feedback parameter.
            for (int32_t k = 0; k < 3; ++k)
                heads_[static_cast<std::size_t>(k)].feedback.store(v, std::memory_order_relaxed);
            break;
        case kHeadJitter:
            // Both ends are in samples and the upper one stays above the lower for every v in
            // 0..1. At v = 0.5 they are 0.0005 × 44100 = 22.05 and 0.0002 × 44100 = 8.82.
            jitterMax_.store((0.0004f * v + 0.0003f) * kJitterRate, std::memory_order_relaxed);
            jitterMin_.store((0.0002f * v + 0.0001f) * kJitterRate, std::memory_order_relaxed);
            break;
        default:
            if (index >= kHeadTime1 && index < kHeadTime1 + kHeadCount) {
                // The time is kept in samples: the first head at knob 0 has 69 ms, which is 3312
                // samples at 48 kHz.
                const auto k = static_cast<std::size_t>(index - kHeadTime1);
                headTimes_[k].store((kHeadTimeSlopeMs[k] * v + kHeadTimeOffsetMs[k]) * 0.001f * fs,
                                    std::memory_order_relaxed);
            } else if (index >= kHeadFeedback1 && index < kHeadFeedback1 + kHeadCount) {
                heads_[static_cast<std::size_t>(index - kHeadFeedback1)].feedback.store(v, std::memory_order_relaxed);
            }
            // 24..27 are stored only; 28..31 are read by the multi-tap mode.
            break;
    }
}

// A time knob as a delay in samples at the shared rate. Synced, the length follows the tempo;
// free, it runs from 0.1 to 3.0 s, so 0.6 gives 2.9 × 0.6 + 0.1 = 1.84 s, or 88320 samples at 48
// kHz.
float FxZorvPedalDelayI::delaySamples(float value) noexcept {
    const float fs = sharedSampleRate();
    if (times_.timeSynced(syncSwitch_.load(std::memory_order_relaxed)))
        return DelayTime::syncedSamples(value, getTempo(), fs);
    return (2.9f * limitToUnit(value) + 0.1f) * fs;
}

std::wstring FxZorvPedalDelayI::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return {};
    const float value = getParameter(index);
    const float fs = sharedSampleRate();
    const float sync = syncSwitch_.load(std::memory_order_relaxed);
    switch (index) {
        case kMode:
            return kModeNames[std::clamp(mode(), 0, kModeCount - 1)];
        case kSync:
            return times_.switchText(value);
        case kTime1:
            // The label is given the line's target, not its gliding position, so the text does not
            // creep while the delay is still on its way.
            return times_.label(value, sync, mainLeft_.target(), fs);
        case kTime2:
            return times_.label(value, sync, stereoRight_.target(), fs);
        case kPan: {
            const float v = limitToUnit(value);
            // The casts cut toward zero, so a knob less than a hundredth from the centre reads
            // "0". At v = 0.25 left is 25 and the text is "25L".
            const int left = static_cast<int>((0.5f - v) * 100.0f);
            const int right = static_cast<int>((v - 0.5f) * 100.0f);
            if (left == 0 || right == 0)
                return L"0";
            return v < 0.5f ? formatWString(L"%dL", left) : formatWString(L"%dR", right);
        }
        case kHeadSelection:
            return formatWString(L"Mode: %d", headSelection_.load(std::memory_order_relaxed) + 1);
        case kFeedback:
        case kFeedback2:
            return formatWString(L"%1.1f", static_cast<double>(value));
        default:
            // Catches the indices from kHeadTime1 up that have no case above; the lower ones fall
            // to the base class.
            if (index >= kHeadTime1)
                return formatWString(L"%1.1f", static_cast<double>(value));
            return FxCommon::getParameterText(index);
    }
}

float FxZorvPedalDelayI::headFeedback(int32_t head) const noexcept {
    if (head < 0 || head >= kHeadCount)
        return 0.0f;
    return heads_[static_cast<std::size_t>(head)].feedback.load(std::memory_order_relaxed);
}

// The result is in samples, not milliseconds; an unknown head gives 0.
float FxZorvPedalDelayI::headTime(int32_t head) const noexcept {
    if (head < 0 || head >= kHeadCount)
        return 0.0f;
    return headTimes_[static_cast<std::size_t>(head)].load(std::memory_order_relaxed);
}

// --- lifecycle --------------------------------------------------------------

void FxZorvPedalDelayI::TapeHead::reset() noexcept {
    // exchange reads the flag and lowers it in one step. The write position goes back to the start
    // whether or not there was anything to clear.
    if (written.exchange(false, std::memory_order_relaxed))
        line.clear();
    line.resetWritePosition();
    feedback.store(0.0f, std::memory_order_relaxed);
}

// Clears a line at most once per use. This holds only while each mode raises the flag of every
// line it writes, as processPiece does before calling a loop; a mode that forgot to would leave
// its old echoes in the line after a mode change.
void FxZorvPedalDelayI::clearIfWritten(DelayLine& line, std::atomic<bool>& written) noexcept {
    // A mode change runs this under the node lock while the audio thread
    // waits: a line that nothing wrote since its last clear is silent already.
    if (written.exchange(false, std::memory_order_relaxed))
        line.clear();
}

void FxZorvPedalDelayI::refresh() {
    clearIfWritten(mainLeft_, mainWritten_[0]);
    clearIfWritten(mainRight_, mainWritten_[1]);
    clearIfWritten(stereoLeft_, stereoWritten_[0]);
    clearIfWritten(stereoRight_, stereoWritten_[1]);
    for (TapeHead& head : heads_)
        head.reset();
    for (FloatBuffer& buffer : headOutputs_)
        buffer.clear();
}

// Adapts everything to the shared rate, and also finishes construction. Passing a stored knob
// value through setParameter again leaves the knob alone but recomputes the sample count: a free
// time of 1.84 s is 81144 samples at 44.1 kHz and 88320 at 48 kHz.
void FxZorvPedalDelayI::prepare() {
    refresh();
    mainLeft_.resetWritePosition();
    mainRight_.resetWritePosition();
    // Also ends a crossfade, whose indices belong to the ramp of the old rate.
    reader_.rewind();
    const float fs = sharedSampleRate();
    for (PitchVoice& voice : voices_) {
        voice.configure(static_cast<double>(fs), kSequenceMs, kSeekWindowMs, kOverlapMs);
        // A voice that is already warm skips this, so a later prepare does not repeat the work.
        if (!voice.isWarm())
            voice.warmUp(-kPitchRangeOctaves, kPitchRangeOctaves);
        voice.setPitchSemiTones(static_cast<double>(pitchOffset_));
    }
    // What depends on the rate follows it: depth, both times and every filter
    // designed so far, so an echo keeps its length in seconds.
    setParameter(kDepth, getParameter(kDepth));
    setParameter(kTime1, getParameter(kTime1));
    setParameter(kTime2, getParameter(kTime2));
    designShelves();
    // No corner is passed here, so each filter keeps the one last given to it: kDampingHz from
    // construction, or kAnalogDampingHz once tempoChanged has run.
    for (FiltOnePole& filter : damping_)
        filter.refresh();
    // The flag is raised in tempoChanged, the other place that designs this chain. Before that
    // there is no design to bring to the new rate.
    if (analogDesigned_.load(std::memory_order_relaxed))
        designAnalogChain();
}

// Does more than retime the synced delays: it also designs the analog chain, moves the damping
// filters to kAnalogDampingHz and raises the flag that lets later prepare calls redesign the
// chain. The times come last and are recomputed from the stored knobs, since a synced length
// depends on the tempo.
void FxZorvPedalDelayI::tempoChanged() {
    designShelves();
    designAnalogChain();
    for (FiltOnePole& filter : damping_)
        filter.setCutoff(kAnalogDampingHz);
    analogDesigned_.store(true, std::memory_order_relaxed);
    setParameter(kTime1, getParameter(kTime1));
    setParameter(kTime2, getParameter(kTime2));
}

void FxZorvPedalDelayI::designShelves() noexcept {
    for (FiltBiQuad& shelf : shelves_)
        shelf.setHighShelf(kShelfDb, kShelfHz, kShelfSlope);
}

// Both sides get the same four designs but need filters of their own, because each biquad carries
// the history of its channel.
void FxZorvPedalDelayI::designAnalogChain() noexcept {
    // A bucket-brigade voicing: the lows thinned, a dip at 251 Hz, a broad
    // lift at 774 Hz and the top rolled off at 4 kHz.
    for (std::array<FiltBiQuad, 4>* chain : {&analogLeft_, &analogRight_}) {
        (*chain)[0].setHighPass(0.0f, 100.0f, 1.0f);
        (*chain)[1].setPeak(-4.05f, 251.0f, 1.0f);
        (*chain)[2].setPeak(1.92f, 774.0f, 0.38f);
        (*chain)[3].setLowPass(0.0f, 4000.0f, 1.0f);
    }
}

// Ends every glide at once, so the next sample already uses the set times, rate and depth instead
// of sliding to them from old values. The oscillator's phase is left alone.
void FxZorvPedalDelayI::settleDelays() noexcept {
    mainLeft_.jumpToTarget();
    mainRight_.jumpToTarget();
    stereoLeft_.jumpToTarget();
    stereoRight_.jumpToTarget();
    oscillator_.rate = rateTarget();
    oscillator_.depth = depthTarget();
}

// --- processing -------------------------------------------------------------

float FxZorvPedalDelayI::Oscillator::step(float rateTarget, float depthTarget, float fs) noexcept {
    // Rate and depth cover a fixed share of their remaining distance on each sample, so a turned
    // knob bends the delay gradually instead of making it jump.
    rate += (rateTarget - rate) * kRateGlide;
    depth += (depthTarget - depth) * kDepthGlide;
    // phase counts samples and one turn ends when phase × rate reaches fs: at a steady 2 Hz and 48
    // kHz the counter returns to 0 after 24000 samples. The result is an offset in samples between
    // -depth and +depth, and it starts at +depth, as the cosine of 0 is 1.
    value = std::cos(6.28318548f * rate * static_cast<float>(phase) / fs) * depth;
    ++phase;
    if (static_cast<float>(phase) * rate >= fs || phase >= kPhaseLimit)
        phase = 0;
    return value;
}

// One snapshot for a whole piece, so the sample loops read plain floats and a knob turned
// meanwhile takes effect at the next piece. The values are matched to the struct's fields by
// position, so both orders must change together.
FxZorvPedalDelayI::BlockSettings FxZorvPedalDelayI::blockSettings() const noexcept {
    return BlockSettings{feedback_.load(std::memory_order_relaxed),   feedback2_.load(std::memory_order_relaxed),
                         level_.load(std::memory_order_relaxed),      rightLevel_.load(std::memory_order_relaxed),
                         wetLeft_.load(std::memory_order_relaxed),    wetRight_.load(std::memory_order_relaxed),
                         shape_.load(std::memory_order_relaxed),      rateTarget_.load(std::memory_order_relaxed),
                         depthTarget_.load(std::memory_order_relaxed), sharedSampleRate()};
}

// Long blocks are cut into pieces of at most kMaxFxFrames, the size the staging buffers are
// reserved for. Lines, oscillator and last echoes live in members, so the sound runs on across the
// cut. The callback needs at least one channel.
void FxZorvPedalDelayI::processBlock(const FxBlock& block) {
    const int32_t channels = block.channels;
    runProcessBlock(block, [this, channels](float** in, float** out, int32_t n) {
        const bool two = channels >= 2;
        for (int32_t pos = 0; pos < n; pos += kMaxFxFrames) {
            const int32_t m = std::min(kMaxFxFrames, n - pos);
            processPiece(in[0] + pos, two ? in[1] + pos : nullptr, out[0] + pos, two ? out[1] + pos : nullptr, m);
        }
        // Channels beyond the pair pass through.
        if (channels > 2)
            copyChannels(in + 2, out + 2, n, channels - 2);
    });
}

// A null y1 means one channel. The mode is read once, so the loop and the output filter that
// follows it always belong to the same mode. The loops read both inputs of a sample before writing
// its outputs, so input and output may be the same buffers.
void FxZorvPedalDelayI::processPiece(const float* x0, const float* x1, float* y0, float* y1, int32_t n) noexcept {
    const bool two = y1 != nullptr;
    const BlockSettings s = blockSettings();
    const int32_t mode = this->mode();
    switch (mode) {
        case digital:
            mainWritten_[0].store(true, std::memory_order_relaxed);
            if (two) {
                mainWritten_[1].store(true, std::memory_order_relaxed);
                runMainLine<false, true>(s, x0, x1, y0, y1, n);
                // The shelf works on the finished mix, so it shapes the dry signal too. It lies
                // outside the feedback path: repeats do not pass it again and again.
                shelves_[0].process(y0, y0, n);
                shelves_[1].process(y1, y1, n);
            } else {
                runMainLine<false, false>(s, x0, x1, y0, y1, n);
                shelves_[0].process(y0, y0, n);
            }
            break;
        case analog:
            mainWritten_[0].store(true, std::memory_order_relaxed);
            if (two) {
                mainWritten_[1].store(true, std::memory_order_relaxed);
                runMainLine<true, true>(s, x0, x1, y0, y1, n);
                processBiquadCascade<4>({&analogLeft_[0], &analogLeft_[1], &analogLeft_[2], &analogLeft_[3]}, y0, y0, n);
                processBiquadCascade<4>({&analogRight_[0], &analogRight_[1], &analogRight_[2], &analogRight_[3]}, y1,
                                        y1, n);
            } else {
                runMainLine<true, false>(s, x0, x1, y0, y1, n);
                processBiquadCascade<4>({&analogLeft_[0], &analogLeft_[1], &analogLeft_[2], &analogLeft_[3]}, y0, y0, n);
            }
            break;
        case reverse:
            mainWritten_[0].store(true, std::memory_order_relaxed);
            if (two) {
                mainWritten_[1].store(true, std::memory_order_relaxed);
                runReverse<true>(s, x0, x1, y0, y1, n);
                // Here the damping filters work on the output mix; in Analog mode the same two
                // filters, with the same history, sit inside the feedback path.
                damping_[0].process(y0, y0, n);
                damping_[1].process(y1, y1, n);
            } else {
                runReverse<false>(s, x0, x1, y0, y1, n);
                damping_[0].process(y0, y0, n);
            }
            break;
        case stereo:
        case pingpong:
            // Both flags go up even with one channel, because runLinePair writes both lines in
            // either case.
            stereoWritten_[0].store(true, std::memory_order_relaxed);
            stereoWritten_[1].store(true, std::memory_order_relaxed);
            if (mode == stereo)
                two ? runLinePair<false, true>(s, x0, x1, y0, y1, n) : runLinePair<false, false>(s, x0, x1, y0, y1, n);
            else
                two ? runLinePair<true, true>(s, x0, x1, y0, y1, n) : runLinePair<true, false>(s, x0, x1, y0, y1, n);
            break;
        default:
            // The tape modes pass the input through until their heads play.
            if (y0 != x0)
                std::copy_n(x0, n, y0);
            if (two && y1 != x1)
                std::copy_n(x1, n, y1);
            break;
    }
}

// Modes 0 and 1: glide, write (one write position for both lines, advanced
// once per sample also with one channel), oscillator, modulated read, output
// from the undamped read; the Analog mode then damps what the next write
// feeds back.
template <bool Analog, bool Stereo>
void FxZorvPedalDelayI::runMainLine(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                                    int32_t n) noexcept {
    // With one channel there is no side to balance against, so the pan is left out and the level
    // alone scales the echo.
    const float gainLeft = Stereo ? s.wetLeft * s.level : s.level;
    const float gainRight = s.wetRight * s.level;
    FiltOnePole& dampLeft = damping_[0];
    FiltOnePole& dampRight = damping_[1];
    float lastLeft = lastLeft_, lastRight = lastRight_;
    for (int32_t i = 0; i < n; ++i) {
        // Only the left line glides here. Its position is used to read both lines, which keeps the
        // two channels at the same delay.
        mainLeft_.glide(kDelayGlide, kDelaySnap);
        const float in0 = x0[i];
        // The echo read on the previous sample goes back in with the new input. With feedback 0.6
        // in Digital mode and no modulation, a single impulse of 1 comes back as 1, then 0.6, then
        // 0.36, before the level is applied.
        mainLeft_.write(s.feedback * lastLeft + in0);
        float in1 = 0.0f;
        if constexpr (Stereo) {
            in1 = x1[i];
            mainRight_.write(s.feedback * lastRight + in1);
        } else {
            // The right line takes no sample but still steps on, so both write positions agree if
            // a block with two channels follows.
            mainRight_.advance();
        }
        // One oscillator step per sample, shared by both channels. A second step for the right
        // side would double the modulation rate and pull the channels apart.
        const float delay = mainLeft_.current() + oscillator_.step(s.rateTarget, s.depthTarget, s.fs);
        lastLeft = mainLeft_.readAt(delay);
        y0[i] = gainLeft * lastLeft + in0;
        if constexpr (Stereo) {
            lastRight = mainRight_.readAt(delay);
            y1[i] = gainRight * lastRight + in1;
        }
        // The first echo comes back unfiltered and each further repeat has passed the filter once
        // more. The step is written out because it sits inside the loop, and it uses the filter's
        // own y1 so that its history carries on between blocks.
        if constexpr (Analog) {
            // The process form of the one-pole, one sample: y = b0·x − a1·y1.
            lastLeft = dampLeft.b0 * lastLeft - dampLeft.a1 * dampLeft.y1;
            dampLeft.y1 = lastLeft;
            if constexpr (Stereo) {
                lastRight = dampRight.b0 * lastRight - dampRight.a1 * dampRight.y1;
                dampRight.y1 = lastRight;
            }
        }
    }
    // Kept for the next block, whose first write feeds these echoes back; dropping them would lose
    // one sample of feedback at every block edge.
    lastLeft_ = lastLeft;
    lastRight_ = lastRight;
}

// Mode 2: the voices shift the input first (samples they do not hand back keep
// the staging buffers' earlier contents, zero after a change of block length);
// the shifted signal is written without advancing, read backwards, and is also
// this mode's dry term.
template <bool Stereo>
void FxZorvPedalDelayI::runReverse(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                                   int32_t n) noexcept {
    // processBlock never passes more than kMaxFxFrames, so both sizes stay within the room
    // reserved in the constructor.
    float* shiftedLeft = shifted_[0].resize(n);
    float* shiftedRight = shifted_[1].resize(n);
    voices_[0].process(x0, shiftedLeft, n);
    if constexpr (Stereo)
        voices_[1].process(x1, shiftedRight, n);
    const ReverseReader::Ramp ramp{rampTable(), static_cast<int32_t>(getRampLength())};
    const float gainLeft = Stereo ? s.wetLeft * s.level : s.level;
    const float gainRight = s.wetRight * s.level;
    float lastLeft = lastLeft_, lastRight = lastRight_;
    for (int32_t i = 0; i < n; ++i) {
        mainLeft_.glide(kDelayGlide, kDelaySnap);
        const float in0 = shiftedLeft[i];
        // put leaves the write position on this sample while the reader works; both lines step on
        // only after the read. Using write here would advance the line twice per sample.
        mainLeft_.put(s.feedback * lastLeft + in0);
        if constexpr (Stereo)
            mainRight_.put(s.feedback * lastRight + shiftedRight[i]);
        const float delay = mainLeft_.current() + oscillator_.step(s.rateTarget, s.depthTarget, s.fs);
        if constexpr (Stereo) {
            std::array<float, 2> read{};
            // Both lines are read in a single step, so the reader moves on once per sample and the
            // two channels turn round and crossfade at the same moments.
            reader_.step<2>({&mainLeft_, &mainRight_}, delay, s.shape, ramp, read);
            lastLeft = read[0];
            lastRight = read[1];
        } else {
            std::array<float, 1> read{};
            reader_.step<1>({&mainLeft_}, delay, s.shape, ramp, read);
            lastLeft = read[0];
        }
        mainLeft_.advance();
        mainRight_.advance();
        y0[i] = gainLeft * lastLeft + in0;
        if constexpr (Stereo)
            y1[i] = gainRight * lastRight + shiftedRight[i];
    }
    lastLeft_ = lastLeft;
    lastRight_ = lastRight;
}

// Modes 3 and 4: each line glides toward its own time and writes its own
// input (with one channel both take it); Pingpong crosses the feedback.
template <bool PingPong, bool Stereo>
void FxZorvPedalDelayI::runLinePair(const BlockSettings& s, const float* x0, const float* x1, float* y0, float* y1,
                                    int32_t n) noexcept {
    float lastLeft = lastLeft_, lastRight = lastRight_;
    for (int32_t i = 0; i < n; ++i) {
        // Unlike the main lines, the two sides have separate times, so each has to glide on its
        // own.
        stereoLeft_.glide(kDelayGlide, kDelaySnap);
        stereoRight_.glide(kDelayGlide, kDelaySnap);
        const float in0 = x0[i];
        const float in1 = Stereo ? x1[i] : in0;
        // Crossed, the echoes alternate. An impulse of 1 on the left alone, with both feedbacks at
        // 0.6, returns on the left at 1 after the left time, on the right at 0.6 after the right
        // time more, then on the left again at 0.36. Uncrossed, each side repeats by itself with
        // its own feedback.
        if constexpr (PingPong) {
            stereoLeft_.write(s.feedback * lastRight + in0);
            stereoRight_.write(s.feedback2 * lastLeft + in1);
        } else {
            stereoLeft_.write(s.feedback * lastLeft + in0);
            stereoRight_.write(s.feedback2 * lastRight + in1);
        }
        // Taken once and added to both delays: the sides sway together even when their times
        // differ.
        const float modulation = oscillator_.step(s.rateTarget, s.depthTarget, s.fs);
        lastLeft = stereoLeft_.readAt(stereoLeft_.current() + modulation);
        lastRight = stereoRight_.readAt(stereoRight_.current() + modulation);
        if constexpr (Stereo) {
            // These two modes set the sides with separate levels and do not use the pan gains.
            y0[i] = lastLeft * s.level + in0;
            y1[i] = lastRight * s.rightLevel + in1;
        } else {
            // Both lines go into the single output at the one level, so equal times and feedbacks
            // in Stereo mode make the echo twice as strong as one line alone.
            y0[i] = (lastRight + lastLeft) * s.level + in0;
        }
    }
    lastLeft_ = lastLeft;
    lastRight_ = lastRight;
}
