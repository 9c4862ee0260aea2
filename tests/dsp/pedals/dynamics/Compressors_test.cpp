// What the six compressors share: mono registration, the static curve at
// their defaults, silence, the rise of a new instance, and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/dsp/pedals/dynamics/CompressorRig.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

using namespace zorv::test;
using namespace zorv::test::comp;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Compressors : public testing::Test {
private:
    SampleRateScope rate_{44100.0f};
};

TEST_F(Compressors, RegisteredAsMonoWithTheirParameterCounts) {
    const int32_t counts[] = {2, 2, 5, 4, 4, 4};
    for (size_t i = 0; i < kCompressorIds.size(); ++i) {
        std::unique_ptr<IFxCommon> fx = make(kCompressorIds[i]);
        ASSERT_NE(fx, nullptr) << kCompressorIds[i];
        EXPECT_EQ(fx->getNumParameters(), counts[i]) << kCompressorIds[i];
        int32_t mode = 0;
        fx->getNumOutputChannels(mode);
        EXPECT_EQ(mode, 1) << kCompressorIds[i];
    }
}

// A DC of 0.5 settles each detector at its fixed point a·c/(c + r − c·r);
// the output is then each gain law there (the shelves pass DC at 1). The
// figures are the laws' closed forms; the rate changes only the envelope's
// fixed point, by a few thousandths of a dB.
TEST_F(Compressors, StaticCurveAtTheDefaults) {
    const double expected[] = {0.33529, 0.88589, 0.24145, 0.49436, 0.26325, 0.30654};
    for (size_t i = 0; i < kCompressorIds.size(); ++i) {
        const std::string& id = kCompressorIds[i];
        double settled[2] = {};
        for (int k = 0; k < 2; ++k) {
            const float rate = k == 0 ? 44100.0f : 48000.0f;
            SampleRateScope scope(rate);
            std::unique_ptr<IFxCommon> fx = make(id);
            enable(*fx);
            const std::vector<float> y = renderMono(*fx, constant(static_cast<int>(2 * rate), 0.5f));
            settled[k] = y.back();
        }
        EXPECT_NEAR(dB(settled[0]), dB(expected[i]), 0.05) << id;
        EXPECT_NEAR(dB(settled[1]), dB(settled[0]), 0.01) << id;
    }
}

TEST_F(Compressors, SilenceInGivesSilenceOut) {
    for (const std::string& id : kCompressorIds) {
        std::unique_ptr<IFxCommon> fx = make(id);
        enable(*fx);
        const std::vector<float> y = renderMono(*fx, std::vector<float>(44100, 0.0f));
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == 0.0f; })) << id;
    }
}

// Below the threshold (gain 1) a new instance's output follows its glides up
// from 0: the make-up or output gain 1 % per sample, the level 0.2 % per
// sample. "VESK.Compressor" has no such glide: it plays at full gain as
// soon as the switch's fade-in is over.
TEST_F(Compressors, NewInstanceRisesThroughItsGlides) {
    struct Row {
        const char* id;
        double gain;       // settled output / input
        bool makeupGlide;  // 1 % per sample
        bool levelGlide;   // 0.2 % per sample
    };
    const Row rows[] = {
        {"Compressor", 2.511886, true, false},
        {"VESK.RedComp", 5.623413, true, false},
        {"VESK.Compressor", 1.318257, false, false},
        {"BlueComp", 1.41 * 5.443973 * 0.393044651, false, true},
        {"VESK.BlueComp", 2.818383, true, false},
        {"VESK.KeeleyComp", 6.456542 * 0.508294, true, true},
    };
    const float x = 0.001f;  // −60 dBFS, below every default threshold
    for (const Row& r : rows) {
        std::unique_ptr<IFxCommon> fx = make(r.id);
        switchOnNow(*fx, 44100.0f);
        const std::vector<float> y = renderMono(*fx, constant(6000, x));
        EXPECT_LT(std::fabs(y[0]), 1e-3 * r.gain * x) << r.id;
        // Past the 3 ms fade-in, and late enough that the shelf follows the slow rise.
        for (int k = 600; k < 6000; k += 450) {
            double g = r.gain;
            if (r.makeupGlide)
                g *= 1.0 - std::pow(0.99, k + 1);
            if (r.levelGlide)
                g *= 1.0 - std::pow(0.998, k + 1);
            EXPECT_NEAR(y[static_cast<size_t>(k)] / x, g, 1e-4 * r.gain) << r.id << " at " << k;
        }
    }
}

// Values outside 0..1, and NaN, are limited where they are used, so they
// play as the nearest end of the knob; the stored value is returned as given.
// Once a bad value is replaced by the old one, the old output comes back.
TEST_F(Compressors, KnobsAreLimitedAtUse) {
    const std::vector<float> x = pluck(110.0, 44100.0, 8192, 0.8);
    const std::pair<float, float> limits[] = {{-1.0f, 0.0f}, {2.0f, 1.0f}, {1e9f, 1.0f}, {kNaN, 0.0f}};
    for (const std::string& id : kCompressorIds) {
        const int32_t count = make(id)->getNumParameters();
        for (int32_t p = 0; p < count; ++p) {
            for (const auto& [bad, end] : limits) {
                std::unique_ptr<IFxCommon> a = make(id), b = make(id);
                a->setParameter(p, bad);
                b->setParameter(p, end);
                const float stored = a->getParameter(p);
                EXPECT_TRUE(stored == bad || (std::isnan(bad) && std::isnan(stored))) << id << " " << p;
                enable(*a);
                enable(*b);
                ASSERT_EQ(renderMono(*a, x), renderMono(*b, x)) << id << " parameter " << p << " = " << bad;
            }
        }
    }
}

TEST_F(Compressors, RestoringAKnobBringsBackTheOldOutput) {
    const std::vector<float> x = pluck(82.4, 44100.0, 88200, 0.8);
    for (const std::string& id : kCompressorIds) {
        const int32_t count = make(id)->getNumParameters();
        for (int32_t p = 0; p < count; ++p) {
            std::unique_ptr<IFxCommon> a = make(id), b = make(id);
            enable(*a);
            enable(*b);
            const float old = a->getParameter(p);
            a->setParameter(p, kNaN);
            renderMono(*a, constant(4096, 0.5f));
            a->setParameter(p, 1e9f);
            renderMono(*a, constant(4096, 0.5f));
            a->setParameter(p, old);
            renderMono(*b, constant(8192, 0.5f));
            const std::vector<float> ya = renderMono(*a, x), yb = renderMono(*b, x);
            // The envelope, the glides and the shelf's memory have long caught up.
            double worst = 0.0, peak = 0.0;
            for (size_t i = x.size() / 2; i < x.size(); ++i) {
                worst = std::max(worst, std::fabs(static_cast<double>(ya[i]) - yb[i]));
                peak = std::max(peak, std::fabs(static_cast<double>(yb[i])));
            }
            EXPECT_LE(worst, 1e-4 * peak) << id << " parameter " << p;
        }
    }
}

// A block of no frames changes nothing: the glides do not advance.
TEST_F(Compressors, EmptyBlocksChangeNothing) {
    const std::vector<float> x = pluck(196.0, 44100.0, 4096, 0.7);
    for (const std::string& id : kCompressorIds) {
        std::unique_ptr<IFxCommon> a = make(id), b = make(id);
        float in = 0.5f, out = 0.0f, dry = 0.5f;
        float* inputs[] = {&in};
        float* outputs[] = {&out};
        float* aux[] = {&dry};
        a->processBlock(FxBlock{1, 0, inputs, outputs, aux});
        enable(*a);
        enable(*b);
        std::vector<float> ya(x.size()), yb(x.size());
        for (size_t pos = 0; pos < x.size(); pos += 512) {
            a->processBlock(FxBlock{1, 0, inputs, outputs, aux});
            const std::vector<float> part(x.begin() + static_cast<std::ptrdiff_t>(pos),
                                          x.begin() + static_cast<std::ptrdiff_t>(pos + 512));
            const std::vector<float> pa = renderMono(*a, part), pb = renderMono(*b, part);
            std::copy(pa.begin(), pa.end(), ya.begin() + static_cast<std::ptrdiff_t>(pos));
            std::copy(pb.begin(), pb.end(), yb.begin() + static_cast<std::ptrdiff_t>(pos));
        }
        EXPECT_EQ(ya, yb) << id;
        EXPECT_EQ(out, 0.0f) << id;
    }
}

// A NaN sample fails the detector's attack test, so it never enters the
// envelope: only that sample is lost. (The compressors with a tone shelf
// carry it on in the filter's memory, as every filter does.)
TEST_F(Compressors, NanSampleNeverEntersTheEnvelope) {
    for (const char* id : {"Compressor", "VESK.RedComp", "VESK.KeeleyComp"}) {
        std::vector<float> withNan = pluck(110.0, 44100.0, 4096, 0.8), withZero = withNan;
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
    }
}

}  // namespace
