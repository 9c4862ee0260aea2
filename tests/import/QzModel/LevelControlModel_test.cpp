/*
 * Tests the level model first with a stage that records its calls and at the end with the real
 * one. Setting "level", a knob position from 0 to 1, runs through the taper to decibels, then to
 * the attached stage, and then to the listeners. Reading "level" goes the other way, from the
 * stage's decibels back to a position, unless no stage is attached and the stored member answers.
 * Peaks reach the model's members when publishPeaks is called.
 */
#include "import/QzModel/LevelControlModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dsp/framework/FloatBuffer.h"
#include "src/AudioProcessor/AudioProcessorManager/LevelControlImpl.h"
#include "tests/import/QzModel/TestModels.h"

using zorv::test::parseJson;
using zorv::test::Recorder;

namespace {
const char kListener = 'l';
// The address identifies the listener; the character behind it is never read.
const void* const id = &kListener;
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A level stage that records what the model asks of it.
class FakeStage : public qz::zorv::ILevelControl {
public:
    float getLevel() const override { return level; }
    void setLevel(float decibels) override {
        level = decibels;
        // Keeps every call in order, so a test can tell one call from two with the same value.
        levelsSet.push_back(decibels);
    }
    // Any channel other than 0 and 1 gives −1, which no test expects as a peak.
    float getPeak(int32_t channel) const override { return channel == 0 ? left : channel == 1 ? right : -1.0f; }
    bool process(qz::audioprocessor::AudioBuffers&) override { return true; }

    float level = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    std::vector<float> levelsSet;
};

// The model gets a plain pointer and the stage stays with the test. The tests declare the stage
// before the model, so it is destroyed after it.
std::unique_ptr<LevelControlModel> makeLevel(FakeStage* stage = nullptr) {
    auto model = makeModel<LevelControlModel>();
    model->setProcessor(stage);
    return model;
}
}  // namespace

TEST(LevelControlModel, DefaultsAndTapers) {
    auto model = makeLevel();
    EXPECT_EQ(model->className(), "LevelControlModel");
    EXPECT_EQ(variantMapKeys(model->defaults()), (std::vector<std::string>{"level"}));
    EXPECT_EQ(model->get("level")->type, QzVariant::Float);
    EXPECT_EQ(model->getFloat("level"), 0.0f);

    const std::vector<LevelTaper::Point> knob = model->taper().points();
    ASSERT_EQ(knob.size(), 11u);
    // Levels are spaced evenly by 2.4 dB but positions are not: 0 dB sits at 0.49, not at the
    // middle of the knob.
    const float decibels[] = {-12.0f, -9.6f, -7.2f, -4.8f, -2.4f, 0.0f, 2.4f, 4.8f, 7.2f, 9.6f, 12.0f};
    const float positions[] = {0.0f, 0.08f, 0.16f, 0.24f, 0.36f, 0.49f, 0.61f, 0.72f, 0.82f, 0.91f, 1.0f};
    for (size_t i = 0; i < knob.size(); ++i) {
        EXPECT_EQ(knob[i].decibels, decibels[i]) << i;
        EXPECT_EQ(knob[i].position, positions[i]) << i;
        // A value on a point gives that point's value exactly, both ways.
        EXPECT_EQ(model->taper().decibelsOf(positions[i]), decibels[i]) << i;
        EXPECT_EQ(model->taper().positionOf(decibels[i]), positions[i]) << i;
    }

    // Without points the taper is a straight line from −12 to 12 dB. Position 0.25 gives −12 +
    // 0.25 · 24 = −6 dB, and 6 dB gives 18 / 24 = 0.75.
    const LevelTaper line;
    ASSERT_EQ(line.points().size(), 2u);
    EXPECT_EQ(line.lowestDecibels(), -12.0f);
    EXPECT_EQ(line.highestDecibels(), 12.0f);
    EXPECT_FLOAT_EQ(line.decibelsOf(0.25f), -6.0f);
    EXPECT_FLOAT_EQ(line.positionOf(6.0f), 0.75f);
    EXPECT_EQ(LevelTaper({{-3.0f, 0.5f}}).points().size(), 2u) << "one point gives the straight line";
}

TEST(LevelControlModel, KnobTaperMapsBothWays) {
    // Held as a value, because the model made here is gone at the end of this statement.
    const LevelTaper taper = makeLevel()->taper();
    struct Case {
        float from;
        float to;
    };
    // Between points the taper interpolates: 0.3 is halfway from 0.24 to 0.36, so it gives −3.6
    // dB, halfway from −4.8 to −2.4. Position 0.5 is a twelfth of the way from 0.49 to 0.61, hence
    // 0.2 dB. Outside the range the end points hold, and NaN takes the low end.
    const Case toDecibels[] = {{0.0f, -12.0f}, {-0.1f, -12.0f}, {0.08f, -9.6f}, {0.3f, -3.6f}, {0.49f, 0.0f},
                               {0.5f, 0.2f},   {1.0f, 12.0f},   {1.5f, 12.0f},  {kNaN, -12.0f}};
    for (const Case& c : toDecibels)
        EXPECT_NEAR(taper.decibelsOf(c.from), c.to, 1e-5) << "position " << c.from;
    const Case toPosition[] = {{-12.0f, 0.0f}, {-20.0f, 0.0f}, {-3.6f, 0.30f}, {0.0f, 0.49f},
                               {0.2f, 0.5f},   {12.0f, 1.0f},  {20.0f, 1.0f},  {kNaN, 0.0f}};
    for (const Case& c : toPosition)
        EXPECT_NEAR(taper.positionOf(c.from), c.to, 1e-5) << "level " << c.from << " dB";
}

TEST(LevelControlModel, SettingTheKnobDrivesTheStageBeforeTheListenersRun) {
    FakeStage stage;
    auto model = makeLevel(&stage);
    std::vector<float> stageAtEvent;
    // Notes the stage's level at the moment of the event. If listeners ran first, this would still
    // be the old 0 dB.
    model->onChange("level", id, [&](std::string, const void*, const QzValueMap&) {
        stageAtEvent.push_back(stage.level);
    });
    model->set("level", makeFloatVariant(0.5f));
    ASSERT_EQ(stage.levelsSet.size(), 1u);
    EXPECT_NEAR(stage.levelsSet[0], 0.2f, 1e-5);
    ASSERT_EQ(stageAtEvent.size(), 1u);
    EXPECT_EQ(stageAtEvent[0], stage.levelsSet[0]);

    // NaN drives the bottom of the range; the member keeps what was given.
    model->set("level", makeFloatVariant(kNaN));
    EXPECT_EQ(stage.levelsSet.back(), -12.0f);
    // While the stage is attached, "level" would be read back from its −12 dB; detaching brings
    // the stored NaN into view.
    model->setProcessor(nullptr);
    EXPECT_TRUE(std::isnan(model->getFloat("level")));

    // Only a position drives the stage.
    model->setProcessor(&stage);
    model->set("level", makeIntVariant(1));
    model->set("level", nullptr);
    // Still the two calls for 0.5 and NaN: the integer and the null did not drive the stage, and
    // neither did attaching it again.
    EXPECT_EQ(stage.levelsSet.size(), 2u);
}

TEST(LevelControlModel, WithAStageLevelReadsTheStageBack) {
    FakeStage stage;
    stage.level = -20.0f;
    auto model = makeLevel(&stage);
    model->store("level", makeFloatVariant(0.7f));
    // The stage wins over the 0.7 just stored, and its −20 dB lies below the taper, so the
    // position is the lowest, 0.
    EXPECT_EQ(model->getFloat("level"), 0.0f);
    EXPECT_EQ(model->toJson(), parseJson(R"({"level": 0.0})"));
    stage.level = 0.2f;
    EXPECT_NEAR(model->getFloat("level"), 0.5f, 1e-5);
    EXPECT_EQ(model->toJson().getMemberNames(), (std::vector<std::string>{"level"}));

    model->setProcessor(nullptr);
    EXPECT_EQ(model->getFloat("level"), 0.7f);
    // The long number is the float 0.7 written out as a double.
    EXPECT_EQ(model->toJson(), parseJson(R"({"level": 0.699999988079071})"));
}

TEST(LevelControlModel, WithoutAStageLevelIsAStoredMember) {
    auto model = makeLevel();
    Recorder recorder;
    model->onChange("level", id, recorder.callback());
    model->set("level", makeFloatVariant(0.25f));
    EXPECT_EQ(model->getFloat("level"), 0.25f);
    EXPECT_EQ(recorder.seen.size(), 1u);
    // With no stage attached, pushing a level and publishing peaks do nothing: no member appears
    // and no event is raised.
    model->pushLevel(3.0f);
    model->publishPeaks();
    EXPECT_FALSE(model->has("volumeLeft"));
    EXPECT_EQ(recorder.seen.size(), 1u);
}

TEST(LevelControlModel, FromJsonReadsLevelOnly) {
    FakeStage stage;
    auto model = makeLevel(&stage);
    Recorder recorder;
    model->onChange("level", id, recorder.callback());
    model->onChange("volumeLeft", id, recorder.callback());
    // Gives the member a known value, so the 3 in the JSON would show if it were taken over.
    model->store("volumeLeft", makeFloatVariant(0.0f));

    model->fromJson(parseJson(R"({"level": 0.49, "volumeLeft": 3})"));
    ASSERT_EQ(stage.levelsSet.size(), 1u);
    EXPECT_NEAR(stage.levelsSet[0], 0.0f, 1e-5);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].name, "change:level");
    // The qualified call uses the base class's get and so reads the stored member, not a value
    // worked out from the stage.
    EXPECT_EQ(variantToFloat(model->QzModel::get("volumeLeft")), 0.0f);

    // Not a number, missing, or not an object: the stored value stays.
    for (const char* text : {R"({"level": "loud"})", R"({"level": [1]})", R"({})", R"([0.1])", R"(0.3)"})
        model->fromJson(parseJson(text));
    EXPECT_EQ(stage.levelsSet.size(), 1u);
    EXPECT_EQ(recorder.seen.size(), 1u);
    EXPECT_FLOAT_EQ(variantToFloat(model->QzModel::get("level")), 0.49f);
}

TEST(LevelControlModel, PushAndPublishGoToTheAttachedStage) {
    FakeStage stage;
    stage.left = 0.5f;
    stage.right = 1.25f;
    auto model = makeLevel(&stage);
    model->pushLevel(-7.5f);
    model->pushLevel(30.0f);
    // pushLevel takes decibels, not a position, so the taper and its 12 dB limit do not apply.
    EXPECT_EQ(stage.levelsSet, (std::vector<float>{-7.5f, 30.0f})) << "unchanged, not limited";

    Recorder recorder;
    model->onChange("volumeLeft", id, recorder.callback());
    model->onChange("volumeRight", id, recorder.callback());
    model->publishPeaks();
    // Peaks are published as the stage reports them; 1.25 on the right is above 1 and is not cut.
    EXPECT_EQ(model->getFloat("volumeLeft"), 0.5f);
    EXPECT_EQ(model->getFloat("volumeRight"), 1.25f);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].name, "change:volumeLeft");
    EXPECT_EQ(recorder.seen[1].name, "change:volumeRight");

    model->setProcessor(nullptr);
    model->pushLevel(1.0f);
    model->publishPeaks();
    EXPECT_EQ(stage.levelsSet.size(), 2u);
    EXPECT_EQ(recorder.seen.size(), 2u);
}

TEST(LevelControlModel, AListenerMayCallBackIntoTheModel) {
    // The lock is not held while listeners run, so this does not deadlock.
    FakeStage stage;
    auto model = makeLevel(&stage);
    float readBack = -1.0f;
    model->onChange("level", id, [&](std::string, const void*, const QzValueMap&) {
        readBack = model->getFloat("level");
        model->publishPeaks();
    });
    model->set("level", makeFloatVariant(1.0f));
    // The top of the knob maps to 12 dB and back to exactly 1, so an exact comparison holds; −1
    // would mean the listener never ran.
    EXPECT_EQ(readBack, 1.0f);
    EXPECT_TRUE(model->has("volumeRight"));
}

TEST(LevelControlModel, DrivesTheProcessorsLevelStageAndShowsItsPeaks) {
    qz::zorv::LevelControlImpl stage;
    auto model = makeLevel();
    model->setProcessor(&stage);
    model->set("level", makeFloatVariant(0.5f));
    EXPECT_NEAR(stage.getLevel(), 0.2f, 1e-5);
    EXPECT_NEAR(model->getFloat("level"), 0.5f, 1e-5);

    // One block through the stage: +0.2 dB is a gain of 10^(0.2/20).
    std::vector<FloatBuffer> in(2);
    std::vector<FloatBuffer> out(2);
    // Different sizes and signs per channel, so swapped channels or a peak that kept its sign
    // would show below.
    for (size_t c = 0; c < 2; ++c) {
        in[c].resize(64);
        out[c].resize(64);
        for (int i = 0; i < 64; ++i)
            in[c][i] = c == 0 ? 0.5f : -0.25f;
    }
    // Holds pointers into the two vectors, which must not be resized while it is in use.
    qz::audioprocessor::AudioBuffers buffers{2, in.data(), out.data(), nullptr};
    ASSERT_TRUE(stage.process(buffers));
    const float gain = std::pow(10.0f, 0.2f / 20.0f);
    EXPECT_NEAR(out[0][63] / in[0][63], gain, 1e-5);

    model->publishPeaks();
    // Peaks are taken after the gain of about 1.0233 and as magnitudes: 0.5 becomes 0.5116, and
    // the −0.25 on the right gives a positive peak.
    EXPECT_NEAR(model->getFloat("volumeLeft"), 0.5f * gain, 1e-6);
    EXPECT_NEAR(model->getFloat("volumeRight"), 0.25f * gain, 1e-6);
}
