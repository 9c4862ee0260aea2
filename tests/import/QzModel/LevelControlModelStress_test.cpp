// The level model's stage is attached and detached on one thread (the audio
// processor binding its stages) while the message thread turns the knob and
// publishes the peaks and the audio thread runs the stage. Under
// ThreadSanitizer (scripts/test --tsan) it shows that the stage pointer is
// only touched under the shared model lock and the stage's values are
// atomics; in every build it checks that the stage always plays a level of
// the knob.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "import/QzModel/LevelControlModel.h"
#include "src/AudioProcessor/AudioProcessorManager/LevelControlImpl.h"

TEST(LevelControlModelStress, AttachAndDetachWhileTheKnobTurns) {
    constexpr int kFrames = 128;
    qz::zorv::LevelControlImpl stage;
    auto model = makeModel<LevelControlModel>();

    std::vector<FloatBuffer> in(2), out(2);
    for (size_t c = 0; c < 2; ++c) {
        in[c].resize(kFrames);
        out[c].resize(kFrames);
        for (int i = 0; i < kFrames; ++i)
            in[c][i] = 0.5f;
    }
    qz::audioprocessor::AudioBuffers buffers{2, in.data(), out.data(), nullptr};

    std::atomic<bool> done{false};
    std::atomic<int> outOfRange{0};
    std::thread audio([&] {
        while (!done.load()) {
            stage.process(buffers);
            const float gain = out[0][kFrames - 1] / 0.5f;
            if (!(gain >= 0.2511f && gain <= 3.982f))
                outOfRange.fetch_add(1);
        }
    });
    std::thread binder([&] {
        for (int k = 0; k < 5000; ++k)
            model->setProcessor(k % 2 == 0 ? &stage : nullptr);
        model->setProcessor(&stage);
    });
    for (int k = 0; k < 5000; ++k) {
        model->set("level", makeFloatVariant(static_cast<float>(k % 101) / 100.0f));
        model->publishPeaks();
    }
    binder.join();
    model->set("level", makeFloatVariant(0.49f));
    done.store(true);
    audio.join();

    EXPECT_EQ(outOfRange.load(), 0);
    EXPECT_NEAR(stage.getLevel(), 0.0f, 1e-5);
    EXPECT_NEAR(model->getFloat("level"), 0.49f, 1e-5);
}
