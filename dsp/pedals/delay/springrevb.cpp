/*
 * Turns a block into one mono spring-and-room signal and adds it to the dry input of the one or
 * two channels in use. processBlock cuts the block into chunks that fit the work buffers;
 * processChunk feeds the same mono signal to the tank loop and the room, then mixes and filters
 * their sum. setParameter keeps the raw value and derives a gain, a delay or a filter design from
 * it for later chunks. Tank state carries over between chunks, so prepare must follow a rate
 * change: it clears that state, chooses full or half rate and redesigns the filters.
 */
#include "dsp/pedals/delay/springrevb.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/FlushToZero.h"
#include "dsp/framework/StringFormat.h"
#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/delay/StereoReverbRecord.h"

namespace {

// The designs and the texts both compute span · v + lowest from these, so a shown frequency
// matches its filter. Shelf A covers 100 to 1000 Hz, shelves B and C 3000 to 8000 Hz, the tank
// filter 1000 to 11000 Hz.
constexpr float kShelfALowestHz = 100.0f;
constexpr float kShelfASpanHz = 900.0f;
constexpr float kShelfBLowestHz = 3000.0f;
constexpr float kShelfBSpanHz = 5000.0f;
constexpr float kTankLowestHz = 1000.0f;
constexpr float kTankSpanHz = 10000.0f;
constexpr float kTankQ = 1.0f;
// Sections run together per sample (see runSectionGroup).
constexpr int kSectionGroup = 3;
// runLoop steps through the sections a group at a time; with a remainder, its last group would run
// past the end of the array.
static_assert(springrevb::kSections % kSectionGroup == 0);

// A stored value as the texts read it: NaN as 0, then limited.
float textValue(float v) noexcept { return limitToUnit(v); }

// Takes a linear factor, not a power. A factor of 0 gives minus infinity.
double decibels(double gain) noexcept { return 20.0 * std::log10(gain); }

// Runs a group of sections in series over a segment, each sample through the
// whole group in turn: the same arithmetic as one section's pass over the
// segment after another (each output rounded to float before the next), so
// the results are the same bit for bit, while the sections' feedback chains
// overlap in time.
template <int Group>
void runSectionGroup(sprAllPassVesk* sections, float* segment, int n) noexcept {
    // The group works on copies, so the states must be written back after the loop or the next
    // segment would start from old ones.
    sprAllPassVesk local[Group];
    for (int k = 0; k < Group; ++k)
        local[k] = sections[k];
    for (int i = 0; i < n; ++i) {
        float v = segment[i];
        for (int k = 0; k < Group; ++k)
            v = static_cast<float>(local[k].tick(v));
        segment[i] = v;
    }
    for (int k = 0; k < Group; ++k)
        sections[k] = local[k];
}

}  // namespace

const std::array<std::array<double, 2>, springrevb::kSections> springrevb::kDispersion = {{
    {-1.983231, 0.983404}, {-1.982358, 0.982733}, {-1.981537, 0.982227}, {-1.980796, 0.981919},
    {-1.980142, 0.981818}, {-1.979564, 0.981909}, {-1.979036, 0.982157}, {-1.978525, 0.982521},
    {-1.978001, 0.982958}, {-1.976825, 0.983924}, {-1.975399, 0.984871}, {-1.973696, 0.985722},
    {-1.971730, 0.986454}, {-1.969524, 0.987071}, {-1.967105, 0.987585}, {-1.964491, 0.988009},
    {-1.961696, 0.988356}, {-1.958730, 0.988637}, {-1.955598, 0.988860}, {-1.952301, 0.989030},
    {-1.948837, 0.989155}, {-1.945201, 0.989236}, {-1.941385, 0.989276}, {-1.937378, 0.989277},
    {-1.933168, 0.989239}, {-1.928737, 0.989163}, {-1.924065, 0.989045}, {-1.919127, 0.988885},
    {-1.913893, 0.988677}, {-1.908328, 0.988418},
}};

const std::array<std::array<float, 5>, 4> springrevb::kResonance = {{
    {0.03733818f, 0.07467636f, 0.03733818f, -1.6010900f, 0.66837f},
    {0.9752682f, -1.5889428f, 0.9668988f, -1.5905300f, 0.9441f},
    {0.9394374f, -1.3907191f, 0.9331548f, -1.3921100f, 0.87447f},
    {1.0247076f, -1.2297024f, 0.947607f, -1.2309400f, 0.97427f},
}};

springrevb::springrevb() {
    for (size_t k = 0; k < resonance_.size(); ++k) {
        const auto& c = kResonance[k];
        // The resonance and dispersion coefficients are loaded only here. reset and prepare rely
        // on them staying in place.
        resonance_[k].setCoefficients(c[0], c[1], c[2], c[3], c[4]);
    }
    for (size_t k = 0; k < sections_.size(); ++k) {
        const double a1 = kDispersion[k][0];
        const double a2 = kDispersion[k][1];
        // The numerator is the denominator reversed, which gives gain 1 at every frequency and
        // changes only the phase. The chain therefore spreads the echoes in time without adding to
        // the loop gain.
        sections_[k].setCoefficients(a2, a1, 1.0, a1, a2);
    }
    mono_.resize(kMaxFxFrames);
    tank_.resize(kMaxFxFrames);
    mixBuffer_.resize(kMaxFxFrames);
    roomOut_.resize(kMaxFxFrames);

    for (int32_t index : {kGainSpring, kGainRoom, kFeedback, kDelay, kMix})
        setParameter(index, 0.5f);
    // Setting the type designs the filter with the cutoff still at 0, so 1000 Hz; the next line
    // designs it again at 0.1, which is 2000 Hz. The shelves below likewise settle once their
    // third value is stored.
    setParameter(kTankType, 0.0f);
    setParameter(kTankCutoff, 0.1f);
    for (int32_t index = kShelfA; index < kTankCutoff; ++index)
        setParameter(index, 0.5f);
    reset();
    for (int32_t index = kRoomSize; index <= kRoomDry; ++index)
        setParameter(index, 0.5f);
    prepare();
}

// 0 gives -15 dB (about 0.178), 0.5 gives exactly 1 and 1 gives +15 dB (about 5.62).
float springrevb::gainOf(float v) noexcept {
    return static_cast<float>(std::pow(10.0, (30.0 * static_cast<double>(v) - 15.0) / 20.0));
}

// The range is 0.6 to 0.95. It stays below 1 so that the tank loop dies away.
float springrevb::feedbackOf(float v) noexcept { return 0.35f * v + 0.6f; }

// The product is truncated, not rounded: 0.3333 gives 1666. Values under 1/5000 give 0, which
// runLoop treats as the longest delay, not the shortest.
int springrevb::delayOf(float v) noexcept {
    return std::clamp(static_cast<int>(static_cast<float>(kMaxDelaySamples) * v), 0, kMaxDelaySamples);
}

void springrevb::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    // Must come before applyParameter, because the filter designs read their values back from
    // raw_. The value is kept unlimited: 1.5 is returned as 1.5 but acts as 1.
    raw_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    applyParameter(index, limitToUnit(value));
}

float springrevb::getParameter(int32_t index) { return storedValue(index); }

void springrevb::applyParameter(int32_t index, float v) {
    switch (index) {
        case kGainSpring:
            gainSpring_.store(gainOf(v), std::memory_order_relaxed);
            break;
        case kGainRoom:
            gainRoom_.store(gainOf(v), std::memory_order_relaxed);
            break;
        case kFeedback:
            feedback_.store(feedbackOf(v), std::memory_order_relaxed);
            break;
        case kDelay:
            delaySamples_.store(delayOf(v), std::memory_order_relaxed);
            break;
        case kTankType:  // the type, then the cutoff again from its raw value
        case kTankCutoff:
            designTankFilter();
            break;
        case kMix:
            mix_.store(v, std::memory_order_relaxed);
            break;
        case kRoomSize:
            room_.setRoomSize(v);
            break;
        case kRoomDamp:
            room_.setDamp(v);
            break;
        case kRoomWidth:
            room_.setWidth(v);
            break;
        case kRoomWet:
            room_.setWet(v);
            break;
        case kRoomDry:
            room_.setDry(v);
            break;
        // Index 11 gives (11 - 6) / 3 = 1, shelf B. A new parameter without its own case would
        // land here and index the shelves wrongly.
        default:  // 6..14: the shelves
            designShelf((index - kShelfA) / 3);
            break;
    }
}

// Reads the three stored values together, so a change to one keeps the other two, and prepare can
// repeat the design without new input.
void springrevb::designShelf(int which) {
    const int32_t first = kShelfA + 3 * which;
    const float low = limitToUnit(getParameter(first));
    const float high = limitToUnit(getParameter(first + 1));
    const float at = limitToUnit(getParameter(first + 2));
    ShelfSettings& s = shelves_[static_cast<size_t>(which)];
    s.lowGain = gainOf(low);
    s.highGain = gainOf(high);
    s.frequency = which == 0 ? kShelfASpanHz * at + kShelfALowestHz : kShelfBSpanHz * at + kShelfBLowestHz;
    shelfFilters_[static_cast<size_t>(which)].setShelfFromGains(s.lowGain, s.highGain, s.frequency);
}

void springrevb::designTankFilter() {
    // Both from the stored values, so either parameter designs the same filter.
    tankIsHigh_ = limitToUnit(getParameter(kTankType)) > 0.5f;
    tankCutoff_ = kTankSpanHz * limitToUnit(getParameter(kTankCutoff)) + kTankLowestHz;
    if (tankIsHigh_)
        tankFilter_.setHighPass(0.0f, tankCutoff_, kTankQ);
    else
        tankFilter_.setLowPass(0.0f, tankCutoff_, kTankQ);
}

std::wstring springrevb::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    // The unlimited value is kept beside the limited one because the tank type text compares it as
    // stored.
    const float stored = getParameter(index);
    const float v = textValue(stored);
    switch (index) {
        case kGainSpring:
        case kGainRoom:
            return formatWString(L"%1.0fdB", decibels(gainOf(v)));
        case kFeedback:
            return formatWString(L"%1.0f", static_cast<double>(feedbackOf(v)));
        case kDelay:
            return formatWString(L"%d", delayOf(v));
        case kTankType:
            return (std::isnan(stored) ? 0.0f : stored) >= 0.5f ? L"Fender Reverb" : L"Reverb Twin";
        case kMix:
            return formatWString(L"%1.0f%%", static_cast<double>(100.0f * v));
        case kTankCutoff:
            return formatWString(L"%1.0fHz", static_cast<double>(kTankSpanHz * v + kTankLowestHz));
        case kRoomSize:
            return formatWString(L"%1.0f", static_cast<double>(room_.roomSize));
        case kRoomDamp:
            return formatWString(L"%1.0f", static_cast<double>(room_.damp / 0.4f * 100.0f));
        case kRoomWidth:
            return formatWString(L"%1.0f", static_cast<double>(room_.width * 100.0f));
        case kRoomWet:
            return formatWString(L"%1.0fdB", decibels(room_.wet));
        case kRoomDry:
            return formatWString(L"%1.0fdB", decibels(room_.dry));
        default: {  // the shelves: two gains, then the frequency
            // Index 11 gives 5 % 3 = 2, a frequency; 9 and 10 give 0 and 1, the two gains.
            const int32_t role = (index - kShelfA) % 3;
            if (role < 2)
                return formatWString(L"%1.0fdB", decibels(gainOf(v)));
            const bool shelfA = index < kShelfB;
            return formatWString(L"%1.0fHz", static_cast<double>(shelfA ? kShelfASpanHz * v + kShelfALowestHz
                                                                        : kShelfBSpanHz * v + kShelfBLowestHz));
        }
    }
}

// write_ and read_ may stay where they are: the line is all zeros and read_ is derived from write_
// for every sample.
void springrevb::reset() noexcept {
    line_.fill(0.0);
    history_.fill(0.0f);
    historyPos_ = 0;
    pairPhase_ = 0;
    heldTank_ = 0.0f;
    mono_.clear();
    tank_.clear();
    mixBuffer_.clear();
    roomOut_.clear();
    for (FiltBiQuad& f : resonance_)
        f.clearState();
    tankFilter_.clearState();
    for (FiltBiQuad& f : shelfFilters_)
        f.clearState();
    // clear() would also drop the coefficients and leave b0 = 3, a plain gain of 3 in each of the
    // 30 sections.
    for (sprAllPassVesk& s : sections_)
        s.clearState();
    room_.clearAll();
}

void springrevb::prepare() {
    const float rate = sharedSampleRate();
    // Returns before touching anything, so the running state and the previous setup survive an
    // unusable rate.
    if (!usableRate(rate))
        return;
    reset();
    write_ = 0;
    read_ = 0;
    // At 96000 Hz the tank runs at 48000, at 88200 Hz at 44100; at 48000 Hz it still takes every
    // frame.
    halfRate_ = rate >= kHalfRateFrom;
    // The room's own prepare is empty, so its line lengths follow the rate only through this call.
    room_.setSampleRate(revmodel::truncatedRate(rate));
    for (int which = 0; which < 3; ++which)
        designShelf(which);
    designTankFilter();
}

void springrevb::processBlock(const FxBlock& block) {
    if (block.frames <= 0 || block.channels <= 0 || !block.inputs || !block.outputs)
        return;
    runStereoReverbRecord(block.inputs, block.outputs, block.frames, block.channels,
                          [this](float* const* in, float* const* out, int32_t n, int32_t used) {
                              processChunk(in, out, n, used);
                          });
}

// Expects n to be at most kMaxFxFrames, the size of the work buffers. Nothing is written to out
// before the last loop, so an output may share its own input's memory.
void springrevb::processChunk(float* const* in, float* const* out, int32_t n, int32_t channels) noexcept {
    const float* in0 = in[0];
    const float* in1 = channels > 1 ? in[1] : nullptr;
    float* mono = mono_.data();
    if (in1)
        for (int32_t i = 0; i < n; ++i)
            mono[i] = (in0[i] + in1[i]) * 0.5f;
    else
        std::copy_n(in0, n, mono);

    // The tank's input: every frame, or the first of each pair.
    float* tank = tank_.data();
    int m = 0;
    if (halfRate_) {
        // A copy, because the loop that restores the block rate must walk the same pattern from
        // the same start. With 5 frames from phase 0, frames 0, 2 and 4 enter the tank and m is 3;
        // the phase ends at 1, so the next chunk's first frame repeats heldTank_.
        int phase = pairPhase_;
        for (int32_t i = 0; i < n; ++i) {
            if (phase == 0)
                tank[m++] = mono[i];
            phase ^= 1;
        }
    } else {
        std::copy_n(mono, n, tank);
        m = n;
    }
    processBiquadCascade<4>({&resonance_[0], &resonance_[1], &resonance_[2], &resonance_[3]}, tank, tank, m);
    runLoop(tank, m);

    // Back to the block rate.
    float* spring = tank;
    if (halfRate_) {
        // Needs a second buffer: expanding in place would put tank[0] into slot 1 before tank[1]
        // was read.
        spring = mixBuffer_.data();
        int j = 0;
        for (int32_t i = 0; i < n; ++i) {
            if (pairPhase_ == 0)
                heldTank_ = tank[j++];
            spring[i] = heldTank_;
            pairPhase_ ^= 1;
        }
    }

    float* room = roomOut_.data();
    const float* roomIn[] = {mono};
    float* const roomOut[] = {room};
    // One channel runs only the room's left network, which is why the pointer arrays hold a single
    // entry.
    room_.process(roomIn, roomOut, 1, n);
    shelfFilters_[2].process(room, room, n);

    // Loaded once per chunk, so a gain change takes effect at a chunk boundary.
    const float gainRoom = gainRoom_.load(std::memory_order_relaxed);
    const float gainSpring = gainSpring_.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < n; ++i)
        spring[i] = room[i] * gainRoom + spring[i] * gainSpring;
    processBiquadCascade<3>({&shelfFilters_[0], &shelfFilters_[1], &tankFilter_}, spring, spring, n);

    // Scales only the effect; at mix 0 the output equals the dry input.
    const float mix = mix_.load(std::memory_order_relaxed);
    for (int32_t ch = 0; ch < channels; ++ch) {
        const float* dry = in[ch];
        float* o = out[ch];
        for (int32_t i = 0; i < n; ++i)
            o[i] = spring[i] * mix + dry[i];
    }
}

// Each segment first builds its feedback from old outputs, then writes the line and replaces those
// outputs. With m = 100 and historyPos_ = 50 the segments are 14, 64 and 22 samples long, and
// historyPos_ ends at 22.
void springrevb::runLoop(float* tank, int m) noexcept {
    const float gain = feedback_.load(std::memory_order_relaxed);
    const int delay = delaySamples_.load(std::memory_order_relaxed);
    float segment[kFeedbackLag];
    for (int done = 0; done < m;) {
        // A segment never passes the end of the history ring, so every
        // feedback sample it needs was written before it starts.
        const int length = std::min(m - done, kFeedbackLag - historyPos_);
        float* h = history_.data() + historyPos_;
        // Copied out before the loop below overwrites the same history slots with new outputs.
        for (int k = 0; k < length; ++k)
            segment[k] = h[k] * gain;
        for (int k = 0; k < kSections; k += kSectionGroup)
            runSectionGroup<kSectionGroup>(sections_.data() + k, segment, length);
        float* t = tank + done;
        for (int k = 0; k < length; ++k) {
            if (write_ == kLineLength)
                write_ = 0;
            line_[static_cast<size_t>(write_)] = static_cast<double>(t[k]) + static_cast<double>(segment[k]);
            ++write_;
            // write_ is already one past the new sample, so delay 1 reads that sample itself. With
            // write_ = 101 and delay 2500 the difference is -2399, which wraps to 6421.
            read_ = write_ - delay;
            if (read_ < 0)
                read_ += kLineLength;
            // Reached only with delay 0 when write_ stands at the end of the line; slot 0 then
            // holds the oldest sample.
            if (read_ == kLineLength)
                read_ = 0;
            // The flushed value goes to both the history and the output, so a fading tail does not
            // feed denormals back into the loop.
            const float o = flushToZero(static_cast<float>(line_[static_cast<size_t>(read_)]));
            h[k] = o;
            t[k] = o;
        }
        historyPos_ += length;
        // Equality is enough, since the segment length was limited to the space left in the ring.
        if (historyPos_ == kFeedbackLag)
            historyPos_ = 0;
        done += length;
    }
}
