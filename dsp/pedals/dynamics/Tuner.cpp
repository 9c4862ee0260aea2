/*
 * Turns an input stream into a note name, octave and cents reading, one 2048-sample block at a
 * time. process cuts calls into pieces for collect, and each full block runs analyse: decimate
 * into the history, transform, refine the bins by phase, find peaks, judge the candidate. A
 * rejected frame raises only the no-pitch flag, so the last accepted reading stays readable.
 * Nothing is analysed until setSampleRate has accepted a rate. Settings, readings and processing
 * share plain members without a lock, so calls on one tuner must not overlap.
 */
#include "dsp/pedals/dynamics/Tuner.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string_view>

#include "dsp/framework/ProgramConstants.h"
#include "dsp/framework/WideText.h"

namespace {

constexpr int N = Tuner::kFrameLength;
constexpr int kBins = Tuner::kAnalysedBins;
constexpr int kBlock = Tuner::kBlockLength;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
// The transform's bins come out scaled by the frame length; this brings a
// full-scale partial near 1.
constexpr float kBinScale = 1.0f / 1024.0f;
// The single-precision semitone of the equal-tempered scale.
constexpr float kSemitone = 1.0594631f;

// Acceptance of a candidate: within half a semitone of a note, in the range
// of a guitar's and a bass's fundamentals.
constexpr double kMaxDeviationSemitones = 0.5;
constexpr float kLowestPitch = 20.0f;
// Stays below the table's top note at A4 = 440 (B6, about 1975 Hz), so the note search in judge
// has an entry above the pitch.
constexpr float kHighestPitch = 1800.0f;
// What the read-outs answer outside their ranges.
constexpr float kReadFrequencyLow = 25.0f;
// This range applies to getParameter(0) only; getFrequency returns the stored value unchanged.
constexpr float kReadFrequencyHigh = 8000.0f;
constexpr float kFrequencyOutside = 440.0f;
constexpr float kCentsLimit = 50.0f;
constexpr int kHighestOctave = 6;

// Rounding with halves away from zero.
int roundHalfAway(double x) noexcept { return static_cast<int>(std::round(x)); }

// The twelve pitch classes C4..B4 of a scale, from A = pitchClass[9]. A kind
// without a rule leaves them as they are.
void buildScale(std::array<float, 12>& pitchClass, int32_t kind) noexcept {
    // The A is the anchor and must be set before the call. The double copy also keeps it steady
    // while case 0 writes entry 9 itself.
    const double a = pitchClass[9];
    auto set = [&](int k, double hz) { pitchClass[static_cast<size_t>(k)] = static_cast<float>(hz); };
    switch (kind) {
        case 0:
            // C lies nine semitones below A, hence k − 9: with A = 440, entry 0 comes to about
            // 261.63 Hz.
            for (int k = 0; k < 12; ++k)
                set(k, std::pow(static_cast<double>(kSemitone), k - 9) * a);
            break;
        case 1:
        case 2: {
            // Tuned by fifths: pure (3:2), or quarter-comma narrowed (5^(1/4))
            // so that four fifths make a pure major third.
            const double f = kind == 1 ? 1.5 : std::pow(5.0, 0.25);
            // Three fifths up from C is the A one octave too high, so C = 2A/f³: 880 / 3.375 =
            // 260.74 Hz for pure fifths, about 263.18 Hz for narrowed ones. The powers of two
            // below fold each note back into the octave above C.
            const double c = 2.0 * a / (f * f * f);
            set(0, c);
            set(1, 8.0 * c / std::pow(f, 5));
            set(2, c * f * f / 2.0);
            set(3, 4.0 * c / (f * f * f));
            set(4, c * std::pow(f, 4) / 4.0);
            set(5, 2.0 * c / f);
            set(6, c * std::pow(f, 6) / 8.0);
            set(7, c * f);
            set(8, 8.0 * c / std::pow(f, 4));
            set(10, 4.0 * c / (f * f));
            set(11, c * std::pow(f, 5) / 4.0);
            break;
        }
        case 3: {
            // Just intonation: small-number ratios over C.
            const double c = 3.0 * a / 5.0;
            // The 0.0 at index 9 is a placeholder that the loop skips, since A is the given value.
            // Its ratio is the 5/3 already used to find C: A = 440 gives C = 264.
            static constexpr double ratios[12] = {1.0,       16.0 / 15.0, 9.0 / 8.0, 6.0 / 5.0,   5.0 / 4.0, 4.0 / 3.0,
                                                  45.0 / 32.0, 3.0 / 2.0, 8.0 / 5.0, 0.0, 9.0 / 5.0,   15.0 / 8.0};
            for (int k = 0; k < 12; ++k)
                if (k != 9)
                    set(k, c * ratios[k]);
            break;
        }
        default:
            break;
    }
}

// Octave o of pitch class k: 2^(o − 4) times its frequency in octave 4.
void fillNoteFrequencies(Tuner::NoteTable& notes, const std::array<float, 12>& pitchClass) noexcept {
    // Entry 12·o + k holds octave o, so A4 is 12·4 + 9 = 57. C1 is entry 12: 261.63 · 2^(1 − 4) =
    // 32.70 Hz. Only the frequency is written, which keeps the names and octaves set by a
    // transposition.
    for (int o = 0; o < 7; ++o)
        for (int k = 0; k < 12; ++k)
            notes[static_cast<size_t>(12 * o + k)].frequency =
                std::ldexp(pitchClass[static_cast<size_t>(k)], o - 4);
}

// Seeds the A first, because buildScale derives the other eleven pitch classes from it.
Tuner::NoteTable makePristineNotes() {
    std::array<float, 12> pitchClass{};
    pitchClass[9] = 440.0f;
    buildScale(pitchClass, 0);
    Tuner::NoteTable notes{};
    for (int o = 0; o < 7; ++o)
        for (int k = 0; k < 12; ++k)
            notes[static_cast<size_t>(12 * o + k)] = Tuner::Note{k, o, 0.0f};
    fillNoteFrequencies(notes, pitchClass);
    return notes;
}

void copyField(wchar_t (&field)[TunerVersion::kFieldLength], std::string_view text) {
    const std::wstring wide = DSPLib::utf8ToWide(text);
    // Text that is too long is cut one short of the field, and the zero fill before the copy
    // leaves the result terminated in every case.
    const size_t n = std::min(wide.size(), static_cast<size_t>(TunerVersion::kFieldLength - 1));
    std::fill(std::begin(field), std::end(field), L'\0');
    std::copy_n(wide.begin(), n, field);
}

}  // namespace

// Built once, on the first call, and constant from then on. setTranspose also reads it, to start
// from untransposed names.
const Tuner::NoteTable& Tuner::pristineNotes() {
    static const NoteTable table = makePristineNotes();
    return table;
}

Tuner::Tuner() {
    collect_.resize(kBlock);
    frame_.resize(N);
    overflow_.resize(kBlock);
    window_.resize(N);
    work_.resize(N);
    real_.resize(kHalfLength);
    imag_.resize(kHalfLength);
    magnitude_.resize(kBins);
    previousPhase_.resize(kBins);
    phase_.resize(kBins);
    binFrequency_.resize(kBins);
    slope_.resize(kBins);
    phaseDifference_.resize(kBins);
    spectrum_.assign(2 * (kHalfLength + 1), 0.0f);
    // The plan is a forward real transform of N samples. If this fails, the destructor does not
    // run for the half-made object, but there is no plan to free and the buffers release
    // themselves.
    plan_ = kiss_fftr_alloc(N, 0, nullptr, nullptr);
    if (!plan_)
        throw std::bad_alloc();

    // Periodic Hamming window: the frame is one period of a sliding analysis.
    for (int i = 0; i < N; ++i)
        window_[i] = 0.54f - 0.46f * std::cos(kTwoPi * static_cast<float>(i) / static_cast<float>(N));

    notes_ = pristineNotes();
    // Entries 48 to 59 are octave 4, the octave from which the whole table is scaled.
    for (int k = 0; k < 12; ++k)
        pitchClass_[static_cast<size_t>(k)] = notes_[static_cast<size_t>(48 + k)].frequency;
    // A reading to show before the first accepted pitch; the no-pitch flag is still set at this
    // point.
    const Note& start = notes_[12];  // C1
    noteIndex_ = start.name;
    octave_ = start.octave;
    frequency_ = start.frequency;
    cents_ = 0.0f;
}

Tuner::~Tuner() { kiss_fftr_free(plan_); }

// An index outside the name table answers with entry 9 instead of reading past the end.
std::wstring_view tunerNoteName(int32_t index) noexcept {
    return index >= 0 && index < static_cast<int32_t>(zorv::noteNames.size()) ? zorv::noteNames[static_cast<size_t>(index)]
                                                                                : zorv::noteNames[9];
}

// Turns an allocation failure into a null pointer, which the caller has to check.
std::unique_ptr<ITuner> createTuner() {
    try {
        return std::make_unique<Tuner>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void getTunerVersion(TunerVersion& record) {
    record.format = 2;
    copyField(record.date, "Aug 31 2016");
    copyField(record.time, "05:00:03");
    copyField(record.revision, "1016");
}

// --- settings -----------------------------------------------------------------

void Tuner::setReferenceA4(float hz) {
    // 12·log2(F0 / A4) must stay finite: a zero, negative or non-finite A4 is refused.
    if (!std::isfinite(hz) || !(hz > 0.0f))
        return;
    // Must precede setScale, which derives the other pitch classes from this entry. referenceA4_
    // is kept as well, because judge measures semitones from it.
    pitchClass_[9] = hz;
    referenceA4_ = hz;
    setScale(scaleKind_);
}

// The kind is remembered so that a later change of A4 rebuilds the same scale.
void Tuner::setScale(int32_t kind) {
    scaleKind_ = kind;
    buildScale(pitchClass_, kind);
    rebuildNoteFrequencies();
}

void Tuner::rebuildNoteFrequencies() noexcept { fillNoteFrequencies(notes_, pitchClass_); }

void Tuner::setTranspose(int32_t steps) {
    if (steps < -6 || steps > 6)
        return;
    // Works from the pristine names, so repeated calls replace each other instead of adding up.
    const NoteTable& pristine = pristineNotes();
    for (size_t i = 0; i < notes_.size(); ++i) {
        // Relabels the entries and leaves their frequencies alone. With steps = 2, C4 gives v =
        // −2, which becomes pitch class 10 of octave 3; with steps = −3, A4 gives v = 12, which
        // becomes C5. As steps is within ±6, v crosses at most one octave boundary.
        const int v = pristine[i].name - steps;
        notes_[i].name = (v % 12 + 12) % 12;
        notes_[i].octave = pristine[i].octave + (v >= 12 ? 1 : v < 0 ? -1 : 0);
    }
}

void Tuner::setSampleRate(float hz) {
    // D = round(rate / 11512) must be at least 1 (rate >= 5756 Hz), and at most
    // one block, so that every analysis takes at least one new sample.
    if (!std::isfinite(hz) || !(hz >= kLowestRate) ||
        roundHalfAway(std::min(static_cast<double>(hz), 1e9) / kDecimationRate) > kBlock)
        return;
    // A refused rate returns before this point and leaves the old rate and history in use. An
    // accepted one restarts the analysis, even if it equals the old one.
    sampleRate_ = hz;
    prepare();
}

// Drops the collected samples, the history and the phases, but keeps the settings and the last
// reading.
void Tuner::prepare() {
    for (FloatBuffer* b : {&collect_, &frame_, &overflow_, &work_, &real_, &imag_, &magnitude_, &previousPhase_,
                           &phase_, &binFrequency_, &slope_, &phaseDifference_})
        b->clear();
    fill_ = 0;
    taken_ = 0;
    overflowCount_ = 0;
    peaks_.fill(0.0f);
    // 48000 / 11512 = 4.17 gives D = 4 and an analysed rate of 12000 Hz; 96000 gives D = 8 and the
    // same rate. With no rate set, D stays 0 and process ignores its input.
    const int d = sampleRate_ >= kLowestRate ? roundHalfAway(sampleRate_ / kDecimationRate) : 0;
    decimation_ = d >= 1 && d <= kBlock ? d : 0;
    hop_ = kBlock;
    decimatedRate_ = decimation_ > 0 ? sampleRate_ / static_cast<float>(decimation_) : 0.0f;
    strongestBinMode_ = false;
}

// Values are scaled but not limited. The default threshold of 0.003 corresponds to 0.024 here, the
// default floor of 0.05 to 0.1. These ids cannot be read back: getParameter answers −1 for them.
void Tuner::setParameter(int32_t id, float value) {
    switch (id) {
        case 4: threshold_ = value * 0.125f; break;
        case 5: normalisationFloor_ = value * 0.5f; break;
        case 6: unusedSetting_ = value * 0.1f; break;
        default: break;
    }
}

// --- read-outs ------------------------------------------------------------------

float Tuner::getParameter(int32_t id) const {
    switch (id) {
        case 0: return frequency_ < kReadFrequencyLow || frequency_ > kReadFrequencyHigh ? kFrequencyOutside : frequency_;
        case 1: return cents_ < -kCentsLimit || cents_ > kCentsLimit ? 0.0f : cents_;
        case 2: return octave_ > kHighestOctave ? 0.0f : static_cast<float>(octave_);
        // 1 means no pitch, the opposite sense of hasPitch. The other read-outs do not change when
        // it is set.
        case 3: return noPitch_ == 0 ? 0.0f : 1.0f;
        default: return -1.0f;
    }
}

std::wstring Tuner::getParameterName(int32_t id) const {
    switch (id) {
        case 0: return L"Note";
        case 1: return L"Cent";
        case 2: return L"Scale";
        default: return L"";
    }
}

std::wstring Tuner::getParameterText(int32_t id) const {
    switch (id) {
        case 0: return std::wstring(tunerNoteName(noteIndex_));
        case 1: return L"Cent";
        default: return L"";
    }
}

// --- processing -------------------------------------------------------------------

void Tuner::processMono(const float* samples, int32_t frames) {
    const float* const channels[] = {samples};
    process(channels, nullptr, frames);
}

// Reads the first channel only; the second argument is ignored, which is why processMono can pass
// null.
void Tuner::process(const float* const* channels, const float* const*, int32_t frames) {
    if (frames <= 0 || !channels || !channels[0] || decimation_ == 0)
        return;
    // The collect and overflow buffers hold one block; longer calls go in
    // pieces, which by the block invariance gives the same readings.
    for (int32_t pos = 0; pos < frames; pos += kBlock)
        collect(channels[0] + pos, std::min(kBlock, frames - pos));
}

void Tuner::collect(const float* samples, int frames) noexcept {
    float* c = collect_.data();
    // A sample that is not finite would spread over the whole history.
    auto clean = [](float x) { return std::isfinite(x) ? x : 0.0f; };
    // Samples are parked only by a call that also completed a block, so fill_ is 0 here and they
    // belong at the start of the buffer.
    if (overflowCount_ > 0) {
        std::memcpy(c, overflow_.data(), sizeof(float) * static_cast<size_t>(overflowCount_));
        fill_ += overflowCount_;
        overflowCount_ = 0;
    }
    // With 1500 samples held and 1000 arriving, 548 complete the block and 452 are parked for the
    // next call. They cannot go into the collect buffer yet, because analyse still has to read the
    // full block. As frames is at most one block, fewer than 2048 are ever parked and one call
    // analyses at most once.
    if (fill_ + frames > kBlock) {
        taken_ = kBlock - fill_;
        overflowCount_ = fill_ + frames - kBlock;
        float* o = overflow_.data();
        for (int i = 0; i < overflowCount_; ++i)
            o[i] = clean(samples[taken_ + i]);
    } else {
        taken_ = frames;
    }
    for (int i = 0; i < taken_; ++i)
        c[fill_ + i] = clean(samples[i]);
    fill_ += taken_;
    if (fill_ < kBlock)
        return;
    fill_ = 0;
    analyse();
}

void Tuner::analyse() noexcept {
    decimateIntoHistory();
    binWidth_ = decimatedRate_ / static_cast<float>(N);
    // Frames are 2048 input samples apart, which is 2048 / D analysed samples
    // even when D does not divide 2048.
    expectedAdvance_ = (static_cast<float>(kBlock) / static_cast<float>(decimation_)) * kTwoPi / static_cast<float>(N);
    transformFrame();
    // Runs before any rejection, so the stored phases are always those of the previous block;
    // skipping it on quiet frames would break the fixed advance between frames.
    refineBins();

    const float* mag = magnitude_.dataConst();
    int strongestBin = 0;
    for (int k = 1; k < kBins; ++k)
        if (mag[k] > mag[strongestBin])
            strongestBin = k;
    const float strongest = mag[strongestBin];
    float f0 = binFrequency_[strongestBin];
    const int peakCount = findPeaks(strongest);
    if (strongest <= threshold_) {
        noPitch_ = 1;
        return;
    }
    if (!strongestBinMode_) {
        // A frame without a qualifying peak has no candidate of its own.
        if (peakCount == 0) {
            noPitch_ = 1;
            return;
        }
        // Peaks are stored in rising bin order, so the first is the lowest.
        f0 = peaks_[0];
    }
    judge(f0, peakCount);
}

void Tuner::decimateIntoHistory() noexcept {
    // Every D-th sample, without a low-pass: the partials of interest lie far
    // below the analysed Nyquist frequency.
    const int h = kBlock / decimation_;
    float* f = frame_.data();
    // The ranges overlap, hence memmove. At D = 4 each block brings 512 new samples, and the
    // history spans 16 blocks.
    std::memmove(f, f + h, sizeof(float) * static_cast<size_t>(N - h));
    const float* c = collect_.dataConst();
    for (int i = 0; i < h; ++i)
        f[N - h + i] = c[i * decimation_];
}

void Tuner::transformFrame() noexcept {
    const float* f = frame_.dataConst();
    float peak = 0.0f;
    for (int i = 0; i < N; ++i)
        peak = std::max(peak, std::abs(f[i]));
    // Loud frames are scaled to a peak of 1, while those below the floor stay small: a peak of
    // 0.01 over a floor of 0.05 becomes 0.2. Without the floor, faint noise would be raised to
    // full level and could pass the threshold.
    float divisor = std::max(peak, normalisationFloor_);
    // A floor set to 0 or below must not divide silence by zero.
    if (!(divisor > 0.0f) || !std::isfinite(divisor))
        divisor = 1.0f;
    float* w = work_.data();
    const float* win = window_.dataConst();
    for (int i = 0; i < N; ++i) {
        w[i] = f[i] / divisor;
        w[i] = w[i] * win[i];
    }
    // The cast relies on kiss_fft_cpx being two floats, real then imaginary. The transform writes
    // N/2 + 1 pairs; the last one, at the Nyquist frequency, is not used.
    kiss_fftr(plan_, w, reinterpret_cast<kiss_fft_cpx*>(spectrum_.data()));
    float* re = real_.data();
    float* im = imag_.data();
    for (int k = 0; k < kHalfLength; ++k) {
        re[k] = spectrum_[static_cast<size_t>(2 * k)] * kBinScale;
        im[k] = spectrum_[static_cast<size_t>(2 * k + 1)] * kBinScale;
    }
    // Removes the constant offset, which could otherwise be taken for the strongest bin.
    re[0] = 0.0f;
    im[0] = 0.0f;
}

void Tuner::refineBins() noexcept {
    const float* re = real_.dataConst();
    const float* im = imag_.dataConst();
    float* mag = magnitude_.data();
    float* ph = phase_.data();
    float* prev = previousPhase_.data();
    float* diff = phaseDifference_.data();
    float* freq = binFrequency_.data();
    float* slope = slope_.data();
    for (int k = 0; k < kBins; ++k) {
        mag[k] = std::sqrt(re[k] * re[k] + im[k] * im[k]);
        ph[k] = std::atan2(im[k], re[k]);
        diff[k] = ph[k] - prev[k];
    }
    const float delta = expectedAdvance_;
    const float width = binWidth_;
    for (int j = 1; j < kBins; ++j) {
        // The advance beyond bin j's own, wrapped into −π..π.
        const float d = diff[j] - static_cast<float>(j) * delta;
        // Truncating and then moving an odd q away from zero gives the even multiple of π nearest
        // to d. For d = −37.56, d/π is −11.96, q goes from −11 to −12, and −37.56 + 12π leaves
        // 0.14.
        int q = static_cast<int>(d / kPi);
        if (q % 2 != 0)
            q += q > 0 ? 1 : -1;
        // At 48000 Hz with D = 4, the bin width is 1.465 Hz and delta is π/8. A 147 Hz partial
        // leaves 0.138 at bin 100, that is 0.352 bins or 0.516 Hz above the bin's 146.484 Hz. The
        // wrapped advance can express offsets of up to 8 bins either way.
        freq[j] = ((d - static_cast<float>(q) * kPi) / delta) * width + static_cast<float>(j) * width;
        slope[j] = mag[j] - mag[j - 1];
    }
    // Has to follow the difference taken above, which needs the older phases.
    std::memcpy(prev, ph, sizeof(float) * kBins);
}

int Tuner::findPeaks(float strongest) noexcept {
    const float* mag = magnitude_.dataConst();
    const float* slope = slope_.dataConst();
    int count = 0;
    peaks_.fill(0.0f);
    int limit = kBins - 1;
    for (int m = 1; m < limit; ++m) {
        // A peak rises into bin m and falls after it, and must exceed both the threshold and half
        // the strongest magnitude. The starting limit keeps slope[m + 1] inside the buffer.
        if (count < kMaxPeaks && mag[m] > threshold_ && mag[m] > 0.5f * strongest && slope[m] > 0.0f &&
            slope[m + 1] < 0.0f) {
            peaks_[static_cast<size_t>(count++)] = binFrequency_[m];
            // Look no further than below twice the first peak: a partial up
            // there is a harmonic of it.
            if (!strongestBinMode_ && limit > 2 * m)
                limit = 2 * m - 1;
        }
    }
    return count;
}

void Tuner::judge(float f0, int peakCount) noexcept {
    const double s = 12.0 * std::log2(static_cast<double>(f0) / referenceA4_);
    // A zero or negative refined frequency has no finite logarithm and ends here. The bound keeps
    // the conversion to int in range.
    if (!std::isfinite(s) || std::abs(s) > 1e6) {
        noPitch_ = 1;
        return;
    }
    // For 147 Hz and A4 = 440, s = −18.98 rounds to −19, so the nearest note is 146.83 Hz and n is
    // 38, D3.
    const int semitones = roundHalfAway(s);
    // The nearest equal-tempered note, whatever the scale.
    const double nearest = referenceA4_ * std::exp2(semitones / 12.0);
    const int n = semitones + kA4Entry;
    double best = 1000.0;
    for (int i = 0; i < peakCount; ++i) {
        // Another peak replaces the candidate if it lies closer to that note, so the deviation
        // below is measured afresh.
        const double distance = std::abs(peaks_[static_cast<size_t>(i)] - nearest);
        if (distance < best) {
            best = distance;
            f0 = peaks_[static_cast<size_t>(i)];
        }
    }
    double deviation = 12.0 * std::log2(f0 / nearest);
    if (!std::isfinite(deviation))
        deviation = 0.0;
    // Written as a negated conjunction so that a NaN fails the test too. n only rejects notes
    // below the first table entry; it is not used as an index.
    if (!(std::abs(deviation) <= kMaxDeviationSemitones && n >= 0 && f0 >= kLowestPitch && f0 <= kHighestPitch)) {
        noPitch_ = 1;
        return;
    }
    // Nothing of the reading is written before all checks have passed.
    frequency_ = f0;
    noPitch_ = 0;

    int lower = 0, upper = kNoteCount - 1, mid = kNoteCount / 2;
    do {
        // Bisection over frequencies in rising order, ending with two neighbours around f0. For
        // 147 Hz in the default table, lower is entry 38, and the reading is D3 at about +2 cents.
        if (notes_[static_cast<size_t>(mid)].frequency > f0)
            upper = mid;
        else
            lower = mid;
        mid = (lower + upper) / 2;
    } while (upper - lower > 1);
    double cents = 1200.0 * (std::log2(static_cast<double>(f0)) -
                             std::log2(static_cast<double>(notes_[static_cast<size_t>(lower)].frequency)));
    int chosen = lower;
    // In the equal-tempered table, 152 Hz lies 59.9 cents above D3 and is reported as the next
    // note up at −40.1 cents.
    if (cents > 50.0) {
        chosen = upper;
        cents -= 100.0;
    }
    // Name and octave carry the transposition, while frequency_ stays the measured pitch.
    noteIndex_ = notes_[static_cast<size_t>(chosen)].name;
    octave_ = notes_[static_cast<size_t>(chosen)].octave;
    cents_ = static_cast<float>(cents);
}
