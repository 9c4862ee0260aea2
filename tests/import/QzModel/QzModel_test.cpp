#include "import/QzModel/QzModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/import/QzModel/TestModels.h"

using zorv::test::Recorder;
using zorv::test::TestModel;

namespace {
const char kListener = 'l';
const char kOther = 'o';
const void* const id = &kListener;
const void* const otherId = &kOther;

// {"a": Int 1, "child": {"x": Int 5}, "s": "t"}; `childDeletions` counts the
// children made by its resets as they die.
std::unique_ptr<TestModel> makeParent(int* childDeletions = nullptr) {
    return makeModel<TestModel>([childDeletions] {
        QzValueMap child;
        child["x"] = makeIntVariant(5);
        QzValueMap members;
        members["a"] = makeIntVariant(1);
        members["child"] = makeModelVariant(makeModel<TestModel>([child] { return child; }, childDeletions));
        members["s"] = makeStringVariant("t");
        return members;
    });
}

TestModel& childOf(QzModel& parent) { return static_cast<TestModel&>(*variantToModel(parent.get("child"))); }

std::vector<std::string> names(const Recorder& recorder) {
    std::vector<std::string> out;
    for (const auto& event : recorder.seen)
        out.push_back(event.name);
    return out;
}
}  // namespace

TEST(QzModel, ConstructionLeavesTheModelEmptyAndResetLoadsTheDefaults) {
    TestModel model([] {
        QzValueMap members;
        members["a"] = makeIntVariant(1);
        return members;
    });
    EXPECT_FALSE(model.has("a"));
    model.reset();
    EXPECT_EQ(model.getInt("a"), 1);
}

TEST(QzModel, KeysAndPaths) {
    auto model = makeParent();
    EXPECT_EQ(model->getInt("child/x"), 5);

    EXPECT_EQ(model->get("a/b"), nullptr);

    EXPECT_EQ(model->get("nope"), nullptr);
    EXPECT_TRUE(model->has("nope"));
    EXPECT_FALSE(model->toJson().isMember("nope"));

    // "child", then "" in the child (added there), then "x" in that null.
    EXPECT_EQ(model->get("child//x"), nullptr);
    EXPECT_TRUE(childOf(*model).has(""));
    EXPECT_EQ(childOf(*model).getInt("x"), 5);

    // One part: the whole key as given.
    model->store("a/", makeIntVariant(9));
    EXPECT_EQ(model->getInt("a/"), 9);
    EXPECT_EQ(model->getInt("a"), 1);

    model->store("", makeIntVariant(4));
    EXPECT_EQ(model->getInt(""), 4);

    // A path adds its first part here.
    EXPECT_EQ(model->get("other/x"), nullptr);
    EXPECT_TRUE(model->has("other"));
}

TEST(QzModel, ValuePtrIsTheStoredSlotOrAnEmptySlotThatForgetsWrites) {
    auto model = makeParent();
    *model->getValuePtr("child/x") = makeIntVariant(6);
    EXPECT_EQ(childOf(*model).getInt("x"), 6);

    QzVariantPtr* stray = model->getValuePtr("a/b");
    ASSERT_NE(stray, nullptr);
    EXPECT_EQ(*stray, nullptr);
    *stray = makeIntVariant(3);
    EXPECT_EQ(model->get("s/q"), nullptr);
    EXPECT_EQ(*model->getValuePtr("nope/q"), nullptr);
}

TEST(QzModel, TypedReadersOfNullOrOtherMembersAnswerZero) {
    auto model = makeParent();
    model->store("ampId", nullptr);  // a member without a default
    for (const char* key : {"ampId", "never", "a/b", "child/none"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(model->getString(key), "");
        EXPECT_EQ(model->getFloat(key), 0.0f);
        EXPECT_FALSE(model->getBool(key));
        EXPECT_EQ(model->getInt(key), 0);
        EXPECT_EQ(model->getUInt(key), 0u);
    }
    // "a" is an Int: the other readers give their zero.
    EXPECT_EQ(model->getString("a"), "");
    EXPECT_EQ(model->getFloat("a"), 0.0f);
    EXPECT_EQ(model->getString("s"), "t");
}

TEST(QzModel, SetAlwaysRaisesAChangeWithOldAndNewValue) {
    auto model = makeParent();
    Recorder recorder;
    model->onChange("a", id, recorder.callback());

    model->set("a", makeIntVariant(1));  // equal to the current value
    const QzVariantPtr same = model->get("a");
    model->set("a", same);  // the very same shared value
    ASSERT_EQ(recorder.seen.size(), 2u);
    for (const auto& event : recorder.seen) {
        EXPECT_EQ(event.name, "change:a");
        EXPECT_EQ(event.id, id);
        EXPECT_EQ(event.args.size(), 2u);
        EXPECT_EQ(variantToInt(variantMapGet(event.args, "oldValue")), 1);
        EXPECT_EQ(variantToInt(variantMapGet(event.args, "newValue")), 1);
    }
    EXPECT_EQ(variantMapGet(recorder.seen[1].args, "oldValue"), same);
    EXPECT_EQ(variantMapGet(recorder.seen[1].args, "newValue"), same);
}

TEST(QzModel, SetOfAnAbsentKeyAddsItWithANullOldValue) {
    auto model = makeParent();
    Recorder recorder;
    model->onChange("k", id, recorder.callback());
    model->set("k", makeFloatVariant(0.5f));
    ASSERT_EQ(recorder.seen.size(), 1u);
    const QzValueMap& args = recorder.seen[0].args;
    ASSERT_EQ(args.count("oldValue"), 1u);
    EXPECT_EQ(variantMapGet(args, "oldValue"), nullptr);
    EXPECT_EQ(variantToFloat(variantMapGet(args, "newValue")), 0.5f);
    EXPECT_TRUE(model->has("k"));
}

TEST(QzModel, ListenersSeeTheNewValueStored) {
    auto model = makeParent();
    int seen = 0;
    model->onChange("a", id, [&](std::string, const void*, const QzValueMap&) { seen = model->getInt("a"); });
    model->set("a", makeIntVariant(42));
    EXPECT_EQ(seen, 42);
}

TEST(QzModel, SetAllGoesInKeyOrder) {
    auto model = makeParent();
    Recorder recorder;
    model->onChange("a", id, recorder.callback());
    model->onChange("b", id, recorder.callback());
    QzValueMap map;
    map["b"] = makeIntVariant(2);
    map["a"] = makeIntVariant(3);
    model->setAll(map);
    EXPECT_EQ(names(recorder), (std::vector<std::string>{"change:a", "change:b"}));
}

TEST(QzModel, OnChangeNowCallsEveryListenerOfTheKeyWithTheNewValueOnly) {
    auto model = makeParent();
    Recorder recorder;
    model->onChange("a", id, recorder.callback());
    model->onChange("a", otherId, recorder.callback());
    model->onChangeNow("a", id, recorder.callback(), makeIntVariant(99));
    ASSERT_EQ(recorder.seen.size(), 3u);
    for (const auto& event : recorder.seen) {
        EXPECT_EQ(event.name, "change:a");
        EXPECT_EQ(event.args.size(), 1u);
        EXPECT_EQ(variantToInt(variantMapGet(event.args, "newValue")), 1);
    }

    Recorder absent;
    model->onChangeNow("missing", id, absent.callback(), makeIntVariant(99));
    ASSERT_EQ(absent.seen.size(), 1u);
    EXPECT_EQ(variantToInt(variantMapGet(absent.seen[0].args, "newValue")), 99);
    EXPECT_FALSE(model->has("missing"));

    Recorder none;
    model->onChangeNow("missing2", id, none.callback(), nullModelPtr);
    ASSERT_EQ(none.seen.size(), 1u);
    EXPECT_EQ(variantMapGet(none.seen[0].args, "newValue"), nullptr);
}

TEST(QzModel, ResetRaisesNothingKeepsListenersAndReleasesOldChildren) {
    int childDeletions = 0;
    auto model = makeParent(&childDeletions);
    const QzModel* firstChild = &childOf(*model);
    Recorder recorder;
    model->onChange("a", id, recorder.callback());
    model->set("a", makeIntVariant(8));
    model->store("extra", makeIntVariant(1));

    model->reset();
    EXPECT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(childDeletions, 1);
    EXPECT_NE(&childOf(*model), firstChild);
    EXPECT_EQ(model->getInt("a"), 1);
    EXPECT_FALSE(model->has("extra"));

    model->set("a", makeIntVariant(2));
    EXPECT_EQ(recorder.seen.size(), 2u);

    model = nullptr;  // the model, and with it its second child
    EXPECT_EQ(childDeletions, 2);
}

TEST(QzModel, ResetWithKeepsTheDefaultsOfKeysPresent) {
    auto model = makeParent();
    Recorder recorder;
    model->onChange("a", id, recorder.callback());
    model->onChange("z", id, recorder.callback());
    QzValueMap extra;
    extra["a"] = makeIntVariant(9);
    extra["z"] = makeIntVariant(3);
    model->resetWith(extra);
    EXPECT_EQ(model->getInt("a"), 1);
    EXPECT_EQ(model->getInt("z"), 3);
    EXPECT_TRUE(recorder.seen.empty());
}

TEST(QzModelListeners, OneIdTwiceRunsTwiceAndOneOffRemovesBoth) {
    auto model = makeParent();
    Recorder recorder;
    Recorder other;
    model->on("ping", id, recorder.callback());
    model->on("ping", otherId, other.callback());
    model->on("ping", id, recorder.callback());
    model->trigger("ping", {});
    EXPECT_EQ(recorder.seen.size(), 2u);

    model->off("ping", id);
    model->trigger("ping", {});
    EXPECT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(other.seen.size(), 2u);
}

TEST(QzModelListeners, ChangesDuringADispatchTakeEffectInTheNext) {
    auto model = makeParent();
    std::vector<std::string> calls;
    model->on("ping", id, [&](std::string, const void*, const QzValueMap&) {
        calls.push_back("self-removing");
        model->off("ping", id);
    });
    model->on("ping", otherId, [&](std::string, const void*, const QzValueMap&) {
        calls.push_back("adding");
        model->on("ping", otherId, [&](std::string, const void*, const QzValueMap&) { calls.push_back("added"); });
    });
    model->trigger("ping", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"self-removing", "adding"}));

    calls.clear();
    model->trigger("ping", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"adding", "added"}));
}

TEST(QzModelListeners, OffAllRemovesTheIdFromEveryEvent) {
    auto model = makeParent();
    Recorder recorder;
    Recorder other;
    model->onChange("a", id, recorder.callback());
    model->on("ping", id, recorder.callback());
    model->on("ping", otherId, other.callback());
    model->offAll(id);
    model->set("a", makeIntVariant(2));
    model->trigger("ping", {});
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(other.seen.size(), 1u);
}

TEST(QzModelListeners, OffOfAnEventWithoutAListCreatesNone) {
    auto model = makeParent();
    model->off("never", id);
    model->offChange("a", id);
    EXPECT_FALSE(model->hasListenerList("never"));
    EXPECT_FALSE(model->hasListenerList("change:a"));
}

TEST(QzModelListeners, AThrowingListenerEndsTheDispatch) {
    auto model = makeParent();
    Recorder later;
    model->onChange("a", id, [](std::string, const void*, const QzValueMap&) { throw std::runtime_error("boom"); });
    model->onChange("a", otherId, later.callback());
    EXPECT_THROW(model->set("a", makeIntVariant(2)), std::runtime_error);
    EXPECT_TRUE(later.seen.empty());
    EXPECT_EQ(model->getInt("a"), 2);
}

namespace {
// A model that drives something from its members, as the block models do.
class DrivingModel : public TestModel {
public:
    using TestModel::TestModel;
    void valueChanged(const std::string& key, QzVariantPtr oldValue, QzVariantPtr newValue) override {
        driven.push_back(key + "=" + (newValue ? newValue->toString() : "null"));
        TestModel::valueChanged(key, std::move(oldValue), std::move(newValue));
    }
    std::vector<std::string> driven;
};
}  // namespace

TEST(QzModel, EverySetterGoesThroughValueChangedBeforeTheEvent) {
    auto model = makeModel<DrivingModel>([] {
        QzValueMap members;
        members["gain"] = makeFloatVariant(0.0f);
        members["on"] = makeBoolVariant(false);
        return members;
    });
    size_t drivenBeforeEvent = 0;
    model->onChange("gain", id, [&](std::string, const void*, const QzValueMap&) {
        drivenBeforeEvent = model->driven.size();
    });
    model->set("gain", makeFloatVariant(0.5f));
    EXPECT_EQ(drivenBeforeEvent, 1u);

    QzValueMap both;
    both["on"] = makeBoolVariant(true);
    model->setAll(both);
    model->fromJson(zorv::test::parseJson(R"({"gain": 0.25})"));
    EXPECT_EQ(model->driven, (std::vector<std::string>{"gain=0.5", "on=1", "gain=0.25"}));
}

TEST(QzModel, NullModelPtrIsEmpty) {
    EXPECT_EQ(nullModelPtr, nullptr);
    EXPECT_EQ(variantToModel(nullModelPtr), nullptr);
}
