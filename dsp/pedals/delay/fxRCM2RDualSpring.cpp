/*
 * Runs two mono reverbs, one per channel, behind one set of knobs. A knob set goes through
 * setParameter to applyKnob, which writes the engine or tone filter; the raw value is then kept in
 * parameters_ for reading, text and mirroring. Audio passes engine, tone filter and meters in that
 * order. After a rate change prepare must run, since the low cuts and the meter period depend on
 * the rate.
 */
#include "dsp/pedals/delay/fxRCM2RDualSpring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/framework/UnitRange.h"
#include "dsp/pedals/delay/SpringKnobs.h"

namespace {

constexpr float kLowCutLowestHz = 20.0f;
constexpr float kLowCutSpanHz = 130.0f;
constexpr float kLowCutQ = 0.7f;
constexpr float kMeterSeconds = 0.05f;
constexpr float kMeterGlide = 0.4f;

enum Role : int32_t { kLevel = 0, kTankTone = 1, kLowCut = 2, kSprings = 3, kDelay = 4, kRoomSize = 5 };

// Moves a reading toward the peak's level and restarts the peak.
void updateMeter(float& peak, std::atomic<float>& meter) noexcept {
    // The floor turns silence into −100 dB instead of minus infinity. From a reading of 0, a
    // steady peak of 0.5 (−6.02 dB) gives −2.41, then −3.85.
    peak = std::max(peak, fxRCM2RDualSpring::kMeterFloor);
    const float m = meter.load(std::memory_order_relaxed);
    meter.store(m + (20.0f * std::log10(peak) - m) * kMeterGlide, std::memory_order_relaxed);
    peak = fxRCM2RDualSpring::kMeterFloor;
}

}  // namespace

fxRCM2RDualSpring::fxRCM2RDualSpring() {
    springA_.reset();
    springB_.reset();
    for (int32_t index = 0; index < springrevb::kParameterCount; ++index)
        springA_.setParameter(index, kEngineDefaults[static_cast<size_t>(index)]);
    springB_.swapRoomSides();
    for (int32_t index = 0; index < springrevb::kParameterCount; ++index)
        springB_.setParameter(index, kEngineDefaults[static_cast<size_t>(index)]);
    // The knobs overwrite part of the engine lists: level 0.5 turns engine 0 from 0.329 into 0.3.
    // The link default is 0, so filling side B below does not mirror back onto A.
    for (int32_t index = 0; index <= kLink; ++index)
        setParameter(index, kKnobDefaults[static_cast<size_t>(index)]);
    for (int32_t index = 0; index < kLink; ++index)
        setParameter(index + kSideB, kKnobDefaults[static_cast<size_t>(index)]);
    prepare();
}

const fxRCM2RDualSpring::SpringCount& fxRCM2RDualSpring::springCountFor(float v) noexcept {
    const float x = limitToUnit(v);
    if (x < 0.3f)
        return kSpringCounts[0];
    if (x < 0.7f)
        return kSpringCounts[1];
    return kSpringCounts[2];
}

void fxRCM2RDualSpring::setParameter(int32_t index, float value) {
    if (!isParameterIndex(index))
        return;
    const float v = limitToUnit(value);
    if (index == kLink) {
        link_ = std::isnan(value) ? 0.0f : value;
        // Each set above 0.5 copies A over B, even when already linked, and B's former values are
        // lost. The lowered flag keeps the nested calls from writing back to A.
        if (link_ > 0.5f && linkReady_) {
            linkReady_ = false;
            for (int32_t role = 0; role < kLink; ++role)
                setParameter(role + kSideB, getParameter(role));
            linkReady_ = true;
        }
    } else {
        applyKnob(index < kLink ? 0 : 1, index < kLink ? index : index - kSideB, v);
    }
    parameters_[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    // Mirrors either way: knob 2 sets 9, and 9 sets 2. The unlimited value is passed on so that
    // both stored values match.
    if (index != kLink && link_ > 0.5f && linkReady_) {
        linkReady_ = false;
        setParameter(index < kLink ? index + kSideB : index - kSideB, value);
        linkReady_ = true;
    }
}

// Expects v already within 0..1; setParameter and prepare both limit it first.
void fxRCM2RDualSpring::applyKnob(int side, int32_t role, float v) {
    springrevb& engine = side == 0 ? springA_ : springB_;
    switch (role) {
        case kLevel:
            engine.setParameter(springrevb::kGainSpring, springKnobAffine(0.2, 0.2, v));
            engine.setParameter(springrevb::kGainRoom, springKnobAffine(0.25, 0.5, v));
            break;
        case kTankTone:
            engine.setParameter(springrevb::kTankCutoff, v);
            break;
        case kLowCut:
            (side == 0 ? toneA_ : toneB_).setHighPass(0.0f, kLowCutSpanHz * v + kLowCutLowestHz, kLowCutQ);
            break;
        case kSprings: {
            // The count reaches the engine only through its row: at 0.5 side A gets feedback 0.3
            // and damping 0.2, side B 0.6 and 0.13.
            const SpringCount& c = springCountFor(v);
            (side == 0 ? springCountA_ : springCountB_).store(c.count, std::memory_order_relaxed);
            engine.setParameter(springrevb::kFeedback, side == 0 ? c.feedbackA : c.feedbackB);
            engine.setParameter(springrevb::kRoomDamp, side == 0 ? c.dampA : c.dampB);
            break;
        }
        case kDelay:
            engine.setParameter(springrevb::kDelay, springKnobAffine(0.59, 0.01, v));
            break;
        default:  // kRoomSize
            engine.setParameter(springrevb::kRoomSize, springKnobAffine(0.4, 0.6, v));
            break;
    }
}

float fxRCM2RDualSpring::getParameter(int32_t index) {
    if (!isParameterIndex(index))
        return 0.0f;
    return parameters_[static_cast<size_t>(index)].load(std::memory_order_relaxed);
}

std::wstring fxRCM2RDualSpring::getParameterText(int32_t index) {
    if (index == kSprings || index == kSprings + kSideB)
        return springCountFor(getParameter(index)).text;
    if (index == kLink) {
        const float v = getParameter(kLink);
        // NaN counts as 0 here as in setParameter; compared directly it would read ON.
        return (std::isnan(v) ? 0.0f : v) < 0.5f ? L"OFF" : L"ON";
    }
    return FxCommon::getParameterText(index);
}

void fxRCM2RDualSpring::refresh() {
    springA_.reset();
    springB_.reset();
    toneA_.clearState();
    toneB_.clearState();
}

void fxRCM2RDualSpring::prepare() {
    const float rate = sharedSampleRate();
    // An unusable rate leaves the former designs and meter period in force.
    if (!springrevb::usableRate(rate))
        return;
    springA_.prepare();
    springB_.prepare();
    applyKnob(0, kLowCut, limitToUnit(getParameter(kLowCut)));
    applyKnob(1, kLowCut, limitToUnit(getParameter(kLowCut + kSideB)));
    meterPeriod_.store(rate * kMeterSeconds, std::memory_order_relaxed);
}

void fxRCM2RDualSpring::processBlock(const FxBlock& block) {
    runProcessBlock(block, [this, &block](float** in, float** out, int32_t n) {
        // Each engine gets a one-channel block with its own aux entry, null where the block has
        // none.
        float* aux[] = {block.aux ? block.aux[0] : nullptr, block.aux && block.channels > 1 ? block.aux[1] : nullptr};
        float* inA[] = {in[0]};
        float* outA[] = {out[0]};
        springA_.processBlock(FxBlock{1, n, inA, outA, &aux[0]});
        toneA_.process(out[0], out[0], n);
        if (block.channels > 1) {
            float* inB[] = {in[1]};
            float* outB[] = {out[1]};
            springB_.processBlock(FxBlock{1, n, inB, outB, &aux[1]});
            toneB_.process(out[1], out[1], n);
        }
        for (int32_t ch = 2; ch < block.channels; ++ch)
            if (in[ch] != out[ch])
                std::memmove(out[ch], in[ch], sizeof(float) * static_cast<size_t>(n));
        runMeters(out, n, block.channels);
    });
}

void fxRCM2RDualSpring::runMeters(float* const* out, int32_t n, int32_t channels) noexcept {
    const float period = meterPeriod_.load(std::memory_order_relaxed);
    const bool stereo = channels > 1;
    for (int32_t i = 0; i < n; ++i) {
        // The count runs on across blocks, so block size does not change the window. A period of
        // 2205 measures 2205 frames, and the next one updates the reading. With one channel, side
        // B's peak and reading stay as they were.
        if (static_cast<float>(meterCount_) < period) {
            // A NaN sample is ignored: the comparison fails and the old peak stays.
            peakA_ = std::max(peakA_, std::fabs(out[0][i]));
            if (stereo)
                peakB_ = std::max(peakB_, std::fabs(out[1][i]));
            ++meterCount_;
        } else {
            meterCount_ = 0;
            updateMeter(peakA_, meterA_);
            if (stereo)
                updateMeter(peakB_, meterB_);
        }
    }
}

bool fxRCM2RDualSpring::getMeterValue(int32_t kind, uint8_t* destination, int32_t size) {
    if (!destination || getMeterKind(kind) == 0 || size < 4)
        return false;
    const float m = (kind == 0 ? meterA_ : meterB_).load(std::memory_order_relaxed);
    // Only the copy is limited. The stored reading can sink to −100 dB in silence, and a
    // full-scale signal then takes four updates to lift it above −20.
    const float reading = std::clamp(m, kMeterLowest, kMeterHighest);
    std::memcpy(destination, &reading, sizeof reading);
    return true;
}
