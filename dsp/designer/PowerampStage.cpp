#include "dsp/designer/PowerampStage.h"

#include <algorithm>
#include <cmath>

#include "dsp/designer/PowerampVoicing.h"
#include "dsp/framework/AudioUpDn.h"
#include "dsp/framework/FxLimits.h"
#include "dsp/framework/StringFormat.h"

// The four output tubes as rational curves, loaded by value: the framework's
// built-in rational records hold the same curves under other labels and
// rounded. Push-pull pairs rely on the two halves' resting values
// cancelling, so the records are never re-zeroed.
const float PowerampStage::kTubeRecords[4][7] = {
    {0.492f, -2.2f, 1.0f, -0.6479f, 1.962f, -1.0f, 1.0f},                             // 6L6GB
    {0.492f, -2.2f, 1.0f, -0.6479f, 3.162f, -1.0f, 1.0f},                             // 6V6GT
    {0.49206388f, -2.206259f, 1.0f, -0.6478665f, 1.3620616f, -0.60028f, 1.0f},        // EL 34
    {0.492f, -2.2f, 1.0f, -0.6479f, 1.662f, -1.0f, 1.0f},                             // EL 84
};

// Per-tube voicing: the input offsets drive the smaller and the EL 34 pairs
// harder than the 6L6GB, the trims bring the 6V6GT back down, and the peak
// offsets add to the resonance peaks' gains.
const PowerampStage::TubeConstants PowerampStage::kTubeConstants[4] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},     // 6L6GB
    {0.0f, -3.0f, 3.0f, 3.0f, -3.0f, -3.0f},  // 6V6GT
    {3.0f, 3.0f, 3.0f, 3.0f, 0.0f, 0.0f},     // EL 34
    {0.0f, 3.0f, 3.0f, 3.0f, 0.0f, 0.0f},     // EL 84
};

namespace {

// The driver triode's operating point: selecting a curve re-zeroes it here.
constexpr float kDriverOffset = 0.12328f;
// The halves' operating point at the middle of the knob.
constexpr float kOperatingPointCentre = 0.1f;
// Presence: the cut of a vintage amplifier's missing presence control.
constexpr float kPresenceDb = -5.25f;
constexpr float kPresenceHz = 2270.0f;
constexpr float kPresenceSlope = 2.0f;
// DC blockers: 20 Hz at the base rate; the raised-rate one is designed at the
// base rate with half the corner, which puts it at 20 Hz at the raised rate.
constexpr float kDcBlockHz = 20.0f;
// Resonance peaks: the speaker's low thump (Q 1) and a broad transformer top (Q 0.5).
constexpr float kLowPeakHz = 92.0f;
constexpr float kLowPeakQ = 1.0f;
constexpr float kHighPeakHz = 4000.0f;
constexpr float kHighPeakQ = 0.5f;
// Taper kinds of the taper-kind switch.
constexpr float kTaperKindSwitch = 0.6f;
constexpr int32_t kLinearTaper = 6;
constexpr int32_t kDefaultTaper = 3;

// 12v − 6 dB, the driver drive and tube gain.
float driveDb(float v) noexcept { return knobAtUse(v) * 12.0f - 6.0f; }

void loadTube(AudioNonLinearCurve& half, const float* r) noexcept {
    half.c0 = r[0];
    half.c1 = r[1];
    half.d0 = r[2];
    half.d1 = r[3];
    half.d2 = r[4];
    half.lo = r[5];
    half.hi = r[6];
}

}  // namespace

PowerampStage::PowerampStage(const PowerampMap& map)
    : DesignerStage(static_cast<int32_t>(map.parameters.size())), map_(map) {
    Blocks& b = blocks_;
    b.bufferA.reserve(kFactor * kMaxFxFrames);
    b.bufferB.reserve(kFactor * kMaxFxFrames);
    b.driver.setOffset(kDriverOffset);
    b.driver.selectCurve(0);
    b.driver.setInputGain(1.0f);
    b.driver.setOutputGain(1.0f);
    for (AudioNonLinearCurve* half : {&b.half1, &b.half2})
        loadTube(*half, kTubeRecords[kTubeEL84]);
    b.constants = kTubeConstants[kTubeEL84];
    b.master.setTaper(map.taperKind);
    b.voicing.setToneTable(poweramp_voicing::initialTable());
    b.lowMultiplier = map.resonance.lowNormal;
    b.highMultiplier = map.resonance.highNormal;

    prepare();
    for (int32_t i = 0; i < getNumParameters(); ++i)
        storeAndApply(i, 0.5f);
    storeAndApply(map.presenceIndex, 0.0f);
}

void PowerampStage::prepare() {
    Blocks& b = blocks_;
    // 1. Twice the rate.
    b.factor = kFactor;
    b.antiAlias1.setType(b.factor);
    b.antiAlias2.setType(b.factor);
    // 2. The voicing table of this rate, if there is one.
    b.voicing.setToneTable(poweramp_voicing::tableFor(sharedSampleRate(), b.voicing.toneTable));
    // 3. Presence.
    b.presenceShelf.setHighShelf(kPresenceDb, kPresenceHz, kPresenceSlope);
    // 4. DC blockers.
    b.inputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.outputDcBlock.setDcBlockCutoff(kDcBlockHz);
    b.oversampledDcBlock.setDcBlockCutoff(kDcBlockHz / static_cast<float>(b.factor));
    // 5. The peaks' terms: alpha = sin(w)/(2Q), cos(w) kept for the glide.
    b.lowPeak.preparePeak(kLowPeakHz, kLowPeakQ);
    b.highPeak.preparePeak(kHighPeakHz, kHighPeakQ);
    // 6. Every parameter again, in index order.
    applyAll();
}

int PowerampStage::tubeByCode(float v) noexcept {
    // 0, 0.001 and 0.002 are 6L6GB, 6V6GT and EL 34.
    const int code = exactCodeIndex(v);
    return code >= 0 ? code : kTubeEL84;
}

int PowerampStage::tubeByThreshold(float v) noexcept {
    const float code = codeAtUse(v);
    if (code < 0.0005f)
        return kTube6L6GB;
    if (code < 0.0015f)
        return kTube6V6GT;
    if (code < 0.0025f)
        return kTubeEL34;
    return kTubeEL84;
}

const wchar_t* PowerampStage::tubeText(int tube) noexcept {
    static const wchar_t* const kNames[4] = {L"Tube Type: 6L6GB", L"Tube Type: 6V6GT", L"Tube Type: EL 34",
                                             L"Tube Type: EL 84"};
    return kNames[std::clamp(tube, 0, 3)];
}

int PowerampStage::tubeOf(float v) const noexcept { return map_.tubeByThresholds ? tubeByThreshold(v) : tubeByCode(v); }

const PowerampStage::TopologyBand& PowerampStage::topologyBandOf(float v) const noexcept {
    const float code = codeAtUse(v);
    for (const TopologyBand& band : map_.topologies.first(map_.topologies.size() - 1))
        if (code < band.below)
            return band;
    return map_.topologies.back();
}

void PowerampStage::apply(int32_t index, float v) {
    Blocks& b = blocks_;
    switch (map_.parameters[static_cast<std::size_t>(index)].role) {
        case Role::stored:
            break;
        case Role::topology:
            b.topology = topologyBandOf(v).topology;
            // The chain may switch at another code than the offsets (Glassy).
            b.pushPull = codeAtUse(v) >= map_.pushPullFrom;
            recomputeGains();
            break;
        case Role::taperKind:
            // The target keeps its law until the master is set again.
            b.master.setTaper(codeAtUse(v) < kTaperKindSwitch ? kLinearTaper : kDefaultTaper);
            break;
        case Role::master:
            // The law limits the knob.
            b.master.setPosition(v);
            break;
        case Role::driverTube: {
            // Re-zeroed at the driver's fixed operating point; other values keep the curve.
            const int curve = exactCodeIndex(v);
            if (curve >= 0)
                b.driver.selectCurve(curve);
            break;
        }
        case Role::powerTube:
            applyPowerTube(v);
            break;
        case Role::tubeDrive:
            b.terms.tubeDrive = knobAtUse(v) * 18.0f - 9.0f;
            recomputeGains();
            break;
        case Role::driverDrive:
            b.terms.driverDrive = driveDb(v);
            recomputeGains();
            break;
        case Role::tubeGain:
            b.terms.tubeGain = driveDb(v);
            recomputeGains();
            break;
        case Role::output: {
            const float k = knobAtUse(v);
            b.terms.outputIn = (1.0f - k) * 9.0f - 6.0f;
            b.terms.outputOut = map_.outputSlopeDb * k - 3.5f;
            recomputeGains();
            break;
        }
        case Role::operatingPoint: {
            const float offset = (knobAtUse(v) - 0.5f) * 0.5f + kOperatingPointCentre;
            b.half1.setOffset(offset);
            b.half2.setOffset(offset);
            break;
        }
        case Role::presence: {
            const float code = codeAtUse(v);
            b.presenceOn = map_.shelfAboveHalf ? code > 0.5f : code < 0.5f;
            break;
        }
        case Role::resonanceMode:
        case Role::lowResonanceMode:
        case Role::highResonanceMode: {
            const Role role = map_.parameters[static_cast<std::size_t>(index)].role;
            const bool push = codeAtUse(v) > 0.5f;
            if (role != Role::highResonanceMode)
                b.lowMultiplier = push ? map_.resonance.lowPush : map_.resonance.lowNormal;
            if (role != Role::lowResonanceMode)
                b.highMultiplier = push ? map_.resonance.highPush : map_.resonance.highNormal;
            recomputePeaks();
            break;
        }
        case Role::resonance:
            recomputePeaks();
            break;
        case Role::voicing:
            // The voicing limits its knob at the lookup.
            b.voicing.setKnob(v);
            break;
    }
}

void PowerampStage::applyPowerTube(float v) noexcept {
    Blocks& b = blocks_;
    b.tube = tubeOf(v);
    const std::size_t t = static_cast<std::size_t>(b.tube);
    loadTube(b.half1, kTubeRecords[t]);
    loadTube(b.half2, kTubeRecords[t]);
    b.constants = kTubeConstants[t];
    recomputeGains();
}

void PowerampStage::recomputeGains() noexcept {
    Blocks& b = blocks_;
    const Terms& t = b.terms;
    if (map_.driverFollowsTopology)
        b.driver.setInputGain(gainOfDecibels(b.topology.driverDb + t.driverDrive));
    const float common = b.topology.tubeDb + t.tubeGain + t.tubeDrive + t.outputIn;
    b.half1.setInputGain(gainOfDecibels(common + b.constants.input1Db));
    b.half2.setInputGain(gainOfDecibels(common + b.constants.input2Db));
    b.half1.setOutputGain(gainOfDecibels(b.constants.trim1Db + t.outputOut));
    b.half2.setOutputGain(gainOfDecibels(b.constants.trim2Db + t.outputOut));
}

void PowerampStage::recomputePeaks() noexcept {
    Blocks& b = blocks_;
    b.lowResonanceDb = knobAtUse(value(map_.lowResonanceIndex)) * b.lowMultiplier;
    b.highResonanceDb = knobAtUse(value(map_.highResonanceIndex)) * b.highMultiplier;
}

std::wstring PowerampStage::getParameterText(int32_t index) {
    if (!isParameterIndex(index))
        return FxCommon::getParameterText(index);
    const Parameter& p = map_.parameters[static_cast<std::size_t>(index)];
    const float v = value(index);
    switch (p.text) {
        case Text::tenths:
            break;
        case Text::tenthsPlusOne:
            return formatWString(L"%1.1f", static_cast<double>(v * 10.0f + 1.0f));
        case Text::decibels:
            return formatWString(L"%1.1fdB", static_cast<double>(driveDb(v)));
        case Text::topology:
            return topologyBandOf(v).text;
        case Text::tube:
            return tubeText(tubeOf(v));
        case Text::words: {
            const float code = codeAtUse(v);
            const wchar_t* word = code < 0.5f ? p.words->below : code > 0.5f ? p.words->above : p.words->atHalf;
            if (word != nullptr)
                return word;
            break;
        }
    }
    return formatWString(L"%1.1f", static_cast<double>(v * 10.0f));
}

void PowerampStage::processChannels(float** inputs, float** outputs, int32_t frames) {
    runProcessMono(inputs, outputs, frames, [this](const float* in, float* out, int32_t n) { processChain(in, out, n); });
}

void PowerampStage::processChain(const float* in, float* out, int32_t n) noexcept {
    Blocks& b = blocks_;
    const int32_t m = b.factor * n;
    float* a = b.bufferA.resize(m);
    float* second = b.bufferB.resize(m);
    // 1. DC blocker, master, voicing.
    b.inputDcBlock.processDcBlock(in, out, n);
    applySmoothedGain(b.master, out, out, n);
    b.voicing.process(out, out, n);
    // 2. Up, anti-aliasing, driver, DC blocker.
    AudioUpDn::interleaveUp(out, a, b.factor, n);
    b.antiAlias1.process(a, a, m);
    b.driver.processPolynomial(a, a, m);
    b.oversampledDcBlock.processDcBlock(a, a, m);
    // 3. The output tubes.
    if (!b.pushPull) {
        b.half1.processRational(a, a, m);
    } else {
        for (int32_t i = 0; i < m; ++i)
            second[i] = -a[i];
        b.half1.processRational(a, a, m);
        b.half2.processRational(second, second, m);
        for (int32_t i = 0; i < m; ++i)
            a[i] -= second[i];
    }
    // 4. Anti-aliasing, down, DC blocker, the topology's level.
    b.antiAlias2.process(a, a, m);
    AudioUpDn::interleaveDown(a, out, b.factor, n);
    b.outputDcBlock.processDcBlock(out, out, n);
    const float multiplier = b.topology.multiplier;
    for (int32_t i = 0; i < n; ++i)
        out[i] *= multiplier;
    // 5. Presence.
    if (b.presenceOn)
        b.presenceShelf.process(out, out, n);
    // 6. The peaks glide one step per block toward the tube's offset plus the resonance.
    b.lowPeak.setPeakSmoothed(b.constants.lowPeakDb + b.lowResonanceDb);
    b.highPeak.setPeakSmoothed(b.constants.highPeakDb + b.highResonanceDb);
    processBiquadCascade<2>({&b.lowPeak, &b.highPeak}, out, out, n);
}
