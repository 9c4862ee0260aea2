#pragma once

// Making and measuring the drive pedals: instances by id as the graph makes
// them, and their small-signal response, where every clipper is still a
// straight line through its resting point.

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "dsp/framework/LibCommon.h"
#include "dsp/framework/ToneRecords.h"
#include "tests/support/EffectRig.h"
#include "tests/support/Reference.h"
#include "tests/support/SampleRateScope.h"

namespace zorv::test::drive {

struct Setting {
    int32_t index;
    float value;
};
using Settings = std::vector<Setting>;

// The instance of an id as its class, with these settings on top of the defaults.
template <class Pedal = IFxCommon>
std::unique_ptr<Pedal> make(const std::string& id, const Settings& settings = {}) {
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    auto* pedal = dynamic_cast<Pedal*>(fx.get());
    EXPECT_NE(pedal, nullptr) << id;
    if (!pedal)
        return nullptr;
    fx.release();
    for (const Setting& s : settings)
        pedal->setParameter(s.index, s.value);
    return std::unique_ptr<Pedal>(pedal);
}

// A change of the process-wide rate as the graph hands it on.
inline void moveTo(IFxCommon& fx, float rate) {
    LibCommon::setSharedSampleRate(rate);
    fx.sampleRateChanged();
}

// The steady gain of a sine of amplitude 1e-4 at f through a switched-on
// instance, after 0.3 s for the gains to glide and the DC blockers to settle.
// The biased stages sit at 0.2, where a float step is 1.5e-8: a smaller sine
// spans so few steps that the rounding noise, lifted by a treble shelf,
// moves the reading by tenths of a dB, while at 1e-4 the curves are still
// straight to far better than 0.01 dB. The asymmetric clipper turns within
// a few thousandths of its resting point: it is measured at 1e-6.
inline double smallSignalGainDb(IFxCommon& fx, double f, double rate, double amplitude = 1e-4) {
    const float kScale = static_cast<float>(2.0 * amplitude);  // the measuring sine has amplitude 0.5
    ScopedDenormalGuard denormals;
    std::vector<float> input(256), third(256);
    const double gain = sineGain(
        [&](const float* in, float* out, int n) {
            for (int i = 0; i < n; ++i)
                input[static_cast<size_t>(i)] = third[static_cast<size_t>(i)] = in[i] * kScale;
            float* inputs[] = {input.data()};
            float* outputs[] = {out};
            float* aux[] = {third.data()};
            fx.processBlock(FxBlock{1, n, inputs, outputs, aux});
            for (int i = 0; i < n; ++i)
                out[i] /= kScale;
        },
        f, rate, 0.3, 0.2);
    return toDb(gain);
}

// The same for a fresh instance of an id with these settings.
inline double smallSignalGainDb(const std::string& id, const Settings& settings, double f, double rate,
                                double amplitude = 1e-4) {
    std::unique_ptr<IFxCommon> fx = make(id, settings);
    if (!fx)
        return 0.0;
    enable(*fx);
    return smallSignalGainDb(*fx, f, rate, amplitude);
}

// The rate of the record a tone block reads among a class's records, or 0
// for none of them.
inline float recordRateOf(std::span<const AmpRateRecords> records, const FiltThreeBand& tone) {
    for (const AmpRateRecords& r : records)
        if (tone.toneTable == r.tables[0])
            return r.rate;
    return 0.0f;
}

// One case of the record choice: an instance made at one rate, prepared at a
// second (0: not moved), reading the record of a third.
struct RecordCase {
    const char* id;
    float madeAt;
    float preparedAt;
    float record;
};

// Expects each case's choice; recordsOf(id) gives the class's records.
template <class Pedal, class RecordsOf>
void expectRecordChoices(std::span<const RecordCase> cases, RecordsOf recordsOf) {
    for (const RecordCase& c : cases) {
        SampleRateScope scope(c.madeAt);
        auto pedal = make<Pedal>(c.id);
        ASSERT_TRUE(pedal);
        if (c.preparedAt > 0.0f)
            moveTo(*pedal, c.preparedAt);
        EXPECT_EQ(recordRateOf(recordsOf(c.id), pedal->blocks().tone), c.record)
            << c.id << " made at " << c.madeAt << ", prepared at " << c.preparedAt;
    }
}

}  // namespace zorv::test::drive
