#include <json/value.h>
#include <json/writer.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

#include "import/QzModel/QzJson.h"
#include "import/QzModel/QzModel.h"
#include "tests/import/QzModel/TestModels.h"

using zorv::test::parseJson;
using zorv::test::Recorder;
using zorv::test::TestModel;

namespace {
const char kListener = 'l';

std::unique_ptr<TestModel> modelWith(QzValueMap members) {
    return makeModel<TestModel>([members] { return members; });
}
}  // namespace

// Each row: a member "m" of the initial value reads {"m": json}. A null
// result means the member keeps its value and nothing is raised.
TEST(QzModelJson, MembersReadJsonByTheirOwnType) {
    const QzVariantPtr text = makeStringVariant("init");
    const QzVariantPtr real = makeFloatVariant(7.0f);
    const QzVariantPtr whole = makeIntVariant(7);
    const QzVariantPtr count = makeUIntVariant(9);
    const QzVariantPtr yes = makeBoolVariant(true);
    const QzVariantPtr no = makeBoolVariant(false);
    const struct {
        QzVariantPtr initial;
        const char* json;
        const char* result;
    } rows[] = {
        {text, R"("t")", "t"},
        {text, "3", "3"},
        {text, "-7", "-7"},
        {text, "3.25", "3.250000"},
        {text, "2.0", "2.000000"},
        {text, "-2.5", "-2.500000"},
        {text, "18446744073709551615", "18446744073709551615"},
        {text, "null", nullptr},
        {text, "true", nullptr},
        {text, "[1]", nullptr},
        {text, "{}", nullptr},

        {real, "2", "2"},
        {real, "2.5", "2.5"},
        {real, "true", "1"},
        {real, "null", "0"},
        {real, R"("abc")", nullptr},
        {real, "[]", nullptr},
        {real, "{}", nullptr},
        {real, "1e40", nullptr},
        {real, "-1e40", nullptr},

        {whole, "2.9", "2"},
        {whole, "-2.9", "-2"},
        {whole, "false", "0"},
        {whole, "null", "0"},
        {whole, "-2147483648", "-2147483648"},
        {whole, "1e12", nullptr},
        {whole, "3000000000", nullptr},
        {whole, "2147483648", nullptr},
        {whole, R"("5")", nullptr},
        {whole, "[]", nullptr},

        {count, "7", "7"},
        {count, "2.5", "2"},
        {count, "4294967295", "4294967295"},
        {count, "null", "0"},
        {count, "-1", nullptr},
        {count, "-0.5", nullptr},
        {count, "1e12", nullptr},
        {count, "4294967296", nullptr},
        {count, R"("7")", nullptr},

        {yes, "null", "0"},
        {yes, "0", "0"},
        {yes, "0.0", "0"},
        {yes, R"("")", "0"},
        {yes, "[]", "0"},
        {yes, "{}", "0"},
        {no, "2", "1"},
        {no, "-0.5", "1"},
        {no, R"("x")", "1"},
        {no, "[0]", "1"},
        {no, R"({"a": 1})", "1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.initial->toString()) + " <- " + row.json);
        QzValueMap members;
        members["m"] = row.initial;
        auto model = modelWith(members);
        Recorder recorder;
        model->onChange("m", &kListener, recorder.callback());
        ASSERT_NO_THROW(model->fromJsonKeys({"m"}, parseJson(std::string(R"({"m": )") + row.json + "}")));
        const QzVariantPtr now = model->get("m");
        if (row.result == nullptr) {
            EXPECT_EQ(now, row.initial);
            EXPECT_TRUE(recorder.seen.empty());
            continue;
        }
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(now->type, row.initial->type);
        EXPECT_EQ(now->toString(), row.result);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(variantMapGet(recorder.seen[0].args, "oldValue"), row.initial);
    }
}

TEST(QzModelJson, AChildModelReadsItsMemberInPlace) {
    QzValueMap childMembers;
    childMembers["x"] = makeIntVariant(5);
    QzValueMap members;
    members["child"] = makeModelVariant(modelWith(childMembers));
    auto model = modelWith(members);
    const QzVariantPtr child = model->get("child");
    Recorder parentEvents;
    Recorder childEvents;
    model->onChange("child", &kListener, parentEvents.callback());
    variantToModel(child)->onChange("x", &kListener, childEvents.callback());

    model->fromJson(parseJson(R"({"child": {"x": 6}})"));
    EXPECT_EQ(model->get("child"), child);
    EXPECT_EQ(model->getInt("child/x"), 6);
    EXPECT_TRUE(parentEvents.seen.empty());
    EXPECT_EQ(childEvents.seen.size(), 1u);
}

TEST(QzModelJson, FromJsonRunsInSortedMemberOrder) {
    QzValueMap members;
    members["a"] = makeIntVariant(0);
    members["b"] = makeIntVariant(0);
    auto model = modelWith(members);
    Recorder recorder;
    model->onChange("a", &kListener, recorder.callback());
    model->onChange("b", &kListener, recorder.callback());
    model->fromJson(parseJson(R"({"b": 1, "a": 2})"));
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[0].name, "change:a");
    EXPECT_EQ(recorder.seen[1].name, "change:b");
}

TEST(QzModelJson, OnlyHeldMembersWithAValueAreRead) {
    QzValueMap members;
    members["level"] = makeFloatVariant(0.5f);
    members["name"] = makeStringVariant("amp");
    members["ampId"] = nullptr;  // no default: never read from JSON
    auto model = modelWith(members);
    Recorder recorder;
    for (const char* key : {"level", "name", "ampId", "unknown"})
        model->onChange(key, &kListener, recorder.callback());

    model->fromJson(parseJson(R"({"ampId": "JCM800", "unknown": 1})"));
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(model->get("ampId"), nullptr);
    EXPECT_FALSE(model->has("unknown"));

    // A key asked for but missing from the JSON reads as null: a Float
    // becomes 0, a String keeps its text.
    model->fromJsonKeys({"level", "name"}, parseJson("{}"));
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].name, "change:level");
    EXPECT_EQ(model->getFloat("level"), 0.0f);
    EXPECT_EQ(model->getString("name"), "amp");
}

TEST(QzModelJson, AnythingButAnObjectReadsNothing) {
    QzValueMap members;
    members["level"] = makeFloatVariant(0.5f);
    members["on"] = makeBoolVariant(true);
    auto model = modelWith(members);
    Recorder recorder;
    model->onChange("level", &kListener, recorder.callback());
    model->onChange("on", &kListener, recorder.callback());
    for (const char* text : {"[1, 2]", "[]", "3", "null", R"("level")", "true"}) {
        SCOPED_TRACE(text);
        const Json::Value json = parseJson(text);
        ASSERT_NO_THROW(model->fromJson(json));
        ASSERT_NO_THROW(model->fromJsonKeys({"level", "on"}, json));
    }
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(model->getFloat("level"), 0.5f);
    EXPECT_TRUE(model->getBool("on"));
}

TEST(QzModelJson, WritesEachTypeAndLeavesNullsOut) {
    QzValueMap childMembers;
    childMembers["x"] = makeIntVariant(5);
    QzValueMap members;
    members["f"] = makeFloatVariant(0.1f);
    members["s"] = makeStringVariant("x");
    members["b"] = makeBoolVariant(true);
    members["i"] = makeIntVariant(-7);
    members["u"] = makeUIntVariant(4294967295u);
    members["n"] = nullptr;
    members["child"] = makeModelVariant(modelWith(childMembers));
    auto model = modelWith(members);

    const Json::Value json = model->toJson();
    EXPECT_EQ(json["f"].type(), Json::realValue);
    EXPECT_EQ(json["f"].asDouble(), static_cast<double>(0.1f));
    EXPECT_EQ(json["s"], Json::Value("x"));
    EXPECT_EQ(json["b"], Json::Value(true));
    EXPECT_EQ(json["i"].type(), Json::intValue);
    EXPECT_EQ(json["i"].asInt(), -7);
    EXPECT_EQ(json["u"].type(), Json::uintValue);
    EXPECT_EQ(json["u"].asUInt(), 4294967295u);
    EXPECT_EQ(json["child"], parseJson(R"({"x": 5})"));
    EXPECT_FALSE(json.isMember("n"));

    // Key paths are written under their text; null and unknown keys not at all.
    EXPECT_EQ(model->toJsonKeys({"child/x", "n", "missing"}), parseJson(R"({"child/x": 5})"));
}

TEST(QzModelJson, FloatsSurviveTheirWrittenText) {
    auto makeMembers = [](float level) {
        QzValueMap members;
        for (const char* key : {"a", "b", "c", "d", "e"})
            members[key] = makeFloatVariant(level);
        members["count"] = makeUIntVariant(level == 0.0f ? 0u : 4294967295u);
        return members;
    };
    QzValueMap written = makeMembers(1.0f);
    written["a"] = makeFloatVariant(0.1f);
    written["b"] = makeFloatVariant(123.456f);
    written["c"] = makeFloatVariant(1e-30f);
    written["d"] = makeFloatVariant(FLT_MAX);
    written["e"] = makeFloatVariant(-FLT_MIN);
    auto source = modelWith(written);
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), source->toJson());

    auto target = modelWith(makeMembers(0.0f));
    target->fromJson(parseJson(text));
    for (const char* key : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(target->getFloat(key), source->getFloat(key)) << key << " from " << text;
    EXPECT_EQ(target->getUInt("count"), 4294967295u);
}

TEST(QzJson, MemberAndNamesOfNonObjectsAreEmpty) {
    const Json::Value array = parseJson("[1]");
    EXPECT_TRUE(zorv::json::member(array, "a").isNull());
    EXPECT_TRUE(zorv::json::memberNames(array).empty());
    EXPECT_TRUE(zorv::json::member(parseJson(R"({"a": 1})"), "b").isNull());
    EXPECT_EQ(zorv::json::member(parseJson(R"({"a": 1})"), "a"), Json::Value(1));
}
