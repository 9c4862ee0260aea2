/*
 * Mixes two stereo sources, A on inputs 0 and 1 and B on inputs 2 and 3, into one output pair.
 * Each source passes through its own delay rings, is summed to mono, then scaled by its level and
 * spread by its balance. Setters turn knob values into gain, balance and whole-sample delay in
 * paths_, and processSamples reads these once per block. The texts use the same conversion
 * functions as the audio, so display and sound agree.
 */
#include "dsp/pedals/dynamics/fxMixer.h"

#include <algorithm>
#include <cmath>

#include "dsp/framework/PotTaper.h"
#include "dsp/framework/ValueLimits.h"
#include "dsp/framework/StringFormat.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int32_t kRings = 4;

// An index that is neither a level nor a balance is treated as a delay by applyParameter and
// getParameterText.
bool isLevel(int32_t index) noexcept { return index == fxMixer::kLevelA || index == fxMixer::kLevelB; }
bool isBalance(int32_t index) noexcept { return index == fxMixer::kBalanceA || index == fxMixer::kBalanceB; }

// "0" near the centre (the offset truncated to whole percent), else "25L" or "50R".
std::wstring balanceText(float balance) {
    if (balance < 0.5f) {
        // The cast truncates, so 0.25 reads "25L" while 0.495 is half a percent off centre and
        // reads "0".
        const int left = static_cast<int>((0.5f - balance) * 100.0f);
        return left == 0 ? L"0" : formatWString(L"%dL", left);
    }
    const int right = static_cast<int>((balance - 0.5f) * 100.0f);
    return right == 0 ? L"0" : formatWString(L"%dR", right);
}

std::wstring levelText(float db) {
    // Precision falls with the level: 5.9 gives "+5.9dB", −3.2 gives "-3.2dB", −42.4 gives
    // "-42dB", and −99.9 or less gives "-inf".
    if (db > 0.0f)
        return formatWString(L"+%.1fdB", static_cast<double>(db));
    if (db > -10.0f)
        return formatWString(L"%.1fdB", static_cast<double>(db));
    if (db > -99.9f)
        return formatWString(L"%.0fdB", static_cast<double>(db));
    return L"-inf";
}

}  // namespace

// The rings are sized here once, with the four laid end to end in one vector; refresh later clears
// them without allocating.
fxMixer::fxMixer() : rings_(static_cast<size_t>(kRings) * kRingLength, 0.0f) {
    for (int32_t i = 0; i < kParameterCount; ++i)
        applyParameter(i, parameters_[static_cast<size_t>(i)].load(kRelaxed));
    // The base constructor reaches only LibCommon's prepare.
    prepare();
}

// A taper result of 0 gives −100.1 dB, which levelText shows as "-inf", and 1 gives +5.9 dB.
float fxMixer::levelDbOf(float v) noexcept { return 106.0f * PotTaper::law(5, v) - 100.1f; }

float fxMixer::delayMsOf(float v) noexcept { return 3.0f * limitToUnit(v); }

void fxMixer::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    parameters_[static_cast<size_t>(index)].store(value, kRelaxed);
    applyParameter(index, value);
}

void fxMixer::applyParameter(int32_t index, float value) noexcept {
    // Relies on source A's three parameters having indices below kLevelB and source B's starting
    // there.
    PathSettings& path = paths_[index < kLevelB ? 0 : 1];
    if (isLevel(index)) {
        path.gain.store(std::pow(10.0f, levelDbOf(value) / 20.0f), kRelaxed);
    } else if (isBalance(index)) {
        path.balance.store(limitToUnit(value), kRelaxed);
    } else {
        // The later cast drops the fraction: the full 3 ms is 144 samples at 48 kHz, and 132.3 at
        // 44.1 kHz becomes 132.
        const double samples = static_cast<double>(delayMsOf(value)) * sharedSampleRate() * 0.001;
        // Inside the ring at any rate, so a read never passes it.
        path.delaySamples.store(limitIndex(static_cast<int32_t>(samples), kRingLength), kRelaxed);
    }
}

float fxMixer::getParameter(int32_t index) {
    return isParameterIndex(index) ? parameters_[static_cast<size_t>(index)].load(kRelaxed) : 0.0f;
}

std::wstring fxMixer::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const float v = getParameter(index);
    if (isLevel(index))
        return levelText(levelDbOf(v));
    if (isBalance(index))
        return balanceText(limitToUnit(v));
    return formatWString(L"%.1fms", static_cast<double>(delayMsOf(v)));
}

void fxMixer::refresh() {
    std::fill(rings_.begin(), rings_.end(), 0.0f);
    writePosA_ = 0;
    writePosB_ = 0;
}

void fxMixer::prepare() {
    // Samples held in the rings were taken at the former rate, so they are cleared along with the
    // write positions.
    refresh();
    // The delays in samples follow the rate.
    applyParameter(kDelayA, parameters_[kDelayA].load(kRelaxed));
    // Levels and balances do not depend on the rate and keep their values.
    applyParameter(kDelayB, parameters_[kDelayB].load(kRelaxed));
}

void fxMixer::processBlock(const FxBlock& block) {
    // Counts channels per source, not input buffers: a stereo block needs four inputs, and a mono
    // block still reads inputs 0 and 2.
    const int32_t channels = std::min(block.channels, int32_t{2});
    runProcess(block.inputs, block.outputs, block.frames, channels,
               [this, channels](float** in, float** out, int32_t n) { processSamples(in, out, n, channels); });
}

void fxMixer::processSamples(float** in, float** out, int32_t n, int32_t channels) noexcept {
    const bool stereo = channels >= 2;
    const float gainA = paths_[0].gain.load(kRelaxed);
    const float gainB = paths_[1].gain.load(kRelaxed);
    const float balanceA = paths_[0].balance.load(kRelaxed);
    const float balanceB = paths_[1].balance.load(kRelaxed);
    const int32_t delayA = paths_[0].delaySamples.load(kRelaxed);
    const int32_t delayB = paths_[1].delaySamples.load(kRelaxed);
    // Ring order is A left, A right, B left, B right; both rings of a source share one write
    // position and one delay.
    float* aLeft = ring(0);
    float* aRight = ring(1);
    float* bLeft = ring(2);
    float* bRight = ring(3);
    int32_t writeA = writePosA_;
    int32_t writeB = writePosB_;
    for (int32_t i = 0; i < n; ++i) {
        // A one-channel block writes silence into the right rings, so a
        // stereo past never sounds again in the mono sum.
        aLeft[writeA] = in[0][i];
        aRight[writeA] = stereo ? in[1][i] : 0.0f;
        bLeft[writeB] = in[2][i];
        bRight[writeB] = stereo ? in[3][i] : 0.0f;
        // Read before the advance: a delay of 0 reads the sample just written.
        int32_t readA = writeA - delayA;
        int32_t readB = writeB - delayB;
        if (readA < 0)
            readA += kRingLength;
        if (readB < 0)
            readB += kRingLength;
        if (++writeA == kRingLength)
            writeA = 0;
        if (++writeB == kRingLength)
            writeB = 0;
        const float sumA = aLeft[readA] + aRight[readA];
        const float sumB = bLeft[readB] + bRight[readB];
        // Balance splits linearly: 0 sends a source fully left, 1 fully right, and 0.5 gives each
        // side half its gain. A mono block gets just this left share.
        out[0][i] = gainA * (1.0f - balanceA) * sumA + gainB * (1.0f - balanceB) * sumB;
        if (stereo)
            out[1][i] = gainA * balanceA * sumA + gainB * balanceB * sumB;
    }
    // The positions carry over, so the next block's delayed reads continue where this one stopped.
    writePosA_ = writeA;
    writePosB_ = writeB;
}
