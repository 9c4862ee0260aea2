// What the room-type reverbs do with the records a direct caller may hand
// them: an output that is its own input, and more channels than two.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "dsp/framework/DenormalGuard.h"
#include "dsp/framework/FxRegistry.h"
#include "tests/support/EffectRig.h"
#include "tests/support/SampleRateScope.h"
#include "tests/support/Signals.h"

namespace {

// Registry ids, mono and stereo effects mixed; the tests ask each effect for its channel count.
const char* const kIds[] = {"RevbRoom", "zorv.roomControl", "zorv.roomControlDesktop", "VESK.DigitalReverb"};

// Must be a whole multiple of kBlock, here 6 blocks, because the loop in run copies full blocks
// only.
constexpr int32_t kFrames = 3000;
constexpr int32_t kBlock = 500;

// The argument goes in as 1 and is read back as the effect's channel count.
int32_t channelsOf(IFxCommon& fx) {
    int32_t mode = 1;
    fx.getNumOutputChannels(mode);
    return mode;
}

// Runs `channels` signals through an effect that is on, each output either
// its own input (in place) or a separate buffer.
std::vector<std::vector<float>> run(const std::string& id, const std::vector<std::vector<float>>& signals,
                                    bool inPlace) {
    ScopedDenormalGuard denormals;
    std::unique_ptr<IFxCommon> fx = DSPLib::createFxById(id);
    zorv::test::enable(*fx);
    const std::size_t width = signals.size();
    // All buffers get their size before the pointers to them are taken, and none is resized later,
    // so the pointers stay valid for every block.
    std::vector<std::vector<float>> in(width, std::vector<float>(kBlock)), out(in), aux(in);
    std::vector<std::vector<float>> result(width, std::vector<float>(kFrames));
    std::vector<float*> ins, outs, auxes;
    for (std::size_t ch = 0; ch < width; ++ch) {
        ins.push_back(in[ch].data());
        // In place, the effect overwrites its input as it writes its output, so it must have read
        // the dry sample first.
        outs.push_back(inPlace ? in[ch].data() : out[ch].data());
        auxes.push_back(aux[ch].data());
    }
    for (int32_t pos = 0; pos < kFrames; pos += kBlock) {
        for (std::size_t ch = 0; ch < width; ++ch) {
            std::copy_n(signals[ch].begin() + pos, kBlock, in[ch].begin());
            // Copied before the call because the input may be changed during it. The sizes are
            // equal, so the assignment keeps aux's storage.
            aux[ch] = in[ch];
        }
        fx->processBlock(FxBlock{static_cast<int32_t>(width), kBlock, ins.data(), outs.data(), auxes.data()});
        for (std::size_t ch = 0; ch < width; ++ch)
            std::copy_n(outs[ch], kBlock, result[ch].begin() + pos);
    }
    return result;
}

TEST(ReverbRecords, AnOutputThatIsItsOwnInputKeepsTheDry) {
    zorv::test::SampleRateScope rate(44100.0f);
    for (const char* id : kIds) {
        SCOPED_TRACE(id);
        const int32_t channels = channelsOf(*DSPLib::createFxById(id));
        std::vector<std::vector<float>> signals;
        for (int32_t ch = 0; ch < channels; ++ch)
            signals.push_back(zorv::test::noise(kFrames, 20u + static_cast<uint32_t>(ch), 0.5));
        // Each call to run makes its own effect, so no tail carries over and the results must
        // match bit for bit.
        EXPECT_EQ(run(id, signals, true), run(id, signals, false));
    }
}

TEST(ReverbRecords, StereoEffectsPassChannelsPastTwo) {
    zorv::test::SampleRateScope rate(44100.0f);
    for (const char* id : {"zorv.roomControlDesktop", "VESK.DigitalReverb"}) {
        SCOPED_TRACE(id);
        const std::vector<std::vector<float>> three = {zorv::test::noise(kFrames, 1, 0.5),
                                                       zorv::test::noise(kFrames, 2, 0.5),
                                                       zorv::test::noise(kFrames, 3, 0.5)};
        // Separate buffers here, so the third output is right only if the effect really copies it
        // across.
        const auto wide = run(id, three, false);
        const auto two = run(id, {three[0], three[1]}, false);
        // The first two outputs must not change when a third channel is present; if it leaked into
        // the reverb's input, they would.
        EXPECT_EQ(wide[0], two[0]);
        EXPECT_EQ(wide[1], two[1]);
        EXPECT_EQ(wide[2], three[2]);
    }
}

}  // namespace
