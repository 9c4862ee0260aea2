#include "dsp/pedals/delay/revmodel.h"

#include <algorithm>
#include <cstddef>

#include "dsp/framework/UnitRange.h"

namespace {

// Line lengths in samples at 44100 Hz. The right network's lines are about
// 1 ms longer than the left's, which decorrelates the two sides.
constexpr std::array<int, revmodel::kCombs> kCombLeft = {1116, 1188, 1276, 1356, 1422, 1490, 1556, 1616};
constexpr std::array<int, revmodel::kCombs> kCombRight = {1162, 1240, 1322, 1402, 1468, 1536, 1602, 1662};
constexpr std::array<int, revmodel::kAllpasses> kAllpassLeft = {556, 440, 340, 224};
constexpr std::array<int, revmodel::kAllpasses> kAllpassRight = {602, 486, 386, 270};

constexpr int kTuningRate = 44100;

std::size_t storageSlot(revmodel::Side side, revmodel::Line line, int index) noexcept {
    const std::size_t i = static_cast<std::size_t>(index);
    const bool right = side == revmodel::Side::right;
    if (line == revmodel::Line::comb)
        return (right ? revmodel::kCombs : 0) + i;
    return 2 * revmodel::kCombs + (right ? revmodel::kAllpasses : 0) + i;
}

}  // namespace

int revmodel::tuning(Side side, Line line, int index) noexcept {
    const std::size_t i = static_cast<std::size_t>(std::clamp(index, 0, (line == Line::comb ? kCombs : kAllpasses) - 1));
    if (line == Line::comb)
        return side == Side::left ? kCombLeft[i] : kCombRight[i];
    return side == Side::left ? kAllpassLeft[i] : kAllpassRight[i];
}

int revmodel::lengthAt(int n, int32_t sampleRate) noexcept {
    // The time constant is N / 44100 rounded to float, and the length the
    // single-precision product with the rate, truncated: this is what makes
    // 1402, 1616, 386 and 224 come out one short at 44100 Hz.
    const float seconds = static_cast<float>(static_cast<double>(n) / kTuningRate);
    return static_cast<int>(static_cast<float>(sampleRate) * seconds);
}

int revmodel::storageOf(Side side, Line line, int index) noexcept {
    return lengthAt(tuning(side, line, index), kStorageRate);
}

revmodel::revmodel() {
    for (Side side : {Side::left, Side::right}) {
        for (int i = 0; i < kCombs; ++i)
            storage_[storageSlot(side, Line::comb, i)].assign(static_cast<std::size_t>(storageOf(side, Line::comb, i)), 0.0f);
        for (int i = 0; i < kAllpasses; ++i)
            storage_[storageSlot(side, Line::allpass, i)].assign(static_cast<std::size_t>(storageOf(side, Line::allpass, i)),
                                                                  0.0f);
    }
    // Settings after construction: wet knob 1/3 on its ×3 scale, the room
    // size of knob 0.5, half damping, full width, not frozen.
    wet = 1.0f;
    roomSize = 0.84f;
    dry = 0.0f;
    damp = 0.5f;
    width = 1.0f;
    mode = 0.0f;
    update();
    // Attached at the starting rate, so an owner that has not yet called
    // setSampleRate still plays a cleared reverb instead of reading nothing.
    setSampleRate(rate);
}

void revmodel::setSampleRate(int32_t newRate) {
    if (newRate <= 0)
        return;
    rate = newRate;
    // With swapped set, each network plays the other side's tuning in its own storage.
    const Side leftTuning = swapped ? Side::right : Side::left;
    const Side rightTuning = swapped ? Side::left : Side::right;
    auto attach = [&](Side own, Side tuned, Line kind, int i, float*& line, int& length) {
        std::vector<float>& store = storage_[storageSlot(own, kind, i)];
        line = store.data();
        length = std::clamp(lengthAt(tuning(tuned, kind, i), newRate), 1, static_cast<int>(store.size()));
    };
    for (int i = 0; i < kCombs; ++i) {
        attach(Side::left, leftTuning, Line::comb, i, combL[static_cast<std::size_t>(i)].line,
               combL[static_cast<std::size_t>(i)].length);
        attach(Side::right, rightTuning, Line::comb, i, combR[static_cast<std::size_t>(i)].line,
               combR[static_cast<std::size_t>(i)].length);
    }
    for (int i = 0; i < kAllpasses; ++i) {
        attach(Side::left, leftTuning, Line::allpass, i, allpassL[static_cast<std::size_t>(i)].line,
               allpassL[static_cast<std::size_t>(i)].length);
        attach(Side::right, rightTuning, Line::allpass, i, allpassR[static_cast<std::size_t>(i)].line,
               allpassR[static_cast<std::size_t>(i)].length);
    }
    clear();
}

void revmodel::clear() noexcept {
    auto zero = [](float* line, int length) {
        if (line && length > 0)
            std::fill_n(line, length, 0.0f);
    };
    for (comb& c : combL)
        zero(c.line, c.length);
    for (comb& c : combR)
        zero(c.line, c.length);
    for (allpass& a : allpassL)
        zero(a.line, a.length);
    for (allpass& a : allpassR)
        zero(a.line, a.length);
}

void revmodel::clearAll() noexcept {
    clear();
    for (auto* combs : {&combL, &combR})
        for (comb& c : *combs)
            c.filterStore = 0.0f;
}

int32_t revmodel::truncatedRate(float sharedRate) noexcept {
    // Beyond any int, or NaN, the conversion itself would be undefined.
    if (!(sharedRate >= 1.0f) || !(sharedRate < 2147483648.0f))
        return 0;
    return static_cast<int32_t>(sharedRate);
}

void revmodel::swapSides() {
    swapped = true;
    setSampleRate(rate);
}

void revmodel::update() noexcept {
    wet1 = (width * 0.5f + 0.5f) * wet;
    wet2 = (1.0f - width) * 0.5f * wet;
    if (isFrozen()) {
        // Frozen: no new input, lossless combs.
        roomSize1 = 1.0f;
        gain = 0.0f;
        damp1 = 0.0f;
    } else {
        gain = kFixedGain;
        roomSize1 = roomSize;
        damp1 = damp;
    }
    // A comb feedback above 1 would make the tail grow without end: what the
    // combs use is limited to 0..1, the settings stay as written.
    const float feedback = limitToUnit(roomSize1);
    const float d1 = limitToUnit(damp1);
    for (auto* combs : {&combL, &combR})
        for (comb& c : *combs) {
            c.feedback = feedback;
            c.damp1 = d1;
            c.damp2 = 1.0f - d1;
        }
}

void revmodel::setRoomSize(float v) noexcept {
    roomSize = v * kScaleRoom + kOffsetRoom;
    update();
}

void revmodel::setDamp(float v) noexcept {
    damp = v;
    update();
}

void revmodel::setWet(float v) noexcept {
    wet = v * kScaleWet;
    update();
}

void revmodel::setDry(float v) noexcept { dry = v * kScaleDry; }

void revmodel::setWidth(float v) noexcept {
    width = v;
    update();
}

void revmodel::setMode(float v) noexcept {
    mode = v;
    update();
}

float revmodel::getRoomSize() const noexcept { return (roomSize - kOffsetRoom) / kScaleRoom; }

void revmodel::runNetwork(std::array<comb, kCombs>& combs, std::array<allpass, kAllpasses>& allpasses, float inputGain,
                          float outputGain, const float* in, float* out, int32_t frames) noexcept {
    // The sections work on local copies, which the lines cannot alias, and
    // are written back once per block.
    std::array<comb, kCombs> c = combs;
    std::array<allpass, kAllpasses> a = allpasses;
    for (int32_t i = 0; i < frames; ++i) {
        const float x = in[i] * inputGain;
        float s = 0.0f;
        for (comb& k : c)
            s += k.step(x);
        for (allpass& k : a)
            s = k.step(s);
        out[i] = s * outputGain;
    }
    combs = c;
    allpasses = a;
}

void revmodel::process(const float* const* in, float* const* out, int32_t channels, int32_t frames) noexcept {
    if (frames <= 0 || !in || !out)
        return;
    runNetwork(combL, allpassL, gain, wet1, in[0], out[0], frames);
    if (channels == 2)
        runNetwork(combR, allpassR, gain, wet1, in[1], out[1], frames);
}

void revmodel::processChannels(float** inputs, float** outputs, int32_t frames) {
    if (frames <= 0 || !inputs || !outputs)
        return;
    runNetwork(combL, allpassL, gain, wet1, inputs[0], outputs[0], frames);
}
