// What the levelling, rack, optical and bass compressors share: mono
// registration, the static curve at their defaults, silence, bad input and
// empty blocks, and their meters through the multi-channel wrapper.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/framework/MultiChannelFx.h"
#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
const std::vector<std::string> kIds = {"LA2AComp", "VESK.LA2A", "VESK.CompRack", "VESK.BBEOpticalComp",
                                       "VESK.BassComp"};

class LevellingAndRackCompressors : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

// The meters a compressor offers, read in one go.
std::vector<float> meters(IFxCommon& fx) {
    std::vector<float> values;
    for (int32_t k = 0; k < 3; ++k)
        if (fx.getMeterKind(k) > 0)
            values.push_back(readMeter(fx, k));
    return values;
}

TEST_F(LevellingAndRackCompressors, RegisteredAsMonoWithTheirParameterCountsAndMeters) {
    const int32_t counts[] = {3, 4, 7, 3, 2};
    const int32_t meterKinds[] = {0, 4, 4, 0, 0};
    for (size_t i = 0; i < kIds.size(); ++i) {
        std::unique_ptr<IFxCommon> fx = make(kIds[i]);
        ASSERT_NE(fx, nullptr) << kIds[i];
        EXPECT_EQ(fx->getNumParameters(), counts[i]) << kIds[i];
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << kIds[i];
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(fx->getMeterKind(k), meterKinds[i]) << kIds[i] << " meter " << k;
        for (int32_t k : {-1, 3, 4}) {
            uint8_t bytes[8] = {};
            EXPECT_EQ(fx->getMeterKind(k), 0) << kIds[i] << " meter " << k;
            EXPECT_FALSE(fx->getMeterValue(k, bytes, 8)) << kIds[i] << " meter " << k;
        }
    }
}

// A DC of 0.5 settles each detector at its fixed point a·c/(c + r − c·r); the
// output is then each gain law there, times its output gain or level.
TEST_F(LevellingAndRackCompressors, StaticCurveAtTheDefaults) {
    const double expected[] = {0.53711, 0.24150, 0.31383, 0.13662, 0.093945};
    for (size_t i = 0; i < kIds.size(); ++i) {
        std::unique_ptr<IFxCommon> fx = make(kIds[i]);
        enable(*fx);
        const std::vector<float> y = renderMono(*fx, constant(3 * 44100, 0.5f));
        EXPECT_NEAR(dB(y.back()), dB(expected[i]), 0.05) << kIds[i];
    }
}

TEST_F(LevellingAndRackCompressors, SilenceInGivesSilenceOut) {
    for (const std::string& id : kIds) {
        std::unique_ptr<IFxCommon> fx = make(id);
        enable(*fx);
        const std::vector<float> y = renderMono(*fx, std::vector<float>(44100, 0.0f));
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == 0.0f; })) << id;
    }
}

// Values outside 0..1, and NaN, play as the nearest end of the knob (a NaN
// switch reads as 0); the stored value is returned as given, except for the
// bass compressor's knob, which is stored limited.
TEST_F(LevellingAndRackCompressors, KnobsAreLimitedAtUse) {
    const std::vector<float> x = pluck(110.0, 44100.0, 8192, 0.8);
    const std::pair<float, float> limits[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {1e9f, 1.0f}, {kNaN, 0.0f}};
    for (const std::string& id : kIds) {
        const int32_t count = make(id)->getNumParameters();
        for (int32_t p = 0; p < count; ++p) {
            const bool storedLimited = id == "VESK.BassComp" && p == 0;
            for (const auto& [bad, end] : limits) {
                std::unique_ptr<IFxCommon> a = make(id), b = make(id);
                a->setParameter(p, bad);
                b->setParameter(p, end);
                const float stored = a->getParameter(p);
                if (storedLimited)
                    EXPECT_EQ(stored, end) << id << " " << p;
                else
                    EXPECT_TRUE(stored == bad || (std::isnan(bad) && std::isnan(stored))) << id << " " << p;
                enable(*a);
                enable(*b);
                ASSERT_EQ(renderMono(*a, x), renderMono(*b, x)) << id << " parameter " << p << " = " << bad;
                EXPECT_EQ(meters(*a), meters(*b)) << id << " parameter " << p << " = " << bad;
            }
        }
    }
}

// A block of no frames changes nothing: neither the glides nor the meter
// windows advance.
TEST_F(LevellingAndRackCompressors, EmptyBlocksChangeNothing) {
    const std::vector<float> x = pluck(196.0, 44100.0, 8192, 0.7);
    for (const std::string& id : kIds) {
        std::unique_ptr<IFxCommon> a = make(id), b = make(id);
        float in = 0.5f, out = 0.0f, dry = 0.5f;
        float* inputs[] = {&in};
        float* outputs[] = {&out};
        float* aux[] = {&dry};
        enable(*a);
        enable(*b);
        for (size_t pos = 0; pos < x.size(); pos += 300) {
            a->processBlock(FxBlock{1, 0, inputs, outputs, aux});
            const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(pos),
                                          x.begin() + static_cast<std::ptrdiff_t>(std::min(pos + 300, x.size())));
            ASSERT_EQ(renderMono(*a, part), renderMono(*b, part)) << id << " at " << pos;
            EXPECT_EQ(meters(*a), meters(*b)) << id << " at " << pos;
        }
        EXPECT_EQ(in, 0.5f) << id;
        EXPECT_EQ(out, 0.0f) << id;
    }
}

// A NaN sample fails the detector's attack test, so it never enters the
// envelope (the levelling amplifier's own release included) nor a meter's
// peak: only that sample is lost.
TEST_F(LevellingAndRackCompressors, NanSampleNeverEntersTheEnvelope) {
    for (const std::string& id : kIds) {
        std::vector<float> withNan = pluck(110.0, 44100.0, 6000, 0.8), withZero = withNan;
        withNan[1000] = kNaN;
        withZero[1000] = 0.0f;
        std::unique_ptr<IFxCommon> a = make(id), b = make(id);
        enable(*a);
        enable(*b);
        const std::vector<float> ya = renderMono(*a, withNan), yb = renderMono(*b, withZero);
        EXPECT_TRUE(std::isnan(ya[1000])) << id;
        for (size_t i = 0; i < ya.size(); ++i) {
            if (i != 1000) {
                ASSERT_EQ(ya[i], yb[i]) << id << " at " << i;
            }
        }
        EXPECT_EQ(meters(*a), meters(*b)) << id;
    }
}

// Two mono instances under the wrapper lay their meters one after the other,
// channel 0 first; a buffer shorter than both is refused.
TEST_F(LevellingAndRackCompressors, MetersThroughTheWrapper) {
    for (const char* id : {"VESK.LA2A", "VESK.CompRack"}) {
        DSPLib::MultiChannelFx wrapped(id);
        wrapped.setChannelCount(2);
        enable(wrapped);
        renderStereo(wrapped, constant(44100, 0.5f), std::vector<float>(44100, 0.0f));
        for (int32_t k = 0; k < 3; ++k) {
            EXPECT_EQ(wrapped.getMeterKind(k), 8) << id;
            float both[2] = {};
            // The reduction meter of "VESK.LA2A" moves with every read: read
            // until it has settled, then compare with each instance's reading.
            for (int read = 0; read < 40; ++read)
                ASSERT_TRUE(wrapped.getMeterValue(k, reinterpret_cast<uint8_t*>(both), 8)) << id;
            const float left = readMeter(*wrapped.getInstance(0), k), right = readMeter(*wrapped.getInstance(1), k);
            EXPECT_NEAR(both[0], left, 0.01) << id << " meter " << k;
            EXPECT_NEAR(both[1], right, 0.01) << id << " meter " << k;
            float small[2] = {};
            EXPECT_FALSE(wrapped.getMeterValue(k, reinterpret_cast<uint8_t*>(small), 7)) << id;
        }
        // Channel 0 plays, channel 1 is silent.
        float outputs[2] = {};
        ASSERT_TRUE(wrapped.getMeterValue(2, reinterpret_cast<uint8_t*>(outputs), 8));
        EXPECT_GT(outputs[0], -18.0f) << id;
        EXPECT_EQ(outputs[1], -20.0f) << id;
    }
}

}  // namespace
